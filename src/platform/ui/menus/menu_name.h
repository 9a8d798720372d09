// The name by which a menu item is carried out and found.
//
// A program declares the names of its items once, as an enumeration with nameOf(item) beside it, and passes the
// enumerators wherever an item is made, answered or found: an item misspelt in its menu or in its answer then does not
// build, where two names in quotes would only fail to meet when the item is chosen. A name in quotes does not convert.
// A name made at run time, as of a user's entry, is passed as a QString.
#pragma once

#include <QString>

#include <concepts>
#include <type_traits>

template <class Item>
concept NamedMenuItem = std::is_enum_v<Item> && requires(Item item) {
    {
        nameOf(item)
    } -> std::convertible_to<QString>;
};

class MenuName {
public:
    MenuName() = default;
    MenuName(const QString& name) : m_name(name) {}
    template <NamedMenuItem Item>
    MenuName(Item item) : m_name(nameOf(item))
    {}
    MenuName(const char*) = delete;

    const QString& text() const { return m_name; }
    operator const QString&() const { return m_name; }

private:
    QString m_name;
};
