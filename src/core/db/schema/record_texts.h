// The name of a record in link lists (its Linkbox text) as the program's own script "Record texts" makes it, for what
// another program writes: one rule, module by module, which each engine writes out in its own SQL, in a local file's
// triggers (record_text_triggers.cpp) and in a server's (core/db/mysql/mysql_record_texts.cpp).
//
// The rule is written out only while the three scripts that make the names are the program's own, as it ships them,
// and only where the layout has each field of the rule with its column in the form the script reads it, or has it not
// at all, which the script reads as an empty text.
#pragma once

#include "platform/base/text.h"
#include "platform/sql/database.h"

#include <QStringList>

#include <optional>
#include <vector>

struct ModuleInfo;

namespace imDB {

// The word of these triggers' names, "trg_<table>_texts_<event>".
inline constexpr char kRecordTextsWord[] = "texts";

// How one engine writes the pieces of the rule. Each takes and gives SQL expressions.
struct RecordTextSql {
    // GetText of a text field: the text without the white space of the toolkit's trim at both ends; NULL is empty.
    QString (*text)(const QString& value);
    // Left(GetText(date field), 10): the day as YYYY-MM-DD; a value without a day that the field can show is empty
    // where the field may stay empty, else 1 January 1900.
    QString (*day)(const QString& value, bool emptyDates);
    // The script's Joined: both texts with the separator between them, or just the one that is not empty.
    QString (*joined)(const QString& first, const char* separator, const QString& second);
    // A column's name, quoted; empty where the engine cannot name it.
    QString (*column)(const QString& name);
};

// What the rule reads of a database: its layout, the columns of its tables and its scripts.
class RecordTextSource {
public:
    virtual ~RecordTextSource() = default;
    // Throws DatabaseException, with `failure` before the database's message.
    virtual Ref<RowSet> read(const QString& failure, const QString& sql, const QVariantList& values = {}) const = 0;
    // The table's name with the prefix, quoted.
    virtual QString quotedTable(const QString& table) const = 0;
    // The columns of the table, without the prefix; none where there is no such table.
    virtual TextSet columnsOf(const QString& table) const = 0;
};

// The GUIDs of the scripts that make the names: the record texts, and the scripts before an insert and an update,
// which run it.
inline constexpr char kRecordTextsScript[] = "6D1B7C52-3F0E-4A8B-9C47-2E5A81D0B6F3";
inline constexpr char kScriptBeforeInsert[] = "C05B0C75-E449-4752-AB16-65693A6A00A1";
inline constexpr char kScriptBeforeUpdate[] = "4A25A881-0947-45EF-B691-B81900C1ACEE";
bool isNamingScript(const QString& guid);

// The code of each of the three scripts by GUID, where each is the program's own as this version ships it.
using NamingScripts = TextMap<QString>;
std::optional<NamingScripts> shippedNamingScripts(const RecordTextSource& source);

// One module's name, as SQL of the rows that the caller names.
struct RecordTextNaming {
    const ModuleInfo* module;
    QString target;   // the name's column, unquoted
    QStringList read; // the columns that the name is made of, quoted
    QStringList made; // the name of each row of `rows`, as recordTextNamings was given them
};

// Each module whose name the rule can make in this database. `rows` name a row in the engine's SQL ("new.", "OLD.",
// or empty for the row of an UPDATE's own table).
std::vector<RecordTextNaming> recordTextNamings(const RecordTextSource& source, const RecordTextSql& sql,
                                                const QStringList& rows);

} // namespace imDB
