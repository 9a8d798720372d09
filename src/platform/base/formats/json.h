// JSON whose objects keep their members in the order of insertion, and whose copies share their content.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

class JSONValue;

// An object or an array. A new item prints as {} and becomes an array with the first Add(). Member names are
// case-sensitive. Copying an item copies the reference, so a change through a child is seen in its parent. Items may
// be nested as deep as their maker likes, but only kDeepestNesting levels can be written as text.
class JSONItem {
public:
    static constexpr int kDeepestNesting = 200;

    JSONItem();
    static JSONItem array();
    // Throws JSONException unless the text is an object or an array.
    static JSONItem parse(const QString& text);

    bool IsArray() const;
    // Throws JSONException unless `depth` levels of items are still within kDeepestNesting.
    static void checkNesting(int depth);
    int Count() const;
    void Clear();
    // A copy that shares nothing.
    JSONItem clone() const;
    QString ToString(bool compact = true) const;

    // Objects. Value and Child throw KeyNotFoundException; setting a member of an array throws JSONException.
    bool HasKey(const QString& name) const;
    QStringList Keys() const;
    JSONValue Value(const QString& name) const;
    JSONValue Lookup(const QString& name, const JSONValue& fallback) const;
    JSONItem Child(const QString& name) const;
    void SetValue(const QString& name, const JSONValue& value);
    void Remove(const QString& name);

    // Arrays; reading by position also works on objects. Bad indexes throw OutOfBoundsException.
    const std::vector<JSONValue>& values() const;
    JSONValue ValueAt(int index) const;
    JSONItem ChildAt(int index) const;
    void SetValueAt(int index, const JSONValue& value);
    void Add(const JSONValue& value);
    void RemoveAt(int index);

private:
    void refuseCycle(const JSONValue& value) const;

    struct Content;
    std::shared_ptr<Content> m_content;
};

// Any JSON value. The conversions are lenient: "3" reads as 3, null as empty, 0 or false.
class JSONValue {
public:
    using Variant = std::variant<std::nullptr_t, bool, qint64, double, QString, JSONItem>;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : m_value(value) {}
    JSONValue(int value) : m_value(qint64(value)) {}
    JSONValue(qint64 value) : m_value(value) {}
    JSONValue(double value) : m_value(value) {}
    JSONValue(const char* value) : m_value(QString(value)) {}
    JSONValue(const QString& value) : m_value(value) {}
    JSONValue(const JSONItem& value) : m_value(value) {}

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(m_value); }
    bool isString() const { return std::holds_alternative<QString>(m_value); }
    bool isItem() const { return std::holds_alternative<JSONItem>(m_value); }
    const Variant& variant() const { return m_value; }

    QString StringValue() const;
    qint64 IntegerValue() const;
    double DoubleValue() const;
    bool BooleanValue() const;
    // Throws JSONException unless the value is an object or an array.
    JSONItem item() const;

private:
    Variant m_value;
};
