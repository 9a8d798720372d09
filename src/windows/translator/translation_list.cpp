/*
 * Finds and replaces one language's entry in a JSON list of translations. Lookup and merge take
 * the same path: a blank text is dealt with before parsing, parsedList() accepts or refuses the
 * rest, and objectOf() and isEntryOf() pick out the matching entries. A merge builds a new list
 * instead of changing the parsed one, and no state is kept between calls.
 */
#include "windows/translator/translation_list.h"

#include "platform/base/exception.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"

namespace translator {
namespace {

const QString kRecord = QStringLiteral("Record");
const QString kLanguage = QStringLiteral("Language");
const QString kTranslation = QStringLiteral("Translation");

// Found ignoring case, as the running screens find it. A member that holds an object or a list has no text.
QString member(const JSONItem& entry, const QString& name)
{
    // The first key that matches wins if an object has both "Caption" and "caption"; a missing one
    // gives an empty text.
    for (const QString& key : entry.Keys()) {
        if (text::same(key, name)) {
            const JSONValue value = entry.Value(key);
            return value.isItem() ? QString() : value.StringValue();
        }
    }
    return {};
}

std::optional<JSONItem> objectOf(const JSONValue& value)
{
    // An array is an item too, so it has to be turned away separately.
    if (!value.isItem() || value.item().IsArray())
        return std::nullopt;
    return value.item();
}

// Each entry is judged by its own members: one that lacks "Record" or "Language" is no entry of the language.
bool isEntryOf(const JSONItem& entry, const QString& language)
{
    return text::same(member(entry, kRecord), kTranslation) && text::same(member(entry, kLanguage), language);
}

JSONItem parsedList(const QString& json)
{
    JSONItem list;
    try {
        list = JSONItem::parse(json);
    } catch (const JSONException& error) {
        throw UnreadableList{error.Message};
    }
    // An empty object passes as a list without entries, and merged() then writes an array in its
    // place; {"Language":"DEUTSCH"} has a member and is refused.
    if (!list.IsArray() && list.Count() > 0)
        throw UnreadableList{"The translations are not a list of entries: " + json.left(200)};
    return list;
}

JSONItem entry(const QString& language, const Texts& texts)
{
    JSONItem made;
    made.SetValue(kRecord, kTranslation);
    made.SetValue(kLanguage, language);
    // A cleared text loses its member. With all five empty, the entry remains with "Record" and
    // "Language" alone.
    for (const Text text : kTexts) {
        if (!texts[text].isEmpty())
            made.SetValue(memberName(text), texts[text]);
    }
    return made;
}

} // namespace

QString memberName(Text text)
{
    // Indexed by the enum's value, so the order must match Text: HelpTag is 4 and takes the fifth
    // name.
    static const std::array<QString, kTextCount> names = {"Caption", "CueText", "FieldNames", "DefaultValue",
                                                          "HelpTag"};
    return names[size_t(text)];
}

std::optional<Texts> entryOf(const QString& json, const QString& language)
{
    if (json.trimmed().isEmpty())
        return std::nullopt;
    const JSONItem list = parsedList(json);
    for (const JSONValue& value : list.values()) {
        const auto found = objectOf(value);
        if (!found || !isEntryOf(*found, language))
            continue;
        Texts texts;
        for (const Text text : kTexts)
            texts[text] = member(*found, memberName(text));
        return texts;
    }
    return std::nullopt;
}

QString listOf(const QString& language, const Texts& texts)
{
    JSONItem list = JSONItem::array();
    list.Add(entry(language, texts));
    return list.ToString(true);
}

QString merged(const QString& json, const QString& language, const Texts& texts)
{
    if (json.trimmed().isEmpty())
        return listOf(language, texts);
    const JSONItem stored = parsedList(json);
    JSONItem list = JSONItem::array();
    bool found = false;
    for (const JSONValue& value : stored.values()) {
        const auto old = objectOf(value);
        if (old && isEntryOf(*old, language)) {
            // Built anew from the given texts, so a member of the old entry that entry() does not
            // write is gone.
            list.Add(entry(language, texts));
            found = true;
        } else {
            list.Add(value);
        }
    }
    if (!found)
        list.Add(entry(language, texts));
    return list.ToString(true);
}

} // namespace translator
