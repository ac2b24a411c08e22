// Direct recursion: self-call sites, base cases, tail calls, depth pattern.
#include "analyzers/recursion_detector.h"

#include <cstdlib>

#include "util/growth.h"

namespace {

using varnel::text_equals;

constexpr const char *kMemoizationHint =
    "Function has multiple recursive calls with overlapping subproblems. Memoization can reduce "
    "exponential to polynomial complexity.";

int count_recursive_calls(const VarnelNode *node, const char *name) {
    int count = 0;
    while (node != nullptr) {
        switch (node->type) {
            case NODE_CALL:
                if (text_equals(node->call.name, name)) count++;
                for (size_t i = 0; i < node->call.args.count; i++) {
                    count += count_recursive_calls(node->call.args.items[i], name);
                }
                return count;
            case NODE_FUNCTION_DEF:
                node = node->function.body;
                continue;
            case NODE_BLOCK:
                for (size_t i = 0; i < node->block.children.count; i++) {
                    count += count_recursive_calls(node->block.children.items[i], name);
                }
                return count;
            case NODE_IF:
                count += count_recursive_calls(node->if_stmt.then_branch, name);
                node = node->if_stmt.else_branch;
                continue;
            case NODE_FOR:
                node = node->for_stmt.body;
                continue;
            case NODE_WHILE:
            case NODE_DO_WHILE:
                node = node->while_stmt.body;
                continue;
            case NODE_RETURN:
                node = node->return_stmt.value;
                continue;
            case NODE_EXPR_STMT:
                node = node->expr_stmt.expr;
                continue;
            case NODE_BINARY_OP:
                count += count_recursive_calls(node->binary.left, name);
                node = node->binary.right;
                continue;
            default:
                return count;
        }
    }
    return count;
}

void add_line(int *&lines, size_t &count, int line) { varnel::append_one(lines, count, line); }

void check_base_cases(const VarnelNode *node, const char *name, RecursionInfo *info) {
    while (node != nullptr) {
        switch (node->type) {
            case NODE_FUNCTION_DEF:
                node = node->function.body;
                continue;
            case NODE_BLOCK:
                for (size_t i = 0; i < node->block.children.count; i++) {
                    check_base_cases(node->block.children.items[i], name, info);
                }
                return;
            case NODE_IF:
                for (const VarnelNode *branch : {node->if_stmt.then_branch, node->if_stmt.else_branch}) {
                    if (branch != nullptr && count_recursive_calls(branch, name) <= 0) {
                        info->has_base_case = true;
                        add_line(info->base_case_lines, info->base_case_count, node->start_line);
                    }
                }
                check_base_cases(node->if_stmt.then_branch, name, info);
                node = node->if_stmt.else_branch;
                continue;
            default:
                return;
        }
    }
}

void check_tail_recursion(const VarnelNode *node, const char *name, RecursionInfo *info) {
    while (node != nullptr) {
        switch (node->type) {
            case NODE_FUNCTION_DEF:
                node = node->function.body;
                continue;
            case NODE_RETURN: {
                const VarnelNode *value = node->return_stmt.value;
                if (value != nullptr && value->type == NODE_CALL && text_equals(value->call.name, name)) {
                    info->is_tail_recursive = true;
                    add_line(info->tail_call_lines, info->tail_call_count, node->start_line);
                }
                return;
            }
            case NODE_BLOCK:
                for (size_t i = 0; i < node->block.children.count; i++) {
                    check_tail_recursion(node->block.children.items[i], name, info);
                }
                return;
            default:
                return;
        }
    }
}

bool has_division_by_constant(const VarnelNode *node) {
    while (node != nullptr) {
        switch (node->type) {
            case NODE_BINARY_OP:
                if (text_equals(node->binary.op, "/")) {
                    const VarnelNode *right = node->binary.right;
                    return right != nullptr && right->type == NODE_INT_LITERAL && right->int_literal.value == 2;
                }
                if (has_division_by_constant(node->binary.left)) return true;
                node = node->binary.right;
                continue;
            case NODE_VARIABLE_DECL:
                node = node->decl.init;
                continue;
            case NODE_BLOCK:
                for (size_t i = 0; i < node->block.children.count; i++) {
                    if (has_division_by_constant(node->block.children.items[i])) return true;
                }
                return false;
            case NODE_IF:
                if (has_division_by_constant(node->if_stmt.then_branch)) return true;
                node = node->if_stmt.else_branch;
                continue;
            case NODE_FOR:
                node = node->for_stmt.body;
                continue;
            case NODE_WHILE:
            case NODE_DO_WHILE:
                node = node->while_stmt.body;
                continue;
            case NODE_RETURN:
                node = node->return_stmt.value;
                continue;
            case NODE_EXPR_STMT:
                node = node->expr_stmt.expr;
                continue;
            case NODE_ASSIGNMENT:
                node = node->binary.right;
                continue;
            default:
                return false;
        }
    }
    return false;
}

// The second depth pass; returns true once it has decided.
bool analyze_depth_pattern(const VarnelNode *node, RecursionInfo *info) {
    if (node == nullptr) return false;
    if (node->type == NODE_FUNCTION_DEF) return analyze_depth_pattern(node->function.body, info);
    if (info->is_recursive && has_division_by_constant(node)) {
        char *pattern = varnel::copy_text("logarithmic");
        if (pattern != nullptr) {
            std::free(info->depth_pattern);
            info->depth_pattern = pattern;
        }
        info->halves_input = true;
        return true;
    }
    switch (node->type) {
        case NODE_IF:
            return analyze_depth_pattern(node->if_stmt.then_branch, info) ||
                   analyze_depth_pattern(node->if_stmt.else_branch, info);
        case NODE_CALL:
            for (size_t i = 0; i < node->call.args.count; i++) {
                if (analyze_depth_pattern(node->call.args.items[i], info)) return true;
            }
            return false;
        case NODE_BLOCK:
            for (size_t i = 0; i < node->block.children.count; i++) {
                if (analyze_depth_pattern(node->block.children.items[i], info)) return true;
            }
            return false;
        default:
            return false;
    }
}

void set_depth(RecursionInfo *info, const char *pattern) {
    char *copy = varnel::copy_text(pattern);
    if (copy == nullptr) return;
    std::free(info->depth_pattern);
    info->depth_pattern = copy;
}

}  // namespace

