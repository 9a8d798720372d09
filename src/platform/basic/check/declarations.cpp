// Enters types, variables and procedures into their scopes.
#include "platform/basic/check/checker.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {
namespace {

using ast::Access;

/// The error for declaring a name a second time depends on what the two things are.
Error conflict(const Symbol& first, const Symbol& second, const Scope& scope)
{
    // Two things that are not variables clash in the plain way. Otherwise `other` is the partner
    // that is not the variable, whichever came first, and it picks the message: in a class, a
    // field `size` and a method `size` give PropertyNamedAsMethod in either order.
    const bool firstIsVariable = first.kind == Symbol::Variable;
    const Symbol& other = firstIsVariable ? second : first;
    if (!firstIsVariable && second.kind != Symbol::Variable)
        return Error::DuplicateIdentifier;
    const bool inClass = scope.kind == Scope::Type;
    switch (other.kind) {
    case Symbol::Variable: return inClass ? Error::DuplicateProperty : Error::DuplicateIdentifier;
    case Symbol::Constant: return inClass ? Error::DuplicateIdentifier : Error::LocalNamedAsConstant;
    case Symbol::Type: return Error::VariableNamedAsClass;
    case Symbol::Module: return Error::VariableNamedAsModule;
    case Symbol::Procedures: break;
    }
    if (!inClass)
        return Error::VariableNamedAsFunction;
    return other.declaration->kind == ast::Declaration::Event ? Error::PropertyNamedAsEvent
                                                              : Error::PropertyNamedAsMethod;
}

// An empty result means that the declaration makes no type; declareType then takes it for a
// module, so its caller lets no other kinds through.
std::optional<TypeKind> typeKindOf(const ast::Declaration& declaration)
{
    switch (declaration.kind) {
    case ast::Declaration::Class: return TypeKind::Class;
    case ast::Declaration::Interface: return TypeKind::Interface;
    case ast::Declaration::Enum: return TypeKind::Enum;
    case ast::Declaration::Structure: return TypeKind::Structure;
    case ast::Declaration::Delegate: return TypeKind::Delegate;
    default: return std::nullopt;
    }
}

} // namespace

// Symbols, types and other scopes keep the address of the result, so elements of the pool have to
// stay where they are while it grows.
Scope& Checker::newScope(Scope::Kind kind, Scope* parent)
{
    return m_scopePool.emplace_back(Scope{kind, parent});
}

// Makes a symbol and enters it under the name's key. On a clash the first symbol keeps the name
// and fail leaves the method, so a caller that goes on has a symbol that the scope really holds.
Symbol& Checker::declare(Scope& scope, ast::Name name, Symbol::Kind kind, const Declaration* declaration)
{
    Symbol& symbol = m_symbolPool.emplace_back(Symbol{kind, &scope, declaration});
    if (const auto [present, isNew] = scope.symbols.emplace(name->key, &symbol); !isNew)
        fail(conflict(*present->second, symbol, scope), name);
    // A procedure symbol has no overloads yet, and exportSymbol reads the last one. addOverload
    // therefore exports it after filling the list.
    if (kind != Symbol::Procedures)
        exportSymbol(scope, name, symbol);
    return symbol;
}

/// A member of an outermost module that is Global, or has no access word, needs no module name in front.
void Checker::exportSymbol(Scope& scope, ast::Name name, Symbol& symbol)
{
    if (scope.kind != Scope::Module || scope.parent != m_scriptScope)
        return;
    // Reads the declaration without a test, so a symbol in an outermost module must have one.
    const Access access = symbol.declaration->access;
    if (access != Access::Global && access != Access::Default)
        return;
    const auto [present, isNew] = m_exportScope->symbols.emplace(name->key, &symbol);
    // The same symbol comes back when a module adds a second overload. The export scope then
    // points to the symbol that already holds the new overload, and nothing is left to do.
    if (isNew || present->second == &symbol)
        return;
    // Procedures of one name from several modules are merged. If module A exports f(Integer) and
    // module B f(String), the entry becomes a copy of A's symbol with B's overload appended. The
    // last overload is the right one because addOverload exports directly after each push.
    if (present->second->kind == Symbol::Procedures && symbol.kind == Symbol::Procedures) {
        present->second = &m_symbolPool.emplace_back(*present->second); // the first module's own list stays as it is
        present->second->overloads.push_back(symbol.overloads.back());
    } else if (access == Access::Global) {
        m_diagnostics.error(Error::DuplicateIdentifier, name->where);
    }
}

