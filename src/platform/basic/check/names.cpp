// What names stand for: types, constants, variables, members and the functions of the contexts.
#include "platform/basic/check/checker.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace basic {
namespace {

// The table is in lower case, so the key must be too. Several names share one type: `integer` and
// `int64` are both Int64, and all the string names are String. Null means that the name is not
// built in.
const Type* builtInType(const std::string& key)
{
    using enum TypeKind;
    static const std::unordered_map<std::string_view, TypeKind> kKinds = {
        {"boolean", Boolean}, {"integer", Int64},  {"int8", Int8},         {"int16", Int16},   {"int32", Int32},
        {"int64", Int64},     {"short", Int16},    {"uinteger", UInt64},   {"uint8", UInt8},   {"uint16", UInt16},
        {"uint32", UInt32},   {"uint64", UInt64},  {"byte", UInt8},        {"ubyte", UInt8},   {"ushort", UInt16},
        {"single", Single},   {"double", Double},  {"currency", Currency}, {"color", Color},   {"string", String},
        {"cstring", String},  {"pstring", String}, {"wstring", String},    {"ostype", String}, {"cfstringref", String},
        {"variant", Variant}, {"object", Object}};
    const auto found = kKinds.find(key);
    return found == kKinds.end() ? nullptr : primitive(found->second);
}

// These names are known but refused, which gives them a message of their own in place of one about
// an unknown name.
bool isPointerType(ast::Name name)
{
    return name->is("ptr") || name->is("windowptr");
}

const Type* typeFor(ScriptType type, const Program& program)
{
    switch (type) {
    case ScriptType::None: return primitive(TypeKind::Void);
    case ScriptType::Boolean: return primitive(TypeKind::Boolean);
    // By reference or not, the type is the same; natives records the difference in the parameter.
    case ScriptType::Integer:
    case ScriptType::IntegerByRef: return primitive(TypeKind::Int64);
    case ScriptType::Double: return primitive(TypeKind::Double);
    case ScriptType::Color: return primitive(TypeKind::Color);
    case ScriptType::StringArray: return program.textArray;
    // The remaining kinds, AnyText among them, are passed as String.
    default: return primitive(TypeKind::String);
    }
}

} // namespace

/// An unknown type counts as Variant, which fits nearly everywhere, so that one mistake gives one message.
const Type* Checker::resolveType(const ast::TypeName& name)
{
    const Type* type = primitive(TypeKind::Variant);
    attempt([&] { type = resolvePath(name.path); });
    // The rank is applied after the attempt, so an unknown element type with rank 2 still gives a
    // two-dimensional array of Variant.
    return name.rank > 0 ? arrayOf(type, name.rank) : type;
}

// Walks a dotted path to a type, checking access and deprecation at every step. The path must not
// be empty, so callers with an optional type test for that first.
const Type* Checker::resolvePath(std::span<const ast::Name> path)
{
    // Built-in names win over declared ones when they stand alone; in a longer path the first name
    // is looked up in the scopes.
    if (const Type* builtIn = path.size() == 1 ? builtInType(path.front()->key) : nullptr)
        return builtIn;
    if (isPointerType(path.front()))
        fail(Error::PtrUse, path.front());

    // Global is a prefix only if something follows it, so the loop below has at least one name and
    // leaves a symbol behind.
    const bool fromTop = path.size() > 1 && path.front()->is("global");
    const Symbol* symbol = nullptr;
    for (const ast::Name name : path.subspan(fromTop)) {
        if (symbol) {
            // Safe to follow from the second name on, because the loop has failed on any symbol
            // without members.
            symbol = symbol->members->findMember(name->key);
        } else { // a variable may bear the name of its type
            // Goes outward past symbols without members. For a variable `job As Job`, the search
            // skips the variable and goes on to the class in an outer scope.
            for (const Scope* scope = fromTop ? m_scriptScope : m_scope; scope && !(symbol && symbol->members);
                 scope = scope->parent)
                symbol = scope->findMember(name->key);
        }
        if (!symbol || !symbol->members)
            fail(Error::NoSuchClass, name);
        if (!isAccessible(symbol->declaration, symbol->owner))
            fail(symbol->kind == Symbol::Module ? Error::PrivateModule : Error::PrivateType, name);
        warnIfDeprecated(symbol->declaration, name->where);
    }
    // A path may lead through modules but has to end at a type.
    if (symbol->kind != Symbol::Type)
        fail(Error::NoSuchClass, path.back());
    return symbol->members->type;
}