extern "C" {

RecursionInfo *recursion_info_create(const char *function_name, int line) {
    auto *info = varnel::create_named<RecursionInfo>(function_name);
    if (info == nullptr) return nullptr;
    info->depth_pattern = varnel::copy_text("linear");
    info->start_line = line;
    info->end_line = line;
    if (info->depth_pattern == nullptr) {
        recursion_info_free(info);
        return nullptr;
    }
    return info;
}

RecursionInfo *detect_recursion(const VarnelNode *node) {
    if (node == nullptr || node->type != NODE_FUNCTION_DEF) return nullptr;
    const char *name = node->function.name;
    RecursionInfo *info = recursion_info_create(name, node->start_line);
    if (info == nullptr) return nullptr;
    info->end_line = node->end_line;
    int count = count_recursive_calls(node, name);
    if (count <= 0) return info;
    info->is_recursive = true;
    info->recursion_lines = static_cast<int *>(std::malloc(sizeof(int)));
    if (info->recursion_lines != nullptr) {
        info->recursion_lines[0] = info->start_line;
        info->recursion_line_count = 1;
    }
    info->recursive_call_count = count;
    check_base_cases(node, name, info);
    check_tail_recursion(node, name, info);
    if (node->function.body != nullptr && has_division_by_constant(node->function.body)) {
        set_depth(info, "logarithmic");
    } else if (count != 1) {
        set_depth(info, "exponential");
        info->is_memoizable = true;
        info->has_overlapping_subproblems = true;
        info->memoization_hint = varnel::copy_text(kMemoizationHint);
    }
    analyze_depth_pattern(node, info);
    return info;
}

void recursion_info_free(RecursionInfo *info) {
    if (info == nullptr) return;
    std::free(info->function_name);
    std::free(info->recursion_lines);
    std::free(info->base_case_lines);
    std::free(info->tail_call_lines);
    std::free(info->memoization_hint);
    std::free(info->depth_pattern);
    std::free(info);
}

}  // extern "C"