// Reports every broken rule through m_diagnostics rather than fail, so a misplaced declaration is
// still declared and later uses of its name bring no further messages.
void Checker::checkPlacement(const Declaration& declaration, const Scope& scope)
{
    const bool inClass = scope.kind == Scope::Type;
    const bool isGlobal = declaration.access == Access::Global;
    const std::pair<bool, Error> rules[] = {
        {inClass && isGlobal, Error::GlobalClassMember},
        {!inClass && declaration.access == Access::Protected, Error::ProtectedModuleMember},
        {isGlobal && scope.kind == Scope::Module && scope.parent != m_scriptScope, Error::GlobalInInnerModule},
        {declaration.kind == Declaration::Event && (!inClass || declaration.shared), Error::EventOutsideClass},
        {declaration.handles && (!inClass || declaration.shared), Error::CannotHandleEvents},
    };
    for (const auto& [broken, error] : rules) {
        if (broken)
            m_diagnostics.error(error, declaration.name->where);
    }
}

// First pass over a scope: enters constants, modules and types, going down into nested ones, so
// that declareMembers can resolve a type that stands later in the source. Fields, properties,
// events and procedures are only checked for placement here.
void Checker::declareTypes(const std::vector<const Declaration*>& declarations, Scope& scope)
{
    for (const Declaration* declaration : declarations) {
        checkPlacement(*declaration, scope);
        // Each declaration has its own attempt, so a failure in one does not keep the following
        // ones from being declared.
        attempt([&] {
            if (declaration->kind == Declaration::Constant)
                declareConstant(declaration->variables.front(), scope, declaration);
            else if (declaration->kind == Declaration::Module || typeKindOf(*declaration))
                declareType(*declaration, scope);
        });
    }
}

// Enters the name before making the member scope. For a duplicate, declare fails and neither the
// type nor anything nested in it comes into being.
void Checker::declareType(const Declaration& declaration, Scope& scope)
{
    const std::optional<TypeKind> kind = typeKindOf(declaration);
    Symbol& symbol = declare(scope, declaration.name, kind ? Symbol::Type : Symbol::Module, &declaration);
    Scope& members = newScope(kind ? Scope::Type : Scope::Module, &scope);
    symbol.members = &members;
    members.declaration = &declaration;
    if (kind) {
        members.type = &m_program.types.emplace_back(Type{*kind, declaration.name->spelling.toString()});
        // The base of an enum is the integer type behind it; the base of a delegate is its result
        // type, Void until a signature says otherwise. Classes start without a base.
        if (kind == TypeKind::Enum || kind == TypeKind::Delegate)
            members.type->base = primitive(kind == TypeKind::Enum ? TypeKind::Int64 : TypeKind::Void);
        m_typeScopes[members.type] = &members;
    }
    // An enclosing scope is listed before the scopes nested in it, because the members are walked
    // only after this push.
    m_undefinedScopes.push_back(&members);
    declareTypes(declaration.members, members);
}

// Stores just the definition. valueOfConstant computes the value on first use, which lets a
// constant refer to one that is declared further down.
void Checker::declareConstant(const ast::Variable& constant, Scope& scope, const Declaration* declaration)
{
    declare(scope, constant.name, Symbol::Constant, declaration).definition = &constant;
}

// Second pass, for what needs resolved types. It relies on declareTypes having entered the types
// and constants, and sets m_scope because both name look-up and access checks start from there.
void Checker::declareMembers(const std::vector<const Declaration*>& declarations, Scope& scope)
{
    const QScopedValueRollback inner(m_scope, &scope);
    for (const Declaration* declaration : declarations) {
        attempt([&] {
            switch (declaration->kind) {
            case Declaration::Field: return declareField(*declaration, scope);
            case Declaration::Property: return declareProperty(*declaration, scope);
            case Declaration::Event:
            case Declaration::Procedure: return declareProcedure(*declaration, scope);
            // Evaluated even if nothing uses the constant, so that mistakes in it are reported.
            // The value itself stays in the symbol.
            case Declaration::Constant: valueOfConstant(*scope.symbols.at(declaration->name->key)); return;
            default: return;
            }
        });
    }
}

Variable* Checker::newGlobal(const Type* type)
{
    Variable* variable = m_make.newVariable(type);
    variable->storage = Variable::Global;
    variable->index = m_program.globalCount++;
    return variable;
}

