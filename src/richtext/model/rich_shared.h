// What keeps a model object small. A value that many model objects hold alike, kept once: objects that hold equal
// values share one copy, and one that changes its value gets a copy of its own. A document holds a million runs and a
// hundred thousand paragraphs in a few looks, so that each keeps one pointer instead of the look itself.
//
// A changed value is looked up among the few values used last, so that objects changed one after another in the same
// ways (the runs a reader makes, the runs of a selection made bold) come to share one copy.
#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

#include <algorithm>
#include <array>
#include <memory>

// A part of an object that few objects need, held apart: the defaults while there is none, made when first changed.
template <class T>
const T& heldOrDefault(const std::unique_ptr<T>& part)
{
    static const T none;
    return part ? *part : none;
}

template <class T>
T& heldOrMade(std::unique_ptr<T>& part)
{
    if (!part)
        part = std::make_unique<T>();
    return *part;
}

template <class T>
class RichShared {
public:
    // The default value, which every holder made without one shares.
    RichShared() : m_node(defaultNode()) {}
    explicit RichShared(const T& value) : m_node(new Node(value)) {}

    const T& operator*() const { return m_node->value; }
    const T* operator->() const { return &m_node->value; }

    // Holds `value`, shared with a holder of an equal value made lately.
    void set(const T& value)
    {
        setWhere([&](const T& held) { return held == value; }, [&] { return value; });
    }
    // Holds a value for which `matches` holds, shared with a holder of such a value made lately, else the one that
    // `make` gives. For values that are cheaper to tell apart than to make.
    template <class Matches, class Make>
    void setWhere(const Matches& matches, const Make& make)
    {
        if (!matches(m_node->value))
            m_node = lookUp(matches, make);
    }
    // A new holder, as setWhere() gives it.
    template <class Matches, class Make>
    static RichShared where(const Matches& matches, const Make& make)
    {
        return RichShared(lookUp(matches, make));
    }
    // One field of the value.
    template <class Field, class Value>
    void setMember(Field T::*field, const Value& value)
    {
        if (m_node->value.*field == Field(value))
            return;
        T changed = m_node->value;
        changed.*field = Field(value);
        set(changed);
    }
    bool isSharedWith(const RichShared& other) const { return m_node == other.m_node; }

private:
    struct Node : QSharedData {
        Node() = default;
        explicit Node(const T& value) : value(value) {}
        T value;
    };
    using Recent = std::array<QExplicitlySharedDataPointer<Node>, 8>;

    explicit RichShared(const QExplicitlySharedDataPointer<Node>& node) : m_node(node) {}

    template <class Matches, class Make>
    static const QExplicitlySharedDataPointer<Node>& lookUp(const Matches& matches, const Make& make)
    {
        // The values used last come first.
        auto& recent = recentNodes();
        auto found =
            std::find_if(recent.begin(), recent.end(), [&](const auto& node) { return node && matches(node->value); });
        if (found == recent.end()) {
            found = recent.end() - 1;
            *found = new Node(make());
        }
        std::rotate(recent.begin(), found, found + 1);
        return recent.front();
    }

    static const QExplicitlySharedDataPointer<Node>& defaultNode()
    {
        static const QExplicitlySharedDataPointer<Node> node(new Node);
        return node;
    }
    static Recent& recentNodes()
    {
        thread_local Recent recent;
        return recent;
    }

    QExplicitlySharedDataPointer<Node> m_node;
};
