// The types of the language, as both the checker and the running script know them.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace basic {

enum class TypeKind : quint8 {
    Void,
    Boolean,
    Int8,
    Int16,
    Int32,
    Int64,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Single,
    Double,
    Currency,
    Color,
    Enum,
    // From here on, values live on the heap.
    String,
    Variant,
    Nil,
    Object,
    Class,
    Interface,
    Delegate,
    Structure,
    Array,
};

/// A Currency is an integer count of ten-thousandths.
constexpr qint64 kCurrencyScale = 10'000;

struct Type {
    struct Field {
        const Type* type = nullptr;
        std::vector<qint64> bounds; ///< The last indexes that an array starts with.
    };

    struct Parameter {
        const Type* type = nullptr;
        bool byRef = false;
        bool operator==(const Parameter&) const = default;
    };

    TypeKind kind = TypeKind::Void;
    QString name;
    /// The parent of a class, the element of an array, the integer type of an enum, or the result of a delegate.
    const Type* base = nullptr;
    int rank = 0;
    std::vector<Parameter> parameters;   ///< Of a delegate.
    std::vector<const Type*> interfaces; ///< All that it implements or aggregates, however indirectly.
    std::vector<Field> fields;           ///< Inherited ones first.
    QHash<int, int> methods;             ///< From selector to function.
    std::vector<int> destructors;        ///< Its own first.

    bool is(TypeKind other) const { return kind == other; }
    bool isInteger() const { return kind >= TypeKind::Int8 && kind <= TypeKind::UInt64; }
    bool isUnsigned() const { return kind >= TypeKind::UInt8 && kind <= TypeKind::UInt64; }
    bool isFloating() const { return kind == TypeKind::Single || kind == TypeKind::Double; }
    bool isNumber() const { return kind >= TypeKind::Int8 && kind <= TypeKind::Currency; }
    bool isOnHeap() const { return kind >= TypeKind::String; }
    bool isObject() const { return kind >= TypeKind::Nil && kind <= TypeKind::Delegate; }
    bool canBeNil() const { return isObject() || kind == TypeKind::Variant || kind == TypeKind::Array; }
    int integerBits() const { return 8 << (int(kind) - int(TypeKind::Int8)) % 4; }

    /// Whether an object or array of this type can stand wherever an `other` is expected.
    bool isA(const Type& other) const;
};

/// One of the types that need no declaration.
const Type* primitive(TypeKind kind);

} // namespace basic
