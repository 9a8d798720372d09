// Makes the nodes of the typed tree, and folds those whose operands are constants. It checks nothing.
#pragma once

#include "platform/basic/check/typed_tree.h"

namespace basic {

class Builder {
public:
    explicit Builder(TypedScript& script) : m_script(script) {}

    const Node* constant(const Type* type, Word value = {});
    const Node* integer(qint64 value);
    const Node* boolean(bool value);
    const Node* text(QString value);
    /// What a variable holds before anything is assigned to it.
    const Node* defaultValue(const Type* type, const std::vector<qint64>& bounds = {});

    Variable* newVariable(const Type* type);
    const Node* read(const Variable* variable);
    const Node* field(const Node* object, const Variable* field);
    const Node* assign(const Node* place, const Node* value);
    const Node* let(const Variable* variable, Nodes operands);

    const Node* operation(Op op, const Type* type, Nodes operands);
    const Node* negation(const Node* condition);
    const Node* logic(Node::Kind andOrOr, Nodes conditions);
    const Node* conditional(const Node* condition, const Node* then, const Node* otherwise);
    const Node* join(const Node* left, const Node* right);
    const Node* isA(const Node* value, const Type* type);
    const Node* conversion(const Node* value, const Type* to);
    /// The same bits under another type.
    const Node* retyped(const Node* value, const Type* type);
    const Node* intrinsic(Intrinsic function, const Type* result, Nodes operands);
    const Node* call(Node::Kind kind, const Procedure& procedure, Nodes operands);

    Node* node(Node::Kind kind, const Type* type, Nodes operands = {});

private:
    TypedScript& m_script;
};

} // namespace basic
