// Gives enums, delegates, structures, interfaces and classes their members, layout and method tables.
#include "platform/basic/check/checker.h"

#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

namespace basic {
namespace {

// Keeps the order in which items first came in. A class can meet an interface twice, through its
// base and through its own Implements, and must list it once.
template <class T>
void addOnce(std::vector<T>& list, T item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

} // namespace

// The underlying type is optional. An unsuitable one is only reported, so the enumerators are
// still declared and later uses of their names resolve.
void Checker::defineEnum(Scope& scope)
{
    if (const ast::TypeName& name = scope.declaration->type; !name.path.empty()) {
        const Type* base = resolveType(name);
        if (base->isInteger())
            scope.type->base = base;
        else
            m_diagnostics.error(base->is(TypeKind::Enum) ? Error::EnumOfEnum : Error::EnumNotInteger,
                                name.path.back()->where);
    }
    // Outlives the single enumerator: after `A = 5`, a plain `B` and `C` become 6 and 7.
    Word next;
    for (const ast::Variable& enumerator : scope.declaration->variables) {
        attempt([&] {
            if (enumerator.value) {
                const Operand given = value(*enumerator.value);
                if (!given.node->isConstant())
                    fail(Error::ConstantExpected, given.where);
                // A constant of this same enum is allowed, so `B = A` works; one of another enum
                // is not.
                if (!given.type().isInteger() && &given.type() != scope.type)
                    fail(given.type().is(TypeKind::Enum) ? Error::EnumOfEnum : Error::EnumNotInteger, given.where);
                next = given.node->value;
            }
            Symbol& symbol = declare(scope, enumerator.name, Symbol::Constant);
            symbol.constant = m_make.constant(scope.type, convertWord(next, *primitive(TypeKind::Int64), *scope.type));
            // Reached only once the symbol stands. An enumerator that fails before this leaves
            // `next` unadvanced.
            next = Word::of(next.natural() + 1);
        });
    }
}

// A delegate type keeps its result type in `base`. The signature is read into a temporary
// Procedure, of which only the result and the parameters are carried over to the type.
void Checker::defineDelegate(Scope& scope)
{
    Procedure signature;
    readSignature(signature, *scope.declaration);
    scope.type->base = signature.result;
    scope.type->parameters = delegateFor(signature)->parameters;
    if (signature.result->is(TypeKind::Structure))
        fail(Error::DelegateReturnsStructure, scope.declaration->name);
}

/// Finds the base class and the interfaces. A link that would close a circle is left out.
void Checker::link(Scope& scope)
{
    // Also returns while the scope is Busy, which is how circles show. If A inherits B and B
    // inherits A, link(A) calls link(B), whose link(A) returns at once; B sees A still Busy and
    // drops its link, and A then inherits B.
    if (scope.linking != Progress::Waiting)
        return;
    const DepthGuard guard(m_declarationDepth, kMaxDeclarationDepth, m_diagnostics, scope.declaration->name->where);
    // Base and interface names are looked up from outside the type, since its own members are not
    // known yet. layOut() looks from inside instead.
    const QScopedValueRollback inner(m_scope, scope.parent);
    scope.linking = Progress::Busy;
    // The base goes before the interfaces: linkBase() replaces the whole interface list, and would
    // wipe out those added earlier.
    if (!scope.declaration->type.path.empty())
        attempt([&] { linkBase(scope); });
    for (const ast::Path& path : scope.declaration->implements)
        attempt([&] { linkInterface(scope, path); });
    scope.linking = Progress::Done;
}

// The ancestors run from the nearest to the farthest: if C inherits B and B inherits A, C gets {B,
// A}. layOutClass() counts on the direct base being in front.
void Checker::linkBase(Scope& scope)
{
    const ast::Path& path = scope.declaration->type.path;
    const Type* base = resolvePath(path);
    // Naming Object outright is the same as naming no base: the ancestors stay empty.
    if (base->is(TypeKind::Object))
        return;
    if (!base->is(TypeKind::Class))
        fail(Error::InheritsNonClass, path.back());
    Scope& baseScope = *m_typeScopes.at(base);
    link(baseScope);
    if (baseScope.linking == Progress::Busy)
        fail(Error::InheritsItself, path.back());
    // Bounds the length of the chain itself. The depth guard in link() sees only the current
    // recursion, which stays shallow when the bases were linked earlier.
    if (baseScope.ancestors.size() >= kMaxDeclarationDepth)
        fail(Error::TooDeep, path.back());
    scope.type->base = base;
    scope.type->interfaces = base->interfaces;
    scope.ancestors = baseScope.ancestors;
    scope.ancestors.insert(scope.ancestors.begin(), &baseScope);
}

// Serves classes and interfaces alike. The list is flattened: if IB takes in IA, implementing IB
// yields both. The interface is linked first so that its own list is complete when copied.
void Checker::linkInterface(Scope& scope, const ast::Path& path)
{
    const Type* interface = resolvePath(path);
    if (!interface->is(TypeKind::Interface))
        fail(Error::ImplementsClass, path.back());
    Scope& interfaceScope = *m_typeScopes.at(interface);
    link(interfaceScope);
    if (interfaceScope.linking == Progress::Busy)
        fail(Error::CyclicAggregation, path.back());
    addOnce(scope.type->interfaces, interface);
    for (const Type* aggregated : interface->interfaces)
        addOnce(scope.type->interfaces, aggregated);
    // Only for interfaces. In a class the ancestors must remain base classes, since layOutClass()
    // takes the first one as the base to copy from.
    if (scope.type->is(TypeKind::Interface)) {
        for (const Type* aggregated : scope.type->interfaces)
            addOnce(scope.ancestors, m_typeScopes.at(aggregated));
    }
}

void Checker::layOut(Scope& scope)
{
    if (scope.layout != Progress::Waiting)
        return;
    // One level more than in link(): a class may have kMaxDeclarationDepth ancestors, which makes
    // one more type in the chain when the class itself is counted. Nested structures reach the
    // same depth.
    const DepthGuard guard(m_declarationDepth, kMaxDeclarationDepth + 1, m_diagnostics, scope.declaration->name->where);
    const QScopedValueRollback inner(m_scope, &scope);
    scope.layout = Progress::Busy;
    if (scope.declaration->kind == Declaration::Class) {
        layOutClass(scope);
    } else if (scope.declaration->kind == Declaration::Structure) {
        for (const ast::Variable& field : scope.declaration->variables)
            attempt([&] { layOutStructureField(scope, field); });
    } else {
        declareMembers(scope.declaration->members, scope);
        for (Procedure* method : scope.procedures) {
            // Classes draw from the same counter in placeMethod(), so an interface's selectors and
            // a class's own can share one method table without clashing.
            if (method->receiver)
                method->selector = m_selectorCount++;
        }
    }
    scope.layout = Progress::Done;
}

void Checker::layOutStructureField(Scope& scope, const ast::Variable& field)
{
    // The type without its array rank, so an array of structures is held to the same nesting rules
    // as a single one.
    const Type* element = resolvePath(field.type.path);
    const bool isText = element->is(TypeKind::String);
    if (field.type.rank > 1)
        fail(Error::StructureFieldDimensions, field.name);
    if (field.value)
        fail(Error::Syntax, field.value->where);
    // A text must have a length and anything else must not; the two sides differ in exactly the
    // two wrong cases.
    if (isText != (field.length != nullptr))
        fail(isText ? Error::StringFieldNeedsLength : Error::LengthOnOtherField, field.name);
    if (element->is(TypeKind::Structure)) {
        Scope& inner = *m_typeScopes.at(element);
        layOut(inner);
        // Still Busy after layOut() means that the field's type is being laid out further up the
        // call chain, so it would contain itself.
        if (inner.layout == Progress::Busy)
            fail(Error::StructureContainsItself, field.name);
        scope.nesting = std::max(scope.nesting, inner.nesting + 1);
        if (scope.nesting > kMaxDeclarationDepth)
            fail(Error::TooDeep, field.name);
    } else if (element->isOnHeap() && !isText) {
        fail(Error::StructureFieldType, field.name);
    }

    // The field is declared before its length is examined, so a bad length does not also make the
    // name unknown.
    Variable* variable = newField(scope, resolveType(field.type), constantBounds(field));
    declare(scope, field.name, Symbol::Variable).variable = variable;
    if (!isText)
        return;
    const Operand length = value(*field.length);
    if (!length.node->isConstant() || !length.type().isInteger())
        fail(Error::ConstantExpected, length.where);
    if (length.node->value.integer < 1)
        fail(Error::StringFieldTooShort, length.where);
    // An array of texts has its length checked as well, but keeps a limit of 0.
    variable->byteLimit = field.type.rank == 0 ? length.node->value.integer : 0;
}

// Starts from copies of the base's tables and then changes them, so inherited entries keep their
// selectors. The passes depend on each other: every method needs its selector before handlers and
// interfaces are bound, and explicit implementations go before the search by name, which fills
// only what they leave open.
void Checker::layOutClass(Scope& scope)
{
    if (!scope.ancestors.empty()) {
        Scope& base = *scope.ancestors.front();
        layOut(base);
        scope.type->fields = base.type->fields;
        scope.type->methods = base.type->methods;
        scope.type->destructors = base.type->destructors;
        scope.initializers = base.initializers;
        scope.implementations = base.implementations;
    }
    declareMembers(scope.declaration->members, scope);
    for (Procedure* method : scope.procedures)
        placeMethod(scope, *method);
    for (const Procedure* method : scope.procedures) {
        if (method->receiver && method->declaration->handles)
            attempt([&] { bindHandler(scope, *method); });
    }
    bindExplicitImplementations(scope);
    implementInterfaces(scope);
}

/// Gives a method its selector, and makes the base's overloads that it does not replace visible beside it.
void Checker::placeMethod(Scope& scope, Procedure& method)
{
    // The base's list was copied already, so putting the own destructor in front gives the order
    // from derived to base.
    if (method.role == Procedure::Destructor)
        scope.type->destructors.insert(scope.type->destructors.begin(), method.function);
    if (method.role == Procedure::Constructor || method.role == Procedure::Destructor)
        return;

    const ast::Name name = method.declaration->name;
    Overloads& visible = scope.symbols.at(name->key)->overloads;
    if (const Overloads* inherited = scope.type->base ? methodsOf(*scope.type->base, name->key) : nullptr) {
        // Suppose the base has Draw(Integer) with selector 4 and Draw(String) with 5, and this
        // class declares Draw(Integer). The new method takes 4 and so replaces the base's entry,
        // while Draw(String) joins the visible overloads. A shared method or an event hides its
        // match without taking the selector. An inherited overload already added is found again
        // for the next own overload, so it is not added twice.
        for (Procedure* other : *inherited) {
            if (std::none_of(visible.begin(), visible.end(), [&](auto* own) { return sameSignature(*own, *other); }))
                visible.push_back(other);
            else if (!sameSignature(method, *other) || !method.receiver || method.role == Procedure::Event)
                continue;
            else if (method.result != other->result)
                m_diagnostics.error(Error::OverrideResultDiffers, name->where);
            else
                method.selector = other->selector;
        }
    }
    if (!method.receiver)
        return;
    // Nothing was overridden, or the result differed: the method gets an entry of its own.
    if (method.selector < 0)
        method.selector = m_selectorCount++;
    scope.type->methods[method.selector] = method.function;
}

// An event is called through its selector, so putting the handler's function in that entry is all
// the binding there is. The nearest ancestor with an event of that name decides, and events of the
// class itself are not considered.
void Checker::bindHandler(Scope& scope, const Procedure& method)
{
    const ast::Name name = method.declaration->handles;
    for (const Scope* ancestor : scope.ancestors) {
        for (const Procedure* event : ancestor->procedures) {
            if (event->role != Procedure::Event || event->declaration->name->key != name->key)
                continue;
            if (!sameSignature(method, *event) || method.result != event->result)
                fail(Error::CannotHandleEvents, name);
            scope.type->methods[event->selector] = method.function;
            return;
        }
    }
    fail(Error::NoSuchEvent, name);
}

/// `Sub Draw() Implements Shape.Paint`
void Checker::bindExplicitImplementations(Scope& scope)
{
    // Only what this class binds. `scope.implementations` also holds the base's choices, which may
    // be replaced, whereas binding one interface method twice here is an error.
    QSet<int> bound;
    const auto bind = [&](const Procedure& method, const ast::Path& path) {
        if (path.size() < 2 || method.selector < 0)
            fail(Error::NotInInterface, path.back());
        // All but the last part names the interface: `Shapes.Shape` in `Shapes.Shape.Paint`.
        const Type* interface = resolvePath(std::span(path).first(path.size() - 1));
        if (!interface->is(TypeKind::Interface) || !scope.type->isA(*interface))
            fail(Error::InterfaceNotClaimed, path.front());
        const Overloads* declared = methodsOf(*interface, path.back()->key);
        for (const Procedure* wanted : declared ? *declared : Overloads()) {
            if (!sameSignature(*wanted, method))
                continue;
            if (wanted->result != method.result)
                fail(Error::InterfaceResultDiffers, method.declaration->name);
            if (bound.contains(wanted->selector))
                fail(Error::AmbiguousImplementation, path.back());
            bound.insert(wanted->selector);
            // Maps selector to selector, not to a function, so that a derived class which
            // overrides the method changes the interface's entry too.
            scope.implementations[wanted->selector] = method.selector;
            return;
        }
        fail(Error::NotInInterface, path.back());
    };
    for (const Procedure* method : scope.procedures) {
        for (const ast::Path& path : method->declaration->implements)
            attempt([&] { bind(*method, path); });
    }
}

// Fills the method table at the interfaces' selectors, including inherited interfaces. The
// interfaces must have been laid out before, since their selectors are read as they stand.
void Checker::implementInterfaces(Scope& scope)
{
    const auto findByName = [&](const Procedure& wanted) {
        const Overloads* candidates = methodsOf(*scope.type, wanted.declaration->name->key);
        for (const Procedure* method : candidates ? *candidates : Overloads()) {
            if (method->selector < 0 || !sameSignature(wanted, *method))
                continue;
            if (method->result != wanted.result)
                fail(Error::InterfaceResultDiffers, method->declaration->name);
            return method->selector;
        }
        m_diagnostics.fail(Error::InterfaceIncomplete, scope.declaration->name->where,
                           {{"Name", wanted.receiver->name + "." + wanted.declaration->name->spelling.toString()}});
    };
    for (const Type* interface : scope.type->interfaces) {
        for (const Procedure* wanted : m_typeScopes.at(interface)->procedures) {
            attempt([&] {
                // An explicit or inherited choice is kept; only a gap is searched by name.
                if (!scope.implementations.contains(wanted->selector))
                    scope.implementations.insert(wanted->selector, findByName(*wanted));
                // Written again even for an inherited choice. If the base mapped 2 to 7 and this
                // class overrides 7, entry 2 must now show the new function.
                scope.type->methods.insert(wanted->selector,
                                           scope.type->methods.value(scope.implementations.value(wanted->selector)));
            });
        }
    }
}

} // namespace basic
