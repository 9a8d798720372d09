/*
 * Reads screen fields into records and writes records into the connected database, leaving
 * transactions and error handling to the callers.
 */
#include "core/db/layout/stored_layout.h"

#include "core/db/layout/layout_progress.h"
#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/encoding.h"

namespace imDB {

// `source` goes into the statement as it is, so it must be SQL text built by the program and never
// user input.
ScreenFields readScreenFields(Database& database, const QString& source)
{
    const auto rows = database.SelectSQL("SELECT * FROM " + source + " ORDER BY priority,modul,taborder");
    ScreenFields fields;
    for (const RowSet& row : *rows)
        fields.emplace_back().readRow(row);
    return fields;
}

ScreenFields readScreenFieldsOfFile(Database& file)
{
    ScreenFields fields = readScreenFields(file);
    for (ScreenFieldRecord& field : fields) {
        // The gaps are filled in the records only, not in the file, so loading the same file again
        // gives such a field another GUID.
        if (field.GUID.isEmpty())
            field.GUID = newGuid();
        if (field.LastUpdated.isEmpty())
            field.LastUpdated = dates::sqlDateTime(dates::now());
    }
    return fields;
}

void insertStoredFields(const ScreenFields& fields, const QString& message)
{
    LayoutProgress progress(message, std::ssize(fields));
    for (const ScreenFieldRecord& field : fields) {
        progress.advance();
        connection().AddRow(prefix() + "screen_fields", field.toRow());
    }
}

void replaceStoredFields(const ScreenFields& fields)
{
    Schema schema(connection(), prefix());
    // Must come before the DELETE: emptying the table is only half of a replacement, and with the
    // trigger in place it would count as the removal of every field, whose scripts are to stay.
    schema.dropLayoutTrigger();
    connection().ExecuteSQL("DELETE FROM " + prefix() + "screen_fields");
    insertStoredFields(fields, arbStrings::Saving_Layout_And_Databa());
    schema.createLayoutTrigger();
}

} // namespace imDB
