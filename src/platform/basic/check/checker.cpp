/*
 * Drives the check of a whole script: it declares everything outside procedures, for the prelude
 * and then for the source, and afterwards checks the procedure bodies one by one. The methods
 * share the current scope in m_scope and the state of the body at hand in m_body, which
 * checkBody() sets anew for each procedure. Errors inside an attempt() belong to that step, so
 * that the steps after it still get their turn. GoTos and unused variables wait until a body is
 * complete.
 */
#include "platform/basic/check/checker.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {

// Each scope takes the one before as its parent, from the prelude through the exports to the
// script. The members are initialized in the order of their declaration in the class, so that
// order must stay the same as here.
Checker::Checker(TypedScript& script, Program& program, std::vector<const ScriptContext*> contexts,
                 Diagnostics& diagnostics)
    : m_script(script), m_program(program), m_contexts(std::move(contexts)), m_diagnostics(diagnostics), m_make(script),
      m_preludeScope(&newScope(Scope::Script, nullptr)), m_exportScope(&newScope(Scope::Script, m_preludeScope)),
      m_scriptScope(&newScope(Scope::Script, m_exportScope)), m_scope(m_scriptScope)
{}

void Checker::fail(Error error, ast::Name name)
{
    m_diagnostics.fail(error, name->where, {{"Name", name->spelling.toString()}});
}

void Checker::check(const ast::Script& prelude, const ast::Script& source)
{
    m_program.textArray = arrayOf(primitive(TypeKind::String), 1);
    // The main procedure is created before any declaration adds others, so that it is the first to
    // be checked below.
    newProcedure(*m_scriptScope, nullptr, false).source = &source.main;

    // The exception classes must be known before the source is declared. Every outermost symbol of
    // the prelude is read as a class with members, so the prelude may declare nothing else there.
    declareAll(prelude, *m_preludeScope);
    for (const auto& [key, symbol] : m_preludeScope->symbols)
        m_program.exceptionClasses[symbol->members->type->name] = symbol->members->type;
    m_exceptionType = m_program.exceptionClasses.value("RuntimeException");
    declareAll(source, *m_scriptScope);

    // The script's own statements come first, because their variables are the globals that procedures see.
    for (Procedure* procedure : m_script.functions)
        checkBody(*procedure);
}

/// Everything outside procedures is known everywhere, in whatever order it is written.
void Checker::declareAll(const ast::Script& script, Scope& scope)
{
    declareTypes(script.declarations, scope);
    declareOutermostConstants(script.main, scope);

    // Taking the list leaves it empty, so the pass over the source does not define the prelude's
    // types a second time.
    const std::vector<Scope*> scopes = std::exchange(m_undefinedScopes, {});
    const auto forEach = [&](std::initializer_list<Declaration::Kind> kinds, void (Checker::*pass)(Scope&)) {
        for (Scope* each : scopes) {
            const QScopedValueRollback inner(m_scope, each);
            // Each type has an attempt of its own, so a failure in one does not keep the others
            // from being defined.
            if (std::count(kinds.begin(), kinds.end(), each->declaration->kind))
                attempt([&] { (this->*pass)(*each); });
        }
    };
    // The order matters, as later passes use what earlier ones settle. Classes are linked to each
    // other before any is laid out, and are laid out after the structures and interfaces. Members
    // come last, when all types are complete.
    forEach({Declaration::Enum}, &Checker::defineEnum);
    forEach({Declaration::Delegate}, &Checker::defineDelegate);
    forEach({Declaration::Class, Declaration::Interface}, &Checker::link);
    forEach({Declaration::Interface, Declaration::Structure, Declaration::Module}, &Checker::layOut);
    forEach({Declaration::Class}, &Checker::layOut);
    declareMembers(script.declarations, scope);
}

void Checker::declareOutermostConstants(const ast::Block& statements, Scope& scope)
{
    for (const ast::Statement* statement : statements) {
        // Only statements marked as covering their body are entered, so a constant in any other
        // nested block stays local to it.
        if (statement->coversBody)
            declareOutermostConstants(statement->body, scope);
        for (const ast::Variable& variable : statement->variables) {
            if (statement->kind == ast::Statement::Const)
                attempt([&] { declareConstant(variable, scope); });
        }
    }
}

void Checker::checkBody(Procedure& procedure)
{
    const bool isMain = procedure.function == Program::kMain;
    // The main procedure works directly in the script's scope, which makes its variables visible
    // to the others. Every other body gets a block scope of its own.
    const QScopedValueRollback scope(m_scope, isMain ? m_scriptScope : &newScope(Scope::Block, procedure.scope));
    Statement& body = newStatement(Statement::Block);
    // This also drops the labels, GoTos and locals of the previous body.
    m_body = {&procedure, m_scope};
    m_body.blocks.push_back(&body);
    procedure.body = &body;

    // The arguments come before the first values, because fields are set through m_body.self.
    declareArguments(procedure);
    if (isMain || procedure.role == Procedure::Initializer)
        setFirstValues(isMain ? nullptr : procedure.scope);
    if (procedure.role == Procedure::Event)
        forwardToHandler(procedure);
    if (procedure.source)
        checkStatements(*procedure.source);
    // Reached only if the body runs to its end without returning; a function then gives the
    // default value of its type.
    add(Statement::Return, procedure.result->is(TypeKind::Void) ? nullptr : m_make.defaultValue(procedure.result));
    // A GoTo may name a label further down, so it can be resolved only now.
    resolveGoTos();
    warnOfUnused(procedure);
}

