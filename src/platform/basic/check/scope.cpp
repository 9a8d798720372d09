/*
 * Looks up names and tells how scopes lie within one another. A search tries a scope's own
 * symbols, then its ancestors, and only then the parent, so an inherited member hides an outer
 * name.
 */
#include "platform/basic/check/scope.h"

namespace basic {

Symbol* Scope::findMember(const std::string& key) const
{
    if (const auto found = symbols.find(key); found != symbols.end())
        return found->second;
    for (const Scope* ancestor : ancestors) {
        if (const auto found = ancestor->symbols.find(key); found != ancestor->symbols.end())
            return found->second;
    }
    return nullptr;
}

Symbol* Scope::find(const std::string& key) const
{
    for (const Scope* scope = this; scope; scope = scope->parent) {
        if (Symbol* symbol = scope->findMember(key))
            return symbol;
    }
    return nullptr;
}

bool Scope::isWithin(const Scope& other) const
{
    return this == &other || (parent && parent->isWithin(other));
}

// Each enclosing scope is tried in turn, so a block inside a subclass's method also counts.
bool Scope::isWithinSubclassOf(const Scope& other) const
{
    return this == &other || (type && other.type && type->isA(*other.type)) ||
           (parent && parent->isWithinSubclassOf(other));
}

} // namespace basic
