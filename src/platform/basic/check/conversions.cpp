// Which values become which others without being asked, and how willingly.
#include "platform/basic/check/checker.h"
#include "platform/basic/runtime/intrinsics.h"

#include <algorithm>

namespace basic {
namespace {

/// The ranking by which an overload is chosen.
enum Cost {
    // Smaller is better, and 0 is left for identical types. The order decides close calls: a
    // Variant prefers a Double parameter (34) to a String (38), and either to any other type (40).
    kWidening = 1,
    kIntegerToDouble = 2,
    kOtherNumber = 4,
    kToInterface = 8,
    kToObject = 9,
    kDropsFraction = 10,
    kToVariant = 30,
    kVariantToDouble = 34,
    kVariantToText = 38,
    kFromVariant = 40,
    kByOperator = 50,
};

// With equal signedness, as many bits are enough. An unsigned source needs a wider signed target:
// 32 unsigned bits fit in 64 signed ones but not in 32. A signed source never fits an unsigned
// target.
bool holdsAllOf(const Type& to, const Type& from)
{
    return from.isUnsigned() == to.isUnsigned() ? to.integerBits() >= from.integerBits()
                                                : from.isUnsigned() && to.integerBits() > from.integerBits();
}

// Any number can become any other, so this always gives a cost. A 32-bit integer goes to a 64-bit
// one of the same sign for 1 and to a Double for 2, so the integer overload wins.
int numberCost(const Type& from, const Type& to)
{
    if (to.isInteger())
        return !from.isInteger() ? kDropsFraction : holdsAllOf(to, from) ? kWidening : kOtherNumber;
    if (to.is(TypeKind::Double))
        return from.isInteger() ? kIntegerToDouble : kWidening;
    return kOtherNumber;
}

// Looks at the node, not its type: a variable that holds an array does not count, as its elements
// cannot be converted one by one here.
bool isArrayLiteral(const Node& node)
{
    return node.intrinsic == intrinsics::arrayOf;
}

} // namespace

int Checker::plainConversionCost(const Type& from, const Type& to) const
{
    // Types are compared by address, here and in coerce's helpers.
    if (&from == &to)
        return 0;
    if (from.isNumber() && to.isNumber())
        return numberCost(from, to);
    // Nil fits whatever can be nil, but a Variant is the last choice: 30 against 1 for a class.
    if (from.is(TypeKind::Nil))
        return !to.canBeNil() ? kNoConversion : to.is(TypeKind::Variant) ? kToVariant : kWidening;
    if (to.is(TypeKind::Variant))
        return kToVariant;
    if (from.is(TypeKind::Variant))
        return to.is(TypeKind::Double) ? kVariantToDouble : to.is(TypeKind::String) ? kVariantToText : kFromVariant;
    if (!from.isA(to))
        return kNoConversion;
    if (!to.is(TypeKind::Class))
        return to.is(TypeKind::Object) ? kToObject : kToInterface;
    // Each step up costs 1, so the direct base costs 1 and its own base 2. The base cannot be null
    // here: `from` is a different type that is a `to`, so `to` lies further up.
    return kWidening + plainConversionCost(*from.base, to); // the nearer base class wins
}

// Tries the cheapest kind of reason first: the types alone, then the elements of an array literal,
// then a converter the script has written.
int Checker::conversionCost(const Node& value, const Type& to)
{
    if (const int cost = plainConversionCost(*value.type, to); cost != kNoConversion)
        return cost;
    if (isArrayLiteral(value) && to.rank == 1) { // Array(1, 2) serves as Doubles too
        const auto fits = [&](const Node* element) { return conversionCost(*element, *to.base) != kNoConversion; };
        // An empty literal has no element that could fail, so it fits every array of one
        // dimension.
        return std::all_of(value.operands.begin(), value.operands.end(), fits) ? kOtherNumber : kNoConversion;
    }
    return findConverter(*value.type, to) ? kByOperator : kNoConversion;
}

/// A `Function Operator_Convert() As To` of the source's class, or a `Sub Operator_Convert(from)` of the target's.
Procedure* Checker::findConverter(const Type& from, const Type& to) const
{
    Procedure* best = nullptr;
    // The comparison below is strict, so a converter that would itself need a conversion to
    // Variant is not accepted. As plain costs are used, converters do not chain either.
    int bestCost = kToVariant;
    // The source's class comes first, so on equal cost its converter wins over the target's.
    for (const Type* owner : {&from, &to}) {
        const Overloads* converters = owner->is(TypeKind::Class) ? methodsOf(*owner, "operator_convert") : nullptr;
        for (Procedure* converter : converters ? *converters : Overloads()) {
            const bool givesValue = !converter->result->is(TypeKind::Void);
            // A converter with a result counts only in the source's class and takes no parameters;
            // one without counts only in the target's and takes exactly one.
            if (!converter->receiver || converter->assigns || givesValue != (owner == &from) ||
                converter->parameters.size() != (givesValue ? 0 : 1) ||
                (!givesValue && converter->parameters.front().isParamArray()))
                continue;
            const int cost = givesValue ? plainConversionCost(*converter->result, to)
                                        : plainConversionCost(from, *converter->parameters.front().type);
            if (cost != kNoConversion && cost < bestCost) {
                best = converter;
                bestCost = cost;
            }
        }
    }
    return best;
}

/// The operand as a value of its own, ready to be stored or passed.
const Node* Checker::coerce(const Operand& operand, const Type* to, Error error)
{
    const Type& from = operand.type();
    if (conversionCost(*operand.node, *to) == kNoConversion) {
        // A class converter cannot serve an interface, so this case gets an error that says so.
        if (from.is(TypeKind::Interface) && methodsOf(from, "operator_convert"))
            error = Error::ConvertToInterface;
        else if (from.is(TypeKind::Nil) && error == Error::IncompatibleAssignment)
            error = Error::NilToValue;
        m_diagnostics.fail(error, operand.where, {{"Expected", to->name}, {"Found", from.name}});
    }
    if (plainConversionCost(from, *to) != kNoConversion) {
        warnOfLoss(operand, *to);
        // A structure is cloned before it is converted, because afterwards its type may no longer
        // be Structure and copied() would let it through. In the other direction, as from a
        // Variant, the structure exists only after the conversion.
        return from.is(TypeKind::Structure) ? m_make.conversion(copied(operand.node), to)
                                            : copied(m_make.conversion(operand.node, to));
    }
    // Each element is converted by itself, which also handles nested literals. Errors point at the
    // whole literal.
    if (isArrayLiteral(*operand.node) && to->rank == 1) {
        Nodes elements;
        for (const Node* element : operand.node->operands)
            elements.push_back(coerce({element, operand.where}, to->base, error));
        return m_make.intrinsic(intrinsics::arrayOf, to, std::move(elements));
    }
    // Not null here: conversionCost found some way, and the two others have been ruled out above.
    Procedure& converter = *findConverter(from, *to);
    // The result of the source's operator may still need a plain conversion to reach `to`. The
    // target's operator instead runs as the constructor of a new object.
    if (converter.parameters.empty())
        return m_make.conversion(m_make.call(Node::CallMethod, converter, {operand.node}), to);
    const Overloads only{&converter};
    return instantiate(to, &only, {operand}, operand.where);
}

/// Structures are values: whoever stores one gets a copy.
const Node* Checker::copied(const Node* value)
{
    return value->type->is(TypeKind::Structure) ? m_make.intrinsic(intrinsics::clone, value->type, {value}) : value;
}

const Node* Checker::cast(const Operand& operand, const Type* to)
{
    const Type& from = operand.type();
    const auto isNumeric = [](const Type& type) { return !type.isOnHeap() && !type.is(TypeKind::Boolean); };
    // Going down to a derived class, or to or from an interface, can only be decided by the object
    // itself at run time, so the types merely have to allow it.
    const bool mayHoldIt = from.isObject() && to->isObject() &&
                           (to->isA(from) || from.is(TypeKind::Interface) || to->is(TypeKind::Interface));
    // A cast between numbers is asked for explicitly and skips warnOfLoss, which coerce would
    // call.
    if ((isNumeric(from) && isNumeric(*to)) || mayHoldIt)
        return m_make.conversion(operand.node, to);
    return coerce(operand, to);
}

void Checker::warnOfLoss(const Operand& operand, const Type& to)
{
    const Type& from = operand.type();
    if (&from == &to || !from.isNumber() || !to.isNumber())
        return;
    const Word value = operand.node->value;
    if (operand.node->isConstant()) {
        // The constant is converted there and back. 300 becomes 44 in a Byte and does not return
        // as 300, so it is reported. -1 does survive the trip through an unsigned 64-bit integer,
        // hence the extra test of the sign.
        const bool survives = convertWord(convertWord(value, from, to), to, from).integer == value.integer;
        if (!to.isInteger() || (survives && !(to.isUnsigned() && value.integer < 0)))
            return;
    }
    // True for any target at least as wide. Since the next test lets harmless widenings go, what
    // is left with this flag differs in sign.
    const bool sameWidth = from.isInteger() && to.isInteger() && to.integerBits() >= from.integerBits();
    if (to.isInteger() && from.isInteger() && holdsAllOf(to, from))
        return;
    if (sameWidth)
        m_diagnostics.warn(Warning::SignLost, operand.where);
    else if (to.isInteger() || (from.is(TypeKind::Double) && to.is(TypeKind::Single)))
        m_diagnostics.warn(Warning::PrecisionLost, operand.where);
}

/// The type that can hold both, or null.
const Type* Checker::commonType(const Type* a, const Type* b) const
{
    const auto either = [&](TypeKind kind) { return a->is(kind) || b->is(kind); };
    if (a == b)
        return a;
    if (either(TypeKind::Variant))
        return primitive(TypeKind::Variant);
    // Different number types meet in a 64-bit type or in Currency, even if both are small: a Byte
    // and a 32-bit integer give Int64. Anything floating gives Double.
    if (a->isNumber() && b->isNumber())
        return primitive(a->isFloating() || b->isFloating() ? TypeKind::Double
                         : either(TypeKind::Currency)       ? TypeKind::Currency
                         : either(TypeKind::UInt64)         ? TypeKind::UInt64
                                                            : TypeKind::Int64);
    if (plainConversionCost(*a, *b) != kNoConversion)
        return b;
    // Climbs from `a` through its base classes until one accepts `b`, so two classes derived from
    // the same base meet in that base.
    for (const Type* base = a; base; base = base->is(TypeKind::Class) ? base->base : nullptr) {
        if (plainConversionCost(*b, *base) != kNoConversion)
            return base;
    }
    // Unrelated objects still share Object; for anything else the caller gets null and has to test
    // for it.
    return a->isObject() && b->isObject() ? primitive(TypeKind::Object) : nullptr;
}

} // namespace basic