// Keeps one type object per element type and rank, so array types can be compared by address. The
// name gets one comma less than the rank: T() for rank 1 and T(,,) for rank 3.
const Type* Checker::arrayOf(const Type* element, int rank)
{
    const Type*& type = m_arrayTypes[{element, rank}];
    if (!type)
        type = &m_program.types.emplace_back(
            Type{TypeKind::Array, element->name + "(" + QString(rank - 1, u',') + ")", element, rank});
    return type;
}

// Makes a new type at each call, even for equal signatures, so unlike array types these cannot be
// matched by address. The result goes into the base, and a sender becomes the first parameter.
const Type* Checker::delegateFor(const Procedure& procedure, const Type* sender)
{
    Type& type = m_program.types.emplace_back(Type{TypeKind::Delegate, "Delegate", procedure.result});
    if (sender)
        type.parameters.push_back({sender});
    for (const Procedure::Parameter& parameter : procedure.parameters)
        type.parameters.push_back({parameter.type, parameter.byRef});
    return &type;
}

const Node* Checker::valueOfConstant(Symbol& symbol)
{
    if (symbol.constant)
        return symbol.constant;
    // Done without a constant means that an earlier evaluation failed. Abandon then ends this use
    // without another message.
    if (!symbol.definition || symbol.evaluation == Progress::Done)
        throw Abandon(); // what is wrong with it has been told
    const ast::Variable& definition = *symbol.definition;
    // Meeting a constant that is still being evaluated means a circle. With A = B and B = A,
    // evaluating A marks it Busy, B does the same, and the return to A ends here.
    if (symbol.evaluation == Progress::Busy)
        fail(Error::RecursiveConstant, definition.name);

    // The definition is read from the scope it stands in, not from the one that uses the constant.
    const QScopedValueRollback scope(m_scope, symbol.owner);
    // The order of these two lines matters: the rollback remembers Done and sets Busy, so every
    // way out, by exception too, leaves the symbol Done.
    symbol.evaluation = Progress::Done;
    const QScopedValueRollback busy(symbol.evaluation, Progress::Busy);
    const Type* type = definition.type.path.empty() ? nullptr : resolveType(definition.type);
    if (type && type->isOnHeap() && !type->is(TypeKind::String))
        fail(Error::ConstantType, definition.name);
    const Operand given = value(*definition.value);
    if (given.type().is(TypeKind::Delegate))
        fail(Error::DelegateConstant, given.where);
    // Without a declared type the constant takes that of its value.
    const Node* constant = type ? coerce(given, type) : given.node;
    if (!constant->isConstant())
        fail(Error::ConstantNotConstant, given.where);
    return symbol.constant = constant;
}

/// A faulty bound counts as -1, so that the variable is declared all the same.
std::vector<qint64> Checker::constantBounds(const ast::Variable& variable)
{
    // No bounds in the source give an empty list; otherwise there is one entry per dimension. For
    // `a(3, n)` with n not constant the result is {3, -1}. The source must not hold more bounds
    // than the rank, as they are stored by index.
    std::vector<qint64> bounds(variable.bounds.empty() ? 0 : size_t(variable.type.rank), -1);
    for (size_t i = 0; i < variable.bounds.size(); ++i) {
        attempt([&] {
            const Operand bound = value(*variable.bounds[i]);
            if (!bound.type().isInteger())
                fail(Error::BoundNotInteger, bound.where);
            if (!bound.node->isConstant())
                fail(Error::BoundNotConstant, bound.where);
            bounds[i] = bound.node->value.integer;
        });
    }
    return bounds;
}

// Finds out what an expression stands for without using it, so that a caller can still call it,
// assign to it or look inside it. Anything but a name or member is evaluated at once.
Checker::Meaning Checker::resolve(const Expression& expression)
{
    if (expression.kind == Expression::Identifier)
        return resolveIdentifier(expression.token);
    if (expression.kind == Expression::Member)
        return resolveMember(expression);
    return {Meaning::Value, value(expression).node};
}

Checker::Meaning Checker::resolveIdentifier(ast::Name name)
{
    // The order decides what hides what: declared names come first, then functions of the
    // contexts, built-in functions, built-in types and at last Global.
    if (Symbol* symbol = m_scope->find(name->key))
        return meaningOf(*symbol, name, implicitReceiver(*symbol->owner));
    if (const Overloads& overloads = natives(name->key); !overloads.empty())
        return {.kind = Meaning::Procedures, .overloads = &overloads, .name = name};
    if (isBuiltInFunction(name->key))
        return {.kind = Meaning::BuiltIn, .name = name};
    if (const Type* type = builtInType(name->key))
        return {.kind = Meaning::Type, .type = type, .name = name};
    if (name->is("global"))
        return {.kind = Meaning::Module, .members = m_scriptScope, .name = name};
    fail(isPointerType(name) ? Error::PtrUse : Error::UndefinedIdentifier, name);
}

