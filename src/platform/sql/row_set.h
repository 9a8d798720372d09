// The result of a query, and the values that go into a new row.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// One value of a row, read as whatever the caller needs. NULL reads as "", 0, false and an invalid date.
class DatabaseColumn {
public:
    DatabaseColumn(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}

    const QString& Name() const { return m_name; }
    bool IsNull() const { return !m_value.isValid(); }
    // A qint64, double, QString or QByteArray as stored; invalid for NULL. Binding it stores the same value again.
    const QVariant& Value() const { return m_value; }

    QString StringValue() const;
    qint64 IntegerValue() const;
    double DoubleValue() const;
    // True for a number other than 0 and for the text "true".
    bool BooleanValue() const;
    // Invalid unless the value is "YYYY-MM-DD", with or without a time.
    QDateTime DateTimeValue() const;
    QByteArray BlobValue() const;

private:
    QString m_name;
    QVariant m_value;
};

// Where a column of a result comes from, as far as the engine tells: the table, and the column of that table under its
// own name, whatever the statement calls it. Both empty for an expression.
struct ColumnSource {
    QString table;
    QString column;
};

// What the reader of a page in the background made of its rows for the taker, on its own thread (sql::PageMade):
// `made` of each page that the rows were read in, and for each row of this page, of which of those and of which of its
// rows. The rows of a merged read come from the pages of its parts, each made on its part's own thread.
struct RowsMade {
    struct Row {
        quint32 made;
        quint32 row;
    };
    std::vector<std::shared_ptr<void>> made;
    std::vector<Row> rows;
};

// All rows of a query, held in memory, so that it can be counted and rewound and outlives any later statement and the
// connection itself. It has a current row, at first the first one:
///
//     for (const RowSet& row : *rows)          // rewinds, then moves the current row to the end
//         names << row.Column("Name").StringValue();
///
// Keep the Ref in a variable: a range-for does not keep `*db.SelectSQL(...)` alive. For that, see Database::ForEachRow.
class RowSet {
public:
    explicit RowSet(const QStringList& columnNames = {});

    int RowCount() const;
    bool AfterLastRow() const { return m_row >= RowCount(); }
    void MoveToFirstRow();
    void MoveToNextRow();
    // Gives up the rows at once. Destruction does the same.
    void Close();

    int ColumnCount() const { return int(m_names.size()); }
    const QStringList& ColumnNames() const { return m_names; }
    // Names ignore case; of two equal names the first counts. -1 when there is none.
    int ColumnIndex(const QString& name) const;
    bool HasColumn(const QString& name) const { return ColumnIndex(name) >= 0; }
    // One for each column, where the rows were read while sql::ColumnSourcesKept asked for them; else empty.
    const std::vector<ColumnSource>& ColumnSources() const { return m_sources; }
    void setColumnSources(std::vector<ColumnSource> sources) { m_sources = std::move(sources); }

    // Of the current row; NULL when there is no current row. Throws InvalidArgumentException for an unknown name.
    DatabaseColumn Column(const QString& name) const;
    // Counts from 0. Throws OutOfBoundsException.
    DatabaseColumn ColumnAt(int index) const;
    // ColumnAt(index).StringValue() and so on, for loops over many cells: they read the cell without making a value.
    QString StringAt(int index) const;
    // The UTF-8 bytes of a text, without making the text; nothing for a value of another type. They stay as long as
    // the rows do. A list takes most of its cells so, of a row read already.
    std::optional<std::string_view> TextAt(int index) const
    {
        if (index < 0 || size_t(index) >= m_currentRow.size())
            return textOfUnreadRow(index);
        const Cell& cell = m_currentRow[size_t(index)];
        return cell.type == Type::text ? std::optional(cell.bytes) : std::nullopt;
    }
    // The cell's number where it is stored as an integer; nothing for a value of another type.
    std::optional<qint64> StoredIntegerAt(int index) const;
    double DoubleAt(int index) const;
    qint64 IntegerAt(int index) const;
    bool IsNullAt(int index) const;

    // Filling, for connections: cell after cell, row after row.
    void appendNull();
    void appendInteger(qint64 value);
    void appendDouble(double value);
    void appendText(const char* utf8, qsizetype size);
    void appendBlob(const char* bytes, qsizetype size);
    void appendRow(const QVariantList& values);
    // The current row of `rows`, which has as many columns, as it is stored there.
    void appendRowOf(const RowSet& rows);
    // The cells of the current row of `rows` in those of its columns, in that order, as a row of this one, which has
    // as many columns.
    void appendRowOf(const RowSet& rows, const std::vector<int>& columns);
    // Forgets the rows and keeps their memory for the next ones.
    void clearRows();

