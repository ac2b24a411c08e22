// Private accessors over the syntax tree shared by the analyzers.
#ifndef VARNEL_SYNTAX_NODE_ACCESS_H
#define VARNEL_SYNTAX_NODE_ACCESS_H

#include "syntax/ast.h"

namespace varnel {

// The body of a for, while or do-while statement; null for other kinds.
inline const VarnelNode *loop_body(const VarnelNode *loop) {
    if (loop == nullptr) return nullptr;
    if (loop->type == NODE_FOR) return loop->for_stmt.body;
    if (loop->type == NODE_WHILE || loop->type == NODE_DO_WHILE) return loop->while_stmt.body;
    return nullptr;
}

}  // namespace varnel

#endif
