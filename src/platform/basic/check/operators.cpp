/*
 * Turns the unary and binary operators of an expression into nodes of the typed tree. A binary
 * operator is first offered to the classes of its operands, and only if neither takes it does it
 * go on to comparison, logic or arithmetic. The unary ones are mostly rewritten as binary ones.
 * Comparisons of texts, Variants and overloaded objects are brought down to an order number that
 * is tested against zero in compareWords. Much of the choosing rests on the order of the Operator
 * enumerators, so that order must stay in step with the tests and tables here.
 */
#include "platform/base/text.h"
#include "platform/basic/check/checker.h"
#include "platform/basic/runtime/intrinsics.h"

namespace basic {
namespace {

using ast::Operator;

/// Indexed by Operator, up to Xor.
constexpr const char* kOperatorMethods[] = {"add",    "subtract", "multiply", "divide", "integerdivide",
                                            "modulo", "power",    "and",      "or",     "xor"};

// Needs the enumerators from Equal to Is to be contiguous. Is counts as a comparison here,
// although it can never be overloaded.
bool isComparison(Operator op)
{
    return op >= Operator::Equal && op <= Operator::Is;
}

bool isEquality(Operator op)
{
    return op == Operator::Equal || op == Operator::NotEqual || op == Operator::Is;
}

bool isVariant(const Type& type)
{
    return type.is(TypeKind::Variant);
}

// The type is the one both operands have been converted to, and must not be Variant. Anything not
// listed ends as Power, so comparisons and logic must not come here.
Op arithmeticOp(Operator op, const Type& type)
{
    const bool isReal = type.isFloating();
    switch (op) {
    case Operator::Add: return isReal ? Op::AddReal : Op::AddInteger;
    case Operator::Subtract: return isReal ? Op::SubtractReal : Op::SubtractInteger;
    case Operator::Multiply:
        return isReal ? Op::MultiplyReal : type.is(TypeKind::Currency) ? Op::MultiplyCurrency : Op::MultiplyInteger;
    case Operator::Divide: return Op::DivideReal;
    case Operator::IntegerDivide: return type.isUnsigned() ? Op::DivideUnsigned : Op::DivideInteger;
    case Operator::Modulo: return type.isUnsigned() ? Op::ModuloUnsigned : Op::ModuloInteger;
    default: return Op::Power;
    }
}

} // namespace

// Callers count on this not returning: comparison, for one, reads through a type that may be null
// right after it. The marked range runs from the start of the left operand to the end of the right
// one.
void Checker::failOperands(const Operand& left, const Operand& right)
{
    const auto either = [&](TypeKind kind) { return left.type().is(kind) || right.type().is(kind); };
    // Types are compared by address. Two operands of the same type cannot be mismatched, so the
    // operator itself must be what is missing.
    const bool isUndefined = &left.type() == &right.type() || either(TypeKind::Class) || either(TypeKind::Interface);
    m_diagnostics.fail(either(TypeKind::Array) ? Error::WholeArrayInExpression
                       : isUndefined           ? Error::UndefinedOperator
                                               : Error::TypeMismatch,
                       {left.where.Line, left.where.Column, right.where.EndLine, right.where.EndColumn},
                       {{"Left", left.type().name}, {"Right", right.type().name}});
}

const Node* Checker::unary(Operator op, const Operand& operand)
{
    if (const Node* result = callOperator(op == Operator::Not ? "operator_not" : "operator_negate", operand, {}))
        return result;
    // The operand is signed after the conversion, so this recurses just once. An unsigned 5
    // becomes the Int64 5 and then 5 * -1, which is -5.
    if (op == Operator::Negate && operand.type().isUnsigned())
        return unary(op, {m_make.conversion(operand.node, primitive(TypeKind::Int64)), operand.where});
    // Multiplying lets arithmetic pick the type, for Variants too. For reals it also turns 0.0
    // into -0.0, which subtracting from zero would not.
    if (op == Operator::Negate)
        return arithmetic(Operator::Multiply, operand, {m_make.integer(-1), operand.where});
    // All bits of -1 are set, so the Xor flips each bit: 5 gives -6. The result has the common
    // type of operand and literal, hence the conversion back.
    if (operand.type().isInteger())
        return m_make.conversion(logic(Operator::Xor, operand, {m_make.integer(-1)}), &operand.type());
    return m_make.negation(coerce(operand, primitive(TypeKind::Boolean), Error::LogicNeedsBoolean));
}

const Node* Checker::binary(Operator op, const Operand& left, const Operand& right)
{
    if (const Node* result = overloadedBinary(op, left, right))
        return result;
    if (isComparison(op))
        return comparison(op, left, right);
    // Comparisons have to be gone by now, since this test would also let through any that come
    // after Xor.
    return op >= Operator::And ? logic(op, left, right) : arithmetic(op, left, right);
}

const Node* Checker::overloadedBinary(Operator op, const Operand& left, const Operand& right)
{
    // A null result means that the built-in meaning applies. Is asks for identity, which no class
    // may redefine.
    if ((!left.type().isObject() && !right.type().isObject()) || op == Operator::Is)
        return nullptr;
    if (!isComparison(op)) {
        // For Add this looks for operator_add on the left operand, and then for operator_addright
        // on the right one, which gets the left operand as its argument.
        const std::string key = std::string("operator_") + kOperatorMethods[int(op)];
        const Node* result = callOperator(key, left, {right});
        return result ? result : callOperator(key + "right", right, {left});
    }
    // Comparing with Nil must not call into an object that may itself be nil, so it is left to the
    // identity test in comparison.
    if (left.type().is(TypeKind::Nil) || right.type().is(TypeKind::Nil))
        return nullptr;
    const Type* integer = primitive(TypeKind::Int64);
    if (const Node* order = callOperator("operator_compare", left, {right}))
        return compareWords(op, coerce({order, left.where}, integer), m_make.integer(0));
    // The order now comes from the right operand, so zero changes sides. For `a < b`, if b finds
    // itself greater and answers 1, the test is 0 < 1 and holds.
    if (const Node* order = callOperator("operator_compare", right, {left}))
        return compareWords(op, m_make.integer(0), coerce({order, right.where}, integer));
    return nullptr;
}

const Node* Checker::arithmetic(Operator op, const Operand& left, const Operand& right)
{
    const Type& a = left.type();
    const Type& b = right.type();
    const Type* string = primitive(TypeKind::String);
    if (op == Operator::Add && (&a == string || &b == string)) {
        // Tested ahead of coerce so that the error is about the operator and names both operands.
        if (conversionCost(*left.node, *string) == kNoConversion ||
            conversionCost(*right.node, *string) == kNoConversion)
            failOperands(left, right);
        return m_make.join(coerce(left, string), coerce(right, string));
    }
    if (!(a.isNumber() || isVariant(a)) || !(b.isNumber() || isVariant(b)))
        failOperands(left, right);

    const Type* type = commonType(&a, &b);
    // The operator can overrule the common type: 7 / 2 is worked out in Double and gives 3.5.
    // Integers widen to Int64 unless they are UInt64, and Currency stays as it is.
    if (op == Operator::Divide || op == Operator::Power)
        type = primitive(TypeKind::Double);
    else if (op == Operator::IntegerDivide || op == Operator::Modulo || type->isInteger())
        type = type->is(TypeKind::UInt64) ? type : primitive(TypeKind::Int64);
    else if (type->isFloating())
        type = primitive(TypeKind::Double);

    Nodes operands{m_make.conversion(left.node, type), m_make.conversion(right.node, type)};
    if (!isVariant(*type))
        return m_make.operation(arithmeticOp(op, *type), type, std::move(operands));
    constexpr Intrinsic kOnVariants[] = {intrinsics::addVariants, intrinsics::subtractVariants,
                                         intrinsics::multiplyVariants};
    // Only Add, Subtract and Multiply, the first three enumerators, can still have type Variant
    // here. The other operators were given a numeric type above, so the index stays within the
    // table.
    return m_make.intrinsic(kOnVariants[int(op)], type, std::move(operands));
}

/// On two integers these work bit by bit.
const Node* Checker::logic(Operator op, const Operand& left, const Operand& right)
{
    // Both must be integers: 6 And 3 gives 2. An integer paired with anything else has to pass as
    // a Boolean.
    if (left.type().isInteger() && right.type().isInteger()) {
        const Op bitwise = op == Operator::And ? Op::BitAnd : op == Operator::Or ? Op::BitOr : Op::BitXor;
        return m_make.operation(bitwise, commonType(&left.type(), &right.type()), {left.node, right.node});
    }
    const Type* boolean = primitive(TypeKind::Boolean);
    Nodes operands{coerce(left, boolean, Error::LogicNeedsBoolean), coerce(right, boolean, Error::LogicNeedsBoolean)};
    if (op == Operator::Xor)
        return m_make.operation(Op::BitXor, boolean, std::move(operands));
    return m_make.logic(op == Operator::And ? Node::And : Node::Or, std::move(operands));
}

const Node* Checker::comparison(Operator op, const Operand& left, const Operand& right)
{
    const Type* type = commonType(&left.type(), &right.type());
    if (op == Operator::Is && !(left.type().canBeNil() && right.type().canBeNil()))
        fail(Error::IsNeedsObjects, left.type().canBeNil() ? right.where : left.where);
    // The null test must come first. Structures cannot be compared at all, while objects, arrays
    // and Booleans have no order and allow only the equality tests.
    if (!type || type->is(TypeKind::Structure) ||
        (!isEquality(op) && (type->isObject() || type->rank > 0 || type->is(TypeKind::Boolean))))
        failOperands(left, right);
    const Node* a = m_make.conversion(left.node, type);
    const Node* b = m_make.conversion(right.node, type);

    // Rounding makes such tests unreliable: in Double, 0.1 + 0.2 does not equal 0.3.
    if (type->isFloating() && isEquality(op))
        m_diagnostics.warn(Warning::FloatComparison, left.where);
    if (type->is(TypeKind::UInt64)) { // a negative number would count as a huge one
        warnOfLoss(left, *type);
        warnOfLoss(right, *type);
    }
    if (!type->isOnHeap())
        return compareWords(op, a, b);
    // Two constant texts are ordered right here. text::compare must agree in sign with
    // Op::CompareTexts, or constants would compare differently from variables.
    if (type->is(TypeKind::String) && a->isConstant() && b->isConstant())
        return compareWords(op, m_make.integer(text::compare(a->text, b->text)), m_make.integer(0));
    if (type->is(TypeKind::String)) {
        const Node* order = m_make.operation(Op::CompareTexts, primitive(TypeKind::Int64), {a, b});
        return compareWords(op, order, m_make.integer(0));
    }
    if (isVariant(*type) && op != Operator::Is) {
        const Node* order = m_make.intrinsic(intrinsics::compareVariants, primitive(TypeKind::Int64), {a, b});
        return compareWords(op, order, m_make.integer(0));
    }
    // Reached by references, and by Variants under Is. Equal and Is mean the same here.
    const Node* same = m_make.operation(Op::SameCell, primitive(TypeKind::Boolean), {a, b});
    return op == Operator::NotEqual ? m_make.negation(same) : same;
}

/// Both are of one unboxed type. Only for reals is `a <= b` not the opposite of `a > b`: one may be NaN.
const Node* Checker::compareWords(Operator op, const Node* left, const Node* right)
{
    const auto test = [&](Op code) { return m_make.operation(code, primitive(TypeKind::Boolean), {left, right}); };
    const bool isReal = left->type->isFloating();
    const bool isUnsigned = left->type->is(TypeKind::UInt64);
    const Op equal = isReal ? Op::EqualReal : Op::EqualInteger;
    const Op less = isReal ? Op::LessReal : isUnsigned ? Op::LessUnsigned : Op::LessInteger;
    const Op greater = isReal ? Op::GreaterReal : isUnsigned ? Op::GreaterUnsigned : Op::GreaterInteger;
    switch (op) {
    case Operator::NotEqual: return m_make.negation(test(equal));
    case Operator::Less: return test(less);
    case Operator::Greater: return test(greater);
    // For integers, 3 <= 3 becomes the negation of 3 > 3.
    case Operator::LessOrEqual: return isReal ? test(Op::LessOrEqualReal) : m_make.negation(test(greater));
    case Operator::GreaterOrEqual: return isReal ? test(Op::GreaterOrEqualReal) : m_make.negation(test(less));
    default: return test(equal);
    }
}

} // namespace basic
