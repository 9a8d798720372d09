// Blocks, and the statements that do not steer the flow.
#include "platform/basic/check/checker.h"
#include "platform/basic/runtime/intrinsics.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace basic {

// Pointers to the result are kept in blocks and jumps, so the pool must not move its elements as
// it grows. The line is that of the statement being checked.
Statement& Checker::newStatement(Statement::Kind kind)
{
    return m_script.statementPool.emplace_back(Statement{kind, m_line});
}

// Appends to the innermost open block, so one must be open. Working out a value may itself add
// statements, such as a temporary's declaration. Callers therefore finish the value first, and
// those statements run ahead of this one.
Statement& Checker::add(Statement::Kind kind, const Node* value)
{
    Statement& statement = newStatement(kind);
    statement.value = value;
    m_body.blocks.back()->children.push_back(&statement);
    return statement;
}

/// A block with a scope of its own, made of what `fill` adds.
const Statement* Checker::block(const std::function<void()>& fill)
{
    // Scope and block are both restored on every way out, including a failure inside `fill`. The
    // new block is not added to the enclosing one: the caller has to attach the result to a
    // statement.
    const QScopedValueRollback scope(m_scope, &newScope(Scope::Block, m_scope));
    Statement* result = m_body.blocks.emplace_back(&newStatement(Statement::Block));
    const auto close = qScopeGuard([&] { m_body.blocks.pop_back(); });
    fill();
    return result;
}

const Statement* Checker::block(const ast::Block& statements)
{
    return block([&] { checkStatements(statements); });
}

void Checker::checkStatements(const ast::Block& statements)
{
    // Each statement has its own attempt, so that a failure in one does not keep the following
    // ones from being checked.
    for (const ast::Statement* statement : statements)
        attempt([&] { checkStatement(*statement); });
}

void Checker::checkStatement(const ast::Statement& statement)
{
    using Syntax = ast::Statement;
    // Nested statements set their own line and put this one back, so what is added after an inner
    // block still carries the outer statement's line.
    const QScopedValueRollback line(m_line, statement.where.Line);
    switch (statement.kind) {
    case Syntax::Dim:
    case Syntax::Static:
        for (const ast::Variable& variable : statement.variables)
            attempt([&] { checkDim(variable, statement.kind == Syntax::Static); });
        return;
    case Syntax::Const:
        for (const ast::Variable& constant : statement.variables) {
            if (m_scope != m_scriptScope) // those are known from the start
                declareConstant(constant, *m_scope);
            // Worked out even if nothing reads the constant, so that errors in its value are
            // reported.
            valueOfConstant(*m_scope->symbols.at(constant.name->key));
        }
        return;
    case Syntax::Assign: {
        // The value is checked before the target, because the target needs it to build the whole
        // assignment as one expression.
        const Operand assigned = value(*statement.value);
        add(Statement::Evaluate, evaluate(*statement.target, &assigned));
        return;
    }
    case Syntax::Raise: {
        const Operand exception = value(*statement.value);
        add(Statement::Raise, coerce(exception, m_exceptionType, Error::ExceptionRequired));
        return;
    }
    case Syntax::GoTo:
        // The label may come further down, so the jump is only noted. The open blocks are copied,
        // since the list will have changed by the time the jump is resolved.
        m_body.goTos.push_back({&add(Statement::GoTo), statement.name, {m_body.blocks.begin(), m_body.blocks.end()}});
        return;
    case Syntax::Label: return checkLabel(statement.name);
    case Syntax::Redim: return checkRedim(*statement.target);
    case Syntax::Invoke:
    case Syntax::Discard: return checkCall(statement);
    case Syntax::If: return checkIf(statement);
    case Syntax::Select: return checkSelect(statement);
    case Syntax::For:
    case Syntax::ForEach:
    case Syntax::While:
    case Syntax::Do: return checkLoop(statement);
    case Syntax::Exit:
    case Syntax::Continue: return checkJump(statement);
    case Syntax::Return: return checkReturn(statement);
    case Syntax::Try: return checkTry(statement);
    case Syntax::AddHandler:
    case Syntax::RemoveHandler: return checkHandlerChange(statement);
    case Syntax::Unused: return checkUnused(*statement.target);
    }
}

