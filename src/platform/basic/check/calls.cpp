// Calls: choosing among overloads and passing arguments.
#include "platform/basic/check/checker.h"
#include "platform/basic/runtime/intrinsics.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {
namespace {

/// The parameters that are given between the parentheses.
std::span<const Procedure::Parameter> positional(const Procedure& procedure)
{
    // A setter's last parameter is the assigned value, which `assigns` (0 or 1) cuts off. Of the
    // parameters (index, value), only index remains.
    return std::span(procedure.parameters).first(procedure.parameters.size() - procedure.assigns);
}

bool hasParamArray(const Procedure& procedure)
{
    // A ParamArray counts only in the last place, since it takes all the arguments that are left.
    return !positional(procedure).empty() && positional(procedure).back().isParamArray();
}

/// Negative for too few arguments, positive for too many.
int countMismatch(const Procedure& procedure, size_t count)
{
    const auto parameters = positional(procedure);
    if (count > parameters.size())
        return hasParamArray(procedure) ? 0 : 1;
    // Only the parameters past the given arguments matter. For (a, Optional b, ParamArray c), no
    // argument gives -1, while one argument or five give 0.
    const auto mayBeLeftOut = [](const auto& parameter) { return parameter.isOptional() || parameter.isParamArray(); };
    return std::all_of(parameters.begin() + std::ptrdiff_t(count), parameters.end(), mayBeLeftOut) ? 0 : -1;
}

Procedure::Parameter parameterFor(const Procedure& procedure, size_t argument)
{
    const auto parameters = positional(procedure);
    // Arguments beyond the last parameter belong to the ParamArray and are measured against its
    // element type. For (a, ParamArray c), the arguments at 1, 2 and 3 all map to c. There must be
    // at least one parameter, which holds once countMismatch() has returned 0 for a call with
    // arguments.
    const Procedure::Parameter& parameter = parameters[std::min(argument, parameters.size() - 1)];
    return parameter.isParamArray() ? Procedure::Parameter{parameter.type->base} : parameter;
}

} // namespace

/// A name without parentheses after it.
const Node* Checker::use(const Meaning& meaning, const ScriptLocation& where, const Operand* assigned)
{
    // A bare name of a procedure is a call without arguments, or a setter call if something is
    // assigned. Types and modules have no value of their own and end in the error.
    switch (meaning.kind) {
    case Meaning::Value: return assigned ? assignTo({meaning.value, where}, *assigned) : meaning.value;
    case Meaning::Procedures: return call(meaning, {}, assigned, where);
    case Meaning::BuiltIn:
        if (assigned)
            fail(Error::ReadOnlyProperty, meaning.name);
        return callBuiltIn(meaning, {}, where);
    default: fail(Error::TypeMismatch, meaning.name);
    }
}

/// `left(arguments)`: a call, a subscript or a cast.
const Node* Checker::apply(const Expression& application, const Operand* assigned)
{
    // A name `ptr` that is declared in scope takes precedence and skips this check. The value is
    // needed only for the check, and the argument is evaluated again below.
    if (application.left->kind == Expression::Identifier && application.left->token->is("ptr") &&
        !m_scope->find("ptr") && application.arguments.size() == 1)
        refuseDelegateToPointer(value(*application.arguments.front()));
    const Meaning meaning = resolve(*application.left);
    const Operands arguments = values(application.arguments);
    const ScriptLocation& where = application.where;
    if (meaning.kind == Meaning::Value)
        return subscript({meaning.value, where}, arguments, assigned);
    if (meaning.kind == Meaning::Procedures) {
        // With Names a function without parameters that returns an array, Names(2) means element 2
        // of its result, not a call with one argument. All overloads must be of this sort,
        // otherwise the parentheses hold arguments.
        const auto givesArray = [&](const Procedure* procedure) {
            return procedure->role == Procedure::Accessor ||
                   (procedure->parameters.empty() && procedure->result->is(TypeKind::Array));
        };
        // The getter is called even in an assignment, because the value goes into an element of
        // the array and not into the property.
        if (!arguments.empty() && std::all_of(meaning.overloads->begin(), meaning.overloads->end(), givesArray))
            return subscript({call(meaning, {}, nullptr, where), where}, arguments, assigned);
        return call(meaning, arguments, assigned, where);
    }
    if (assigned)
        fail(Error::ReadOnlyProperty, where);
    if (meaning.kind == Meaning::BuiltIn)
        return callBuiltIn(meaning, arguments, where);
    // What is left is a type, and a cast takes exactly one value.
    if (meaning.kind == Meaning::Module || arguments.size() != 1)
        fail(Error::NotCallable, meaning.name);
    return cast(arguments.front(), meaning.type);
}

