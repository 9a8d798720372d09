/*
 * Recognizes the functions and methods that the language itself provides and turns calls of them
 * into intrinsics or plain operations. The two isBuiltIn tests decide whether a name counts for a
 * receiver, and callBuiltIn() then makes the node, passing array methods, Equals and Invoke on to
 * methods of their own. A receiver is put in front of the arguments, so a.UBound and UBound(a)
 * take the same path. The names that the tests accept and those that callBuiltIn() handles must
 * therefore be kept in step.
 */
#include "platform/basic/check/checker.h"
#include "platform/basic/runtime/intrinsics.h"

#include <algorithm>

namespace basic {
namespace {

// One row describes all spellings of a method. Without `anyRank` the method is refused for arrays
// of more than one dimension.
struct ArrayMethod {
    enum Result { Nothing, Integer, Element };

    std::vector<std::string_view> names;
    Intrinsic intrinsic;
    Result result;
    // The receiver is not counted here, nor in `required`.
    std::string_view parameters; ///< `e` for an element, `i` for an Integer.
    size_t required;
    bool anyRank = false;
};

const ArrayMethod* findArrayMethod(const std::string& key)
{
    // The names are compared as they stand, so they must be written in the lower case of the keys.
    // `count` has no intrinsic because it becomes an operation, and the bounds of `resizeto`
    // depend on the rank, so its parameters are left empty.
    static const ArrayMethod kMethods[] = {
        {{"append", "add", "addrow"}, intrinsics::append, ArrayMethod::Nothing, "e", 1},
        {{"insert", "addat", "addrowat"}, intrinsics::insert, ArrayMethod::Nothing, "ie", 2},
        {{"remove", "removeat", "removerowat"}, intrinsics::remove, ArrayMethod::Nothing, "i", 1},
        {{"removeall", "removeallrows"}, intrinsics::removeAll, ArrayMethod::Nothing, "", 0, true},
        {{"pop"}, intrinsics::pop, ArrayMethod::Element, "", 0},
        {{"indexof"}, intrinsics::indexOf, ArrayMethod::Integer, "ei", 1},
        {{"shuffle"}, intrinsics::shuffle, ArrayMethod::Nothing, "", 0},
        {{"ubound", "lastindex", "lastrowindex"}, intrinsics::lastIndex, ArrayMethod::Integer, "i", 0, true},
        {{"resizeto"}, intrinsics::resize, ArrayMethod::Nothing, "", 0, true},
        {{"count"}, nullptr, ArrayMethod::Integer, "", 0, true},
        {{"sort", "sortwith"}, intrinsics::sort, ArrayMethod::Nothing, "", 0},
    };
    for (const ArrayMethod& method : kMethods) {
        if (std::count(method.names.begin(), method.names.end(), key))
            return &method;
    }
    return nullptr;
}

const Type* variantValueType(const std::string& key)
{
    using enum TypeKind;
    static const std::unordered_map<std::string_view, TypeKind> kKinds = {
        {"stringvalue", String}, {"integervalue", Int64},     {"int64value", Int64},     {"doublevalue", Double},
        {"singlevalue", Single}, {"currencyvalue", Currency}, {"booleanvalue", Boolean}, {"colorvalue", Color},
        {"objectvalue", Object}, {"int32value", Int32}};
    const auto found = kKinds.find(key);
    return found == kKinds.end() ? nullptr : primitive(found->second);
}

} // namespace

bool Checker::isBuiltInFunction(const std::string& key)
{
    return key == "ubound" || key == "isnumeric" || key == "isnull";
}

bool Checker::isBuiltInMethod(const Type& receiver, const std::string& key)
{
    // For a Variant, the value names are looked up in the same table that callBuiltIn() later
    // takes the target type from.
    switch (receiver.kind) {
    case TypeKind::Array: return findArrayMethod(key);
    case TypeKind::Variant: return key == "isnumeric" || key == "isnull" || variantValueType(key);
    case TypeKind::String: return key == "isnumeric";
    case TypeKind::Double: return key == "equals";
    case TypeKind::Delegate: return key == "invoke";
    default: return receiver.isObject() && key == "classname";
    }
}

const Node* Checker::callBuiltIn(const Meaning& meaning, Operands arguments, const ScriptLocation& where)
{
    const std::string& key = meaning.name->key;
    // This must come before the receiver joins the arguments, because callDelegate() counts the
    // arguments against the delegate's own parameters.
    if (key == "invoke")
        return callDelegate({meaning.value, where}, arguments);
    if (meaning.value)
        arguments.insert(arguments.begin(), {meaning.value, where});
    if (arguments.empty())
        fail(Error::TooFewArguments, where);
    if (key == "equals")
        return nearlyEqual(arguments);
    // Array methods have their own limits on arguments, so they leave before the check for a
    // single one.
    if (findArrayMethod(key))
        return callArrayMethod(key, arguments, where);

    if (arguments.size() > 1)
        fail(Error::TooManyArguments, where);
    // Everything from here on takes exactly one value and looks at it as a Variant.
    const Node* variant = coerce(arguments.front(), primitive(TypeKind::Variant));
    if (key == "classname")
        return m_make.intrinsic(intrinsics::className, primitive(TypeKind::String), {variant});
    if (key == "isnumeric")
        return m_make.intrinsic(intrinsics::isNumeric, primitive(TypeKind::Boolean), {variant});
    // Null is the Variant constant with an empty value, so the test compares cells and needs no
    // intrinsic.
    if (key == "isnull")
        return m_make.operation(Op::SameCell, primitive(TypeKind::Boolean), {variant, m_make.constant(variant->type)});
    // Only the value names of a Variant may get this far. A new built-in must be handled above, or
    // its key finds no type here and the conversion gets a null one.
    return m_make.conversion(variant, variantValueType(key));
}

const Node* Checker::callArrayMethod(const std::string& key, const Operands& arguments, const ScriptLocation& where)
{
    // The caller has already found the key, so the result is not null.
    const ArrayMethod& method = *findArrayMethod(key);
    const Type& array = arguments.front().type();
    const Type* integer = primitive(TypeKind::Int64);
    if (!array.is(TypeKind::Array))
        fail(Error::NotAnArray, arguments.front().where);
    // Sort takes further arrays instead of the parameters in the table, so it leaves before they
    // are checked.
    if (method.intrinsic == intrinsics::sort)
        return sortArrays(arguments);
    if (array.rank > 1 && !method.anyRank)
        fail(Error::TooFewSubscripts, where);

    const bool takesBounds = method.intrinsic == intrinsics::resize;
    // Resizing needs one bound per dimension: an array of rank 2 gets "ii", and both must be
    // given. For the others, the table sets the range, so IndexOf with "ei" and one required takes
    // one or two.
    const std::string parameters = takesBounds ? std::string(size_t(array.rank), 'i') : std::string(method.parameters);
    if (arguments.size() - 1 < (takesBounds ? parameters.size() : method.required))
        fail(takesBounds ? Error::TooFewSubscripts : Error::TooFewArguments, where);
    if (arguments.size() - 1 > parameters.size())
        fail(takesBounds ? Error::TooManySubscripts : Error::TooManyArguments, where);

    Nodes operands{arguments.front().node};
    // Index 0 is the array itself, hence the shift by one between arguments and parameters.
    for (size_t i = 1; i < arguments.size(); ++i)
        operands.push_back(coerce(arguments[i], parameters[i - 1] == 'e' ? array.base : integer,
                                  takesBounds ? Error::BoundNotInteger : Error::IncompatibleArguments));
    if (!method.intrinsic)
        return m_make.operation(Op::CountElements, integer, operands);
    // The last index is the count less one: 4 for five elements, and -1 for an empty array. Other
    // ranks, or a given dimension, need the intrinsic.
    if (method.intrinsic == intrinsics::lastIndex && array.rank == 1 && operands.size() == 1) // heads most loops
        return m_make.operation(Op::SubtractInteger, integer,
                                {m_make.operation(Op::CountElements, integer, operands), m_make.integer(1)});
    // The order must match ArrayMethod::Result, which serves as the index.
    const Type* results[] = {primitive(TypeKind::Void), integer, array.base};
    return m_make.intrinsic(method.intrinsic, results[method.result], std::move(operands));
}

const Node* Checker::sortArrays(const Operands& arrays)
{
    Nodes operands;
    // Each array must have one dimension, but only the first, which supplies the sort keys, needs
    // elements that can be ordered.
    for (const Operand& array : arrays) {
        if (array.type().rank != 1)
            fail(Error::NotSortable, array.where);
        operands.push_back(array.node);
    }
    if (const Type& key = *arrays.front().type().base; !key.isNumber() && !key.is(TypeKind::String))
        fail(Error::NotSortable, arrays.front().where);
    return m_make.intrinsic(intrinsics::sort, primitive(TypeKind::Void), std::move(operands));
}

/// `a.Equals(b, units in the last place)`
const Node* Checker::nearlyEqual(const Operands& arguments)
{
    // The receiver is counted, so two means a.Equals(b) and three adds the units.
    if (arguments.size() < 2 || arguments.size() > 3)
        fail(arguments.size() < 2 ? Error::TooFewArguments : Error::TooManyArguments, arguments.front().where);
    // The default of 1 passes both checks below, so its missing location is never reported.
    const Operand units = arguments.size() == 3 ? arguments[2] : Operand{m_make.integer(1)};
    if (!units.node->isConstant() || !units.type().isInteger())
        fail(Error::UlpsNotConstant, units.where);
    // The largest number of units accepted is 2147483647.
    if (units.node->value.natural() > std::numeric_limits<qint32>::max())
        fail(Error::UlpsOutOfRange, units.where);
    const Node* other = coerce(arguments[1], primitive(TypeKind::Double), Error::IncompatibleArguments);
    return m_make.intrinsic(intrinsics::nearlyEqual, primitive(TypeKind::Boolean),
                            {arguments[0].node, other, units.node});
}

} // namespace basic