/// In the script's outermost block, the variable is a global.
Variable* Checker::declareLocal(ast::Name name, const Type* type, const Node* firstValue)
{
    // Needs an open block, and a first value that was built before the name is declared.
    Symbol& symbol = declare(*m_scope, name, Symbol::Variable);
    symbol.variable = m_scope == m_scriptScope ? newGlobal(type) : m_make.newVariable(type);
    symbol.variable->name = name;
    const bool isGlobal = symbol.variable->storage == Variable::Global;
    const bool outlivesBlock = m_scope == m_body.scope && m_body.blocks.size() > 1; // Exception blocks see it too
    if (outlivesBlock || isGlobal)
        setUpAtStart(*symbol.variable);
    // The variable already exists from the start of the body, so its Dim only assigns. Each time
    // the Dim runs, as in a loop, the variable gets its first value again.
    if (outlivesBlock || isGlobal)
        add(Statement::Evaluate, m_make.assign(m_make.read(symbol.variable), firstValue));
    else
        add(Statement::Declare, firstValue).variable = symbol.variable;
    return symbol.variable;
}

/// For a variable that can be read before its Dim has run: an array is then empty and not nil.
void Checker::setUpAtStart(const Variable& variable)
{
    const Node* empty = m_make.defaultValue(variable.type);
    const bool isGlobal = variable.storage == Variable::Global;
    if (isGlobal && empty->isConstant()) // globals start as zero
        return;
    Statement& setUp = newStatement(isGlobal ? Statement::Evaluate : Statement::Declare);
    setUp.variable = &variable;
    setUp.value = isGlobal ? m_make.assign(m_make.read(&variable), empty) : empty;
    // A global is set up ahead of everything else in the outermost block. A local goes behind what
    // that block holds so far, which is still ahead of an enclosing statement that is added only
    // once its inner blocks are complete.
    std::vector<const Statement*>& body = m_body.blocks.front()->children;
    body.insert(isGlobal ? body.begin() : body.end(), &setUp);
}

/// Evaluates once, and gives something that can be read many times.
const Node* Checker::temporary(const Node* firstValue)
{
    // The declaration lands in the innermost open block, so this has to be called before the
    // statement that reads the result is added.
    const Variable* variable = m_make.newVariable(firstValue->type);
    add(Statement::Declare, firstValue).variable = variable;
    return m_make.read(variable);
}

const Node* Checker::firstValue(const ast::Variable& variable, const Type* type, const std::vector<qint64>& bounds)
{
    const Node* result = nullptr;
    if (variable.length)
        m_diagnostics.error(Error::LengthOnOtherField, variable.length->where);
    // If the value is missing or fails, the default takes its place. The variable is then still
    // declared, and later uses of it cause no further errors. The bounds matter only for that
    // default.
    if (variable.value)
        attempt([&] { result = coerce(value(*variable.value), type, Error::IncompatibleAssignment); });
    return result ? result : m_make.defaultValue(type, bounds);
}

void Checker::checkDim(const ast::Variable& variable, bool isStatic)
{
    const Type* type = resolveType(variable.type);
    // Comes before the declaration, so in `Dim x As Integer = x` the x on the right is an outer
    // one.
    const Node* first = firstValue(variable, type, constantBounds(variable));
    if (!isStatic) {
        m_body.locals.push_back(declareLocal(variable.name, type, first));
        return;
    }
    // A Static lives in global storage and so keeps its value between calls, but its name is known
    // only in this scope.
    Variable* kept = newGlobal(type);
    kept->name = variable.name;
    declare(*m_scope, variable.name, Symbol::Variable).variable = kept;
    m_body.locals.push_back(kept);

    // The nameless flag is a global and starts as zero, that is False. The first run finds it
    // False, assigns the value and sets the flag; later runs skip both.
    const Node* isSet = m_make.read(newGlobal(primitive(TypeKind::Boolean)));
    const Statement* setOnce = block([&] {
        add(Statement::Evaluate, m_make.assign(m_make.read(kept), first));
        add(Statement::Evaluate, m_make.assign(isSet, m_make.boolean(true)));
    });
    add(Statement::If).arms.push_back({m_make.negation(isSet), setOnce});
}