const Node* Checker::call(const Meaning& callee, Operands arguments, const Operand* assigned,
                          const ScriptLocation& where)
{
    // The receiver has to be in place before the overloads are compared, as it fills their first
    // parameter.
    if (callee.receiverIsArgument)
        arguments.insert(arguments.begin(), {callee.value, where});
    // Access is checked after the choice. An overload that is out of reach can therefore win and
    // be reported, rather than silently giving way to a worse match.
    const Procedure& procedure = chooseOverload(callee, arguments, assigned, where);
    if (!isAccessible(procedure.declaration, procedure.scope))
        fail(procedure.role == Procedure::Constructor ? Error::ProtectedConstructor
             : procedure.role == Procedure::Accessor  ? Error::ProtectedProperty
                                                      : Error::ProtectedMethod,
             where);
    warnIfDeprecated(procedure.declaration, where);
    if (procedure.receiver && !callee.value)
        failWithoutReceiver(procedure.role == Procedure::Accessor, where);

    // The operands are the receiver, the positional parameters, then the assigned value.
    // declareArguments() creates the procedure's variables in the same order, so the two must
    // change together.
    Nodes operands;
    if (procedure.receiver)
        operands.push_back(callee.value);
    const auto parameters = positional(procedure);
    for (size_t i = 0; i < parameters.size(); ++i) {
        // The remaining arguments are packed into one array: four arguments for (a, ParamArray c)
        // give two operands, the second made from three values. With none left, the array is made
        // from no values.
        if (parameters[i].isParamArray()) {
            Nodes rest;
            for (size_t j = i; j < arguments.size(); ++j)
                rest.push_back(coerce(arguments[j], parameters[i].type->base));
            operands.push_back(m_make.intrinsic(intrinsics::arrayOf, parameters[i].type, std::move(rest)));
        } else {
            // Being past the given arguments is fine here, because chooseOverload() accepted the
            // count only if the rest may be left out.
            operands.push_back(i < arguments.size() ? pass(parameters[i], arguments[i])
                                                    : defaultArgument(procedure, parameters[i]));
        }
    }
    if (assigned)
        operands.push_back(pass(procedure.parameters.back(), *assigned));
    // A call through the base class must name its procedure directly. Dispatched by the selector,
    // it would land in the override that is making the call.
    const bool isVirtual = procedure.selector >= 0 && !callee.isSuper;
    return m_make.call(isVirtual ? Node::CallMethod : Node::Call, procedure, std::move(operands));
}

const Procedure& Checker::chooseOverload(const Meaning& callee, const Operands& arguments, const Operand* assigned,
                                         const ScriptLocation& where)
{
    const Procedure* best = nullptr;
    int bestCost = 0;
    bool isAmbiguous = false;
    bool tooFew = false;
    bool tooMany = false;
    bool countFits = false;
    for (const Procedure* procedure : *callee.overloads) {
        // Getters and setters share one list of overloads, and an assignment may only pick a
        // setter.
        if (procedure->assigns != (assigned != nullptr))
            continue;
        const int mismatch = countMismatch(*procedure, arguments.size());
        (mismatch < 0 ? tooFew : mismatch > 0 ? tooMany : countFits) = true;
        // The cost is asked only when the count fits, since callCost() relies on that.
        const int cost = mismatch == 0 ? callCost(*procedure, arguments, assigned) : kNoConversion;
        if (cost == kNoConversion || (best && cost > bestCost))
            continue;
        // A cheaper overload also clears an earlier tie: costs of 4, 4 and 0 choose the third
        // without ambiguity.
        isAmbiguous = best && cost == bestCost;
        best = procedure;
        bestCost = cost;
    }
    if (best && !isAmbiguous)
        return *best;

    const bool isProperty = callee.overloads->front()->role == Procedure::Accessor;
    // The reasons go from the most to the least specific. If some count fitted, the types are to
    // blame. If no flag is set, no overload had the needed direction, so the property can only be
    // read or only be written.
    const Error error = best        ? Error::AmbiguousCall
                        : countFits ? (isProperty ? Error::IncompatibleAssignment : Error::IncompatibleArguments)
                        : tooFew && tooMany ? Error::WrongArgumentCount
                        : tooFew            ? Error::TooFewArguments
                        : tooMany           ? Error::TooManyArguments
                        : assigned          ? Error::ReadOnlyProperty
                                            : Error::WriteOnlyProperty;
    m_diagnostics.fail(error, where,
                       callee.name ? QVariantMap{{"Name", callee.name->spelling.toString()}} : QVariantMap());
}

