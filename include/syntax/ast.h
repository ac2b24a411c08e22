#ifndef VARNEL_SYNTAX_AST_H
#define VARNEL_SYNTAX_AST_H

/* The analyzer's own C syntax tree. A tree is strict: every node has one
 * parent slot and owns every node, list array and text in its payload. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "../model/classes.h"
#include "../model/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// clang-format off
typedef VARNEL_ENUM(NodeType) {
    NODE_PROGRAM = 0,
    NODE_FUNCTION_DEF,
    NODE_FUNCTION_DECL,
    NODE_VARIABLE_DECL,
    NODE_STRUCT_DECL,
    NODE_TYPEDEF,
    NODE_BLOCK,
    NODE_IF,
    NODE_SWITCH,
    NODE_CASE,
    NODE_FOR,
    NODE_WHILE,
    NODE_DO_WHILE,
    NODE_BREAK,
    NODE_CONTINUE,
    NODE_RETURN,
    NODE_GOTO,
    NODE_LABEL,
    NODE_EXPR_STMT,
    NODE_BINARY_OP,
    NODE_UNARY_OP,
    NODE_CALL,
    NODE_IDENTIFIER,
    NODE_INT_LITERAL,
    NODE_FLOAT_LITERAL,
    NODE_STRING_LITERAL,
    NODE_CHAR_LITERAL,
    NODE_SUBSCRIPT,
    NODE_MEMBER_ACCESS,
    NODE_ASSIGNMENT,
    NODE_TERNARY,
    NODE_SIZEOF,
    NODE_CAST,
    NODE_COMMA,
    NODE_ARRAY_DECL,
    NODE_POINTER_DECL,
    NODE_INIT_LIST,
    NODE_PARAM_LIST,
    NODE_NULL
} NodeType;
// clang-format on

struct VarnelNode;

/* A growable list of owned child nodes; items is null until the first add. */
typedef struct VarnelNodeList {
    struct VarnelNode **items;
    size_t count;
    size_t capacity;
} VarnelNodeList;

typedef struct VarnelBlockData {
    VarnelNodeList children;
} VarnelBlockData;
typedef struct VarnelFunctionData {
    char *name;
    struct VarnelNode *body;
} VarnelFunctionData;
typedef struct VarnelDeclData {
    char *name;
    struct VarnelNode *init;
} VarnelDeclData;
typedef struct VarnelIfData {
    struct VarnelNode *condition;
    struct VarnelNode *then_branch;
    struct VarnelNode *else_branch;
} VarnelIfData;
typedef struct VarnelForData {
    struct VarnelNode *init;
    struct VarnelNode *condition;
    struct VarnelNode *update;
    struct VarnelNode *body;
} VarnelForData;
typedef struct VarnelWhileData {
    struct VarnelNode *condition;
    struct VarnelNode *body;
} VarnelWhileData;
typedef struct VarnelReturnData {
    struct VarnelNode *value;
} VarnelReturnData;
typedef struct VarnelExprStmtData {
    struct VarnelNode *expr;
} VarnelExprStmtData;
typedef struct VarnelBinaryData {
    struct VarnelNode *left;
    struct VarnelNode *right;
    char *op;
} VarnelBinaryData;
typedef struct VarnelUnaryData {
    struct VarnelNode *operand;
    char *op;
    bool postfix; /* ++ or -- written after the operand */
} VarnelUnaryData;
typedef struct VarnelCallData {
    char *name;
    VarnelNodeList args;
} VarnelCallData;
typedef struct VarnelIdentifierData {
    char *name;
} VarnelIdentifierData;
typedef struct VarnelIntLiteralData {
    int64_t value;
} VarnelIntLiteralData;
typedef struct VarnelStringLiteralData {
    char *value;
} VarnelStringLiteralData;
typedef struct VarnelSubscriptData {
    struct VarnelNode *array;
    struct VarnelNode *index;
} VarnelSubscriptData;
typedef struct VarnelMemberData {
    struct VarnelNode *object;
    char *field;
    bool dot; /* object.field rather than object->field */
} VarnelMemberData;
typedef struct VarnelStructDeclData {
    char *name;
    VarnelNodeList members;
} VarnelStructDeclData;
typedef struct VarnelPairData {
    struct VarnelNode *first;
    struct VarnelNode *second;
} VarnelPairData;
typedef struct VarnelTripleData {
    struct VarnelNode *first;
    struct VarnelNode *second;
    struct VarnelNode *third;
} VarnelTripleData;
typedef struct VarnelNameData {
    char *name;
} VarnelNameData;

/* One node: a header and a payload selected by type. Read only the member
 * that belongs to the node's kind. */
typedef struct VarnelNode {
    NodeType type;
    int start_line;
    int end_line;
    union {
        VarnelBlockData block;                  /* PROGRAM, BLOCK, COMMA, PARAM_LIST */
        VarnelFunctionData function;            /* FUNCTION_DEF */
        VarnelDeclData decl;                    /* FUNCTION_DECL, VARIABLE_DECL */
        VarnelIfData if_stmt;                   /* IF */
        VarnelForData for_stmt;                 /* FOR */
        VarnelWhileData while_stmt;             /* WHILE, DO_WHILE */
        VarnelReturnData return_stmt;           /* RETURN */
        VarnelExprStmtData expr_stmt;           /* EXPR_STMT */
        VarnelBinaryData binary;                /* BINARY_OP, ASSIGNMENT */
        VarnelUnaryData unary;                  /* UNARY_OP */
        VarnelCallData call;                    /* CALL */
        VarnelIdentifierData identifier;        /* IDENTIFIER */
        VarnelIntLiteralData int_literal;       /* INT_LITERAL */
        VarnelStringLiteralData string_literal; /* STRING_LITERAL */
        VarnelSubscriptData subscript;          /* SUBSCRIPT */
        VarnelMemberData member;                /* MEMBER_ACCESS */
        VarnelStructDeclData struct_decl;       /* STRUCT_DECL */
        VarnelPairData pair;                    /* SWITCH, CASE, CAST */
        VarnelTripleData ternary;               /* TERNARY */
        VarnelNameData label;                   /* GOTO, LABEL */
    };
} VarnelNode;

/* A new zero-filled node of the kind, both lines set to line; null when
 * memory runs out. */
VARNEL_API VarnelNode *varnel_node_create(NodeType type, int line);

/* Appends node to list (growing 0, 8, 16, ...). 0, or -1 for a null list or
 * node or a failed growth; on failure the caller still owns node. */
VARNEL_API int varnel_node_list_add(VarnelNodeList *list, VarnelNode *node);

/* Releases node and everything it owns; null is ignored. */
VARNEL_API void varnel_node_free(VarnelNode *node);

/* Releases the list's array only (not its nodes) and empties the list. */
VARNEL_API void varnel_node_list_free(VarnelNodeList *list);

/* The display name of a kind ("program", "for"); "unknown" outside 0..37.
 * The text is static. */
VARNEL_API const char *varnel_node_type_string(NodeType type);

/* True for NODE_FOR, NODE_WHILE and NODE_DO_WHILE. */
VARNEL_API bool varnel_node_is_loop(NodeType type);

/* True for NODE_BREAK, NODE_CONTINUE, NODE_RETURN and NODE_GOTO. */
VARNEL_API bool varnel_node_is_jump(NodeType type);

#ifdef __cplusplus
}
#endif

#endif
