/*
 * Keeps sets of named column lists in two places: in two tables of the personal SQLite file, by
 * database and context, and as one JSON text for all contexts in the settings table reached
 * through imDatabase. In a set, each key is a list's normalized name and each value holds the name
 * and its columns. The readers check the shape of what they load and throw if it is wrong, while
 * the writers store what they are given unchecked. The local tables must exist before a local set
 * is read, written or deleted; only localContexts copes without them. A write replaces the old
 * contents as a whole.
 */
#include "model/lists/named_list_store.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"

namespace namedLists {
namespace {

// The published lists are one text, cut into parts that fit the column on every backend.
const QString kHeaderKey = QStringLiteral("NamedListsDefaultsV1");
// The index of the part follows directly, counted from 0, so the first part has the key
// NamedListsDefaultsV1Part0.
const QString kPartKey = QStringLiteral("NamedListsDefaultsV1Part");
// The member by which a reader tells a header that counts parts from a text that holds the lists
// itself.
const QString kPartCount = QStringLiteral("_parts");
constexpr qint64 kPartLength = 8000;
// Keeps a damaged count in the header from setting off an endless run of queries.
constexpr qint64 kMostParts = 10000;

Database& personal()
{
    return *imDB::SUPRT->SupportDB;
}

QString settingsTable()
{
    return imDB::prefix() + "globalsettings";
}

void require(bool isSound)
{
    if (!isSound)
        throw JSONException("The stored named lists are damaged.");
}

bool isObject(const JSONValue& value)
{
    // An array is an item too, so both tests are needed.
    return value.isItem() && !value.item().IsArray();
}

// An empty set passes. A single bad list fails the whole set.
void CheckSet(const JSONValue& value)
{
    require(isObject(value));
    const JSONItem set = value.item();
    for (const QString& key : set.Keys()) {
        require(isObject(set.Value(key)));
        const JSONItem list = set.Child(key);
        // The key must follow from the name: a list named " Sales " belongs under "sales". The
        // test for an empty key also refuses a name made of blanks alone.
        require(!key.isEmpty() && text::same(nameKey(list.Lookup("name", {}).StringValue()), key));
        const JSONItem columns = list.Lookup("columns", {}).item();
        require(columns.IsArray() && columns.Count() > 0 && std::ranges::all_of(columns.values(), isColumn));
    }
}

std::optional<QString> readSetting(const QString& key)
{
    const auto rows =
        imDB::imDatabase->SelectChecked("SELECT setting FROM " + settingsTable() + " WHERE keyname = ?", {key});
    // No value means that the row is missing, which differs from a setting stored as an empty
    // text.
    return rows->RowCount() > 0 ? std::optional(rows->StringAt(0)) : std::nullopt;
}

QString readParts(qint64 count)
{
    require(count >= 1 && count <= kMostParts);
    QString whole;
    for (qint64 index = 0; index < count; ++index) {
        const auto part = readSetting(kPartKey + QString::number(index));
        // A gap must not be skipped, since the joined text would then be cut short in the middle.
        require(part.has_value());
        whole += *part;
    }
    return whole;
}

} // namespace

const QStringList& columnMembers()
{
    static const QStringList members{"GUID",        "Modul",       "DBTableName", "DBFieldName",
                                     "DBFieldType", "ControlType", "Caption",     "IsLink"};
    return members;
}

// Asks only that the members are there; their values are not looked at.
bool isColumn(const JSONValue& value)
{
    return isObject(value) &&
           std::ranges::all_of(columnMembers(), [&](const QString& member) { return value.item().HasKey(member); });
}

QString nameKey(const QString& name)
{
    return name.trimmed().toLower();
}

bool hasLocalTables()
{
    // Both tables must be there. With just one the count is 1, and createLocalTables goes on to
    // add the other.
    return personal()
               .SelectValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                            "('named_list_contexts', 'named_lists')")
               .IntegerValue() == 2;
}

void createLocalTables()
{
    // A statement that creates, even one that finds the table there, waits for the file's write lock, which a commit of
    // the settings beside the window's events holds for seconds on a busy disk.
    if (hasLocalTables())
        return;
    personal().ExecuteSQL(
        "CREATE TABLE IF NOT EXISTS named_list_contexts (db_guid TEXT NOT NULL, context TEXT NOT NULL, "
        "PRIMARY KEY(db_guid,context))");
    personal().ExecuteSQL("CREATE TABLE IF NOT EXISTS named_lists (db_guid TEXT NOT NULL, context TEXT NOT NULL, "
                          "namekey TEXT NOT NULL, name TEXT NOT NULL, columns_json TEXT NOT NULL, "
                          "PRIMARY KEY(db_guid,context,namekey))");
}

