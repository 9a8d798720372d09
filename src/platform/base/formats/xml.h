// A small XML tree: elements with attributes in their order, child elements and text. Reading drops text that is only
// white space between elements, and malformed input throws XmlException with the line and column.
#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class XmlAttributes {
public:
    // Empty text for an attribute that is not there. Names match exactly.
    QString value(const QString& name) const;
    bool contains(const QString& name) const;
    // Replaces a value in its place, or appends the attribute.
    void set(const QString& name, const QString& value);
    bool remove(const QString& name);

    qint64 count() const { return qint64(m_items.size()); }
    const QString& name(qint64 index) const;
    const QString& value(qint64 index) const;

    bool operator==(const XmlAttributes& other) const = default;

private:
    std::vector<std::pair<QString, QString>> m_items;
};

class XmlElement {
public:
    explicit XmlElement(QString name = {});
    XmlElement(const XmlElement& other);
    XmlElement& operator=(const XmlElement& other);
    XmlElement(XmlElement&&) noexcept = default;
    XmlElement& operator=(XmlElement&&) noexcept = default;
    ~XmlElement();

    const QString& name() const { return m_name; }
    bool hasName(const QString& name) const; // ignoring letter case

    const XmlAttributes& attributes() const { return m_attributes; }
    XmlAttributes& attributes() { return m_attributes; }
    QString GetAttribute(const QString& name) const { return m_attributes.value(name); }
    void SetAttribute(const QString& name, const QString& value) { m_attributes.set(name, value); }

    // The children in order; text that is not only white space stands as a child without a name.
    qint64 childCount() const { return qint64(m_children.size()); }
    const XmlElement& child(qint64 index) const;
    XmlElement& child(qint64 index);
    XmlElement& appendChild(XmlElement child);
    // The first child element of that name, ignoring case, or nil.
    const XmlElement* firstChild(const QString& name) const;
    // Text, comments and processing instructions are children that are no elements.
    bool isElement() const { return !m_name.isEmpty(); }
    bool isText() const { return m_name.isEmpty(); }
    // Of a text child: the text. Of an element: the text of its text children.
    QString text() const;
    static XmlElement makeText(const QString& text);

    // The tree as compact XML, with a declaration when asked.
    QString toString(bool declaration = false) const;
    // The document element; throws XmlException.
    static XmlElement parse(const QString& xml);

private:
    QString m_name;
    QString m_text;
    XmlAttributes m_attributes;
    std::vector<std::unique_ptr<XmlElement>> m_children;
};