    // Where the current row lies, for coming back to it while the rows are kept: a reader that hands the rows on in
    // an order of its own visits them out of turn.
    struct Place {
        int row = 0;
        size_t block = 0;
        size_t offset = 0;
    };
    Place CurrentPlace() const;
    void MoveTo(const Place& place);

    // A digest of the current row's cells, their types and bytes, by which a reader tells whether a row it reads again
    // is the row it read before.
    quint64 RowDigest() const;
    // Negative, 0 or positive as the cell of the current row in `column` comes before, with or after that of the
    // current row of `other` in the engine's order of values that have no collation: NULL first, then numbers by
    // their values, then texts and then blobs, each by their bytes, a shorter one first where it begins the other.
    int CompareAt(int column, const RowSet& other) const;

    // Of a page of a read in the background that read the file again after a write
    // (Database::SelectRecordsInBackground): from this row of the read on, the read gives its rows again, this page's
    // first, in the places of those it had handed on, which the write may have changed, removed or put rows before;
    // those past its last row are gone. -1 for a page that goes on after those before it.
    qint64 ReplacesFrom() const { return m_replacesFrom; }
    void setReplacesFrom(qint64 row) { m_replacesFrom = row; }

    // What the reader of the page in the background made of its rows for the taker, as the taker asked; nil where it
    // made nothing.
    const std::shared_ptr<const RowsMade>& Made() const { return m_made; }
    void setMade(std::shared_ptr<const RowsMade> made) { m_made = std::move(made); }

    struct End {};
    struct Cursor {
        RowSet* rows;
        RowSet& operator*() const { return *rows; }
        void operator++() { rows->MoveToNextRow(); }
        bool operator!=(End) const { return !rows->AfterLastRow(); }
    };
    Cursor begin();
    End end() const { return {}; }

private:
    // Stored in the low three bits of a cell's first byte.
    enum class Type : quint8 { null, integer, real, text, blob };

    struct Cell {
        Type type = Type::null;
        std::string_view bytes;
    };
    struct Position {
        size_t block = 0;
        size_t offset = 0;
    };

    void append(Type type, const void* bytes, size_t size);
    // Where `needed` bytes go at the end of the last block, in a new one where it has no room for them.
    char* room(size_t needed);
    // The first `count` cells of the current row of `rows`, which has them.
    void appendCellsOf(const RowSet& rows, size_t count);
    void readCurrentRow() const;
    std::optional<std::string_view> textOfUnreadRow(int index) const;
    // Where the cell's type and size begin, before its bytes.
    static const char* storedBegin(const Cell& cell);
    // The first `count` cells of the current row, read, as they are stored, where they lie in one block.
    std::optional<std::string_view> storedCells(size_t count) const;
    Cell currentCell(int column) const;
    static QVariant valueOf(const Cell& cell);

    QStringList m_names;
    std::vector<ColumnSource> m_sources;
    mutable QHash<QString, int> m_indexByName; // Remembers each spelling that was asked for.
    // Cells lie end to end in blocks, each as its type, its size and its bytes, and are decoded when read. Rows are
    // only visited in order, so no index is needed, and a large result is never copied while it grows.
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        size_t used = 0;
    };
    std::vector<Block> m_blocks;
    size_t m_cellCount = 0;
    mutable std::vector<Cell> m_currentRow; // empty until it is asked for
    mutable Position m_unread;
    mutable Position m_currentStart; // of the current row, once it is read
    int m_row = 0;
    qint64 m_replacesFrom = -1;
    std::shared_ptr<const RowsMade> m_made;
};

// Named values for Database::AddRow. Columns that are not set get the table's defaults.
class DatabaseRow {
public:
    DatabaseRow() = default;
    DatabaseRow(std::initializer_list<std::pair<QString, QVariant>> values);

    // Takes what Database binds. Setting a name again, in any case, replaces its value.
    void Set(const QString& name, const QVariant& value);
    // NULL for a name that is not set.
    DatabaseColumn Column(const QString& name) const;

    const QStringList& ColumnNames() const { return m_names; }
    const QVariantList& Values() const { return m_values; }

private:
    QStringList m_names;
    QVariantList m_values;
};

namespace sql {

// While one lives, the results of the queries that this thread runs carry their ColumnSources, where the engine tells
// them: finding them costs each query a little, which only a caller that needs them pays.
class ColumnSourcesKept {
public:
    ColumnSourcesKept();
    ~ColumnSourcesKept();
    ColumnSourcesKept(const ColumnSourcesKept&) = delete;
    ColumnSourcesKept& operator=(const ColumnSourcesKept&) = delete;

    static bool asked();

private:
    bool m_before;
};

// One of the five things a database stores (invalid, qint64, double, QString, QByteArray) for any value that can be
// bound: Booleans become 1 and 0, dates their SQL text, an invalid date NULL.
QVariant storedForm(const QVariant& value);

} // namespace sql
