/*
 * Keeps JSON as a tree in memory. A JSONItem is a handle on a shared Content, and a JSONValue is
 * what a Content stores, possibly another handle. SetValue(), SetValueAt() and Add() go through
 * refuseCycle() before they store anything: a cycle of shared pointers would not be freed, and
 * clone() would not come to an end on it. Changes to an object must keep names, values and the
 * hash of positions in step.
 */
#include "platform/base/formats/json.h"

#include "platform/base/exception.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

#include <QHash>
#include <QSet>

struct JSONItem::Content {
    bool isArray = false;
    // Parallel to `values` in an object, empty in an array.
    QStringList names;
    std::vector<JSONValue> values;
    // Whether it has ever been put into another item; until then nothing can hold it, nor make a cycle with it.
    bool everHeld = false;

    // A large object also finds its names by hash, so that reading and building it is not quadratic.
    static constexpr qsizetype kIndexedFrom = 32;
    // Only a cache of `names`. Empty means not built, so it may be cleared at any time and find()
    // builds it again when needed.
    QHash<QString, qsizetype> positions;

    qsizetype find(const QString& name)
    {
        if (names.size() < kIndexedFrom)
            return names.indexOf(name);
        // Going from last to first lets the first of equal names win, as indexOf() does.
        if (positions.isEmpty())
            for (qsizetype index = names.size() - 1; index >= 0; --index)
                positions.insert(names[index], index);
        return positions.value(name, -1);
    }
    void append(const QString& name)
    {
        // The size is read before the name is added, so it is the new member's index. The caller
        // must add the value itself to keep the lists parallel.
        if (!positions.isEmpty() && !positions.contains(name))
            positions.insert(name, names.size());
        names << name;
    }

    // Items that this one alone holds are released here one after the other, not each inside its holder, so that
    // deep nesting cannot use up the stack.
    ~Content()
    {
        // Taken out first, so that the loop and not the vector's own destructor releases the
        // items.
        std::vector<JSONValue> pending = std::move(values);
        while (!pending.empty()) {
            const JSONValue value = std::move(pending.back());
            pending.pop_back();
            const auto* item = std::get_if<JSONItem>(&value.variant());
            // A count of 1 means that `value` is the last handle. An item held elsewhere stays
            // alive and must keep its values.
            if (!item || item->m_content.use_count() != 1)
                continue;
            std::vector<JSONValue>& inner = item->m_content->values;
            std::move(inner.begin(), inner.end(), std::back_inserter(pending));
            // The item dies at the end of this pass with no values left, so its own destructor has
            // nothing to descend into.
            inner.clear();
        }
    }
};

JSONItem::JSONItem() : m_content(std::make_shared<Content>()) {}

JSONItem JSONItem::array()
{
    JSONItem item;
    item.m_content->isArray = true;
    return item;
}

bool JSONItem::IsArray() const
{
    return m_content->isArray;
}

int JSONItem::Count() const
{
    return int(m_content->values.size());
}

void JSONItem::Clear()
{
    // Whether it is an array stays as it was, so a cleared array still refuses SetValue().
    m_content->names.clear();
    m_content->positions.clear();
    m_content->values.clear();
}

JSONItem JSONItem::clone() const
{
    JSONItem copy;
    *copy.m_content = *m_content;
    // The assignment copied only handles, so each child is still shared until its own clone
    // replaces it.
    for (JSONValue& value : copy.m_content->values)
        if (value.isItem()) {
            value = value.item().clone();
            // The child is stored without refuseCycle(), so the mark is set here. Otherwise a
            // later cycle through this child could go unnoticed.
            value.item().m_content->everHeld = true;
        }
    return copy;
}

bool JSONItem::HasKey(const QString& name) const
{
    return m_content->find(name) >= 0;
}

QStringList JSONItem::Keys() const
{
    return m_content->names;
}

JSONValue JSONItem::Value(const QString& name) const
{
    const qsizetype index = m_content->find(name);
    if (index < 0)
        throw KeyNotFoundException(QString("There is no member \"%1\".").arg(name));
    return m_content->values[index];
}

JSONValue JSONItem::Lookup(const QString& name, const JSONValue& fallback) const
{
    const qsizetype index = m_content->find(name);
    return index < 0 ? fallback : m_content->values[index];
}

JSONItem JSONItem::Child(const QString& name) const
{
    return Value(name).item();
}