void Checker::checkRedim(const Expression& target)
{
    // The new bounds are written like the arguments of a call: in `Redim a(5)`, `a` is the left
    // part and 5 the only argument.
    if (target.kind != Expression::Call)
        fail(Error::Syntax, target.where);
    Operands arguments = values(target.arguments);
    const Operand array = value(*target.left);
    const Node* overloaded = nullptr;
    if (const Overloads* overloads = methodsOf(array.type(), "operator_redim"))
        overloaded = call({Meaning::Procedures, array.node, overloads}, arguments, nullptr, target.where);
    // Must follow the overload lookup: operator_redim gets just the bounds, here (5), while the
    // array method takes the array in front of them, as in (a, 5).
    arguments.insert(arguments.begin(), array);
    add(Statement::Evaluate, overloaded ? overloaded : callArrayMethod("resizeto", arguments, target.where));
}

void Checker::checkCall(const ast::Statement& statement)
{
    const Node* node = evaluate(*statement.value);
    // Depends on the node kinds from Call to CallIntrinsic being contiguous. A Let also passes as
    // a call.
    const bool isCall = (node->kind >= Node::Call && node->kind <= Node::CallIntrinsic) || node->kind == Node::Let;
    const bool hasResult = !node->type->is(TypeKind::Void);
    // The two forms are opposites: Discard demands a call with a result, Invoke demands that there
    // is none. A bare variable has a type other than Void, so Invoke rejects it as not callable.
    if (statement.kind == ast::Statement::Discard && !(isCall && hasResult))
        fail(Error::IllegalCall, statement.value->where);
    if (statement.kind == ast::Statement::Invoke && hasResult)
        fail(isCall ? Error::ResultIgnored : Error::NotCallable, statement.value->where);
    add(Statement::Evaluate, node);
}

void Checker::checkReturn(const ast::Statement& statement)
{
    const Type* result = m_body.procedure->result;
    // Fails when exactly one side says there is nothing to return: a value where the result is
    // Void, or no value where it is not.
    if (result->is(TypeKind::Void) != (statement.value == nullptr))
        fail(statement.value ? Error::SubReturnsValue : Error::ReturnNeedsValue, statement.where);
    add(Statement::Return, statement.value ? coerce(value(*statement.value), result) : nullptr);
}

/// The handler takes the object first, and then the event's parameters.
void Checker::checkHandlerChange(const ast::Statement& statement)
{
    const Expression& target = *statement.target;
    if (target.kind != Expression::Member)
        fail(Error::HandlerNeedsObject, target.where);
    const Operand object = value(*target.left);
    if (!object.type().isObject())
        fail(Error::HandlerNeedsObject, object.where);
    const Overloads* events = methodsOf(object.type(), target.token->key);
    // Only the first overload is looked at, as an event is expected to stand alone under its name.
    if (!events || events->front()->role != Procedure::Event)
        fail(Error::HandlerEventMissing, target.token);

    const Procedure& event = *events->front();
    const Operand handler = value(*statement.value);
    const std::vector<Type::Parameter>& parameters = handler.type().parameters;
    // A handler may declare its first parameter as a base class of the object, and so serve
    // several classes. The delegate then takes that type; otherwise it takes the object's own, and
    // coerce decides whether the handler fits.
    const Type* sender =
        !parameters.empty() && object.type().isA(*parameters.front().type) ? parameters.front().type : &object.type();
    const Node* delegate = coerce(handler, delegateFor(event, sender));
    const Intrinsic change =
        statement.kind == ast::Statement::AddHandler ? intrinsics::addHandler : intrinsics::removeHandler;
    // Adding and removing pass the same three operands, so a removal names its handler just as the
    // addition did.
    add(Statement::Evaluate, m_make.intrinsic(change, primitive(TypeKind::Void),
                                              {object.node, m_make.integer(event.handler->index), delegate}));
}

void Checker::checkUnused(const Expression& target)
{
    // Only a plain name will do, and it must lead to a variable whose symbol has no declaration.
    // The variable is marked as used without adding a statement, so nothing happens at run time.
    Symbol* symbol = target.kind == Expression::Identifier ? m_scope->find(target.token->key) : nullptr;
    if (!symbol || !symbol->variable || symbol->declaration)
        fail(Error::UnusedNeedsLocal, target.where);
    symbol->variable->used = true;
}

} // namespace basic
