// JSON objects by handle. An object put into another is shared, not copied, and keeps its member order. A bad handle,
// a negative position or an empty name to read gives the empty result quietly; any other failure is logged.
#include "platform/base/formats/json.h"
#include "core/util/conversions.h"
#include "core/util/logging.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "windows/script/functions/topics.h"

#include <QLocale>

#include <cmath>

namespace script {

namespace {

constexpr char kKeyNotFound[] = "key not found";

JSONItem* itemOf(const Call& call, qint64 handle)
{
    auto& items = call.context.JSONItems;
    return handle >= 0 && handle < qint64(items.size()) ? &items[size_t(handle)] : nullptr;
}

// Runs `body` on the item, with the empty result for a bad handle and for a failure, which is logged.
template <class Result, class Body>
Result onItem(const Call& call, qint64 handle, Result empty, Body body)
{
    JSONItem* item = itemOf(call, handle);
    if (!item)
        return empty;
    try {
        return body(*item);
    } catch (const std::exception&) {
        im::logEvent("[" + call.caller() + "] An unknow error occured");
        return empty;
    }
}

void writeText(const JSONValue& value, QString& out, int depth);

void writeString(const QString& text, QString& out)
{
    out += '"';
    for (const QChar c : text) {
        if (c == '"' || c == '\\')
            out += QString('\\') + c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c.unicode() < 0x20)
            out += QString("\\u%1").arg(c.unicode(), 4, 16, QChar('0'));
        else
            out += c;
    }
    out += '"';
}

// A double is written as "-0.0##############" writes it, a digit on each side of the point and at most fifteen after
// it, wherever that holds the number whole; where it does not, as 0.30000000000000004 or -1e-78, which would come
// back as another number or as 0.0, the shortest text that reads back as the same number is written. So is the minus
// of -0.0, which a reader tells apart from 0.0.
constexpr qsizetype kMostDecimals = 15;

QString doubleText(double value)
{
    if (!std::isfinite(value))
        return "null";
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    const QString fixed = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = fixed.indexOf('.');
    if (point < 0)
        return fixed + ".0";
    if (fixed.size() - point - 1 <= kMostDecimals)
        return fixed;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void writeItem(const JSONItem& item, QString& out, int depth = 1)
{
    JSONItem::checkNesting(depth);
    out += item.IsArray() ? '[' : '{';
    const QStringList names = item.Keys();
    for (int index = 0; index < item.Count(); ++index) {
        if (index)
            out += ',';
        if (!item.IsArray()) {
            writeString(names[index], out);
            out += ':';
        }
        writeText(item.values()[size_t(index)], out, depth);
    }
    out += item.IsArray() ? ']' : '}';
}

void writeText(const JSONValue& value, QString& out, int depth)
{
    struct {
        QString& out;
        int depth;
        void operator()(std::nullptr_t) { out += "null"; }
        void operator()(bool value) { out += value ? "true" : "false"; }
        void operator()(qint64 value) { out += QString::number(value); }
        void operator()(double value) { out += doubleText(value); }
        void operator()(const QString& value) { writeString(value, out); }
        void operator()(const JSONItem& value) { writeItem(value, out, depth + 1); }
    } writer{out, depth};
    std::visit(writer, value.variant());
}

// An item's compact text, with numbers in the script's own form.
QString textForm(const JSONItem& item)
{
    QString out;
    writeItem(item, out);
    return out;
}

// Objects and arrays as their text, anything else as its plain text.
QString textOf(const JSONValue& value)
{
    return value.isItem() ? textForm(value.item()) : value.StringValue();
}

qint64 create(const Call& call)
{
    try {
        call.context.JSONItems.emplace_back();
        return qint64(call.context.JSONItems.size()) - 1;
    } catch (const std::exception&) {
        return -2;
    }
}

qint64 createFromString(const Call& call, const QString& text)
{
    if (text.isEmpty())
        return -1;
    try {
        // A text of blanks only is no JSON, as any other parser has it.
        if (text.trimmed().isEmpty())
            return -2;
        call.context.JSONItems.push_back(JSONItem::parse(text));
        return qint64(call.context.JSONItems.size()) - 1;
    } catch (const std::exception&) {
        return -2;
    }
}

qint64 itemCount(const Call& call, qint64 handle)
{
    return onItem(call, handle, qint64(-1), [](JSONItem& item) { return qint64(item.Count()); });
}

QString toText(const Call& call, qint64 handle)
{
    return onItem(call, handle, QString(), [](JSONItem& item) { return textForm(item); });
}

// A member by name; "key not found" where the object lacks it. Names of arrays are a failure.
JSONValue member(const JSONItem& item, const QString& name)
{
    if (item.IsArray())
        throw JSONException("An array has no members.");
    return item.Lookup(name, QString(kKeyNotFound));
}

template <class Result, Result (JSONValue::*convert)() const>
Result valueOf(const Call& call, qint64 handle, const QString& name)
{
    if (name.isEmpty())
        return Result();
    return onItem(call, handle, Result(), [&](JSONItem& item) { return (member(item, name).*convert)(); });
}

QString keyAt(const JSONItem& item, qint64 position)
{
    if (item.IsArray())
        throw JSONException("An array has no names.");
    const QStringList keys = item.Keys();
    if (position >= keys.size())
        throw OutOfBoundsException(QString("The object has no member %1.").arg(position));
    return keys[position];
}

QString nameAt(const Call& call, qint64 handle, qint64 position)
{
    if (position < 0)
        return {};
    return onItem(call, handle, QString(), [&](JSONItem& item) { return keyAt(item, position); });
}

QString valueAt(const Call& call, qint64 handle, qint64 position)
{
    if (position < 0)
        return {};
    return onItem(call, handle, QString(), [&](JSONItem& item) {
        if (!item.IsArray())
            throw JSONException("An object has no elements.");
        return textOf(item.ValueAt(int(std::min<qint64>(position, INT_MAX))));
    });
}

QString valueRecursive(const Call& call, qint64 handle, qint64 position, const QString& name)
{
    if (name.isEmpty() || position < 0)
        return {};
    return onItem(call, handle, QString(), [&](JSONItem& item) {
        keyAt(item, position);
        const JSONItem below = item.ValueAt(int(position)).item();
        const auto found = im::ChildRecursive(below, name);
        return found ? textOf(*found) : QString();
    });
}

template <class Value>
void setValue(const Call& call, qint64 handle, const QString& name, Value value)
{
    onItem(call, handle, 0, [&](JSONItem& item) {
        item.SetValue(name, JSONValue(value));
        return 0;
    });
}

// Putting an item into one that it holds would make it hold itself, which JSONItem refuses.
void setValueArray(const Call& call, qint64 handle, const QString& name, qint64 source)
{
    JSONItem* from = itemOf(call, handle) ? itemOf(call, source) : nullptr;
    if (!from)
        return;
    onItem(call, handle, 0, [&](JSONItem& item) {
        if (item.IsArray())
            throw JSONException("An array has no members.");
        item.SetValue(name, *from);
        return 0;
    });
}

void append(const Call& call, qint64 handle, qint64 source)
{
    JSONItem* from = itemOf(call, handle) ? itemOf(call, source) : nullptr;
    if (!from)
        return;
    onItem(call, handle, 0, [&](JSONItem& item) {
        if (!item.IsArray() && item.Count() > 0)
            throw JSONException("An object with members takes no elements.");
        item.Add(*from);
        return 0;
    });
}

QString coordinate(const Call& call, const QString& answer, const char* name)
{
    if (answer.isEmpty())
        return {};
    try {
        const JSONItem location =
            JSONItem::parse(answer).Child("results").ChildAt(0).Child("geometry").Child("location");
        const double value = number::val(location.Value(name).StringValue());
        QString text = QString::number(value, 'f', 7);
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
        return text == "-0" ? "0" : text;
    } catch (const std::exception&) {
        im::logEvent("[" + call.caller() + "] An unknow error occured");
        return {};
    }
}

} // namespace

void offerJson(WindowContext& context)
{
    context.offer("JsonCreate", create);
    context.offer("JsonCreateFromString", createFromString);
    context.offer("JsonItemCount", itemCount);
    context.offer("JsonToString", toText);
    context.offer(
        "JsonGetValue", +[](const Call& call, qint64 handle, const QString& name) {
            if (name.isEmpty())
                return QString();
            return onItem(call, handle, QString(), [&](JSONItem& item) { return textOf(member(item, name)); });
        });
    context.offer("JsonGetValueBoolean", valueOf<bool, &JSONValue::BooleanValue>);
    context.offer("JsonGetValueDouble", valueOf<double, &JSONValue::DoubleValue>);
    context.offer("JsonGetValueInteger", valueOf<qint64, &JSONValue::IntegerValue>);
    context.offer("JsonGetNameAt", nameAt);
    context.offerInMain("JsonGetValueAt", valueAt);
    context.offer("JsonGetValueRecursive", valueRecursive);
    context.offer("JsonSetValue", setValue<QString>);
    context.offer("JsonSetValueBoolean", setValue<bool>);
    context.offer("JsonSetValueDouble", setValue<double>);
    context.offer("JsonSetValueInteger", setValue<qint64>);
    context.offerInMain("JsonSetValueArray", setValueArray);
    context.offerInMain("JsonAppend", append);
    context.offerInMain(
        "JsonClearAll", +[](const Call& call) { call.context.JSONItems.clear(); });
    context.offer(
        "JsonGetGoogleLatitude",
        +[](const Call& call, const QString& answer) { return coordinate(call, answer, "lat"); });
    context.offer(
        "JsonGetGoogleLongitude",
        +[](const Call& call, const QString& answer) { return coordinate(call, answer, "lng"); });
}

} // namespace script