// The index is the position in the type's field list, so it is taken before the push: the first
// field added to an empty list gets 0. The scope must belong to a type.
Variable* Checker::newField(Scope& scope, const Type* type, std::vector<qint64> bounds)
{
    Variable* variable = m_make.newVariable(type);
    variable->storage = Variable::Field;
    variable->index = int(scope.type->fields.size());
    scope.type->fields.push_back({type, std::move(bounds)});
    return variable;
}

void Checker::declareField(const Declaration& declaration, Scope& scope)
{
    const ast::Variable& source = declaration.variables.front();
    // An unknown type comes back as Variant and a faulty bound as -1, so the field is declared in
    // spite of such mistakes.
    const Type* type = resolveType(source.type);
    const std::vector<qint64> bounds = constantBounds(source);
    if (source.length)
        m_diagnostics.error(Error::LengthOnOtherField, source.length->where);
    // Looks for a field of the same name from the first ancestor on, so the ancestors must be
    // known by now. One that is not accessible from here does not count as shadowed. Neither
    // message stops the declaration.
    if (const Symbol* inherited =
            scope.ancestors.empty() ? nullptr : scope.ancestors.front()->findMember(source.name->key);
        inherited && inherited->variable && isAccessible(inherited->declaration, inherited->owner)) {
        if (inherited->variable->type == type)
            m_diagnostics.warn(Warning::ShadowedProperty, source.name->where);
        else
            m_diagnostics.error(Error::ShadowedTypeDiffers, source.name->where);
    }

    // Fields of modules and shared fields of classes have no object to live in and become globals.
    const bool isInstance = scope.type && !declaration.shared;
    Variable* variable = isInstance ? newField(scope, type, bounds) : newGlobal(type);
    declare(scope, source.name, Symbol::Variable, &declaration).variable = variable;
    // The first value is not evaluated here but queued with its scope and bounds.
    m_firstValues.push_back({&scope, variable, &source, bounds});
    // One initializer procedure serves all instance fields of a scope, and it is made at the first
    // field with a value. The list may already hold initializers of other scopes, so the test
    // looks at whose the last one is instead of just whether there is one.
    if (isInstance && source.value && (scope.initializers.empty() || scope.initializers.back()->scope != &scope))
        scope.initializers.emplace_back(&newProcedure(scope, nullptr, true))->role = Procedure::Initializer;
}

// A receiver marks an instance method. Procedures outside types and those of classes also get a
// function number, which is their index in m_script.functions and so must be taken before the
// push; those of interfaces and other types get none.
Procedure& Checker::newProcedure(Scope& scope, const Declaration* declaration, bool isInstance)
{
    Procedure& procedure = m_script.procedurePool.emplace_back();
    procedure.scope = &scope;
    procedure.declaration = declaration;
    procedure.receiver = isInstance ? scope.type : nullptr;
    if (!scope.type || scope.type->is(TypeKind::Class)) {
        procedure.function = int(m_script.functions.size());
        m_script.functions.push_back(&procedure);
    }
    return procedure;
}

void Checker::readSignature(Procedure& procedure, const Declaration& declaration)
{
    for (const ast::Variable& parameter : declaration.variables) {
        // A ParamArray parameter is seen from inside as an array, so `ParamArray x As Integer` has
        // rank 1 whatever the source says.
        const Type* type = resolveType({parameter.type.path, parameter.paramArray ? 1 : parameter.type.rank});
        procedure.parameters.push_back({type, parameter.byRef, false, &parameter});
        procedure.assigns |= parameter.assigns;
        procedure.extends |= parameter.extends;
    }
    // Without a result type the procedure keeps its default result. declareProcedure reads through
    // that pointer, so the default must be a real type and not null.
    if (!declaration.type.path.empty())
        procedure.result = resolveType(declaration.type);
}

