/*
 * Looks up the translations of a screen field and picks one text in the current language.
 * imJSONRetrieve fetches the JSON by GUID, and imJSONValue takes such JSON and extracts a member.
 * Database and JSON errors are logged here and do not reach the caller.
 */
#include "core/db/session/field_translations.h"

#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

namespace imDB {
namespace {

QString member(const JSONItem& entry, const QString& name)
{
    for (const QString& key : entry.Keys()) {
        if (text::same(key, name))
            return entry.Value(key).StringValue();
    }
    return {};
}

// Throws JSONException unless the text is an array of objects.
std::optional<JSONItem> entryOfCurrentLanguage(const QString& json)
{
    const JSONItem entries = JSONItem::parse(json);
    if (!entries.IsArray())
        throw JSONException("The translations are not an array.");
    // The first matching entry wins. Finding none is no error, unlike text that is not an array.
    for (const JSONValue& value : entries.values()) {
        const JSONItem entry = value.item();
        if (text::same(member(entry, "Record"), "Translation") &&
            text::same(member(entry, "Language"), imStrings::xLateCurrentLanguage()))
            return entry;
    }
    return std::nullopt;
}

} // namespace

QString imJSONRetrieve(const QString& guid)
{
    if (guid.isEmpty())
        return {};
    const QString query = "SELECT JSON FROM screen_fields WHERE GUID = ?";
    try {
        return imTempTables->SelectValue(query, {guid}).StringValue();
    } catch (const DatabaseException& error) {
        im::logError("[imDB.imJSONRetrieve] " + error.Message + ", SQL : " + query);
        return {};
    }
}

QString imJSONValue(const QString& json, const QString& name, const QString& baseText)
{
    // Other names get the base text back without the JSON being parsed.
    if (json.isEmpty() || !text::isOneOf(name, {"Caption", "CueText", "FieldNames", "DefaultValue", "HelpTag"}))
        return baseText;
    try {
        const auto entry = entryOfCurrentLanguage(json);
        // The base text stands in only when the language has no entry; an entry that lacks the
        // member gives an empty text.
        return entry ? member(*entry, name) : baseText;
    } catch (const JSONException& error) {
        im::logError("[imDB.imJSONValue] " + error.Message);
        return baseText;
    }
}

} // namespace imDB
