/*
 * Decides which types can stand in for others, and hands out the one shared instance of each
 * built-in type. Apart from delegates, types are compared by address, so a copy of a type is a
 * different type.
 */
#include "platform/basic/runtime/types.h"

#include <algorithm>

namespace basic {

bool Type::isA(const Type& other) const
{
    switch (other.kind) {
    case TypeKind::Object: return isObject();
    case TypeKind::Delegate: return is(TypeKind::Delegate) && base == other.base && parameters == other.parameters;
    case TypeKind::Interface: return this == &other || std::count(interfaces.begin(), interfaces.end(), &other) > 0;
    case TypeKind::Class: return this == &other || (is(TypeKind::Class) && base && base->isA(other));
    default: return this == &other;
    }
}

const Type* primitive(TypeKind kind)
{
    static const std::vector<Type> kTypes = [] {
        std::vector<Type> types;
        // A name's place becomes its TypeKind, so the order must follow the enum: "String" is the
        // sixteenth, kind 15.
        for (const char* name :
             {"", "Boolean", "Int8", "Int16", "Int32", "Integer", "UInt8", "UInt16", "UInt32", "UInt64", "Single",
              "Double", "Currency", "Color", "", "String", "Variant", "Nil", "Object"})
            types.push_back({TypeKind(types.size()), name});
        return types;
    }();
    // Kinds from Class on have no entry, and at() throws for them.
    return &kTypes.at(size_t(kind));
}

} // namespace basic