void JSONItem::SetValue(const QString& name, const JSONValue& value)
{
    if (IsArray())
        throw JSONException("An array has no named members.");
    // An existing member keeps its place in the order and only its value changes.
    if (const qsizetype index = m_content->find(name); index >= 0)
        return SetValueAt(int(index), value);
    // Comes before both lists are touched, so a refused value leaves the object unchanged.
    refuseCycle(value);
    m_content->append(name);
    m_content->values.push_back(value);
}

void JSONItem::Remove(const QString& name)
{
    if (const qsizetype index = m_content->find(name); index >= 0)
        RemoveAt(int(index));
}

// This is the live list and not a copy: adding or removing values can invalidate references and
// iterators into it.
const std::vector<JSONValue>& JSONItem::values() const
{
    return m_content->values;
}

JSONValue JSONItem::ValueAt(int index) const
{
    return at(m_content->values, index);
}

JSONItem JSONItem::ChildAt(int index) const
{
    return ValueAt(index).item();
}

void JSONItem::SetValueAt(int index, const JSONValue& value)
{
    refuseCycle(value);
    at(m_content->values, index) = value;
}

void JSONItem::Add(const JSONValue& value)
{
    // An object without members passes and turns into an array. One with names may not, since the
    // names would no longer match the values.
    if (!m_content->names.isEmpty())
        throw JSONException("Only an array can be added to.");
    refuseCycle(value);
    m_content->isArray = true;
    m_content->values.push_back(value);
}

void JSONItem::RemoveAt(int index)
{
    checkIndex(index, Count());
    m_content->values.erase(m_content->values.begin() + index);
    if (!IsArray()) {
        m_content->names.removeAt(index);
        // Every later member has moved down by one, so the stored positions no longer hold.
        m_content->positions.clear();
    }
}

void JSONItem::checkNesting(int depth)
{
    // The outermost item counts as level 1, so 200 levels pass and 201 throw.
    if (depth > kDeepestNesting)
        throw JSONException(QString("JSON text cannot nest deeper than %1 levels.").arg(kDeepestNesting));
}

void JSONItem::refuseCycle(const JSONValue& value) const
{
    const auto* added = std::get_if<JSONItem>(&value.variant());
    if (!added)
        return;
    // Tested apart from the search below, because an item that was never held can still be added
    // to itself.
    if (added->m_content == m_content)
        throw JSONException("An item cannot contain itself.");
    // An item that was never held cannot lie inside the added one, so building a tree from the
    // leaves up needs no search. If a holds b, then adding a to b searches a, finds b and throws.
    if (m_content->everHeld) {
        // Each item once, however often it is shared, and without recursion, however deep it is.
        std::vector<const Content*> pending{added->m_content.get()};
        QSet<const Content*> seen;
        while (!pending.empty()) {
            const Content* content = pending.back();
            pending.pop_back();
            if (content == m_content.get())
                throw JSONException("An item cannot contain itself.");
            if (seen.contains(content))
                continue;
            seen.insert(content);
            for (const JSONValue& inner : content->values)
                if (const auto* item = std::get_if<JSONItem>(&inner.variant()))
                    pending.push_back(item->m_content.get());
        }
    }
    // Set only once the value is accepted. The mark belongs to the shared content, so it shows
    // through every handle on that item.
    added->m_content->everHeld = true;
}

QString JSONValue::StringValue() const
{
    struct {
        QString operator()(std::nullptr_t) { return {}; }
        QString operator()(bool value) { return text::fromBool(value); }
        QString operator()(qint64 value) { return QString::number(value); }
        QString operator()(double value) { return number::str(value); }
        QString operator()(const QString& value) { return value; }
        QString operator()(const JSONItem& value) { return value.ToString(); }
    } asText;
    return std::visit(asText, m_value);
}

qint64 JSONValue::IntegerValue() const
{
    // Returned directly, because a double cannot hold every whole number above 2^53 exactly.
    if (const auto* integer = std::get_if<qint64>(&m_value))
        return *integer;
    return isString() ? number::toInteger(StringValue()) : number::truncate(DoubleValue());
}

double JSONValue::DoubleValue() const
{
    // Handled before the detour through text, where a boolean would be a word and not a number.
    if (const auto* boolean = std::get_if<bool>(&m_value))
        return *boolean;
    return number::val(StringValue());
}

bool JSONValue::BooleanValue() const
{
    // The word is compared first, since it has no numeric value; other values count as true when
    // their number is not 0.
    return text::same(StringValue(), "true") || DoubleValue() != 0;
}

JSONItem JSONValue::item() const
{
    if (!isItem())
        throw JSONException("The value is neither an object nor an array.");
    // The returned handle shares its content with the stored one, so changes through it reach the
    // tree.
    return std::get<JSONItem>(m_value);
}
