/*
 * Turns a row of screen_fields into a column and writes that column as SQL. The constructor
 * settles name, type, flags and default; defaultLiteral and definition derive their text from
 * these members. The name is quoted and the default made a literal, but the type goes in bare, so
 * definition checks it first.
 */
#include "core/db/schema/field_column.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"

namespace imDB {
namespace {

// Passes double precision, varchar(20) and decimal(10, 2), but not integer DEFAULT 1. The anchors
// take in the whole string, so nothing can follow the type.
bool isTypeName(const QString& type)
{
    static const QRegularExpression wordAndSize(R"(\A[A-Za-z]\w*( precision)? ?(\(\d+(, ?\d+)?\))?\z)",
                                                QRegularExpression::CaseInsensitiveOption);
    return wordAndSize.match(type).hasMatch();
}

QString nonTextLiteral(const QString& value)
{
    static const QRegularExpression number(R"(\A[+-]?(\d+\.?\d*|\.\d+)\z)");
    // The engine of encrypted files would store TRUE and FALSE as words.
    if (text::isOneOf(value, {"TRUE", "FALSE"}))
        return text::same(value, "TRUE") ? "1" : "0";
    // Numbers such as -3, 1. and .5 stay bare; 1e5 does not match and is quoted below.
    if (number.match(value).hasMatch() ||
        text::isOneOf(value, {"NULL", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP"}))
        return value;
    return sql::quote(value);
}

} // namespace

FieldColumn::FieldColumn(const RowSet& row)
    : GUID(row.Column("GUID").StringValue()), name(row.Column("DBFieldName").StringValue().trimmed()),
      type(row.Column("DBFieldType").StringValue().trimmed()), isNotNull(row.Column("IsNotNull").BooleanValue()),
      isUnique(row.Column("IsUnique").BooleanValue()), isIndexed(row.Column("IsIndexed").BooleanValue())
{
    const QString controlType = row.Column("ControlType").StringValue();
    // A combo box offers the distinct values of its column whenever a record is edited.
    if (text::same(controlType, "combobox") && text::same(type, "text"))
        isIndexed = true;
    // What lists keep there is their initial content on the screen.
    if (!text::isOneOf(controlType, {"listbox", "filebox"}))
        defaultValue = row.Column("DefaultValue").StringValue();
}

QString FieldColumn::defaultLiteral() const
{
    // An empty default means none, so a column cannot be given the empty text as its default.
    if (defaultValue.isEmpty())
        return {};
    if (text::same(type, "text"))
        return sql::quote(defaultValue);
    if (text::isOneOf(type, {"integer", "date", "boolean", "timestamp"}))
        return nonTextLiteral(defaultValue);
    // Types with a size, such as varchar(20), end up here too.
    return {};
}

bool FieldColumn::isStandard() const
{
    return text::isOneOf(name, standardColumns());
}

QString FieldColumn::definition() const
{
    if (!isTypeName(type))
        throw DatabaseException(QString("The type \"%1\" of the column %2 is not valid.").arg(type, name));
    const QString literal = defaultLiteral();
    // A required text column Status with the default open becomes Status text NOT NULL DEFAULT
    // 'open', with the name quoted.
    return sql::identifier(name) + " " + type + (isNotNull ? " NOT NULL" : "") +
           (literal.isEmpty() ? QString() : " DEFAULT " + literal) + (isUnique ? " UNIQUE" : "");
}

const QStringList& standardColumns()
{
    static const QStringList columns{"id", "DateCreated", "DateUpdated", "LastEditedBy"};
    return columns;
}

} // namespace imDB
