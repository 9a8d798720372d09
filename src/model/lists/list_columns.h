// How the columns of the module lists and the linked lists are set up and filled.
#pragma once

#include <QStringList>

#include <optional>

class Database;
class DesktopListBox;
class RowSet;
class RowTexts;

namespace lists {

struct Column {
    // In the user's language.
    QString header;
    // DBFieldType and SortType of the column's field, in any case.
    QString fieldType;
    QString sortType = {};
};

// Sets the header, the alignment and the sort type as the column's tag. The field type becomes the tag of all the
// column's cells, which is where the export looks for it.
void setUpColumn(DesktopListBox& list, int index, const Column& column);

// Turns the values of one column of a query into cell texts: amounts with two decimals, truth values as yes and no.
class CellFormatter {
public:
    explicit CellFormatter(const QString& fieldType);
    QString operator()(const RowSet& row, int column) const;
    // The same text in the cell `cell` of `cells`: a stored text as its bytes, which stay the row's and which the list
    // stores as they are, any other as the text.
    void write(RowTexts& cells, qsizetype cell, const RowSet& row, int column) const;
    // The stored amount, if its text shows it rounded. It becomes the cell's tag, so that the export writes the value
    // itself; only such cells have one of their own.
    std::optional<double> hiddenValue(const RowSet& row, int column) const;
    // Whether the column's cells show amounts, which may hide a value so.
    bool showsAmounts() const { return m_kind == Kind::amount; }
    // The same text as an SQL expression of the stored value `value`, with the functions of a connection that has a
    // list collation (Database::ListCollation).
    QString sqlOf(const QString& value) const;
    // And the number that a list reads in that text, where it shows one (list_number).
    QString sqlNumberOf(const QString& value) const;

private:
    enum class Kind { text, amount, truth };

    Kind m_kind;
    QString m_yes;
    QString m_no;
};

// How an engine orders rows by a stored value exactly as a list's own sort orders the cells that show it
// (ColumnKeys): by `value`, an SQL expression, compared by `collation` unless that is empty.
struct SqlOrder {
    QString value;
    QString collation;
    QString term() const { return collation.isEmpty() ? value : value + " COLLATE " + collation; }
};
// For the stored value `value` of a column of `fieldType`, sorted by `sortType` (the column's tag); nothing where the
// engine of `connection` has no functions and collations of the list's order (Database::ListCollation).
std::optional<SqlOrder> sqlOrderOf(const QString& value, const QString& fieldType, const QString& sortType,
                                   const Database& connection);

// The widths that the user gave a list, else the database's default, else "*". `table` is a module's table, or a link
// table with the words of the data box's and the list's module. A failure is shown.
QString storedColumnWidths(const QString& listName, const QString& table, const QString& modulFrom = {},
                           const QString& modulTo = {});

// Widths are stored by position. When the columns of a list, each named by the GUID of its field, change from
// `before` to `after`, every column that stays keeps its own entry, and a new one, or one without a field, shares the
// room ("*").
QString realignedColumnWidths(const QString& widths, const QStringList& before, const QStringList& after);
// The same for the widths that the user gave a module's list in this database, and for the database's default widths
// of the list, after the widths that wait to be stored. Throws DatabaseException.
void realignStoredColumnWidths(const QString& listName, const QString& table, const QStringList& before,
                               const QStringList& after);

} // namespace lists
