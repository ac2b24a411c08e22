// The C front end: C snippets and the syntax trees they convert to, the
// node model's own rules, and inputs nested far deeper than the walk goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tree_sitter/api.h>

#include <cstring>

#include "precise/conversion.h"
#include "precise/precise.h"
#include "syntax/ast.h"
#include "syntax/front_end.h"
#include "syntax/ts_memory.h"
#include "precise/complete_tree.h"
#include "syntax/ts_parser.h"
#include "syntax/ts_tree.h"
#include "test_support.h"
#include "syntax/walk.h"
#include "util/growth.h"

using testing_support::parse_to_sexpr;

namespace {

// One table case. code is C text, and tree is the s-expression the default conversion must print
// for it. Body cases hold only statements, while unit cases hold a whole translation unit.
struct Conversion {
    const char *code;
    const char *tree;
};

// Cases print as their code, in failure messages and test listings alike.
void PrintTo(const Conversion &c, std::ostream *os) { *os << '"' << c.code << '"'; }

// Function bodies are wrapped in "void f(void) { ... }" and the tree of the
// body is compared.
// clang-format off
const Conversion kBodies[] = {
    {"return 0;", "(block (return 0))"},
    {"if (a) x(); else if (b) y();", "(block (if a (expr_stmt (call x)) (if b (expr_stmt (call y)) _)))"},
    {"if (a) { } else { z = 1; }", "(block (if a (block) (block (expr_stmt (assignment = z 1)))))"},
    {"for (int i = 0; i < n; i++) ;",
     "(block (for (variable_decl i 0) (binary_op < i n) (unary_op ++ i) (expr_stmt _)))"},
    {"for (i = n; i > 0; i /= 2) s += i;",
     "(block (for (assignment = i n) (binary_op > i 0) (assignment /= i 2) (expr_stmt (assignment += s i))))"},
    {"for (;;) break;", "(block (for _ _ _ (break)))"},
    {"while (x) { continue; }", "(block (while x (block (continue))))"},
    {"do { n--; } while (n > 0);", "(block (do_while (binary_op > n 0) (block (expr_stmt (unary_op -- n)))))"},
    {"--k; k--; !done; *p; &x;",
     "(block (expr_stmt (unary_op -- k)) (expr_stmt (unary_op -- k)) (expr_stmt (unary_op _ done)) "
     "(expr_stmt (unary_op * p)) (expr_stmt (unary_op * x)))"},
    {"return x + 1;", "(block (return (binary_op + x 1)))"},
    {"return !x; return (x); return a[i]; return p->n; return;",
     "(block (return _) (return _) (return _) (return _) (return _))"},
    {"return \"s\"; return f(1);", "(block (return \"s\") (return (call f 1)))"},
    {"obj->fn(a, 'c', b);", "(block (expr_stmt (call obj->fn a b)))"},
    {"s.len; a[i];", "(block (expr_stmt (member_access s len)) (expr_stmt (subscript a i)))"},
    {"x = 0x10;", "(block (expr_stmt (assignment = x 16)))"},
    {"x = 10UL; x = 017; x = 3.75; x = 1e6; x = 08;",
     "(block (expr_stmt (assignment = x 10)) (expr_stmt (assignment = x 15)) (expr_stmt (assignment = x 3)) "
     "(expr_stmt (assignment = x 1)) (expr_stmt (assignment = x 0)))"},
    {"x = 0; x = 123456789012345678; x = 9223372036854775807; x = 99999999999999999999;",
     "(block (expr_stmt (assignment = x 0)) (expr_stmt (assignment = x 123456789012345678)) "
     "(expr_stmt (assignment = x 9223372036854775807)) (expr_stmt (assignment = x 9223372036854775807)))"},
    {"x = (a + (b));", "(block (expr_stmt (assignment = x (binary_op + a b))))"},
    // Constructs the tree does not hold vanish with everything inside them.
    {"switch (x) { case 1: for (;;) f(); }", "(block)"},
    // A label stays where the labeled statement stood; the statement itself
    // and a goto vanish.
    {"L: x(); goto L;", "(block (label L))"},
    {"return 0; fail: free(p); return -1;", "(block (return 0) (label fail) (return -1))"},
    {"(int)strlen(s); c ? a() : b(); sizeof(x); 'c'; a, b;",
     "(block (expr_stmt _) (expr_stmt _) (expr_stmt _) (expr_stmt _) (expr_stmt _))"},
    // Declarations give at most one node.
    {"int a = 1, b = 2; int c, d = 2; int *p; int v[4]; int w;",
     "(block (variable_decl a 1) (variable_decl d 2) (variable_decl w _))"},
    {"int *p = q; char buf[8] = \"x\"; int v[] = {1, 2};",
     "(block (variable_decl p q) (variable_decl buf \"x\") (variable_decl v _))"},
    {"int g(int);", "(block (function_decl g _))"},
    {"/* note */ x(); // tail", "(block (expr_stmt (call x)))"},
};
// clang-format on

class BodyConversion : public ::testing::TestWithParam<Conversion> {};

// Wraps the case in a one-function unit so the text parses as statements, then compares the whole
// printed program. A change in how the function itself converts therefore fails every body case as
// well.
TEST_P(BodyConversion, ConvertsToTree) {
    std::string code = std::string("void f(void) {\n") + GetParam().code + "\n}\n";
    // The case's tree becomes the function's body. For "return 0;" the expected text is (program
    // (function_def f (block (return 0)))).
    EXPECT_EQ(parse_to_sexpr(code), std::string("(program (function_def f ") + GetParam().tree + "))")
        << GetParam().code;
}

// Every kBodies row runs as its own test, and testing_support::CaseName supplies each instance's
// name.
INSTANTIATE_TEST_SUITE_P(Table, BodyConversion, ::testing::ValuesIn(kBodies), testing_support::CaseName<Conversion>);

// clang-format off
const Conversion kUnits[] = {
    {"", "(program)"},
    {"int main(void) { return 0; }", "(program (function_def main (block (return 0))))"},
    {"char *dup(const char *s) { return 0; }", "(program (function_def dup (block (return 0))))"},
    {"int **pp(void) { return 0; }", "(program (function_def <anonymous> (block (return 0))))"},
    {"#include <stdio.h>\n#define N 3\ntypedef int T;\nstruct S { int a; };\n/* c */\n", "(program)"},
    {"#ifdef X\nint f(void) { return 1; }\n#endif\n", "(program)"},
    {"int g(int); int x = 3; int y;", "(program (function_decl g _) (variable_decl x 3) (variable_decl y _))"},
    {"int f(void) { return 1; } int f(void) { return 2; }",
     "(program (function_def f (block (return 1))) (function_def f (block (return 2))))"},
};
// clang-format on

class UnitConversion : public ::testing::TestWithParam<Conversion> {};

// Unit cases are parsed exactly as written, with no wrapper, so the empty string must give a bare
// (program).
TEST_P(UnitConversion, ConvertsToTree) { EXPECT_EQ(parse_to_sexpr(GetParam().code), GetParam().tree); }

// Every kUnits row runs as its own test, named the same way as the body cases.
INSTANTIATE_TEST_SUITE_P(Table, UnitConversion, ::testing::ValuesIn(kUnits), testing_support::CaseName<Conversion>);

TEST(FrontEnd, KeepsLinesOfEveryConstruct) {
    varnel::Owned<VarnelNode, varnel_node_free> root(
        ts_parse_c("\n\nint f(int n)\n{\n  for (int i = 0;\n       i < n; i++)\n    g();\n\n}\n"));
    ASSERT_NE(root.get(), nullptr);
    EXPECT_EQ(root->start_line, 1);
    EXPECT_EQ(root->end_line, 1);
    ASSERT_EQ(root->block.children.count, 1u);
    const VarnelNode *function = root->block.children.items[0];
    EXPECT_EQ(function->start_line, 3);
    EXPECT_EQ(function->end_line, 9);
    // The loop is the body's first statement. Its end line is 7, the line of the g() call it
    // governs, because the loop has no brace of its own.
    const VarnelNode *loop = function->function.body->block.children.items[0];
    EXPECT_EQ(loop->type, NODE_FOR);
    EXPECT_EQ(loop->start_line, 5);
    EXPECT_EQ(loop->end_line, 7);
}

TEST(FrontEnd, StopsAtTheFirstNulByte) {
    // The embedded '\0' ends the C string that c_str() hands over, so only function a is seen and
    // b lies beyond it.
    std::string text = std::string("int a(void) { return 1; }\n") + '\0' + "int b(void) { return 2; }\n";
    varnel::Owned<VarnelNode, varnel_node_free> root(ts_parse_c(text.c_str()));
    EXPECT_EQ(testing_support::sexpr(root.get()), "(program (function_def a (block (return 1))))");
    // A null text gives a null tree, not an empty program.
    EXPECT_EQ(ts_parse_c(nullptr), nullptr);
}

TEST(FrontEnd, SyntaxErrorsStillGiveATree) {
    // The unbalanced parentheses after a complete function leave that function in the tree, and
    // the broken region adds no node.
    EXPECT_EQ(parse_to_sexpr("int f(void) { return 1; }\n)))(((\n"), "(program (function_def f (block (return 1))))");
}

// The tree reader lists children and finds fields with one cursor, reused
// from listing to listing: on every node of real code it must give what a
// cursor of its own and the runtime's field lookup give.
struct Listed {
    // One child as a listing reports it: the node itself and the field id it sits under.
    // Tree-sitter reports that id as 0 when the child has no field.
    TSNode node;
    TSFieldId field;
};

// Two null nodes count as equal, and a null never equals a non-null. Otherwise the nodes must
// agree by ts_node_eq and also by start byte, start row and column, and symbol.
bool same_node(TSNode a, TSNode b) {
    if (ts_node_is_null(a) || ts_node_is_null(b)) return ts_node_is_null(a) == ts_node_is_null(b);
    return ts_node_eq(a, b) && ts_node_start_byte(a) == ts_node_start_byte(b) &&
           ts_node_start_point(a).row == ts_node_start_point(b).row &&
           ts_node_start_point(a).column == ts_node_start_point(b).column && ts_node_symbol(a) == ts_node_symbol(b);
}

// Checks the reader against the runtime at node and then, by recursion, at every descendant. It
// compares the named children with their fields as a fresh cursor lists them, every field id by
// single lookup, and the first three field ids through fields(). checked counts the nodes visited
// so the caller can match it against the descendant count.
void compare_subtree(varnel::TreeReader &reader, TSNode node, size_t depth, uint32_t field_count, size_t &checked) {
    std::vector<Listed> expected;
    TSTreeCursor cursor = ts_tree_cursor_new(node);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            TSNode child = ts_tree_cursor_current_node(&cursor);
            // Anonymous children such as punctuation are left out, so the expected list holds
            // named children only, each with its field id.
            if (ts_node_is_named(child)) expected.push_back({child, ts_tree_cursor_current_field_id(&cursor)});
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    std::vector<Listed> listed;
    // The reader's listing is gathered in the same shape as the cursor's, so the two can be
    // compared element by element. The callback returns false for every child.
    reader.for_each_named_in_field(node, depth, [&](TSNode child, TSFieldId field) {
        listed.push_back({child, field});
        return false;
    });
    // The sizes are checked first, so the indexed loop below stays inside both vectors.
    ASSERT_EQ(listed.size(), expected.size()) << ts_node_type(node) << " at byte " << ts_node_start_byte(node);
    for (size_t i = 0; i < listed.size(); i++) {
        ASSERT_TRUE(same_node(listed[i].node, expected[i].node)) << ts_node_type(node) << " child " << i;
        ASSERT_EQ(listed[i].field, expected[i].field) << ts_node_type(node) << " child " << i;
    }
    // The reader numbers fields from 0 and the runtime from 1, so reader field f - 1 is compared
    // with runtime id f. For f = 1, reader.field(node, 0) must equal
    // ts_node_child_by_field_id(node, 1).
    for (uint32_t f = 1; f <= field_count; f++) {
        ASSERT_TRUE(same_node(reader.field(node, f - 1), ts_node_child_by_field_id(node, static_cast<TSFieldId>(f))))
            << ts_node_type(node) << " field " << ts_language_field_name_for_id(ts_c_language(), f);
    }
    // Several fields at once.
    if (field_count >= 3) {
        // fields() takes reader indices 0, 1 and 2 in one call. They must match runtime ids 1, 2
        // and 3, exactly as the single lookups do.
        auto [a, b, c] = reader.fields(node, 0, 1, 2);
        ASSERT_TRUE(same_node(a, ts_node_child_by_field_id(node, 1)));
        ASSERT_TRUE(same_node(b, ts_node_child_by_field_id(node, 2)));
        ASSERT_TRUE(same_node(c, ts_node_child_by_field_id(node, 3)));
    }
    // Counted before descending, so every node adds exactly one, the root included.
    checked++;
    // Every node, anonymous ones included, is checked in turn.
    uint32_t count = ts_node_child_count(node);
    // Recursion runs over ts_node_child rather than the named listing, so anonymous nodes are
    // checked as well, each one level deeper.
    for (uint32_t i = 0; i < count; i++) {
        compare_subtree(reader, ts_node_child(node, i), depth + 1, field_count, checked);
    }
}

TEST(TreeReader, ListsChildrenAndFieldsAsTheRuntimeDoes) {
    const TSLanguage *language = ts_c_language();
    uint32_t field_count = ts_language_field_count(language);
    // GrammarNames holds at most kMaxNames names, so a grammar with more fields would not fit and
    // the test stops here.
    ASSERT_LE(field_count, varnel::GrammarNames::kMaxNames);
    std::vector<std::string_view> fields;
    // Field ids start at 1, so fields[0] holds the name of id 1. This is the same shift of one
    // that the comparisons in compare_subtree correct for.
    for (uint32_t f = 1; f <= field_count; f++) fields.emplace_back(ts_language_field_name_for_id(language, f));
    // Passes no symbol names (nullptr, 0), only the field names collected above.
    varnel::GrammarNames names(language, nullptr, 0, fields.data(), fields.size());
    // The inputs are the fixture file and a snippet packed with preprocessor branches, bit-fields,
    // designated initializers, _Generic, compound literals, string concatenation and syntax
    // errors. The runtime's own C sources are added below as large real code.
    std::vector<std::string> texts = {
        testing_support::read_file(std::string(VARNEL_TEST_DATA) + "/fixture.c"),
        "#define MAX(a, b) ((a) > (b) ? (a) : (b))\n#ifdef X\nint f(int (*g)(int), ...) {\n#else\n"
        "static inline int f(int n) {\n#endif\n  struct { int a : 3; } s = {.a = 1};\n"
        "  label: switch (n) { case 1: goto label; default: ; }\n"
        "  return sizeof(int[3]) + _Generic(n, int: 1) + (int){0} + \"a\" \"b\";\n}\n"
        "int g(void) { return ))( 1 + ; } int h(void) { int x = [; for (;;) {} }\n",
    };
    // Each file is read from the VARNEL_RUNTIME_SOURCES directory and appended to the inputs.
    for (const char *name : {"query.c", "node.c", "parser.c", "tree_cursor.c"}) {
        texts.push_back(testing_support::read_file(std::string(VARNEL_RUNTIME_SOURCES) + "/" + name));
    }
    for (const std::string &text : texts) {
        // An empty read would let the comparison pass with almost nothing to check, so a missing
        // or empty file fails here.
        ASSERT_FALSE(text.empty());
        TSParser *parser = ts_parser_new();
        ts_parser_set_language(parser, language);
        // The length is passed explicitly, so the whole string is parsed.
        TSTree *tree = ts_parser_parse_string(parser, nullptr, text.data(), static_cast<uint32_t>(text.size()));
        ASSERT_NE(tree, nullptr);
        varnel::TreeReader reader(names, text.c_str());
        size_t checked = 0;
        compare_subtree(reader, ts_tree_root_node(tree), 0, field_count, checked);
        // The descendant count includes the root itself. Equality therefore means compare_subtree
        // visited every node of the tree exactly once.
        EXPECT_EQ(checked, ts_node_descendant_count(ts_tree_root_node(tree)));
        // The tree and parser are freed for each input before the next one is parsed.
        ts_tree_delete(tree);
        ts_parser_delete(parser);
    }
}

// An embedding program that puts its own allocator in place for the
// runtime: the parse goes through it, and every block it handed out is given
// back (the tree is deleted, not left in a parse memory it never lived in).
extern "C" {
// The runtime's current allocation hooks, declared here so the test can save them and put them
// back afterwards.
extern void *(*ts_current_malloc)(size_t);
extern void *(*ts_current_calloc)(size_t, size_t);
extern void *(*ts_current_realloc)(void *, size_t);
extern void (*ts_current_free)(void *);
}

namespace embedder {
// Blocks handed out and not yet given back. The test reads it after the parse and expects zero.
long live_blocks = 0;
// Each hook counts and then delegates to the C library. take and take_zeroed count one block per
// call.
void *take(size_t size) {
    live_blocks++;
    return std::malloc(size);
}
void *take_zeroed(size_t count, size_t size) {
    live_blocks++;
    return std::calloc(count, size);
}
// A realloc of null is a fresh block, so only that case is counted. Resizing an existing block
// leaves the count unchanged.
void *retake(void *block, size_t size) {
    if (block == nullptr) live_blocks++;
    return std::realloc(block, size);
}
// Freeing null gives nothing back, so it does not lower the count.
void give(void *block) {
    if (block != nullptr) live_blocks--;
    std::free(block);
}
}  // namespace embedder

TEST(FrontEnd, AnEmbeddersOwnAllocatorGetsEveryBlockBack) {
    // Our allocator is in place once any text was parsed.
    varnel::Owned<VarnelNode, varnel_node_free> first(ts_parse_c("int f(void) { return 0; }"));
    // The hooks are saved after the first parse, so what is restored at the end is whatever the
    // front end had installed by then.
    auto saved_malloc = ts_current_malloc;
    auto saved_calloc = ts_current_calloc;
    auto saved_realloc = ts_current_realloc;
    auto saved_free = ts_current_free;
    // From here on, every allocation the runtime makes goes through the counting hooks.
    ts_set_allocator(embedder::take, embedder::take_zeroed, embedder::retake, embedder::give);
    std::string tree;
    {
        // root is released at the end of this scope, before live_blocks is read, so its memory
        // counts as given back.
        varnel::Owned<VarnelNode, varnel_node_free> root(
            ts_parse_c("int g(int n) { for (int i = 0; i < n; i++) h(i); return n; }"));
        tree = testing_support::sexpr(root.get());
    }
    // Read before the old hooks are restored, so only blocks handled by the counting hooks are
    // counted.
    long left = embedder::live_blocks;
    ts_set_allocator(saved_malloc, saved_calloc, saved_realloc, saved_free);
    EXPECT_EQ(tree,
              "(program (function_def g (block (for (variable_decl i 0) (binary_op < i n) (unary_op ++ i) "
              "(expr_stmt (call h i))) (return n))))");
    // Zero means every block the counting hooks handed out during the parse was freed through them
    // as well.
    EXPECT_EQ(left, 0);
}

// The parse memory hands out blocks by size class and takes them back for
// reuse; blocks keep their bytes through every resize, also between classes
// and into and out of the blocks above the largest class.
TEST(ParseMemory, KeepsBytesThroughResizesAndReuse) {
    varnel::ParseMemory memory;
    struct Block {
        unsigned char *data;
        size_t size;
        unsigned char fill;
    };
    std::vector<Block> blocks;
    // The sizes come in neighbouring runs such as 15/16/17, 248/249, 511/512 and 32760/32761, plus
    // much larger ones, so allocations fall on both sides of several sizes.
    const size_t sizes[] = {1, 8, 15, 16, 17, 100, 248, 249, 256, 300, 511, 512, 4000, 32760, 32761, 70000, 200000};
    // Each block gets its own fill byte, 1 for the first size and 17 for the last, so bytes
    // leaking from one block into another would show.
    unsigned char fill = 1;
    for (size_t size : sizes) {
        auto *data = static_cast<unsigned char *>(memory.allocate(size));
        ASSERT_NE(data, nullptr);
        std::memset(data, fill, size);
        blocks.push_back({data, size, fill++});
    }
    for (Block &block : blocks) {
        // The list is built once from the block's starting size, giving three resizes. A 1-byte
        // block goes to 4 bytes, then to 1 (1/2+1), then to 40001, each step checked against the
        // previous size.
        for (size_t size : {block.size * 3 + 1, block.size / 2 + 1, block.size + 40000}) {
            auto *data = static_cast<unsigned char *>(memory.resize(block.data, size));
            ASSERT_NE(data, nullptr);
            // Only the smaller of the old and new sizes can survive a resize. For 4 to 1, a single
            // byte is checked.
            size_t kept = std::min(block.size, size);
            for (size_t i = 0; i < kept; i++) ASSERT_EQ(data[i], block.fill) << block.size << " -> " << size;
            // The whole new size is refilled, so the next resize can check every byte of it.
            std::memset(data, block.fill, size);
            // The record is replaced because a resize may move the data to a new address.
            block = {data, size, block.fill};
        }
    }
    // Given-back blocks are handed out again without touching live ones.
    for (size_t i = 0; i < blocks.size(); i += 2) memory.give_back(blocks[i].data);
    // The even-index blocks are allocated again at their final sizes and filled with 0xee, a byte
    // distinct from fills 1 to 17. Any overlap with a live odd-index block would then break one of
    // the patterns.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        auto *data = static_cast<unsigned char *>(memory.allocate(blocks[i].size));
        ASSERT_NE(data, nullptr);
        std::memset(data, 0xee, blocks[i].size);
        blocks[i].data = data;
        blocks[i].fill = 0xee;
    }
    // Every block is checked in full, so a reused block that overlapped a live one would fail
    // here.
    for (const Block &block : blocks) {
        for (size_t i = 0; i < block.size; i++) ASSERT_EQ(block.data[i], block.fill);
    }
    // A resize of null acts as a fresh allocation, here of 24 bytes.
    EXPECT_EQ(memory.resize(nullptr, 24) != nullptr, true);
    // give_back accepts null.
    memory.give_back(nullptr);
}

