/*
 * Appends nodes to the script's pool and returns pointers to them, working out the result at once
 * where the operands are constants. The methods build on each other: all nodes come from node(),
 * and the folding ones, such as operation(), logic() and join(), return a constant or one of their
 * operands instead of a new operator node. Callers must have settled types and operand counts
 * beforehand, because the operands are taken as they come.
 */
#include "platform/basic/check/builder.h"

#include "platform/basic/runtime/intrinsics.h"

#include <algorithm>

namespace basic {
namespace {

/// Constants that double each other would otherwise fill the memory while compiling.
constexpr qsizetype kMaxFoldedText = 1 << 16;

bool allConstant(const Nodes& nodes)
{
    return std::all_of(nodes.begin(), nodes.end(), [](const Node* node) { return node->isConstant(); });
}

std::optional<Word> fold(Op op, Word x, Word y)
{
    try {
        switch (op) {
#define X(name, result)                                                                                                \
    case Op::name: return Word::of(result);
            BASIC_ARITHMETIC(X)
#undef X
        default: return std::nullopt;
        }
    } catch (const DivisionByZeroException&) {
        return std::nullopt; // an error only if the script gets there
    }
}

} // namespace

Node* Builder::node(Node::Kind kind, const Type* type, Nodes operands)
{
    // The pool owns the node while the tree keeps its address, so the pool must never move its
    // elements.
    Node& node = m_script.nodePool.emplace_back();
    node.kind = kind;
    node.type = type;
    node.operands = std::move(operands);
    // Calls of procedures, methods and delegates count as effects, and every enclosing node
    // inherits the mark. An intrinsic or an assignment is marked only through its operands.
    node.hasEffects = kind == Node::Call || kind == Node::CallMethod || kind == Node::CallDelegate ||
                      std::any_of(node.operands.begin(), node.operands.end(), std::mem_fn(&Node::hasEffects));
    return &node;
}

const Node* Builder::constant(const Type* type, Word value)
{
    Node* result = node(Node::Constant, type);
    result->value = value;
    return result;
}

const Node* Builder::integer(qint64 value)
{
    return constant(primitive(TypeKind::Int64), Word::of(value));
}

const Node* Builder::boolean(bool value)
{
    return constant(primitive(TypeKind::Boolean), Word::of(value));
}

const Node* Builder::text(QString value)
{
    Node* result = node(Node::Constant, primitive(TypeKind::String));
    result->text = std::move(value);
    return result;
}

const Node* Builder::defaultValue(const Type* type, const std::vector<qint64>& bounds)
{
    // Structures and arrays need an object of their own, made when the script runs. Every other
    // type starts as the empty Word, which a constant can hold.
    if (type->is(TypeKind::Structure))
        return intrinsic(intrinsics::newInstance, type, {});
    if (!type->is(TypeKind::Array))
        return constant(type);
    Nodes operands;
    for (const qint64 bound : bounds)
        operands.push_back(integer(bound));
    return intrinsic(intrinsics::newArray, type, std::move(operands));
}

Variable* Builder::newVariable(const Type* type)
{
    return &m_script.variablePool.emplace_back(Variable{type});
}

const Node* Builder::read(const Variable* variable)
{
    Node* result = node(Node::Variable, variable->type);
    result->variable = variable;
    return result;
}

const Node* Builder::field(const Node* object, const Variable* field)
{
    Node* result = node(Node::Field, field->type, {object});
    result->variable = field;
    return result;
}

const Node* Builder::assign(const Node* place, const Node* value)
{
    return node(Node::Assign, primitive(TypeKind::Void), {place, value});
}

const Node* Builder::let(const Variable* variable, Nodes operands)
{
    Node* result = node(Node::Let, variable->type, std::move(operands));
    result->variable = variable;
    return result;
}

const Node* Builder::operation(Op op, const Type* type, Nodes operands)
{
    if (allConstant(operands)) {
        // A unary operation has one operand, so front() and back() are the same node and fold()
        // gets it twice. The list must not be empty.
        if (const std::optional<Word> folded = fold(op, operands.front()->value, operands.back()->value))
            return constant(type, *folded);
    }
    Node* result = node(Node::Operation, type, std::move(operands));
    result->op = op;
    return result;
}

const Node* Builder::negation(const Node* condition)
{
    return operation(Op::Not, primitive(TypeKind::Boolean), {condition});
}

const Node* Builder::logic(Node::Kind andOrOr, Nodes conditions)
{
    // One constant among several does not decide the result here: False And x remains an And node
    // with both conditions.
    if (!allConstant(conditions))
        return node(andOrOr, primitive(TypeKind::Boolean), std::move(conditions));
    const auto holds = [](const Node* condition) { return condition->value.integer != 0; };
    return boolean(andOrOr == Node::And ? std::all_of(conditions.begin(), conditions.end(), holds)
                                        : std::any_of(conditions.begin(), conditions.end(), holds));
}

const Node* Builder::conditional(const Node* condition, const Node* then, const Node* otherwise)
{
    // A constant condition alone is not enough to fold. The node takes its type from `then`, so
    // the caller must already have brought both branches to one type.
    if (allConstant({condition, then, otherwise}))
        return condition->value.integer ? then : otherwise;
    return node(Node::Conditional, then->type, {condition, then, otherwise});
}

const Node* Builder::join(const Node* left, const Node* right)
{
    // The limit applies to the sum: 40000 and 30000 characters exceed 65536, so they stay two
    // pieces that are joined at run time.
    if (allConstant({left, right}) && left->text.size() + right->text.size() <= kMaxFoldedText)
        return text(left->text + right->text);
    // A chain becomes one node: (a & b) & c gives Join{a, b, c} rather than a Join within a Join.
    // The pieces are copied, so the left node is unchanged. A Join on the right remains a single
    // piece.
    Nodes pieces = left->kind == Node::Join ? left->operands : Nodes{left};
    pieces.push_back(right);
    return node(Node::Join, primitive(TypeKind::String), std::move(pieces));
}

const Node* Builder::isA(const Node* value, const Type* type)
{
    // The type travels as the type of a constant whose value is empty.
    return intrinsic(intrinsics::isA, primitive(TypeKind::Boolean), {constant(type), value});
}

const Node* Builder::conversion(const Node* value, const Type* to)
{
    // The cases go from cheapest to dearest: nothing to do, a folded constant, the same bits under
    // a new type, one operation, and last the general intrinsic. Types are compared by address, so
    // each type must exist only once.
    const Type& from = *value->type;
    if (&from == to)
        return value;
    if (value->isConstant() && !from.isOnHeap() && !to->isOnHeap())
        return constant(to, convertWord(value->value, from, *to));

    // Int32 to Int64 passes here, while Int64 to Int32 does not and goes to the intrinsic. A
    // String is kept from becoming a Variant this way, although other heap types may.
    const bool keepsBits = from.isOnHeap() ? (from.is(TypeKind::Nil) && to->canBeNil()) || from.isA(*to) ||
                                                 (to->is(TypeKind::Variant) && !from.is(TypeKind::String))
                                           : (from.isInteger() && to->isInteger() && to->integerBits() == 64) ||
                                                 (from.is(TypeKind::Single) && to->is(TypeKind::Double));
    if (keepsBits)
        return retyped(value, to);
    // UInt64 is left to the intrinsic, so IntegerToReal is never given an unsigned 64-bit operand.
    if (from.isInteger() && !from.is(TypeKind::UInt64) && to->is(TypeKind::Double))
        return operation(Op::IntegerToReal, to, {value});
    return intrinsic(intrinsics::convert, to, {value});
}

const Node* Builder::retyped(const Node* value, const Type* type)
{
    // Staying a constant lets later steps fold it and lets it pass where a constant is demanded.
    if (value->isConstant())
        return constant(type, value->value);
    return operation(type->isOnHeap() ? Op::MoveCell : Op::Move, type, {value});
}

const Node* Builder::intrinsic(Intrinsic function, const Type* result, Nodes operands)
{
    Node* call = node(Node::CallIntrinsic, result, std::move(operands));
    call->intrinsic = function;
    return call;
}

const Node* Builder::call(Node::Kind kind, const Procedure& procedure, Nodes operands)
{
    Node* result = node(kind, procedure.result, std::move(operands));
    result->procedure = &procedure;
    return result;
}

} // namespace basic