/// Lower is better. Between equal conversions, the overload that takes exactly these arguments wins.
int Checker::callCost(const Procedure& procedure, const Operands& arguments, const Operand* assigned)
{
    int total = 0;
    // The extra round for an assignment measures the value against the setter's last parameter.
    for (size_t i = 0; i < arguments.size() + (assigned != nullptr); ++i) {
        const int cost = i < arguments.size() ? argumentCost(parameterFor(procedure, i), arguments[i])
                                              : argumentCost(procedure.parameters.back(), *assigned);
        if (cost == kNoConversion)
            return kNoConversion;
        total += cost;
    }
    // The factor 4 keeps the conversions decisive, as the tie-breaker is at most 2. At equal
    // conversions an exact count adds 0, left-out optional parameters add 1 and a ParamArray adds
    // 2.
    return total * 4 + (hasParamArray(procedure) ? 2 : arguments.size() != positional(procedure).size());
}

int Checker::argumentCost(const Procedure::Parameter& parameter, const Operand& argument)
{
    // A variable passed by reference must have the very type of the parameter, since the procedure
    // may write to it. An argument that is not a place is measured like a value, so that pass()
    // can report it with a fitting error.
    if (parameter.byRef && argument.node->isPlace())
        return &argument.type() == parameter.type ? 0 : kNoConversion;
    // Such a parameter takes numbers and the like at the price of a conversion to Variant. pass()
    // must accept the same arguments.
    if (parameter.takesAnyText && !argument.type().isOnHeap())
        return plainConversionCost(argument.type(), *primitive(TypeKind::Variant));
    return conversionCost(*argument.node, *parameter.type);
}

const Node* Checker::pass(const Procedure::Parameter& parameter, const Operand& argument)
{
    if (parameter.takesAnyText && !argument.type().isOnHeap())
        return m_make.conversion(argument.node, parameter.type);
    if (!parameter.byRef)
        return coerce(argument, parameter.type, Error::IncompatibleArguments);
    if (!argument.node->isPlace())
        fail(Error::ByRefNeedsVariable, argument.where);
    if (&argument.type() != parameter.type)
        fail(Error::IncompatibleArguments, argument.where);
    // This hands over the place itself instead of its value.
    return m_make.node(Node::Reference, parameter.type, {argument.node});
}

const Node* Checker::defaultArgument(const Procedure& procedure, const Procedure::Parameter& parameter)
{
    // An optional parameter without a written default gets the empty value of its type.
    if (!parameter.source->value)
        return m_make.defaultValue(parameter.type);
    // The default may call the very procedure that it belongs to.
    const DepthGuard guard(m_declarationDepth, kMaxDeclarationDepth, m_diagnostics, parameter.source->name->where);
    // The names in the default are looked up where the procedure is declared, not where it is
    // called.
    const QScopedValueRollback scope(m_scope, procedure.scope);
    const Operand given = value(*parameter.source->value);
    if (!given.node->isConstant())
        fail(Error::ConstantExpected, given.where);
    return coerce(given, parameter.type);
}

const Node* Checker::callDelegate(const Operand& delegate, const Operands& arguments)
{
    const std::vector<Type::Parameter>& parameters = delegate.type().parameters;
    // Delegates know neither optional parameters nor a ParamArray, so the counts must be equal.
    // The loop below relies on it.
    if (arguments.size() != parameters.size())
        fail(arguments.size() < parameters.size() ? Error::TooFewArguments : Error::TooManyArguments, delegate.where);
    Nodes operands{delegate.node};
    for (size_t i = 0; i < parameters.size(); ++i)
        operands.push_back(pass({parameters[i].type, parameters[i].byRef}, arguments[i]));
    // The `base` of a delegate type is the type of its result.
    return m_make.node(Node::CallDelegate, delegate.type().base, std::move(operands));
}

/// Null if the receiver's class has no such method for these arguments.
const Node* Checker::callOperator(const std::string& key, const Operand& receiver, const Operands& arguments)
{
    const Overloads* overloads = methodsOf(receiver.type(), key);
    // The fit is tested beforehand because call() would report an error, whereas here a missing
    // operator is an answer that the caller can act on. An ambiguous choice is still reported by
    // call().
    const auto fits = [&](const Procedure* method) {
        return !method->assigns && countMismatch(*method, arguments.size()) == 0 &&
               callCost(*method, arguments, nullptr) != kNoConversion;
    };
    if (!overloads || std::none_of(overloads->begin(), overloads->end(), fits))
        return nullptr;
    const Node* result = call({Meaning::Procedures, receiver.node, overloads}, arguments, nullptr, receiver.where);
    if (result->type->is(TypeKind::Void))
        fail(Error::NoResult, receiver.where);
    return result;
}

} // namespace basic