TEST(SyntaxTree, NamesAndClassifiesKinds) {
    EXPECT_STREQ(varnel_node_type_string(NODE_PROGRAM), "program");
    EXPECT_STREQ(varnel_node_type_string(NODE_PARAM_LIST), "param_list");
    // NODE_NULL and any value outside the enum, whether large or negative, print as "unknown".
    EXPECT_STREQ(varnel_node_type_string(NODE_NULL), "unknown");
    EXPECT_STREQ(varnel_node_type_string(static_cast<NodeType>(1000)), "unknown");
    EXPECT_STREQ(varnel_node_type_string(static_cast<NodeType>(-1)), "unknown");
    // Across -1 to 40, only values 10 to 12 count as loops and only 13 to 16 as jumps. These
    // ranges depend on the enum's order, so reordering node types changes what this test expects.
    for (int type = -1; type <= 40; type++) {
        auto kind = static_cast<NodeType>(type);
        EXPECT_EQ(varnel_node_is_loop(kind), type >= 10 && type <= 12) << type;
        EXPECT_EQ(varnel_node_is_jump(kind), type >= 13 && type <= 16) << type;
    }
}

TEST(SyntaxTree, ListGrowsByDoublingFromEight) {
    // A fresh node starts and ends on the line it was created with.
    varnel::Owned<VarnelNode, varnel_node_free> block(varnel_node_create(NODE_BLOCK, 7));
    ASSERT_NE(block.get(), nullptr);
    EXPECT_EQ(block->start_line, 7);
    EXPECT_EQ(block->end_line, 7);
    // A null item or a null list is refused with -1 and adds nothing; the final count of 17
    // confirms this.
    EXPECT_EQ(varnel_node_list_add(&block->block.children, nullptr), -1);
    EXPECT_EQ(varnel_node_list_add(nullptr, block.get()), -1);
    // Capacity after each of 17 adds: the first add allocates 8, the 9th doubles it to 16 and the
    // 17th to 32.
    const size_t capacities[] = {8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
    for (size_t expected : capacities) {
        ASSERT_EQ(varnel_node_list_add(&block->block.children, varnel_node_create(NODE_BREAK, 1)), 0);
        EXPECT_EQ(block->block.children.capacity, expected);
    }
    EXPECT_EQ(block->block.children.count, 17u);
    // Releasing only the array leaves the nodes with their owner.
    std::vector<VarnelNode *> nodes(block->block.children.items, block->block.children.items + 17);
    // Freeing the list releases only the array and zeroes items, count and capacity. The nodes
    // stay alive and are freed one by one below.
    varnel_node_list_free(&block->block.children);
    EXPECT_EQ(block->block.children.items, nullptr);
    EXPECT_EQ(block->block.children.count, 0u);
    EXPECT_EQ(block->block.children.capacity, 0u);
    for (VarnelNode *node : nodes) varnel_node_free(node);
    // A null list and, below, a null node are both accepted by the free functions.
    varnel_node_list_free(nullptr);
    block->block.children = VarnelNodeList{};
    varnel_node_free(nullptr);
}

// Inputs far deeper than the conversion enters: a report, the nesting error
// at the first line cut, never a crash.
struct DeepInput {
    // name labels failure messages, and text is the input handed to the analysis.
    const char *name;
    std::string text;
    int line;  // 0: no nesting error expected
};

// Concatenates piece times times, reserving the final size first. For example, repeat("{", 3) is
// "{{{".
std::string repeat(const std::string &piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; i++) out += piece;
    return out;
}

