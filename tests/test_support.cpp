#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "syntax/ts_parser.h"

namespace testing_support {

namespace {

void print(std::ostringstream &out, const VarnelNode *node);

void print_list(std::ostringstream &out, const VarnelNodeList &list) {
    for (size_t i = 0; i < list.count; i++) {
        out << ' ';
        print(out, list.items[i]);
    }
}

void print_text(std::ostringstream &out, const char *text) { out << (text != nullptr ? text : "_"); }

void print_slots(std::ostringstream &out, std::initializer_list<const VarnelNode *> slots) {
    for (const VarnelNode *slot : slots) {
        out << ' ';
        print(out, slot);
    }
}

void print(std::ostringstream &out, const VarnelNode *node) {
    if (node == nullptr) {
        out << '_';
        return;
    }
    switch (node->type) {
        case NODE_IDENTIFIER:
            print_text(out, node->identifier.name);
            return;
        case NODE_INT_LITERAL:
            out << node->int_literal.value;
            return;
        case NODE_STRING_LITERAL:
            print_text(out, node->string_literal.value);
            return;
        default:
            break;
    }
    out << '(' << varnel_node_type_string(node->type);
    switch (node->type) {
        case NODE_PROGRAM:
        case NODE_BLOCK:
            print_list(out, node->block.children);
            break;
        case NODE_FUNCTION_DEF:
            out << ' ';
            print_text(out, node->function.name);
            print_slots(out, {node->function.body});
            break;
        case NODE_FUNCTION_DECL:
            out << ' ';
            print_text(out, node->decl.name);
            break;
        case NODE_VARIABLE_DECL:
            out << ' ';
            print_text(out, node->decl.name);
            print_slots(out, {node->decl.init});
            break;
        case NODE_IF:
            print_slots(out, {node->if_stmt.condition, node->if_stmt.then_branch, node->if_stmt.else_branch});
            break;
        case NODE_FOR:
            print_slots(out, {node->for_stmt.init, node->for_stmt.condition, node->for_stmt.update,
                              node->for_stmt.body});
            break;
        case NODE_WHILE:
        case NODE_DO_WHILE:
            print_slots(out, {node->while_stmt.condition, node->while_stmt.body});
            break;
        case NODE_RETURN:
            print_slots(out, {node->return_stmt.value});
            break;
        case NODE_EXPR_STMT:
            print_slots(out, {node->expr_stmt.expr});
            break;
        case NODE_BINARY_OP:
        case NODE_ASSIGNMENT:
            out << ' ';
            print_text(out, node->binary.op);
            print_slots(out, {node->binary.left, node->binary.right});
            break;
        case NODE_UNARY_OP:
            out << ' ';
            print_text(out, node->unary.op);
            print_slots(out, {node->unary.operand});
            break;
        case NODE_CALL:
            out << ' ';
            print_text(out, node->call.name);
            print_list(out, node->call.args);
            break;
        case NODE_SUBSCRIPT:
            print_slots(out, {node->subscript.array, node->subscript.index});
            break;
        case NODE_MEMBER_ACCESS:
            print_slots(out, {node->member.object});
            out << ' ';
            print_text(out, node->member.field);
            break;
        default:
            break;
    }
    out << ')';
}

}  // namespace

std::string sexpr(const VarnelNode *node) {
    std::ostringstream out;
    print(out, node);
    return out.str();
}

std::string parse_to_sexpr(const std::string &text) {
    VarnelNode *root = ts_parse_c(text.c_str());
    std::string printed = sexpr(root);
    varnel_node_free(root);
    return printed;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void write_file(const std::string &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TempDir::~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

RunResult run_varnel(const std::vector<std::string> &args, const std::string &cwd) {
    TempDir capture;
    std::string out_path = capture.file("stdout");
    std::string err_path = capture.file("stderr");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>("varnel"));
        for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VARNEL_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

AnalysisReport *analyze_text(const std::string &text) { return varnel_analyze_source(text.c_str(), "t.c", nullptr); }

const FunctionReport *first_function(const AnalysisReport *report) {
    if (report == nullptr || report->file_count == 0 || report->files[0]->function_count == 0) return nullptr;
    return report->files[0]->functions[0];
}

void fix_report_clock(AnalysisReport *report) {
    std::free(report->timestamp);
    report->timestamp = strdup("2026-01-02T03:04:05");
    report->duration_ms = 12.345;
}

void expect_golden(const std::string &name, const std::string &text) {
    std::string path = std::string(VARNEL_TEST_DATA) + "/" + name;
    if (std::getenv("VARNEL_UPDATE_GOLDEN") != nullptr) {
        write_file(path, text);
        return;
    }
    EXPECT_EQ(read_file(path), text) << "golden file " << path;
}

}  // namespace testing_support
