// A value that many model objects hold alike, kept once: objects that hold equal values share one copy, and one that
// changes its value gets a copy of its own first. A document holds a million runs and paragraphs in a few looks, so
// that each keeps one pointer instead of the look itself.
#pragma once

#include <QExplicitlySharedDataPointer>
#include <QSharedData>

template <class T>
class RichShared {
public:
    // The default value, which every holder made without one shares.
    RichShared() : m_node(defaultNode()) {}
    explicit RichShared(const T& value) : m_node(new Node(value)) {}

    const T& operator*() const { return m_node->value; }
    const T* operator->() const { return &m_node->value; }

    // The value to change in place, no longer shared with anyone.
    T& edit()
    {
        m_node.detach();
        return m_node->value;
    }
    // Keeps sharing when the value is the one held already.
    void set(const T& value)
    {
        if (m_node->value == value)
            return;
        if (m_node->ref.loadRelaxed() == 1)
            m_node->value = value;
        else
            m_node = new Node(value);
    }
    // One field of the value, which keeps sharing when it holds that already.
    template <class Field, class Value>
    void setMember(Field T::*field, const Value& value)
    {
        if (!(m_node->value.*field == Field(value)))
            edit().*field = Field(value);
    }
    // Takes the copy that `other` holds, when the values are equal, so that the two share it.
    void share(const RichShared& other)
    {
        if (m_node != other.m_node && m_node->value == other.m_node->value)
            m_node = other.m_node;
    }
    bool isSharedWith(const RichShared& other) const { return m_node == other.m_node; }

private:
    struct Node : QSharedData {
        Node() = default;
        explicit Node(const T& value) : value(value) {}
        T value;
    };

    static const QExplicitlySharedDataPointer<Node>& defaultNode()
    {
        static const QExplicitlySharedDataPointer<Node> node(new Node);
        return node;
    }

    QExplicitlySharedDataPointer<Node> m_node;
};