std::string else_if_chain(int length) {
    std::string text = "void f(int x) {\n if (x == 0) x = 1;\n";
    for (int i = 1; i < length; i++) text += " else if (x == " + std::to_string(i) + ") x = 2;\n";
    return text + "}\n";
}

TEST(FrontEnd, DeepNestingIsCutWithAnError) {
    // 100000 repetitions nest far deeper than VARNEL_MAX_NESTING, so every input except the
    // shallow one must be cut.
    const int n = 100000;
    const DeepInput inputs[] = {
        {"blocks", "void f(void) " + repeat("{", n) + repeat("}", n) + "\n", 1},
        {"parentheses", "void f(int x) { x = " + repeat("(", n) + "x" + repeat(")", n) + "; }\n", 1},
        {"sum", "int f(int x) { return x" + repeat(" + x", n - 1) + "; }\n", 1},
        {"else-if", else_if_chain(n), 2 + (VARNEL_MAX_NESTING - 3) / 2},
        {"shallow", "void f(void) { { { x(); } } }\n", 0},
    };
    for (const DeepInput &input : inputs) {
        // analyze_text runs the whole analysis on the text, and the test inspects the report it
        // returns.
        varnel::Owned<AnalysisReport, analysis_report_free> report(testing_support::analyze_text(input.text));
        ASSERT_NE(report.get(), nullptr) << input.name;
        // Even when cut, the text is still one file with its one function found.
        ASSERT_EQ(report->file_count, 1u) << input.name;
        const FileReport *file = report->files[0];
        EXPECT_EQ(file->function_count, 1u) << input.name;
        // A line of 0 marks the shallow case, which must produce no error at all.
        if (input.line == 0) {
            EXPECT_EQ(file->error_count, 0u) << input.name;
        } else {
            ASSERT_EQ(file->error_count, 1u) << input.name;
            // Exactly one error, carrying the exact wording and the line of the first cut.
            EXPECT_EQ(std::string(file->errors[0]),
                      "Nesting too deep at line " + std::to_string(input.line) + ": inner constructs were not analysed")
                << input.name;
        }
    }
}

}  // namespace