void Checker::declareArguments(Procedure& procedure)
{
    // The receiver is the first argument, just as call() passes it.
    if (procedure.receiver)
        m_body.self = procedure.arguments.emplace_back(m_make.newVariable(procedure.receiver));
    // The result is dropped. This reports a bad default even if no call ever leaves the argument
    // out.
    for (const Procedure::Parameter& parameter : procedure.parameters) {
        if (parameter.isOptional())
            attempt([&] { defaultArgument(procedure, parameter); });
    }
    for (const Procedure::Parameter& parameter : procedure.parameters) {
        // A setter without a written parameter can still use `value`. The token is static because
        // the declared symbol may outlive this call. The variable itself stays nameless, so
        // warnOfUnused() passes over it.
        static const Token kSetterValue{TokenKind::Word, "value", u"value"};
        // The variable takes its position before its name is declared, so a duplicate name does
        // not shift the arguments after it.
        Variable* variable = procedure.arguments.emplace_back(m_make.newVariable(parameter.type));
        variable->byRef = parameter.byRef;
        variable->name = parameter.source ? parameter.source->name : nullptr;
        attempt([&] {
            declare(*m_scope, variable->name ? variable->name : &kSetterValue, Symbol::Variable).variable = variable;
        });
    }
}

/// For the fields of a class or, without `instanceScope`, for the variables of modules and shared ones.
void Checker::setFirstValues(const Scope* instanceScope)
{
    // All globals get their default before any written value is evaluated, so an initial value may
    // call a procedure that reads a global declared further down.
    for (const FirstValue& first : m_firstValues) {
        if (!instanceScope && first.variable->storage == Variable::Global)
            add(Statement::Evaluate,
                m_make.assign(m_make.read(first.variable), m_make.defaultValue(first.variable->type, first.bounds)));
    }
    for (const FirstValue& first : m_firstValues) {
        const bool isField = first.variable->storage == Variable::Field;
        // Without an instance scope a global compares null with null and is taken, while a field
        // compares its class scope with null and is skipped. In an initializer it is the reverse,
        // and only fields of that very class pass.
        if (!first.source->value || (isField ? first.scope : nullptr) != instanceScope)
            continue;
        const QScopedValueRollback scope(m_scope, first.scope);
        // The assignment belongs to the line of the declaration, and both rollbacks restore the
        // previous state after each variable.
        const QScopedValueRollback line(m_line, first.source->name->where.Line);
        const Node* place =
            isField ? m_make.field(m_make.read(m_body.self), first.variable) : m_make.read(first.variable);
        attempt([&] {
            add(Statement::Evaluate, assignTo({place, first.source->name->where}, value(*first.source->value)));
        });
    }
}

/// An event is a method that calls the delegate given to AddHandler, unless a subclass overrides it with Handles.
void Checker::forwardToHandler(const Procedure& event)
{
    const Node* handler = m_make.field(m_make.read(m_body.self), event.handler);
    Nodes operands{handler};
    for (const Variable* argument : event.arguments) {
        const Node* read = m_make.read(argument);
        // An argument by reference is passed on as a reference, so what the handler writes reaches
        // the one who raised the event.
        operands.push_back(argument->byRef ? m_make.node(Node::Reference, argument->type, {read}) : read);
    }
    const Node* forwarded = m_make.node(Node::CallDelegate, event.result, operands);
    const Node* isNil =
        m_make.operation(Op::SameCell, primitive(TypeKind::Boolean), {handler, m_make.constant(handler->type)});
    const Statement* body =
        block([&] { add(event.result->is(TypeKind::Void) ? Statement::Evaluate : Statement::Return, forwarded); });
    // Without a handler the body falls through to the Return that checkBody() adds, which gives
    // the default value if there is a result.
    add(Statement::If).arms.push_back({m_make.negation(isNil), body});
}

/// A label is known only in its block and those within, so no GoTo enters a loop or a Try from the side.
void Checker::resolveGoTos()
{
    for (const PendingGoTo& goTo : m_body.goTos) {
        const auto label = m_body.labels.find(goTo.label->key);
        // The label's block must have been open at the GoTo. Jumping out of a loop to a label
        // after it works, but a label inside a loop is not found from outside.
        if (label != m_body.labels.end() &&
            std::count(goTo.openBlocks.begin(), goTo.openBlocks.end(), label->second->target))
            goTo.statement->target = label->second;
        else
            attempt([&] { fail(Error::NoSuchLabel, goTo.label); });
    }
}

void Checker::warnOfUnused(const Procedure& procedure)
{
    const auto warn = [&](Warning warning, const Variable* variable) {
        // Variables without a name, such as the receiver, were not written by the user and get no
        // warning.
        if (variable->name && !variable->used)
            m_diagnostics.warn(warning, variable->name->where, {{"Name", variable->name->spelling.toString()}});
    };
    for (const Variable* local : m_body.locals)
        warn(Warning::UnusedLocal, local);
    // The locals are dealt with above, so this return skips only the arguments. Those of an event
    // are all passed on to its handler.
    if (procedure.role == Procedure::Event || !procedure.declaration)
        return;
    for (const Variable* argument : procedure.arguments)
        warn(procedure.declaration->handles ? Warning::UnusedEventParameter : Warning::UnusedParameter, argument);
}

} // namespace basic