void Checker::declareProcedure(const Declaration& declaration, Scope& scope)
{
    // The word Shared is ignored in an interface: its methods count as instance methods all the
    // same.
    const bool isInstance = scope.type && (!declaration.shared || scope.type->is(TypeKind::Interface));
    // checkPlacement has already reported such an event, so it is dropped without a second
    // message.
    if (declaration.kind == Declaration::Event && !isInstance)
        return;
    Procedure& procedure = newProcedure(scope, &declaration, isInstance);
    procedure.source = &declaration.body;
    readSignature(procedure, declaration);

    if (procedure.extends && scope.type)
        fail(Error::ExtendsInClass, declaration.name);
    if (declaration.kind == Declaration::Event) {
        procedure.role = Procedure::Event;
        // An event gets a hidden field for its handler. The delegate takes the sender first:
        // `Event Done(code As Integer)` in class Job gives the parameters Job and Int64.
        procedure.handler = newField(scope, delegateFor(procedure, scope.type));
    } else if (isInstance && scope.type->is(TypeKind::Class)) {
        if (declaration.name->is("constructor"))
            procedure.role = Procedure::Constructor;
        else if (declaration.name->is("destructor"))
            procedure.role = Procedure::Destructor;
        else if (declaration.name->key == scope.declaration->name->key)
            m_diagnostics.warn(Warning::OldStyleConstructor, declaration.name->where);
    }
    if (procedure.role == Procedure::Destructor && !procedure.parameters.empty())
        fail(Error::DestructorParameters, declaration.name);
    if ((procedure.role == Procedure::Constructor || procedure.role == Procedure::Destructor) &&
        !procedure.result->is(TypeKind::Void))
        fail(Error::SubReturnsValue, declaration.name);
    // Extension methods are not entered into their scope, so the bare name does not find them.
    // resolveMemberOf searches this list by the method's name when a value has no such member of
    // its own.
    if (procedure.extends)
        m_extensions[declaration.name->key].push_back(&procedure);
    else
        addOverload(procedure, scope);
}

/// A computed property is a function and a procedure with an Assigns parameter under one name.
void Checker::declareProperty(const Declaration& declaration, Scope& scope)
{
    const Type* type = resolveType(declaration.type);
    // Any earlier use of the name is refused here, since addOverload would take a second property
    // of that name for further overloads.
    if (scope.symbols.contains(declaration.name->key)) {
        const Symbol& present = *scope.symbols.at(declaration.name->key);
        const bool isMethod = present.declaration && present.declaration->kind == Declaration::Procedure;
        fail(isMethod ? Error::PropertyNamedAsMethod : Error::DuplicateProperty, declaration.name);
    }
    // The getter becomes a function with the property's type as result, the setter a procedure
    // with one parameter of that type. They do not clash in addOverload because `assigns` differs.
    for (const std::optional<ast::Block>* source : {&declaration.getter, &declaration.setter}) {
        if (!source->has_value())
            continue;
        Procedure& accessor = newProcedure(scope, &declaration, scope.type && !declaration.shared);
        accessor.role = Procedure::Accessor;
        accessor.source = &**source;
        accessor.assigns = source == &declaration.setter;
        if (accessor.assigns)
            accessor.parameters.push_back({type});
        else
            accessor.result = type;
        addOverload(accessor, scope);
    }
}

// Adds a procedure to the symbol of its name, making the symbol for the first one. A name held by
// something else fails inside declare.
void Checker::addOverload(Procedure& procedure, Scope& scope)
{
    const ast::Name name = procedure.declaration->name;
    const auto present = scope.symbols.find(name->key);
    const bool isOverload = present != scope.symbols.end() && present->second->kind == Symbol::Procedures;
    Symbol& symbol = isOverload ? *present->second : declare(scope, name, Symbol::Procedures, procedure.declaration);
    // All checks come before the push, and a new symbol has nothing to be checked against. A
    // procedure symbol in a scope thus has at least one overload once this method is through,
    // which addressOf and raiseEvent count on when they take the front.
    for (const Procedure* other : symbol.overloads) {
        if ((other->role == Procedure::Accessor) != (procedure.role == Procedure::Accessor))
            fail(Error::PropertyNamedAsMethod, name);
        if (sameSignature(*other, procedure))
            fail(Error::DuplicateMethod, name);
    }
    symbol.overloads.push_back(&procedure);
    scope.procedures.push_back(&procedure);
    exportSymbol(scope, name, symbol);
}

bool Checker::sameSignature(const Procedure& a, const Procedure& b)
{
    // Types are compared by address. This works for arrays because arrayOf returns one object for
    // each element type and rank.
    const auto same = [](const auto& x, const auto& y) { return x.type == y.type && x.byRef == y.byRef; };
    // A class may convert to several types, and those methods differ in nothing but their result.
    const bool resultCounts = a.declaration->name->is("operator_convert");
    return a.assigns == b.assigns && (!resultCounts || a.result == b.result) &&
           std::equal(a.parameters.begin(), a.parameters.end(), b.parameters.begin(), b.parameters.end(), same);
}

} // namespace basic
