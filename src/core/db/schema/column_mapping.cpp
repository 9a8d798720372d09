/*
 * Works out, for a rebuild that copies a record table into its successor, what the copy selects
 * and which column each value fills. mapColumns reads the table's present columns and the
 * catalogue once, pairs the standard columns first and then the layout's fields, and sends both
 * through the lambda carry, which keeps the three lists in step. A conflict or a gap ends in a
 * DatabaseException, so a caller gets a whole mapping or none. The statements built here only
 * read.
 */
#include "core/db/schema/column_mapping.h"

#include "core/db/schema/schema.h"
#include "core/texts/texts.h"
#include "platform/sql/quoting.h"

namespace imDB {
namespace {

TextSet existingColumns(const Schema& schema, const RecordTable& table)
{
    TextSet columns;
    try {
        columns = schema.columnsOf(table.name);
    } catch (const DatabaseException& error) {
        // Only the message gets a prefix; the engine's error number goes on to the caller
        // unchanged.
        throw DatabaseException(imStrings::imDBUISchemaSourceUnreadable() + error.Message, error.ErrorNumber);
    }
    // Tested before the id, whose absence would otherwise be reported for a table that has no
    // columns at all.
    if (columns.empty())
        throw DatabaseException(imStrings::imDBUISchemaSourceMissing() + schema.fullName(table.name));
    // carry passes over a column that the table lacks, so without this test the copied rows would
    // lose their ids unnoticed.
    if (!columns.contains("id"))
        throw DatabaseException(imStrings::imDBUISchemaPrimaryKeyMissing() + schema.fullName(table.name) + ".");
    return columns;
}

struct CatalogueEntry {
    QString modul;
    QString column;
};
using Catalogue = std::multimap<QString, CatalogueEntry, text::Less>;

// Keyed by GUID in a multimap, so that a GUID entered twice stays visible to recordedColumn. A map
// would keep one entry and hide the conflict.
Catalogue readCatalogue(const Schema& schema)
{
    const auto rows =
        schema.run(imStrings::imDBUISchemaMappingFailed(),
                   "SELECT GUID,Modul,DBFieldName FROM " + schema.quotedName("db_fields") + " WHERE TRIM(GUID) <> ''");
    Catalogue catalogue;
    for (const RowSet& row : *rows)
        catalogue.emplace(row.StringAt(0), CatalogueEntry{row.StringAt(1), row.StringAt(2).trimmed()});
    return catalogue;
}

// Empty for a field that had no column so far.
QString recordedColumn(const Catalogue& catalogue, const FieldColumn& field, const RecordTable& table)
{
    const auto entry = catalogue.find(field.GUID);
    if (entry == catalogue.end())
        return {};
    // With two entries, or one of another module, it is open which column holds the field's data.
    if (catalogue.count(field.GUID) > 1 || !text::same(entry->second.modul, table.modul))
        throw DatabaseException(imStrings::imDBUISchemaConflictingField() + table.modul + ".");
    // May be empty for a known field too, if its row names no column. mapColumns treats both cases
    // alike.
    return entry->second.column;
}

// The condition goes into the statement as it stands, so names in it must be quoted already.
bool holdsAny(const Schema& schema, const RecordTable& table, const QString& condition)
{
    return schema
        .run(imStrings::imDBUISchemaMappingFailed(),
             "SELECT EXISTS (SELECT 1 FROM " + schema.quotedName(table.name) + " WHERE " + condition + ")")
        ->ColumnAt(0)
        .BooleanValue();
}

// What the copy selects for the field's column. A required field takes its default in the rows that have no value:
// the engine gives the default to a new column, but not in place of a NULL that is copied. Without a default, rows
// without a value stop the rebuild with a message that names the field, before the engine refuses them.
QString valueOf(const Schema& schema, const RecordTable& table, const FieldColumn& field, const QString& source,
                bool isCarried)
{
    const QString column = sql::identifier(source);
    if (!field.isNotNull)
        return column;
    // A required text field with the default open, whose data is in State, is copied as
    // COALESCE(State, 'open'), with the name quoted. If the table lacks the column, carry drops
    // the value returned here.
    if (const QString fallback = field.defaultLiteral(); !fallback.isEmpty())
        return isCarried ? "COALESCE(" + column + ", " + fallback + ")" : column;
    // For a column that is new to the table the condition is 1, so a single row is enough to stop
    // the rebuild, while an empty table passes.
    if (!holdsAny(schema, table, isCarried ? column + " IS NULL" : QString("1")))
        return column;
    throw DatabaseException((field.defaultValue.isEmpty() ? imStrings::imDBUIExistingRecordsNoDefault()
                                                          : imStrings::imDBUINoDefaultOfType()) +
                            field.name);
}

} // namespace

ColumnMapping mapColumns(const Schema& schema, const RecordTable& table)
{
    const TextSet existing = existingColumns(schema, table);
    const Catalogue catalogue = readCatalogue(schema);

    ColumnMapping mapping;
    TextSet usedSources;
    // `value` is what the copy selects for the column.
    const auto carry = [&](const QString& source, const QString& target, const QString& value) {
        if (!existing.contains(source))
            return;
        // Say a field was renamed from Phone to Mobile and a new field is called Phone. The first
        // reads Phone by its catalogue entry, the second by its name, and whichever comes second
        // throws.
        if (!usedSources.insert(source).second)
            throw DatabaseException(imStrings::imDBUISchemaAmbiguousSource() + source);
        mapping.sources << value;
        mapping.targets << sql::identifier(target);
        mapping.carried << source;
    };

    for (const QString& column : standardColumns())
        carry(column, column, sql::identifier(column));
    TextSet usedTargets;
    for (const FieldColumn& field : schema.fieldsOf(table)) {
        if (!field.isOwnColumn())
            continue;
        if (!usedTargets.insert(field.name).second)
            throw DatabaseException(imStrings::imDBUISchemaDuplicateTarget() + field.name);
        const QString recorded = recordedColumn(catalogue, field, table);
        // Falling back to the field's name here would leave the recorded data behind without a
        // word.
        if (!recorded.isEmpty() && !existing.contains(recorded))
            throw DatabaseException(imStrings::imDBUISchemaOldColumnMissing() + table.modul + ": " + recorded);
        const QString source = recorded.isEmpty() ? field.name : recorded;
        // valueOf runs before carry looks at the source, so a new required field without a default
        // is refused here even though carry adds no pair for it.
        carry(source, field.name, valueOf(schema, table, field, source, existing.contains(source)));
    }
    return mapping;
}

} // namespace imDB