Checker::Meaning Checker::resolveMember(const Expression& expression)
{
    // A chain such as a.b.c comes back here through resolve without passing evaluate, so the depth
    // is counted here as well.
    const DepthGuard guard(m_expressionDepth, kMaxExpressionDepth, m_diagnostics, expression.where);
    const Expression& left = *expression.left;
    const ast::Name name = expression.token;
    if (left.kind == Expression::Super) {
        const Node* object = self(left.token);
        if (!object->type->base)
            fail(Error::SuperWithoutParent, left.where);
        // The same object is seen as its parent type, which makes the search start there. The
        // isSuper mark lets later steps tell this from an ordinary member; addressOf refuses it.
        Meaning meaning = resolveMemberOf(m_make.retyped(object, object->type->base), name);
        meaning.isSuper = true;
        return meaning;
    }
    // Such functions are stored under the whole dotted name. A declared symbol with the name on
    // the left takes precedence.
    if (left.kind == Expression::Identifier && !m_scope->find(left.token->key)) { // such as Color.RGB
        if (const Overloads& overloads = natives(left.token->key + "." + name->key); !overloads.empty())
            return {.kind = Meaning::Procedures, .overloads = &overloads, .name = name};
    }

    const Meaning outer = resolve(left);
    if (outer.kind != Meaning::Type && outer.kind != Meaning::Module) {
        // The left side is a value by now, so it is used for reading: a function named without
        // parentheses is called and its result searched.
        const Node* object = use(outer, left.where, nullptr);
        if (object->type->is(TypeKind::Void))
            fail(Error::NoResult, left.where);
        return resolveMemberOf(object, name);
    }
    if (outer.members == m_scriptScope) {
        // After Global, the name is looked up as if it stood in the outermost scope, so functions
        // of the contexts are found too.
        const QScopedValueRollback top(m_scope, m_scriptScope);
        return resolveIdentifier(name);
    }
    // A built-in type has no member scope, so any member of it is unknown at this point.
    Symbol* symbol = outer.members ? outer.members->findMember(name->key) : nullptr;
    if (!symbol)
        fail(Error::UndefinedIdentifier, name);
    return meaningOf(*symbol, name, nullptr);
}

Checker::Meaning Checker::resolveMemberOf(const Node* object, ast::Name name)
{
    const Type& type = *object->type;
    if (const auto scope = m_typeScopes.find(&type); scope != m_typeScopes.end()) {
        if (Symbol* symbol = scope->second->findMember(name->key))
            return meaningOf(*symbol, name, object);
    }
    // True if at least one overload can take the object as first argument and may be used from
    // here. Each overload needs a parameter for this, which an extension method has by definition;
    // an empty list gives false.
    const auto extends = [&](const Overloads& overloads) {
        return std::any_of(overloads.begin(), overloads.end(), [&](const Procedure* procedure) {
            const Procedure::Parameter& first = procedure->parameters.front();
            return argumentCost(first, {object}) != kNoConversion &&
                   isAccessible(procedure->declaration, procedure->scope);
        });
    };
    // Members found below are not part of the type: the object is handed over as an argument and
    // not as the receiver. The script's own extensions come before built-in methods, and those
    // before the library.
    Meaning meaning{.kind = Meaning::Procedures, .value = object, .name = name, .receiverIsArgument = true};
    if (const auto own = m_extensions.find(name->key); own != m_extensions.end() && extends(own->second))
        meaning.overloads = &own->second;
    else if (isBuiltInMethod(type, name->key))
        meaning.kind = Meaning::BuiltIn;
    else if (const Overloads& library = natives("." + name->key); extends(library))
        meaning.overloads = &library;
    else
        fail(Error::UndefinedIdentifier, name);
    return meaning;
}

