// Reading and writing JSON text. The only file that sees the JSON library, whose header is slow to compile.
#include "platform/base/exception.h"
#include "platform/base/formats/json.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Our own conversions recurse, so text from outside must not nest without bound.
constexpr int kDeepestNesting = JSONItem::kDeepestNesting;

JSONValue fromLibrary(const Json& json)
{
    if (json.is_structured()) {
        JSONItem item = json.is_array() ? JSONItem::array() : JSONItem();
        for (auto member = json.begin(); member != json.end(); ++member) {
            if (json.is_array())
                item.Add(fromLibrary(*member));
            else
                item.SetValue(QString::fromStdString(member.key()), fromLibrary(*member));
        }
        return item;
    }
    if (json.is_string())
        return QString::fromStdString(json.get_ref<const std::string&>());
    if (json.is_boolean())
        return json.get<bool>();
    const bool tooLarge = json.is_number_unsigned() && !std::in_range<qint64>(json.get<quint64>());
    if (json.is_number_float() || tooLarge)
        return json.get<double>();
    return json.is_number() ? JSONValue(json.get<qint64>()) : JSONValue();
}

struct ToLibrary {
    int depth = 0;

    Json operator()(auto scalar) const { return scalar; }
    Json operator()(const QString& text) const { return text.toStdString(); }
    Json operator()(const JSONItem& item) const
    {
        JSONItem::checkNesting(depth + 1);
        const ToLibrary inner{depth + 1};
        Json json = item.IsArray() ? Json::array() : Json::object();
        const QStringList names = item.Keys();
        for (int index = 0; index < item.Count(); ++index) {
            Json value = std::visit(inner, item.values()[index].variant());
            if (item.IsArray())
                json.push_back(std::move(value));
            else
                json[names[index].toStdString()] = std::move(value);
        }
        return json;
    }
};

// Measured before parsing: the library's parser with a callback takes quadratic time over a large object.
void limitNesting(const std::string& text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepestNesting)
                throw JSONException("The JSON text is nested too deeply.");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

JSONItem JSONItem::parse(const QString& text)
{
    try {
        const std::string bytes = text.toStdString();
        limitNesting(bytes);
        return fromLibrary(Json::parse(bytes)).item();
    } catch (const Json::exception& error) {
        // The library's message begins with its own name for the error, in brackets.
        throw JSONException(QString::fromUtf8(error.what()).section("] ", 1), error.id);
    }
}

QString JSONItem::ToString(bool compact) const
{
    return QString::fromStdString(
        ToLibrary()(*this).dump(compact ? -1 : 2, ' ', false, Json::error_handler_t::replace));
}