QStringList localContexts(const QString& databaseGuid)
{
    QStringList contexts;
    // A file in which the user has stored no set of their own may not have the tables yet.
    if (!hasLocalTables())
        return contexts;
    personal().ForEachRow("SELECT context FROM named_list_contexts WHERE db_guid = ?", {databaseGuid},
                          [&](const RowSet& row) { contexts << row.StringAt(0); });
    return contexts;
}

// A context without rows gives an empty set, whether it was stored empty or never stored;
// localContexts tells the two apart.
JSONItem readLocalSet(const QString& databaseGuid, const QString& context)
{
    JSONItem set;
    const auto rows =
        personal().SelectSQL("SELECT namekey, name, columns_json FROM named_lists WHERE db_guid = ? AND context = ?",
                             {databaseGuid, context});
    for (const RowSet& row : *rows) {
        JSONItem list;
        list.SetValue("name", row.StringAt(1));
        list.SetValue("columns", JSONItem::parse(row.StringAt(2)));
        set.SetValue(row.StringAt(0), list);
    }
    CheckSet(set);
    return set;
}

void writeLocalSet(const QString& databaseGuid, const QString& context, const JSONItem& set)
{
    // Deleting and adding belong to one transaction, so that a failure between them does not cost
    // the user the old set. deleteLocalSet begins its own inside this one, so Transaction has to
    // bear nesting.
    Transaction transaction(personal());
    deleteLocalSet(databaseGuid, context);
    // Written even when the set has no lists, so that localContexts still reports the context.
    personal().AddRow("named_list_contexts", {{"db_guid", databaseGuid}, {"context", context}});
    for (const QString& key : set.Keys()) {
        const JSONItem list = set.Child(key);
        personal().AddRow("named_lists", {{"db_guid", databaseGuid},
                                          {"context", context},
                                          {"namekey", key},
                                          {"name", list.Value("name").StringValue()},
                                          {"columns_json", list.Child("columns").ToString()}});
    }
    transaction.commit();
}

void deleteLocalSet(const QString& databaseGuid, const QString& context)
{
    Transaction transaction(personal());
    for (const QString table : {"named_lists", "named_list_contexts"})
        personal().ExecuteSQL("DELETE FROM " + table + " WHERE db_guid = ? AND context = ?", {databaseGuid, context});
    transaction.commit();
}

JSONItem readDefaults()
{
    const auto header = readSetting(kHeaderKey);
    // Nothing has been published yet, which is no error.
    if (!header)
        return {};
    JSONItem defaults = JSONItem::parse(*header);
    // A header without a part count is itself the whole text and is used as it is.
    if (isObject(defaults) && defaults.HasKey(kPartCount))
        defaults = JSONItem::parse(readParts(defaults.Value(kPartCount).IntegerValue()));
    require(isObject(defaults));
    // One damaged context makes the whole read fail, so a caller never gets part of the defaults.
    for (const QString& context : defaults.Keys())
        CheckSet(defaults.Value(context));
    return defaults;
}

void writeDefaults(const JSONItem& defaults)
{
    const QString whole = defaults.ToString();
    // Rounds up: a length of 8001 gives 16000 / 8000 = 2 parts, the second of length 1, and a
    // length of 8000 gives 15999 / 8000 = 1.
    const qint64 partCount = (text::length(whole) + kPartLength - 1) / kPartLength;
    JSONItem header;
    header.SetValue(kPartCount, partCount);
    const auto add = [](const QString& key, const QString& setting) {
        imDB::imDatabase->AddRowChecked(settingsTable(), {{"keyname", key}, {"setting", setting}});
    };

    // Header and parts change together, because a new count over old parts would join into a wrong
    // text.
    Transaction transaction(imDB::connection());
    // The pattern removes the old parts whatever their number, so a shorter text leaves none of
    // them behind.
    imDB::imDatabase->ExecuteChecked("DELETE FROM " + settingsTable() + " WHERE keyname = ? OR keyname LIKE ?",
                                     {kHeaderKey, QString(kPartKey + "%")});
    add(kHeaderKey, header.ToString());
    for (qint64 index = 0; index < partCount; ++index)
        add(kPartKey + QString::number(index), text::middle(whole, index * kPartLength, kPartLength));
    transaction.commit();
}

} // namespace namedLists