Checker::Meaning Checker::meaningOf(Symbol& symbol, ast::Name name, const Node* receiver)
{
    if (symbol.kind == Symbol::Procedures) // each overload has its own access
        return {.kind = Meaning::Procedures, .value = receiver, .overloads = &symbol.overloads, .name = name};
    // Access is judged before deprecation and value, so a private constant is not evaluated for
    // code that may not see it.
    if (!isAccessible(symbol.declaration, symbol.owner))
        fail(symbol.kind == Symbol::Module ? Error::PrivateModule
             : symbol.kind == Symbol::Type ? Error::PrivateType
                                           : Error::ProtectedProperty,
             name);
    warnIfDeprecated(symbol.declaration, name->where);
    if (symbol.kind == Symbol::Constant)
        return {.value = valueOfConstant(symbol), .name = name};
    if (symbol.members)
        return {.kind = symbol.kind == Symbol::Type ? Meaning::Type : Meaning::Module,
                .type = symbol.members->type,
                .members = symbol.members,
                .name = name};

    // Set for writing as well as reading, as both come through here.
    symbol.variable->used = true;
    if (symbol.variable->storage != Variable::Field)
        return {.value = m_make.read(symbol.variable), .name = name};
    // A field needs an object. There is none in a shared method, or when the field is named
    // through its class.
    if (!receiver)
        failWithoutReceiver(true, name->where);
    return {.value = m_make.field(receiver, symbol.variable), .name = name};
}

const Node* Checker::self(ast::Name keyword)
{
    if (!m_body.self)
        fail(keyword->is("super") ? Error::SuperOutsideClass
             : keyword->is("me")  ? Error::MeOutsideClass
                                  : Error::SelfOutsideClass,
             keyword->where);
    return m_make.read(m_body.self);
}

// Supplies the current object for a bare member name, but only if its class is or descends from
// the owner. Code in a class nested in another gets null for the outer one's fields.
const Node* Checker::implicitReceiver(const Scope& owner)
{
    return m_body.self && owner.type && m_body.self->type->isA(*owner.type) ? m_make.read(m_body.self) : nullptr;
}

void Checker::failWithoutReceiver(bool isProperty, const ScriptLocation& where)
{
    // There may be no current procedure, for instance while constants are evaluated during
    // declaration.
    if (m_body.procedure && m_body.procedure->role == Procedure::Accessor)
        fail(isProperty ? Error::SharedAccessorUsesProperty : Error::SharedAccessorUsesMethod, where);
    fail(isProperty ? Error::SharedMethodUsesProperty : Error::SharedMethodUsesMethod, where);
}

// Judges from m_scope, so the answer depends on where the checker stands. Things without a
// declaration, such as native functions, are open to all. An event counts as private whatever its
// access word says.
bool Checker::isAccessible(const Declaration* declaration, const Scope* owner) const
{
    if (!declaration)
        return true;
    if (declaration->access == ast::Access::Private || declaration->kind == Declaration::Event)
        return m_scope->isWithin(*owner);
    return declaration->access != ast::Access::Protected || m_scope->isWithinSubclassOf(*owner);
}

void Checker::warnIfDeprecated(const Declaration* declaration, const ScriptLocation& where)
{
    if (!declaration || !declaration->deprecated)
        return;
    if (declaration->deprecated->isEmpty())
        m_diagnostics.warn(Warning::Deprecated, where);
    else
        m_diagnostics.warn(Warning::DeprecatedWithReplacement, where, {{"Replacement", *declaration->deprecated}});
}

/// Only the names that a script uses are looked at, so a large context costs the compiler nothing.
const Checker::Overloads& Checker::natives(const std::string& key)
{
    // The entry is made even if nothing is found, so an unknown name is searched for just once.
    // Callers keep the address of the list, so it must not move when other names are added.
    const auto [entry, isNew] = m_natives.try_emplace(key);
    Overloads& overloads = entry->second;
    // The search stops at the first context that knows the name; overloads from later contexts are
    // not added to it.
    for (auto context = m_contexts.begin(); isNew && overloads.empty() && context != m_contexts.end(); ++context) {
        for (const ScriptFunction& function : (*context)->overloads(key)) {
            Procedure& procedure = *overloads.emplace_back(&m_script.procedurePool.emplace_back());
            // Keeps a pointer into the context, which must therefore outlive the procedure.
            procedure.native = &function;
            procedure.result = typeFor(function.result, m_program);
            for (const ScriptType type : function.parameters)
                procedure.parameters.push_back(
                    {typeFor(type, m_program), type == ScriptType::IntegerByRef, type == ScriptType::AnyText});
        }
    }
    return overloads;
}

// Gives null for a type without a scope of its own, for an unknown name and for a name that is not
// a procedure, so callers need a single test.
const Checker::Overloads* Checker::methodsOf(const Type& type, const std::string& key) const
{
    const auto scope = m_typeScopes.find(&type);
    const Symbol* symbol = scope == m_typeScopes.end() ? nullptr : scope->second->findMember(key);
    return symbol && symbol->kind == Symbol::Procedures ? &symbol->overloads : nullptr;
}

} // namespace basic
