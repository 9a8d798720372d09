// The column that a screen field asks for in the table of its module or kind of link.
#pragma once

#include <QString>

class RowSet;

namespace imDB {

// An SQL condition on screen_fields: the fields that are entered in the catalogue db_fields. A control type is a word
// in any case, as everywhere else, and SQLite's = would match it exactly.
inline constexpr char kIsCatalogued[] = "(TRIM(DBFieldName)<>'' OR (LOWER(ControlType)='text' AND Bool3=1))";

struct FieldColumn {
    // From a row of screen_fields.
    explicit FieldColumn(const RowSet& row);
    bool operator==(const FieldColumn&) const = default;

    // id, DateCreated, DateUpdated and LastEditedBy, which every record table has whatever the layout says.
    bool isStandard() const;
    // Whether the table has a column for this field's sake.
    bool isOwnColumn() const { return !name.isEmpty() && !type.isEmpty() && !isStandard(); }
    // The SQL literal of the default that the column gets, if any: other types, such as double, have none.
    QString defaultLiteral() const;
    // For CREATE TABLE. Throws DatabaseException if the type is anything but the name of a type.
    QString definition() const;

    QString GUID;
    QString name;
    QString type;
    QString defaultValue;
    bool isNotNull;
    bool isUnique;
    bool isIndexed;
};

const QStringList& standardColumns();

} // namespace imDB