namespace {

// The complete tree of precise mode beside the default tree of the same
// code, which must not change.
struct Complete {
    // One case in both modes: complete is the tree precise mode gives, and plain is the default
    // tree, which must stay as the default conversion prints it.
    const char *code;
    const char *complete;
    const char *plain;
};

// clang-format off
const Complete kCompleteBodies[] = {
    {"switch (x) { case 1: a(); break; b(); case 2: default: c(); }",
     "(block (switch x (block (case 1 (block (expr_stmt (call a)) (break) (expr_stmt (call b)))) (case 2 (block)) "
     "(case _ (block (expr_stmt (call c)))))))",
     "(block)"},
    // A label and the jumps back to it make a loop: a test at the end, a
    // test at the top, any other shape (each jump back a continue; falling
    // through leaves it). Left alone: a jump back from an inner loop, and a
    // break that belongs to the loop around.
    {"L: x(); goto L;", "(block (label L) (for _ _ _ (block (expr_stmt (call x)) (continue))))", "(block (label L))"},
    {"L: x(); if (c) goto L; y();", "(block (label L) (do_while c (block (expr_stmt (call x)))) (expr_stmt (call y)))",
     "(block (label L) (if c _ _) (expr_stmt (call y)))"},
    {"L: if (c) { x(); goto L; }", "(block (label L) (while c (block (expr_stmt (call x)))))",
     "(block (label L))"},
    {"L: if (a) return; if (b) goto L; x(); goto L;",
     "(block (label L) (for _ _ _ (block (if a (return _) _) (if b (continue) _) (expr_stmt (call x)) (continue))))",
     "(block (label L) (if b _ _) (expr_stmt (call x)))"},
    {"L: if (a) return; if (b) goto L; x();",
     "(block (label L) (do_while b (block (if a (return _) _))) (expr_stmt (call x)))",
     "(block (label L) (if b _ _) (expr_stmt (call x)))"},
    {"L: while (a) if (b) goto L;", "(block (label L) (while a (if b (goto L) _)))",
     "(block (label L))"},
    {"while (a) { L: if (b) break; if (c) goto L; }",
     "(block (while a (block (label L) (if b (break) _) (if c (goto L) _))))",
     "(block (while a (block (label L) (if c _ _))))"},
    {"if (x) L: y();", "(block (if x (block (label L) (expr_stmt (call y))) _))", "(block (if x (label L) _))"},
    {"(int)strlen(s); c ? a() : b(); sizeof(f(x)); a, b; 'c';",
     "(block (expr_stmt (cast _ (call strlen s))) (expr_stmt (ternary c (call a) (call b))) (expr_stmt (sizeof sizeof(f(x)))) "
     "(expr_stmt (comma a b)) (expr_stmt (char_literal 'c')))",
     "(block (expr_stmt _) (expr_stmt _) (expr_stmt _) (expr_stmt _) (expr_stmt _))"},
    // Literals keep their text; NULL is a name.
    {"p = NULL; if (*s != '\\0') q = 0;",
     "(block (expr_stmt (assignment = p NULL)) (if (binary_op != (unary_op * s) (char_literal '\\0')) "
     "(expr_stmt (assignment = q 0)) _))",
     "(block (expr_stmt (assignment = p _)) (if (binary_op != (unary_op * s) _) (expr_stmt (assignment = q 0)) _))"},
    {"int p = 1, q = g(); struct S s = {f(1), .y = g(2)}; int *r, v[4];",
     "(block (variable_decl p 1) (variable_decl q (call g)) (variable_decl s (comma (call f 1) (call g 2))) "
     "(variable_decl r _) (variable_decl v _))",
     "(block (variable_decl p 1) (variable_decl s _))"},
    {"int v = ({ int t = f(); t; });", "(block (variable_decl v (block (variable_decl t (call f)) (expr_stmt t))))",
     "(block (variable_decl v (block (variable_decl t (call f)) (expr_stmt t))))"},
    {"return !r(n - 1);", "(block (return (unary_op ! (call r (binary_op - n 1)))))", "(block (return _))"},
    // Every unary operator as written; the plain tree keeps only '*', for
    // '&' too.
    {"x = -a + ~b; p = &q; y = *p;",
     "(block (expr_stmt (assignment = x (binary_op + (unary_op - a) (unary_op ~ b)))) "
     "(expr_stmt (assignment = p (unary_op & q))) (expr_stmt (assignment = y (unary_op * p))))",
     "(block (expr_stmt (assignment = x (binary_op + (unary_op _ a) (unary_op _ b)))) "
     "(expr_stmt (assignment = p (unary_op * q))) (expr_stmt (assignment = y (unary_op * p))))"},
    {"for (int i = 0, j = 0; i < n; i++) ;",
     "(block (for (comma (variable_decl i 0) (variable_decl j 0)) (binary_op < i n) (unary_op ++ i) (expr_stmt _)))",
     "(block (for (variable_decl i 0) (binary_op < i n) (unary_op ++ i) (expr_stmt _)))"},
    {"#ifdef A\n  x();\n#elif B\n  y();\n#else\n  z();\n#endif",
     "(block (if _ (block (expr_stmt (call x))) (if _ (block (expr_stmt (call y))) (block (expr_stmt (call z))))))",
     "(block)"},
};
// clang-format on

class CompleteBody : public ::testing::TestWithParam<Complete> {};

// Complete cases print as their code, like Conversion cases.
void PrintTo(const Complete &c, std::ostream *os) { *os << '"' << c.code << '"'; }

// Parses in precise mode with the standard nesting limit and prints the tree.
std::string complete_sexpr(const std::string &text) {
    varnel::Owned<VarnelNode, varnel_node_free> root(ts_parse_c_precise(text.c_str(), VARNEL_MAX_NESTING, nullptr));
    return testing_support::sexpr(root.get());
}

// Each case is checked both ways on the same wrapped text, so any change precise mode makes to the
// default conversion is caught.
TEST_P(CompleteBody, ConvertsEveryConstruct) {
    std::string code = std::string("void f(void) {\n") + GetParam().code + "\n}\n";
    EXPECT_EQ(complete_sexpr(code), std::string("(program (function_def f ") + GetParam().complete + "))");
    EXPECT_EQ(parse_to_sexpr(code), std::string("(program (function_def f ") + GetParam().plain + "))");
}

// Every precise body case runs as its own test.
INSTANTIATE_TEST_SUITE_P(Table, CompleteBody, ::testing::ValuesIn(kCompleteBodies),
                         testing_support::CaseName<Complete>);

// clang-format off
const Complete kCompleteUnits[] = {
    {"#ifdef X\nint f(void) { return 1; }\n#else\nint f(void) { return 2; }\n#endif\n",
     "(program (function_def f (block (return 1))) (function_def f (block (return 2))))", "(program)"},
    {"#ifndef G\n#define G\n#ifdef __cplusplus\nextern \"C\" {\n#endif\nint a(void) { return 0; }\n"
     "#ifdef __cplusplus\n}\n#endif\n#endif\n",
     "(program (function_def a (block (return 0))))", "(program)"},
    {"char **f(void) { return 0; } int (*g(void))[3] { return 0; }",
     "(program (function_def f (block (return 0))) (function_def g (block (return 0))))",
     "(program (function_def <anonymous> (block (return 0))) (function_def <anonymous> (block (return 0))))"},
    {"int f(a, b) int a; int b; { return a + b; }", "(program (function_def f (block (return (binary_op + a b)))))",
     "(program (function_def f (block (return (binary_op + a b)))))"},
};
// clang-format on

class CompleteUnit : public ::testing::TestWithParam<Complete> {};

// Unit cases are parsed unwrapped, in both modes.
TEST_P(CompleteUnit, ConvertsEveryConstruct) {
    EXPECT_EQ(complete_sexpr(GetParam().code), GetParam().complete);
    EXPECT_EQ(parse_to_sexpr(GetParam().code), GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Table, CompleteUnit, ::testing::ValuesIn(kCompleteUnits), testing_support::CaseName<Complete>);

// The calls and loops precise mode lists for each definition are those a
// walk of every child of its body meets, in the same order and with the
// same loops around them, so that the analyses may read the list instead of
// searching the body. A site prints as name@loops/bodies, with h when it
// stands in a loop header.
std::string site_text(const varnel::Site &site) {
    // A call prints its callee's name and any other site prints its node type. A call to b at loop
    // depth 1 and body depth 0, in a header, prints "b@1/0h".
    const VarnelNode *node = site.node;
    std::string name = node->type == NODE_CALL ? node->call.name : varnel_node_type_string(node->type);
    return name + "@" + std::to_string(site.loop_depth) + "/" + std::to_string(site.body_depth) +
           (site.in_header ? "h" : "");
}

// Builds the reference listing by walking the tree in preorder, so a loop is listed before
// anything inside it. Each child gets its own copy of the site, so depths raised in one branch
// never reach its siblings.
void walk_sites(const VarnelNode *node, varnel::Site at, std::string &out) {
    if (node == nullptr) return;
    // at is a copy, so setting its node changes only this call's site.
    at.node = node;
    bool loop = varnel_node_is_loop(node->type);
    // A loop is listed with the depths around it, before its own header and body raise them.
    if (node->type == NODE_CALL || loop) out += (out.empty() ? "" : " ") + site_text(at);
    varnel::for_each_child(node, [&](const VarnelNode *child) {
        varnel::Site inner = at;
        if (loop) {
            const VarnelNode *body = varnel::loop_body(node);
            // A for loop's initializer runs before the loop.
            if (!(node->type == NODE_FOR && child == node->for_stmt.init)) inner.loop_depth++;
            // The body raises body_depth, and every other child of a loop is marked as header. In
            // the expected list, w() in a for initializer prints w@0/0h: header, but outside the
            // loop.
            if (child == body) {
                inner.body_depth++;
            } else {
                inner.in_header = true;
            }
        }
        walk_sites(child, inner, out);
    });
}

// What the precise analyses that may read the sites find: the loops (with
// nesting, parent, variables and linear-time calls), the anti-patterns and
// the self-calls.
std::string precise_findings(VarnelNode *definition, const varnel::SiteList *sites) {
    std::string out;
    // Each analysis gets the same definition and sites. The test also calls this with null sites,
    // so the two results can be compared.
    varnel::Owned<LoopAnalysis, loop_analysis_free> loops(varnel::detect_loops_precise(definition, sites));
    // The loops && guard skips the listing when the analysis returns null.
    for (size_t i = 0; loops && i < loops->loop_count; i++) {
        const LoopDetail *loop = loops->loops[i];
        // Prints "loop <start line> level <nesting> in <parent's start line, 0 at top level> vars
        // <count>:", followed by the loop's linear-time calls.
        out += "loop " + std::to_string(loop->start_line) + " level " + std::to_string(loop->nesting_level) + " in " +
               std::to_string(loop->parent != nullptr ? loop->parent->start_line : 0) + " vars " +
               std::to_string(loop->variable_count) + ":";
        for (size_t k = 0; k < loop->expensive_call_count; k++) out += std::string(" ") + loop->expensive_calls[k];
        out += "\n";
    }
    varnel::Owned<PatternAnalysis, pattern_analysis_free> patterns(varnel::detect_patterns_precise(definition, sites));
    for (size_t i = 0; patterns && i < patterns->pattern_count; i++) {
        out += std::string("pattern ") + patterns->patterns[i].name + " " +
               std::to_string(patterns->patterns[i].start_line) + "\n";
    }
    varnel::Owned<RecursionInfo, recursion_info_free> recursion(varnel::detect_recursion_precise(definition, sites));
    // The self-call line appears only when the recursion analysis returns a result.
    if (recursion) out += "self-calls " + std::to_string(recursion->recursive_call_count) + "\n";
    return out;
}

TEST(FrontEnd, ListsTheCallsAndLoopsOfEachDefinitionInWalkOrder) {
    // Gathers shapes the listing must handle: a file-scope call outside any function, a nested
    // definition, calls in arguments and a ternary, preprocessor branches, calls in every loop
    // header, a statement expression in a while condition, and nested loops with calls inside.
    const char *kNested =
        "int x = setup();\n"
        "void f(void) {\n"
        "  do { a(); } while (b());\n"
        "  int g(void) { m = 1; ++*p; return c(); }\n"
        "  d(e(), p ? q() : r());\n"
        "#ifdef A\n  s();\n#else\n  t(); j -= 2;\n#endif\n"
        "  for (i = w(); i < y(); i++) while (z()) switch (u()) { case 1: v(); }\n"
        "  while (({ for (;;) k(); 1; })) ;\n"
        "  for (;;) { for (;;) strcat(o, s); while (1) { f(); strlen(o); } }\n"
        "}\n"
        "void h(void) {}\n";
    // The nested text comes first, and only its listings are kept for the exact check at the end.
    // The fixture and every precise table case follow.
    std::vector<std::string> inputs = {kNested,
                                       testing_support::read_file(std::string(VARNEL_TEST_DATA) + "/fixture.c")};
    for (const Complete &c : kCompleteBodies) inputs.push_back(std::string("void f(void) {\n") + c.code + "\n}\n");
    for (const Complete &c : kCompleteUnits) inputs.push_back(c.code);
    std::vector<std::string> first;
    for (const std::string &input : inputs) {
        // Each input gets a fresh Arena and Declarations.
        varnel::Arena arena;
        varnel::Declarations declarations;
        // The complete parse also fills declarations, through which each definition's signature
        // and sites are fetched.
        const VarnelNode *root =
            varnel::parse_c_complete_in_arena(input.c_str(), VARNEL_MAX_NESTING, nullptr, arena, &declarations);
        ASSERT_NE(root, nullptr);
        for (size_t i = 0; i < root->block.children.count; i++) {
            const VarnelNode *definition = root->block.children.items[i];
            // Only function definitions are checked. File-scope declarations and variables, such
            // as int x = setup(), are skipped.
            if (definition->type != NODE_FUNCTION_DEF) continue;
            varnel::SiteList sites{};
            const varnel::Signature *signature = declarations.signature_of(definition);
            ASSERT_NE(signature, nullptr) << input;
            // A loop made of jumps was added after the sites were listed:
            // the analyses walk that body instead.
            if (signature->walk_only) {
                // Such a body must come from code containing a goto, and it must give no site
                // list.
                EXPECT_NE(input.find("goto"), std::string::npos) << input;
                EXPECT_FALSE(declarations.sites_of(signature, &sites)) << input;
                continue;
            }
            ASSERT_TRUE(declarations.sites_of(signature, &sites)) << input;
            std::string listed;
            for (size_t k = 0; k < sites.count; k++) listed += (listed.empty() ? "" : " ") + site_text(sites.items[k]);
            std::string walked;
            // The reference walk starts at the body with every depth zero and outside any header.
            walk_sites(definition->function.body, varnel::Site{}, walked);
            EXPECT_EQ(listed, walked) << input;
            // The const is cast away because the analyses take a non-const node.
            auto *editable = const_cast<VarnelNode *>(definition);
            // Reading the sites and walking the body must give the same findings.
            EXPECT_EQ(precise_findings(editable, &sites), precise_findings(editable, nullptr)) << input;
            // Comparing addresses picks out kNested's listings alone; its f and h give the two
            // entries expected below.
            if (&input == &inputs[0]) first.push_back(listed);
        }
    }
    // The condition of a do-while is met before its body, as the tree lists
    // them; a nested definition's sites are its own and the outer one's.
    EXPECT_EQ(first, (std::vector<std::string>{"do_while@0/0 b@1/0h a@1/1 c@0/0 d@0/0 e@0/0 q@0/0 r@0/0 s@0/0 "
                                               "t@0/0 for@0/0 w@0/0h y@1/0h while@1/1 z@2/1h u@2/2 v@2/2 "
                                               "while@0/0 for@1/0h k@2/1h for@0/0 for@1/1 strcat@2/2 "
                                               "while@1/1 f@2/2 strlen@2/2",
                                               ""}));
}

// The files of a run share the pool's blocks: an arena or a parse that
// ends gives its chunks back, and the next one takes the same blocks again.
TEST(ChunkPool, TheNextFileTakesTheBlocksTheLastGaveBack) {
    varnel::ChunkPool pool;
    // A block taken and given back is the very block handed out next, so the pool reuses blocks
    // instead of freeing them.
    void *block = pool.take();
    ASSERT_NE(block, nullptr);
    pool.give(block);
    EXPECT_EQ(pool.take(), block);
    pool.give(block);

    void *first = nullptr;
    {
        varnel::Arena arena(&pool);
        // The address of the first small allocation is kept, to check that the next arena starts
        // in the same chunk.
        first = arena.allocate(100);
        ASSERT_NE(first, nullptr);
        // Up to a chunk a block takes one of the pool's; above, the
        // allocator's.
        auto *large = static_cast<unsigned char *>(arena.allocate(200000));
        ASSERT_NE(large, nullptr);
        // Writing all 200000 bytes checks that the large block really has that size.
        std::memset(large, 7, 200000);
        ASSERT_NE(arena.allocate(60000), nullptr);
    }
    {
        varnel::Arena arena(&pool);
        // A new arena on the same pool gets back the first arena's chunk, so its first 100 bytes
        // land at the same address.
        EXPECT_EQ(arena.allocate(100), first);
    }
    // More blocks than the pool keeps go back to the allocator.
    std::vector<void *> blocks;
    // kKept + 1 blocks are taken, one more than the pool keeps, so giving them all back sends at
    // least one to the allocator.
    for (size_t i = 0; i <= varnel::ChunkPool::kKept; i++) blocks.push_back(pool.take());
    for (void *b : blocks) pool.give(b);

    // Trees built in memory the pool lends, one after the other, are whole.
    const std::string code = testing_support::read_file(std::string(VARNEL_TEST_DATA) + "/fixture.c");
    std::string trees[2];
    for (std::string &tree : trees) {
        // Each iteration's arena ends before the next begins, so the second parse runs in chunks
        // the first one gave back.
        varnel::Arena arena(&pool);
        varnel::Declarations declarations;
        const VarnelNode *root =
            varnel::parse_c_complete_in_arena(code.c_str(), VARNEL_MAX_NESTING, nullptr, arena, &declarations);
        // The tree is printed to a string before the arena ends with the iteration, so the
        // comparisons below need no live nodes.
        tree = testing_support::sexpr(root);
    }
    // Both pooled parses must agree with each other and with complete_sexpr on the same code.
    EXPECT_EQ(trees[0], trees[1]);
    EXPECT_EQ(trees[0], complete_sexpr(code));
}

}  // namespace
