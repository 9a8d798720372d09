/*
 * Turns expression trees into typed nodes, with evaluate as the hub that picks a builder by the
 * kind of expression. The builders get their parts through value, which refuses results of type
 * Void and keeps the source position for messages. An assignment takes the same path: its right
 * side travels along as `assigned` until a name, call or subscript has been resolved, and assignTo
 * then builds the store. Names are looked up from m_scope and the current object is m_body.self,
 * so both must be set for the code at hand beforehand. An error leaves through fail, which
 * abandons the whole expression.
 */
#include "platform/basic/check/checker.h"
#include "platform/basic/runtime/intrinsics.h"

namespace basic {

Checker::Operand Checker::value(const Expression& expression)
{
    const Node* node = evaluate(expression);
    // A call without a result is fine as a statement but not as a part of something else, so the
    // test sits here and not in evaluate.
    if (node->type->is(TypeKind::Void))
        fail(Error::NoResult, expression.where);
    return {node, expression.where};
}

Checker::Operands Checker::values(const ast::Expressions& expressions)
{
    Operands operands;
    for (const Expression* expression : expressions)
        operands.push_back(value(*expression));
    return operands;
}

/// With `assigned`, the expression is the left side of an assignment, and the result is that assignment.
const Node* Checker::evaluate(const Expression& expression, const Operand* assigned)
{
    // Nested source makes this method call itself, so the depth is counted against a limit.
    const DepthGuard guard(m_expressionDepth, kMaxExpressionDepth, m_diagnostics, expression.where);
    if (expression.kind == Expression::Identifier || expression.kind == Expression::Member)
        return use(resolve(expression), expression.where, assigned);
    if (expression.kind == Expression::Call)
        return apply(expression, assigned);
    // Names and calls have returned by now, and what is left cannot stand on the left of an
    // assignment. This test has to come before the switch, which does not look at `assigned`.
    if (assigned)
        fail(expression.kind == Expression::Literal ? Error::AssignsConstant : Error::ReadOnlyProperty,
             expression.where);

    switch (expression.kind) {
    case Expression::Literal: return literal(*expression.token);
    case Expression::Unary: return unary(expression.op, value(*expression.left));
    case Expression::Binary: {
        // The left operand is evaluated in a statement of its own because C++ leaves the order of
        // arguments open; messages thus come in source order.
        const Operand left = value(*expression.left);
        return binary(expression.op, left, value(*expression.right));
    }
    case Expression::New: return construct(expression);
    case Expression::IsA: return typeTest(value(*expression.left), expression.type);
    case Expression::Cast: {
        const Operand converted = value(*expression.left);
        // resolveType below refuses Ptr with a general message, so the delegate has to be caught
        // first.
        if (expression.type.rank == 0 && expression.type.path.size() == 1 && expression.type.path.front()->is("ptr"))
            refuseDelegateToPointer(converted);
        return cast(converted, resolveType(expression.type));
    }
    case Expression::AddressOf: return addressOf(expression);
    case Expression::Conditional: return conditional(expression);
    case Expression::ArrayOf: return arrayLiteral(expression);
    case Expression::RaiseEvent: return raiseEvent(expression);
    case Expression::Self: return m_make.retyped(self(expression.token), self(expression.token)->type); // not a place
    // Calling self first gives a Super outside any class its own message; inside one, the syntax
    // error follows.
    default: self(expression.token); fail(Error::Syntax, expression.where); // Super needs a member
    }
}

/// Converting to Ptr is refused in any case; a delegate has a message of its own.
void Checker::refuseDelegateToPointer(const Operand& converted)
{
    if (converted.type().is(TypeKind::Delegate))
        fail(Error::DelegateToPtr, converted.where);
}

const Node* Checker::literal(const Token& token)
{
    switch (token.kind) {
    case TokenKind::Integer: return m_make.integer(token.integer);
    case TokenKind::Real: return m_make.constant(primitive(TypeKind::Double), Word::of(token.real));
    case TokenKind::Color: return m_make.constant(primitive(TypeKind::Color), Word::of(token.integer));
    case TokenKind::Text: return m_make.text(token.text());
    // Of the remaining tokens, nil and true are recognised by name, and any other counts as False.
    default: return token.is("nil") ? m_make.constant(primitive(TypeKind::Nil)) : m_make.boolean(token.is("true"));
    }
}

const Node* Checker::condition(const Expression& expression)
{
    return coerce(value(expression), primitive(TypeKind::Boolean));
}

// Builds the store once the place is resolved. The tests on the place come before the coercion, so
// a target that cannot be assigned is reported ahead of a value that does not fit.
const Node* Checker::assignTo(const Operand& place, const Operand& assigned)
{
    const Node& target = *place.node;
    if (!target.isPlace())
        fail(target.isConstant() ? Error::AssignsConstant : Error::ReadOnlyProperty, place.where);
    // The first operand of a field node is the object or structure that holds the field.
    const bool inStructure = target.kind == Node::Field && target.operands.front()->type->is(TypeKind::Structure);
    // An array variable can be replaced as a whole by a value whose type can be nil, but an array
    // inside a structure cannot be replaced at all.
    if (target.type->is(TypeKind::Array) && (inStructure || !assigned.type().canBeNil()))
        fail(Error::AssignsWholeArray, place.where);
    const Node* stored = coerce(assigned, target.type, Error::IncompatibleAssignment);
    // Text in a structure may have a limit in bytes. With a limit of 8, the stored value is
    // wrapped in clipText(value, 8); a limit of 0 means none.
    if (inStructure && target.variable->byteLimit > 0)
        stored =
            m_make.intrinsic(intrinsics::clipText, target.type, {stored, m_make.integer(target.variable->byteLimit)});
    return m_make.assign(&target, stored);
}

/// `subject(subscripts)` where the subject is a value: an array, a delegate or an object with Operator_Subscript.
const Node* Checker::subscript(const Operand& subject, const Operands& subscripts, const Operand* assigned)
{
    const Type& type = subject.type();
    // A delegate on the left of an assignment is not called; it falls through to the errors below
    // unless its type has Operator_Subscript.
    if (type.is(TypeKind::Delegate) && !assigned)
        return callDelegate(subject, subscripts);
    // Serves reading and writing alike: `assigned` is handed on to call along with the overloads.
    if (const Overloads* overloads = methodsOf(type, "operator_subscript"))
        return call({Meaning::Procedures, subject.node, overloads}, subscripts, assigned, subject.where);
    if (!type.is(TypeKind::Array))
        fail(subscripts.empty() ? Error::NotCallable : Error::NotAnArray, subject.where);
    if (subscripts.empty()) // `list()` is the whole array
        return assigned ? assignTo(subject, *assigned) : subject.node;
    // One subscript is needed for each dimension: for a rank of 2, `grid(1)` has too few and
    // `grid(1, 2, 3)` too many.
    if (std::ssize(subscripts) != type.rank)
        fail(std::ssize(subscripts) < type.rank ? Error::TooFewSubscripts : Error::TooManySubscripts, subject.where);

    // The array comes first, followed by one Int64 index per dimension. Bounds are not compared
    // here.
    Nodes operands{subject.node};
    for (const Operand& index : subscripts)
        operands.push_back(coerce(index, primitive(TypeKind::Int64), Error::BoundNotInteger));
    const Node* element = m_make.node(Node::Element, type.base, std::move(operands));
    return assigned ? assignTo({element, subject.where}, *assigned) : element;
}

const Node* Checker::construct(const Expression& expression)
{
    // Uses resolvePath and not resolveType, because an unknown class must end the expression
    // instead of turning into Variant.
    const Type* type = resolvePath(expression.type.path);
    switch (type->kind) {
    case TypeKind::Class:
        return instantiate(type, methodsOf(*type, "constructor"), values(expression.arguments), expression.where);
    case TypeKind::Interface: fail(Error::NewInterface, expression.where);
    case TypeKind::Structure: fail(Error::NewStructure, expression.where);
    case TypeKind::Enum: fail(Error::NewEnum, expression.where);
    case TypeKind::Delegate: fail(Error::DelegateFromPtr, expression.where);
    default: fail(Error::CannotUseNew, expression.where);
    }
}

// Builds a let node in which a temporary variable stands for the new object. Every later step
// reads that variable, so the type must be a declared one with an entry in m_typeScopes.
const Node* Checker::instantiate(const Type* type, const Overloads* constructors, const Operands& arguments,
                                 const ScriptLocation& where)
{
    const Variable* object = m_make.newVariable(type);
    Nodes steps{m_make.intrinsic(intrinsics::newInstance, type, {})};
    // Initializers are called before the constructor, so that the constructor finds the fields
    // with their first values.
    for (const Procedure* initializer : m_typeScopes.at(type)->initializers)
        steps.push_back(m_make.call(Node::Call, *initializer, {m_make.read(object)}));
    if (constructors)
        steps.push_back(call({Meaning::Procedures, m_make.read(object), constructors}, arguments, nullptr, where));
    else if (!arguments.empty())
        fail(Error::TooManyArguments, where);
    return m_make.let(object, std::move(steps));
}

const Node* Checker::typeTest(const Operand& subject, const ast::TypeName& name)
{
    const Type* type = resolvePath(name.path);
    if (!type->isObject())
        fail(Error::NoSuchClass, name.path.back());
    // A Variant is let through because it may hold an object at run time, which its type does not
    // tell.
    if (!subject.type().isObject() && !subject.type().is(TypeKind::Variant))
        fail(Error::IsNeedsObjects, subject.where);
    return m_make.isA(subject.node, type);
}

const Node* Checker::addressOf(const Expression& expression)
{
    // Resolves the name without using it, since evaluate would turn a method name into a call.
    const Meaning meaning = resolve(*expression.left);
    const ScriptLocation& where = expression.left->where;
    if (meaning.kind != Meaning::Procedures || meaning.receiverIsArgument || meaning.isSuper)
        fail(Error::CannotTakeAddress, where);
    // Taking the front is enough: a method with several overloads is refused below, as there are
    // no arguments to choose one by.
    const Procedure& procedure = *meaning.overloads->front();
    if (procedure.native || procedure.role != Procedure::Ordinary)
        fail(Error::CannotTakeAddress, where);
    if (meaning.overloads->size() > 1)
        fail(Error::AmbiguousCall, where);
    if (!isAccessible(procedure.declaration, procedure.scope))
        fail(Error::ProtectedMethod, where);

    const bool isWeak = expression.token->is("weakaddressof");
    // A weak delegate differs only in how it holds its object, and a method without a receiver has
    // none.
    if (!procedure.receiver && isWeak)
        fail(Error::WeakAddressNeedsInstance, where);
    if (procedure.receiver && !meaning.value)
        failWithoutReceiver(false, where);
    // A method with a receiver is passed as selector, object and weak flag, any other as its
    // function number alone.
    return m_make.intrinsic(intrinsics::makeDelegate, delegateFor(procedure),
                            procedure.receiver
                                ? Nodes{m_make.integer(procedure.selector), meaning.value, m_make.boolean(isWeak)}
                                : Nodes{m_make.integer(procedure.function)});
}

const Node* Checker::conditional(const Expression& expression)
{
    if (expression.arguments.size() != 3)
        fail(expression.arguments.size() < 3 ? Error::TooFewArguments : Error::TooManyArguments, expression.where);
    const Node* test = condition(*expression.arguments[0]);
    const Operand then = value(*expression.arguments[1]);
    const Operand otherwise = value(*expression.arguments[2]);
    // Both branches are converted to one type, as the node can have just one; without a common
    // type the expression fails.
    const Type* type = commonType(&then.type(), &otherwise.type());
    if (!type)
        failOperands(then, otherwise);
    return m_make.conditional(test, coerce(then, type), coerce(otherwise, type));
}

const Node* Checker::arrayLiteral(const Expression& expression)
{
    const Operands elements = values(expression.arguments);
    // Folds the element types into one. Once two of them have nothing in common, the type is null
    // and stays so for the rest.
    const Type* type = elements.empty() ? nullptr : &elements.front().type();
    for (const Operand& element : elements)
        type = type ? commonType(type, &element.type()) : nullptr;
    // Variant also takes in an empty list, a list of nothing but nil, and elements that are arrays
    // themselves. `Array()` is therefore a Variant array with no elements.
    if (!type || type->is(TypeKind::Nil) || type->is(TypeKind::Array))
        type = primitive(TypeKind::Variant);
    Nodes operands;
    for (const Operand& element : elements)
        operands.push_back(coerce(element, type));
    return m_make.intrinsic(intrinsics::arrayOf, arrayOf(type, 1), std::move(operands));
}

const Node* Checker::raiseEvent(const Expression& expression)
{
    if (!m_body.self)
        fail(Error::EventOutsideClass, expression.where);
    const Overloads* events = methodsOf(*m_body.self->type, expression.token->key);
    // Methods and events are both kept as procedures, so the role has to tell them apart; raising
    // an ordinary method is reported as an unknown name.
    if (!events || events->front()->role != Procedure::Event)
        fail(Error::UndefinedIdentifier, expression.token);
    return call({Meaning::Procedures, m_make.read(m_body.self), events}, values(expression.arguments), nullptr,
                expression.where);
}

} // namespace basic
