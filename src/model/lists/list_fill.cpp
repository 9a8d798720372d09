#include "model/lists/list_fill.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/lists/kept_sort_first_page.h"
#include "model/lists/list_columns.h"
#include "model/lists/list_order.h"
#include "model/lists/module_list.h"
#include "model/records/record_statements.h"
#include "platform/base/language_order.h"
#include "platform/base/thread.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/row_set.h"
#include "platform/ui/lists/list_rows.h"
#include "platform/ui/lists/row_keys.h"
#include "platform/ui/lists/row_texts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <deque>
#include <map>
#include <thread>

namespace lists {
namespace {

// The columns whose cells show amounts; their rows keep the stored amount where a cell shows it rounded
// (ListField::keepRecordTags).
std::vector<int> amountColumns(const std::vector<RecordField>& fields)
{
    std::vector<int> columns;
    for (int column = 0; column < std::ssize(fields); ++column)
        if (CellFormatter(fields[size_t(column)].DBFieldType).showsAmounts())
            columns.push_back(column);
    return columns;
}

// A cell for each field, then the record's id and Linkbox text, from which the row's tag is made, and the stored
// amount of each amount column that its cell shows rounded, from which the cell's tag is made: the texts of a row as
// the list keeps them. A copy makes them on another thread.
class RowCells {
public:
    explicit RowCells(const std::vector<RecordField>& fields) : m_amountColumns(amountColumns(fields))
    {
        for (const RecordField& field : fields)
            m_formatters.emplace_back(field.DBFieldType);
    }

    int columnCount() const { return int(m_formatters.size()); }

    // The cells of the row, in those of the row before: valid until the next call, and no longer than the row's page.
    const RowTexts& of(const RowSet& row)
    {
        const int count = columnCount();
        m_cells.resize(count + 2 + qsizetype(m_amountColumns.size()));
        for (int column = 0; column < count; ++column)
            m_formatters[size_t(column)].write(m_cells, column, row, column);
        // An id's digits, as its text would be, without making the text of every row.
        if (const auto id = row.StoredIntegerAt(count)) {
            char* digits = m_idDigits.data();
            const char* end = std::to_chars(digits, digits + m_idDigits.size(), *id).ptr;
            m_cells.setUtf8(count, {digits, size_t(end - digits)});
        } else {
            m_cells.editText(count) = row.StringAt(count);
        }
        m_linkboxCells.write(m_cells, count + 1, row, count + 1);
        qsizetype cell = count + 2;
        for (const int column : m_amountColumns) {
            const auto stored = m_formatters[size_t(column)].hiddenValue(row, column);
            m_cells.editText(cell++) =
                stored ? QString::number(*stored, 'g', QLocale::FloatingPointShortest) : QString();
        }
        return m_cells;
    }

private:
    std::vector<CellFormatter> m_formatters;
    // The Linkbox, a text as stored.
    CellFormatter m_linkboxCells = CellFormatter("text");
    RowTexts m_cells;
    std::array<char, 24> m_idDigits{};
    std::vector<int> m_amountColumns;
};

// The cells of each row (RowCells) and the list they go to. Given the columns of an order, it also reads them, and
// unless the rows come in their order already it keeps for each row added a key of their texts in the order of the
// user's language, by which the list can be sorted.
class RowReader {
public:
    RowReader(imListbox& list, const std::vector<RecordField>& fields, const QStringList& orderColumns = {},
              bool comeInOrder = false)
        : m_list(list), m_select(selectOf(fields, orderColumns)), m_cells(fields),
          m_orderColumnCount(int(orderColumns.size())), m_keepsOrderKeys(!comeInOrder),
          m_changesSeen(list.rowChangeCount())
    {}

    // "SELECT ... " of the rows of a reader of `fields` and `orderColumns`.
    static QString selectOf(const std::vector<RecordField>& fields, const QStringList& orderColumns = {})
    {
        QString columns;
        for (const RecordField& field : fields)
            columns += (field.DBFieldName.isEmpty() ? QString("NULL") : records::sqlName(field.DBFieldName)) + ",";
        columns += "id,Linkbox";
        for (const QString& column : orderColumns)
            columns += "," + column;
        return "SELECT " + columns + " ";
    }

    const QString& select() const { return m_select; }
    // The cells of a row of select(), as the list shows them.
    QStringList cells(const RowSet& row) const { return cellsOf(row).toList(); }
    // Of the record's id in the rows of select().
    int idColumn() const { return columnCount(); }
    // The row of one record, whose id the query takes as its value.
    QString selectOne(const QString& table) const { return select() + "FROM " + table + " WHERE id = ?"; }
    // The rows of records whose ids follow it in parentheses.
    QString selectOfIds(const QString& table) const { return select() + "FROM " + table + " WHERE id IN"; }

    // The rows of a read of the list's statement, or of its first page, are the list's from its first row on. Where
    // the list has rows already, of an earlier read, each is compared with the row that the feed gives in its place:
    // the same is passed over, the same record with other cells shows them, and from the first other record on, the
    // feed's rows take the places of the earlier ones. A read of the file after a write gives its rows again from the
    // first that the write changed (RowSet::ReplacesFrom), and the rows past its last go once it has ended (cut).
    void follow(RowFeed& feed)
    {
        m_places[&feed] = {};
        feed.onRowsReplaced([this, &feed](qint64 from) { m_places[&feed].readAgainFrom(from); });
    }

    // The records saved here while the list fills, by their ids, and their rows, which they keep, as once it has
    // filled: a read passes over them, wherever it gives them. A record saved before its row came, kRowToCome, is read
    // again from `table` as its row comes, which then is its row: a server's read gives the rows as they were when
    // it began, and a file's reader may have read them before the save, to be taken after it.
    void keepRowsOf(std::shared_ptr<QHash<QString, int>> saved, const QString& table = {})
    {
        m_saved = std::move(saved);
        m_table = table;
    }

    // `whenReplaced(from, replace)` is told before the rows from `from` on go, which `replace` does.
    void onRowsReplaced(std::function<void(int from, const std::function<void()>& replace)> whenReplaced)
    {
        m_whenReplaced = std::move(whenReplaced);
    }

    // Puts the row's values into that row of the list, in place of those it showed.
    void replace(int listRow, const RowSet& row) const
    {
        const RowTexts& cells = cellsOf(row);
        for (int column = 0; column < cells.size(); ++column)
            m_list.SetCellTextAt(listRow, column, cells.at(column));
    }

    // Every row of the feed.
    void addAll(RowFeed& feed)
    {
        const Silenced silenced(m_list.imRowsAdded);
        Place& place = m_places[&feed];
        feed.addAll([this, &place](const RowSet& row) { add(place, row); },
                    [this, &place](const RowSet& page) { return addWhole(place, page); });
    }
    // The rows of the feed that have come, as many as a slice of time takes; answers whether rows are still to come.
    bool addSlice(RowFeed& feed)
    {
        const Silenced silenced(m_list.imRowsAdded);
        Place& place = m_places[&feed];
        return feed.addSlice([this, &place](const RowSet& row) { add(place, row); },
                             [this, &place](const RowSet& page) { return addWhole(place, page); });
    }

    // For a reader's thread: the texts of each page's rows as the list keeps them (a TextsBlock), which the list
    // then takes whole where it may, rather than make them itself row by row. A page whose texts do not fit a block
    // is given none, and its rows are added one by one.
    sql::PageMade textsMade() const
    {
        // Called on the threads of several parts at once, each with cells of its own.
        return [made = m_cells, reachedAtOnce = m_list.textsReachedAtOnce()](RowSet& page) {
            RowCells cells = made;
            auto block = std::make_shared<TextsBlock>(reachedAtOnce);
            try {
                for (const RowSet& row : page)
                    block->add(cells.of(row));
                block->finish();
            } catch (const OutOfBoundsException&) {
                return std::shared_ptr<void>();
            }
            return std::shared_ptr<void>(std::move(block));
        };
    }
    // A feed that has ended: the rows of the list past its last are gone.
    void cut(const RowFeed& feed)
    {
        replaceFrom(m_places[&feed].row);
        m_places.erase(&feed);
        if (m_scrolledTo >= 0)
            scrollBack();
    }

    // The rows added, stably in the language's order of the order's columns. For rows added in the engine's order of
    // those columns, which ties keep.
    void sortByOrderColumns()
    {
        if (m_orderColumnCount == 0 || !m_keepsOrderKeys || std::ssize(m_orderKeys) != m_list.arrivedRowCount())
            return;
        m_list.SortRowsBy([keys = std::move(m_orderKeys)](int first, int second) {
            return keys[size_t(first)].compare(keys[size_t(second)]);
        });
        m_orderKeys = {};
    }

private:
    // Where a feed's next row goes: the row of the list, and that of the read. They differ by the rows of records
    // saved here, which the read passes over or the list keeps.
    struct Place {
        int row = 0;
        qint64 read = 0;
        std::vector<std::pair<qint64, int>> apart; // from a row of the read on, the list's rows lie so many further

        void take()
        {
            ++row;
            ++read;
        }
        void passOver()
        {
            apart.emplace_back(read + 1, -1);
            ++read;
        }
        void leave()
        {
            apart.emplace_back(read, 1);
            ++row;
        }
        void readAgainFrom(qint64 from)
        {
            // A row of the list kept before the row `from` of the read is kept again as that row comes.
            std::erase_if(apart, [from](const auto& each) {
                return each.first > from || (each.second > 0 && each.first == from);
            });
            read = from;
            row = int(from);
            for (const auto& [after, rows] : apart)
                row += rows;
        }
    };

    void add(Place& place, const RowSet& read)
    {
        const bool anySaved = m_saved && !m_saved->isEmpty();
        if (!anySaved && showsAsAdded(place.row, read)) {
            place.take();
            return;
        }
        // The cells are made in those of the row before, which the list has taken by then.
        const RowTexts& cells = cellsOf(read);
        const QString id = anySaved ? cells.at(columnCount()) : QString();
        const auto saved = anySaved ? m_saved->constFind(id) : QHash<QString, int>::const_iterator();
        Ref<RowSet> stored;
        if (anySaved && saved != m_saved->cend()) {
            if (saved.value() != kRowToCome || m_table.isEmpty()) {
                place.passOver();
                return;
            }
            stored = imDB::connection().SelectSQL(selectOne(m_table), {id.toLongLong()});
            if (stored->RowCount() == 0) { // deleted since
                m_saved->remove(id);
                place.passOver();
                return;
            }
            cellsOf(*stored);
        }
        const RowSet& row = stored ? *stored : read;
        // The row of a record read again here is kept, as that of a record saved once its row had come.
        const auto take = [&] {
            if (stored)
                (*m_saved)[id] = place.row;
            place.take();
        };
        while (place.row < m_list.arrivedRowCount() && savedAt(place.row))
            place.leave();
        std::optional<RowTexts> own;
        if (place.row < m_list.arrivedRowCount()) {
            if (shows(place.row, cells)) {
                take();
                return;
            }
            if (shows(place.row, cells, columnCount(), columnCount() + 1)) {
                for (int column = 0; column < cells.size(); ++column)
                    m_list.SetCellTextAt(place.row, column, cells.at(column));
                take();
                return;
            }
            // Whoever is told that rows go may have rows read meanwhile, also by this reader, whose pages may go.
            own = RowTexts(cells.toList());
            replaceFrom(place.row);
        }
        m_list.AddRow(own ? *own : cells);
        if (!stored)
            noteAdded(row);
        take();
        if (m_orderColumnCount > 0 && m_keepsOrderKeys)
            m_orderKeys.push_back(languageKeyOf(row, columnCount() + 2, m_orderColumnCount));
        // As many rows as a first page fill any view.
        if (m_scrolledTo >= 0 && m_list.arrivedRowCount() > m_scrolledTo + kFirstPageRows)
            scrollBack();
    }

    // Once the rows that were in view have come again, the list shows them where it did, unless the user has
    // scrolled meanwhile.
    void scrollBack()
    {
        if (m_list.ScrollPosition() == m_scrolledFrom)
            m_list.SetScrollPosition(m_scrolledTo);
        m_scrolledTo = -1;
    }

    bool savedAt(int row) const
    {
        return m_saved && !m_saved->isEmpty() &&
               std::ranges::any_of(m_saved->begin(), m_saved->end(), [row](int saved) { return saved == row; });
    }

    int columnCount() const { return m_cells.columnCount(); }

    // Whether the row of the list shows the cells from `first` up to `end`: all of them with the record's id and
    // Linkbox, or its id alone.
    bool shows(int listRow, const RowTexts& cells, int first = 0, int end = -1) const
    {
        end = end < 0 ? columnCount() + 2 : end;
        try {
            for (int column = first; column < end; ++column)
                if (m_list.CellTextAt(listRow, column) != cells.at(column))
                    return false;
            return true;
        } catch (const OutOfBoundsException&) {
            return false; // a row that a script added
        }
    }

    void replaceFrom(int row)
    {
        if (row >= m_list.arrivedRowCount())
            return;
        const auto replace = [this, row] {
            const int scrolled = m_list.ScrollPosition();
            m_list.RemoveArrivedRowsFrom(row);
            if (scrolled + kFirstPageRows > row && scrolled > 0) {
                m_scrolledTo = std::max(m_scrolledTo, scrolled);
                m_scrolledFrom = m_list.ScrollPosition();
            }
            // Those rows of records saved here go too, and come again.
            if (m_saved)
                m_saved->removeIf([row](const auto& saved) { return saved.value() >= row; });
            if (std::ssize(m_orderKeys) > row)
                m_orderKeys.resize(size_t(row));
        };
        if (m_whenReplaced)
            m_whenReplaced(row, replace);
        else
            replace();
    }

    // Whether the row of the list shows what `row` gives it, known without making and comparing their cells: the
    // first page's rows, which a later read gives again from the first row on, show the cells of the rows that they
    // were added from, whose digests (RowSet::RowDigest) are kept, for as long as the list's rows do not change. A
    // change, as a script's of a cell, has their cells compared, and the read's take the place of those that differ.
    bool showsAsAdded(int listRow, const RowSet& row)
    {
        if (m_list.rowChangeCount() != m_changesSeen)
            m_digests.clear();
        return listRow < std::ssize(m_digests) && m_digests[size_t(listRow)] == row.RowDigest();
    }

    // The digest of a row of the first page that was just added at the end of the list, as the rows before it were.
    void noteAdded(const RowSet& row)
    {
        const int added = m_list.LastAddedRowIndex();
        if (added >= kFirstPageRows)
            return;
        if (added != std::ssize(m_digests) || added != m_list.arrivedRowCount() - 1 ||
            m_list.rowChangeCount() != m_changesSeen) {
            // The list holds rows of others, or has changed: its rows are compared with those read again.
            m_changesSeen = ~quint64(0);
            m_digests.clear();
            return;
        }
        m_digests.push_back(row.RowDigest());
    }

    // The cells of the row, in those of the row before: valid until the next call, and no longer than the row's page.
    const RowTexts& cellsOf(const RowSet& row) const { return m_cells.of(row); }

    // Where the list takes the rows of the page as the reader wrote their texts (textsMade), all at once: where they
    // go after every row of the list past its first page, as they are, with nothing to pass over, compare or keep
    // for a sort of its own.
    bool addWhole(Place& place, const RowSet& page)
    {
        const auto& made = page.Made();
        if (!made || (m_saved && !m_saved->isEmpty()) || place.row != m_list.arrivedRowCount() ||
            place.row < kFirstPageRows || m_scrolledTo >= 0 || (m_orderColumnCount > 0 && m_keepsOrderKeys) ||
            std::ssize(made->rows) != page.RowCount())
            return false;
        // What textsMade made of each page read.
        std::vector<TextsBlock*> blocks;
        blocks.reserve(made->made.size());
        for (const std::shared_ptr<void>& each : made->made)
            blocks.push_back(static_cast<TextsBlock*>(each.get()));
        m_rowsMade.clear();
        m_rowsMade.reserve(made->rows.size());
        for (const RowsMade::Row& row : made->rows)
            m_rowsMade.push_back({row.made, row.row});
        const int rows = page.RowCount();
        if (!m_list.AddRows(blocks, m_rowsMade))
            return false;
        place.row += rows;
        place.read += rows;
        return true;
    }

    imListbox& m_list;
    QString m_select;
    mutable RowCells m_cells;
    std::vector<TextsBlockRow> m_rowsMade;
    int m_orderColumnCount;
    bool m_keepsOrderKeys;
    std::vector<QByteArray> m_orderKeys;
    std::map<const RowFeed*, Place> m_places;
    std::shared_ptr<QHash<QString, int>> m_saved;
    QString m_table;
    std::function<void(int from, const std::function<void()>& replace)> m_whenReplaced;
    // The first row in view before rows in view went, and where the list showed them once they had gone.
    int m_scrolledTo = -1;
    int m_scrolledFrom = 0;
    // The digests of the first page's rows as they were added, and the list's count of changes that they hold for
    // (showsAsAdded).
    std::vector<quint64> m_digests;
    quint64 m_changesSeen;
};

// Letters typed into a list while its rows come find their row in the engine, where it lies among rows still to come:
// in a list in the language's order of an ordered index's keys (imDB::Schema::keyedOrder), whose first shown column
// is the column of the first key, the rows whose text begins with the letters, case ignored, are those whose first key
// lies from the key of the letters to that of the letters and U+FFFF, which sorts after every letter, or, where the
// column is blank or begins with blanks, those keyed as blanks alone, which sort before every letter. Those rows are
// walked in the list's order and each is tried as the list tries its own rows (findsTypedRow), by the cells that the
// fill gives it; accents tell rows apart that the keys do not, so a row of the range that differs only in them is
// passed over. The first that is found gets its place by counting the index's keys before it. Not where a language has
// rules of its own, whose letter groups may begin inside a key's range or outside it, nor where a search, a kept sort
// or rows that wait for their keys make the order or the rows other than the index's.
class TypedRowLookup {
public:
    static DesktopListBox::RowAheadFinder of(imListbox& list, const ListFill& fill, Database& connection)
    {
        if (fill.searches || !fill.values.isEmpty() || !fill.keptTerm.isEmpty() || fill.keptHere ||
            connection.LanguageKeyFunction().isEmpty() || text::LanguageOrder::user().hasOwnRules() ||
            fill.from.trimmed() != "FROM " + fill.table)
            return {};
        QStringList keys;
        for (const QString& term : fill.order.section(" BY ", 1).split(u',')) {
            const QString name = term.trimmed();
            if (!name.startsWith(u'`') || !name.endsWith(u'`') || !imDB::isOrderKeyColumn(name.mid(1).chopped(1)))
                return {};
            keys << name;
        }
        if (keys.isEmpty())
            return {};
        const QString keyedColumn = keys[0].mid(1).chopped(1).section(u'_', 1);
        const auto field = std::ranges::find_if(
            fill.fields, [&](const RecordField& each) { return text::same(each.DBFieldName, keyedColumn); });
        if (field == fill.fields.end())
            return {};
        auto lookup = std::make_shared<TypedRowLookup>(list, fill, int(field - fill.fields.begin()), keys);
        return [lookup](const QString& typed, int from, bool placed) { return lookup->find(typed, from, placed); };
    }

    TypedRowLookup(imListbox& list, const ListFill& fill, int keyedField, QStringList keys)
        : m_list(list), m_reader(list, fill.fields), m_table(fill.table), m_keyedField(keyedField),
          m_keys(std::move(keys))
    {}

    DesktopListBox::RowAhead find(const QString& typed, int from, bool placed) const
    {
        if (typed.isEmpty() || firstShownColumn() != m_keyedField)
            return {};
        try {
            return lookUp(typed, from, placed);
        } catch (const DatabaseException& error) {
            im::logError("[lists.TypedRowLookup] " + error.Message);
        } catch (const OutOfBoundsException&) {
            // a row that a script added
        }
        return {};
    }

private:
    // As many rows as the walk tries before it leaves the letters to the rows as they come.
    static constexpr int kWalkedRows = 2'000;

    DesktopListBox::RowAhead lookUp(const QString& typed, int from, bool placed) const
    {
        using Answer = DesktopListBox::RowAhead::Answer;
        Database& connection = imDB::connection();
        const QString table = " FROM " + m_table;
        if (connection.SelectSQL("SELECT 1" + table + " WHERE " + m_keys[0] + " IS NULL LIMIT 1")->RowCount() > 0)
            return {};
        // The walk goes on after the row before `from`, in the list's order.
        std::optional<QVariantList> after;
        if (from > 0) {
            const qint64 id = m_list.CellTextAt(from - 1, columnCount()).toLongLong();
            const auto row = connection.SelectSQL("SELECT " + m_keys.join(", ") + table + " WHERE id = ?", {id});
            if (row->RowCount() != 1)
                return {};
            after = QVariantList();
            for (int key = 0; key < m_keys.size(); ++key)
                *after << row->ColumnAt(key).BlobValue();
            *after << id;
        }
        const text::LanguageOrder& order = text::LanguageOrder::user();
        const QByteArray lowest = order.key(typed);
        const QByteArray highest = order.key(typed + QChar(0xFFFF));
        std::vector<std::pair<QByteArray, QByteArray>> ranges{{QByteArray(""), blanksEnd()}, {lowest, highest}};
        if (ranges[0].second >= lowest)
            ranges = {{QByteArray(""), highest}};
        const QString select = m_reader.select() + ", " + m_keys.join(", ") + table + " WHERE ";
        const QString inOrder = " ORDER BY " + m_keys.join(", ") + ", id LIMIT " + QString::number(kWalkedRows);
        for (const auto& [first, end] : ranges) {
            const QByteArray start = after ? std::max(first, after->at(0).toByteArray()) : first;
            if (start >= end)
                continue;
            QString condition = m_keys[0] + " >= ? AND " + m_keys[0] + " < ?";
            QVariantList values{start, end};
            if (after) {
                condition += " AND " + beyond();
                for (const QVariant& value : *after)
                    values << value << value;
                values.removeLast();
            }
            const auto rows = connection.SelectSQL(select + condition + inOrder, values);
            for (const RowSet& row : *rows) {
                const QStringList cells = m_reader.cells(row);
                const QString text = typedRowText(
                    columnCount(), [&](int column) { return m_list.ColumnWidthActual(column) > 0; },
                    [&](int column) { return cells[column]; });
                if (!findsTypedRow(text, typed))
                    continue;
                const int place = placed ? placeOf(connection, row) : -1;
                if (placed && place < from)
                    return {};
                return {Answer::found, place, cells};
            }
            if (rows->RowCount() >= kWalkedRows)
                return {};
        }
        return {Answer::none};
    }

    int columnCount() const { return m_reader.idColumn(); }

    int firstShownColumn() const
    {
        for (int column = 0; column < columnCount(); ++column)
            if (m_list.ColumnWidthActual(column) > 0)
                return column;
        return -1;
    }

    // The end of the keys of texts of blanks alone, or that begin with blanks: the highest of each blank and U+FFFF.
    static QByteArray blanksEnd()
    {
        static const QByteArray end = [] {
            QByteArray highest;
            for (char16_t unit = 1; unit < 0xFFFF; ++unit)
                if (QChar(unit).isSpace())
                    highest = std::max(highest, text::LanguageOrder::user().key(QString(QChar(unit)) + QChar(0xFFFF)));
            return highest;
        }();
        return end;
    }

    // Rows after the one whose keys and id are the values, in the list's order.
    QString beyond() const
    {
        QString condition = "id > ?";
        for (qsizetype key = m_keys.size() - 1; key >= 0; --key)
            condition = m_keys[key] + " > ? OR (" + m_keys[key] + " = ? AND (" + condition + "))";
        return "(" + condition + ")";
    }

    // The row's place in the list's order: the rows before it, counted by the index's keys in parts, as a count of
    // one condition over every part would not walk the index's range alone.
    int placeOf(Database& connection, const RowSet& row) const
    {
        const int firstKey = columnCount() + 2;
        qint64 before = 0;
        QString same;
        QVariantList sameValues;
        for (int key = 0; key <= m_keys.size(); ++key) {
            const bool byId = key == m_keys.size();
            const QString term = byId ? QString("id") : m_keys[key];
            const QVariant value = byId ? QVariant(row.ColumnAt(columnCount()).IntegerValue())
                                        : QVariant(row.ColumnAt(firstKey + key).BlobValue());
            before += connection
                          .SelectSQL("SELECT count(*) FROM " + m_table + " WHERE " + same + term + " < ?",
                                     sameValues + QVariantList{value})
                          ->ColumnAt(0)
                          .IntegerValue();
            same += term + " = ? AND ";
            sameValues << value;
        }
        return int(before);
    }

    imListbox& m_list;
    RowReader m_reader;
    QString m_table;
    int m_keyedField;
    QStringList m_keys;
};

// The first page of a long list with a kept sort that the reader of a server's list makes (KeptSortFirstPage),
// before the read of every row begins: the read of each record's key, then that of the page's rows, each from a session
// of its own, taken between events. `readPage` starts the read of the page's rows, in the order of the list, or
// answers nil where the page cannot be named.
class KeptSortFirstPageRead {
public:
    enum class State { reading, read, notFound };

    KeptSortFirstPageRead(std::shared_ptr<KeptSortFirstPage> finder, Ref<RowPages> keys,
                          std::function<Ref<RowPages>(const KeptSortFirstPage&)> readPage)
        : m_finder(std::move(finder)), m_keys(std::move(keys)), m_readPage(std::move(readPage))
    {}

    // Takes what has come, for a slice of time, or with `all` until the page is read. Once it is, whether it is the
    // page found (KeptSortFirstPage::isThePage), whose kept column and id are at `keptColumn` and `idColumn`.
    State step(bool all, int keptColumn, int idColumn)
    {
        const auto end = RowFeed::now() + RowFeed::kSlice;
        // Answers whether every page has been taken; a page of keys takes a millisecond or two.
        const auto take = [&](RowPages& pages, const std::function<void(RowSet&)>& page) {
            while (!m_taken.empty() || !pages.AtEnd()) {
                if (m_taken.empty()) {
                    auto taken = all ? pages.TakeNext() : pages.TakeArrived();
                    if (taken.empty() && !all)
                        return false;
                    m_taken.insert(m_taken.end(), std::make_move_iterator(taken.begin()),
                                   std::make_move_iterator(taken.end()));
                    continue;
                }
                page(*m_taken.front());
                m_taken.pop_front();
                if (!all && RowFeed::now() >= end)
                    return false;
            }
            return true;
        };
        if (m_keys) {
            if (!take(*m_keys, [this](RowSet& page) { m_finder->take(page); }))
                return State::reading;
            m_keys = nullptr;
            m_pageRows = m_readPage(*m_finder);
            if (!m_pageRows)
                return State::notFound;
        }
        const auto gather = [this](RowSet& page) {
            if (!m_page)
                m_page = makeRef<RowSet>(page.ColumnNames());
            for (RowSet& row : page)
                m_page->appendRowOf(row);
        };
        if (!take(*m_pageRows, gather))
            return State::reading;
        return m_page && m_finder->isThePage(*m_page, keptColumn, idColumn) ? State::read : State::notFound;
    }

    Ref<RowSet> page() const { return m_page; }
    bool holdsEveryRow() const { return m_finder->holdsEveryRow(); }

private:
    std::shared_ptr<KeptSortFirstPage> m_finder;
    Ref<RowPages> m_keys;
    std::function<Ref<RowPages>(const KeptSortFirstPage&)> m_readPage;
    Ref<RowPages> m_pageRows;
    std::deque<Ref<RowSet>> m_taken; // pages taken but not yet gone through
    Ref<RowSet> m_page;
};

// A search of a long table reads its records in parts, side by side, each sorted alone, and merges them in the list's
// order (Database::SelectMergedRecordsInBackground): the engine's sort of every row that a common text finds, a
// quarter of a million at a million records, took longer than finding them, and every row waited for it. As many
// parts as the machine has processors free of other work, up to eight, and at least four, or as many as it has: where
// the others' work takes them, each part waits its turn for one and the merge for the last part. On 15 processors at a
// load of 31, `%Name123%` at a million addresses took 1.46 to 1.70 times its bare LIKE read four ways and 1.69 to 2.54
// eight ways, at a load of 11 0.87 to 0.94 and 0.98 to 1.22; `%Town2%`, which 277,681 of them hold, at a load of 23 261
// to 325 ms four ways and 307 to 348 ms eight ways, and two ways at a load of 27 266 to 279 ms, where 209 to 238 eight
// ways. A table of fewer records (searchedInPartsFrom) is read as one, as its sort is short beside opening the parts'
// connections.
constexpr int kMostMergedParts = 8;
constexpr int kFewestMergedParts = 4;

int mergedParts()
{
    const int most = std::clamp(int(std::thread::hardware_concurrency()), 2, kMostMergedParts);
    return std::clamp(processorsFree(), std::min(kFewestMergedParts, most), most);
}

// The table's lowest rowid and its highest, where it may hold enough records to be read in parts.
std::optional<std::pair<qint64, qint64>> rangeReadInParts(Database& connection, const QString& table)
{
    // Each in a query of its own, which the engine answers from the table's ends; together they would be a scan.
    const auto range =
        connection.SelectSQL("SELECT (SELECT min(rowid) FROM " + table + "), (SELECT max(rowid) FROM " + table + ")");
    const qint64 first = range->IntegerAt(0);
    const qint64 last = range->IntegerAt(1);
    if (range->IsNullAt(0) || last - first + 1 < searchedInPartsFrom)
        return std::nullopt;
    return std::pair(first, last);
}

// The records of the table from its lowest rowid to its highest, where it may hold enough to be read in parts: those
// of a search of its texts, whose statement names no value. A list of given ids, which a statement names as a value,
// would have each part make the set of every id first; a first page read on its own comes first where it is given.
std::optional<std::pair<qint64, qint64>> mergedRange(Database& connection, const ListFill& fill)
{
    if (!fill.searches || !fill.values.isEmpty() || !fill.firstPageValues.isEmpty() || !fill.firstRowsFrom.isEmpty() ||
        !connection.MergesParts() ||
        mergedOrderColumns(completeOrder(fill.order, &connection, fill.keptTerm, true), connection).isEmpty())
        return std::nullopt;
    return rangeReadInParts(connection, fill.table);
}

// The rows in order, read on another thread, by a scan and a sort, which is fastest over all rows. Where the engine
// keeps its sorts in memory (the temporary files of an encrypted file would hold the rows unencrypted), a sort of every
// row would take as much memory again as the list that it fills: there the reader walks the index that gives the
// order, where there is one and every row is read, and else sorts only the ids by the terms of the order and reads the
// rows by their ids in that order. An index of keys holds the rows that another program wrote since the first page,
// which wait for their keys, out of their places: while any waits, the ids are sorted by what the keys stand for.
Ref<RowPages> readInOrder(Database& connection, const RowReader& reader, const ListFill& fill)
{
    // A search finds few rows, whose keys its sort compares sooner than their texts.
    const QString order = completeOrder(fill.order, &connection, fill.keptTerm, fill.searches);
    const QString scanned = reader.select() + fill.from + order;
    if (const auto range = mergedRange(connection, fill)) {
        const QStringList keys = mergedOrderColumns(order, connection);
        const auto [first, last] = *range;
        QStringList parts;
        const int count = mergedParts();
        for (int part = 0; part < count; ++part) {
            const qint64 from = first + (last - first + 1) * part / count;
            const qint64 to = first + (last - first + 1) * (part + 1) / count - 1;
            parts << reader.select() + ", " + keys.join(", ") + " " + rowsWithin(fill.from, from, to) + order;
        }
        // The merged rows are many: each part writes their texts as well, beside the others.
        return connection.SelectMergedRecordsInBackground(scanned, parts, int(keys.size()), reader.idColumn(), {},
                                                          reader.textsMade());
    }
    if (!connection.SortsInMemory())
        return connection.SelectRecordsInBackground(scanned, reader.idColumn(), {}, fill.values);
    const QString walked = reader.select() + walking(fill.from, connection) + completeOrder(fill.order);
    const QString waiting = waitingForKeys(fill.order);
    const bool keysWait =
        !waiting.isEmpty() &&
        connection.SelectValue("SELECT EXISTS (SELECT 1 FROM " + fill.table + " WHERE " + waiting + ")")
                .IntegerValue() != 0;
    if (!fill.searches && !keysWait && !connection.SortsEveryRow(walked, asPlanned(fill.values)))
        return connection.SelectRecordsInBackground(walked, reader.idColumn(), {}, fill.values);
    return connection.SelectRecordsInBackground("SELECT id " + fill.from + order, reader.idColumn(),
                                                reader.selectOne(fill.table), fill.values);
}

// The first page of a kept sort that the reader makes, read before every row (KeptSortFirstPageRead); the server's
// order of the statement, `orderTerms`, gives the order of the rows that tie in that sort. `inListOrder` makes the
// reader's arrangement of the rows in the list's order.
std::shared_ptr<KeptSortFirstPageRead>
readKeptFirstPage(Database& connection, KeptSortFirstPage finder, const QString& select, const QString& from,
                  const QString& orderTerms, const std::function<std::shared_ptr<RowArrangement>()>& inListOrder)
{
    const auto found = std::make_shared<KeptSortFirstPage>(std::move(finder));
    const auto readPage = [select, from, orderTerms, inListOrder](const KeptSortFirstPage& page) {
        const QString query = page.pageQuery(select, from, orderTerms);
        if (query.isEmpty() || !imDB::imDatabase)
            return Ref<RowPages>();
        return imDB::connection().SelectArrangedInBackground(query, inListOrder());
    };
    return std::make_shared<KeptSortFirstPageRead>(found, connection.SelectInBackground(found->keysQuery(from)),
                                                   readPage);
}

// " ORDER BY ..." of a read whose rows the reader puts in the order of a kept sort: rows that tie in that sort keep
// the order in which they are read, which the id gives where the statement has none.
QString arrangedOrder(const Database& connection, const ListFill& fill)
{
    return fill.order.isEmpty() ? QString(" ORDER BY id") : completeOrder(fill.order, &connection, fill.keptTerm);
}

// How a fill reads its first page and the rest of its rows, chosen once from the engine and the fill.
struct FillWay {
    enum class FirstPage {
        // The engine reads nothing behind the window: every row is read at once.
        everyRowAtOnce,
        // Read at once, where an index walks to it or the table is short; the rest follows behind the window unless
        // the page held every row.
        walkedAtOnce,
        // The records that `firstPageValues` name by their ids, read at once, as one that an index walks: a reader of
        // its own would open its connection first, which takes longer than the read. The rest passes over its rows.
        namedAtOnce,
        // From a reader of its own beside the reader of the rest, which passes over that page's records once it is
        // in: where the engine sorts the first rows for a LIMIT much sooner than all of them.
        ownReader,
        // As ownReader, of the records that `firstPageValues` name, by their ids or as those up to a value of the kept
        // sort (`boundedFrom`): a shorter page does not hold every row.
        namedOnOwnReader,
        // The page of a kept sort that the reader makes, found by its keys before the read of every row begins
        // (KeptSortFirstPageRead).
        keptSortKeys,
        // The first rows of the read of every row.
        withTheRest,
    };
    FirstPage firstPage = FirstPage::withTheRest;
    // The rest is put in the list's order on the reader (ListOrderOnReader), else the engine gives it in order.
    bool arranged = false;
    // The statement of the first page where it is read on its own, and the values of its `?`.
    QString firstPageQuery = {};
    QVariantList firstPageValues = {};
    // The statements of the first page read again, one after the other, where the one before came short of a page, as
    // one of firstRowsByLeadingTerms does where the ties of its last value reach into the page, and one of
    // firstEmptyRowsByWalkedTerm where fewer empty ones lie along its walk; with the same values.
    QStringList firstPageAgainQueries = {};
    // Where given, the statement that goes before those, made only once the first comes short, as it asks the engine
    // a plan of its own; empty where none fits then.
    std::function<QString()> firstPageAgainFirst = {};
    // Where given, the first page is read as `firstPageGathered` of the ids that these parts give side by side
    // (Database::SelectGatheredRecordsInBackground), which stands for `firstPageQuery`.
    QStringList firstPageParts = {};
    QString firstPageGathered = {};
    // The rest is read only once the first page is in, which it would share the engine with.
    bool restAfterFirstPage = false;
    // A search's page of its own, unless its index gives so few records that the engine sorts them all as soon as it
    // keeps the first page of them for a LIMIT (fewCandidates), or it sorts none for that page: its rest then begins
    // first, and the choice is made beside it.
    bool unlessFewCandidates = false;

    // Whether the first rows come from another thread.
    bool firstRowsToCome() const { return firstPage != FirstPage::walkedAtOnce && firstPage != FirstPage::namedAtOnce; }
};

// Whether the index of a search gives so few records that a reader of its first page beside the reader of every row
// would look into each of them a second time, for the same moment. A rare text, as a name, gives a few hundred
// records of a hundred thousand, a common one, as a town, tens of thousands, whose first page comes in half the time
// of all their rows: at 100,000 addresses on a busy machine, `%Name123%` (222 rows) was painted in 4.5 ms at the
// fastest on one reader, where in 5.9 with a reader of its first page beside it, and `%Town2%` (27,775) showed its
// first page in 42-49 ms on one, where in 24-28. Not where the bound cannot be read: the reads meet the same failure,
// and tell it.
constexpr qint64 kFewCandidates = 2'000;

bool fewCandidates(Database& connection, const QString& from)
{
    try {
        return connection.SelectValue(imDB::searchIndexCandidatesBound(from, kFewCandidates + 1)).IntegerValue() <=
               kFewCandidates;
    } catch (const DatabaseException&) {
        return false;
    }
}

// The column of a kept sort that the list makes of a column it shows, or -1.
int keptShownColumn(const ListFill& fill)
{
    return fill.keptHere && fill.keptHere->column >= 0 && fill.keptHere->column < std::ssize(fill.fields)
               ? fill.keptHere->column
               : -1;
}

// The first page of `order` among the empty ones (NULL) of its first term, which come first where it rises, along the
// index of the order's next column, as the names, where an index walks it (firstEmptyRowsByWalkedTerm): the server
// would make the key of each of them in the order's collation. An empty text is not among them: the server orders it
// after every NULL. Where the column has few empty ones, as one that is seldom left empty, the walk would come short
// after its longest way, and empty is answered.
// `probed` where the page has no read before it: else the walk is read by the ids it passes, and only where the one
// before came short, which spares every fill the look at the first rows of the index, a statement of its own.
// `noneProbed`, where given, tells whether that look found no empty one at all.
QString emptyOnesAlongTheNextIndex(Database& connection, const ListFill& fill, const QString& select,
                                   const QString& order, bool probed = true, bool* noneProbed = nullptr)
{
    const QString walk = walkToTheBoundOfEmptyRows(fill.table, order);
    if (walk.isEmpty() || connection.SortsEveryRow(walk))
        return {};
    if (!probed)
        return firstEmptyRowsByWalkedTerm(select, fill.table, fill.from, order, false, false);
    const qint64 emptyOnes = connection.SelectValue(emptyOnesAmongTheFirstWalked(fill.table, order)).IntegerValue();
    if (noneProbed)
        *noneProbed = emptyOnes == 0;
    if (emptyOnes * (kRowsWalked / kRowsProbed) < kFirstPageRows)
        return {};
    return firstEmptyRowsByWalkedTerm(select, fill.table, fill.from, order, false, emptyOnes >= kFirstPageRows);
}

// A kept sort whose column the server orders as the list does (a date, a whole number, a yes or no, by `kept`): found
// by that column first, in its order, ties in the statement's, on a reader of its own, where the keys of every row are
// read first otherwise.
void findByTheKeptColumnFirst(FillWay& way, Database& connection, const ListFill& fill, const QString& select,
                              const KeptTermOnServer& kept)
{
    const QString keptFirst = " ORDER BY " + kept.term + ", " + arrangedOrder(connection, fill).section(" BY ", 1);
    const EmptyOnes empty = kept.manyEmptyFirst ? EmptyOnes::null : EmptyOnes::none;
    way.firstPage = FillWay::FirstPage::ownReader;
    way.restAfterFirstPage = true;
    const QString wholeOrder = select + fill.from + keptFirst + QString(" LIMIT %1").arg(kFirstPageRows);
    if (!kept.bound.isEmpty()) {
        way.firstPageQuery = firstRowsWithinTheirBound(select, fill.table, fill.from, keptFirst, kept.bound,
                                                       kept.boundHolds, kDatesSortedAloneFirst);
        way.firstPageAgainQueries = {firstRowsWithinTheirBound(select, fill.table, fill.from, keptFirst, kept.bound,
                                                               kept.boundHolds, kDatesSortedAloneAgain),
                                     wholeOrder};
        return;
    }
    if (text::same(arrangedOrder(connection, fill).section(" BY ", 1).trimmed(), "id")) {
        // Its ties keep the ids' order, which the server's sort for a page takes as soon as the column alone.
        way.firstPageQuery = wholeOrder;
        way.firstPageAgainQueries.clear();
    } else {
        way.firstPageQuery = firstRowsByLeadingTerms(select, fill.from, keptFirst, empty, kDatesSortedAloneFirst);
        way.firstPageAgainQueries = {
            firstRowsByLeadingTerms(select, fill.from, keptFirst, empty, kDatesSortedAloneAgain), wholeOrder};
    }
    // Where the dates rise, the empty ones come first, and their page is that of the names of the order's next term;
    // so do those of the first value of a yes or no.
    bool noneProbed = false;
    const QString amongEmptyOnes =
        kept.manyEmptyFirst ? emptyOnesAlongTheNextIndex(connection, fill, select, keptFirst, true, &noneProbed)
                            : QString();
    if (!amongEmptyOnes.isEmpty()) {
        way.firstPageAgainQueries.prepend(way.firstPageQuery);
        way.firstPageQuery = amongEmptyOnes;
    } else if (noneProbed && empty != EmptyOnes::none && !way.firstPageAgainQueries.isEmpty()) {
        // None of the first names is without a date, as where the column is seldom or never left empty (a record's
        // time of change): the page is found by the date alone, whose key the server makes sooner than with the next
        // term's for the empty ones (at 300,000 addresses 40 against 45 ms). Where the empty ones are as many as those
        // sorted alone after all, they tie, that page comes short, and the empty ones are ordered by the next term.
        way.firstPageAgainQueries.prepend(way.firstPageQuery);
        way.firstPageQuery =
            firstRowsByLeadingTerms(select, fill.from, keptFirst, EmptyOnes::none, kDatesSortedAloneFirst);
    }
}

// The statements of the first page of a kept sort by a text that the server orders itself, one after the other where
// the one before came short: by the text alone, among the empty ones by the next term too, and by the whole order
// (`firstPage`).
QStringList textFirstPagesAgain(const ListFill& fill, const QString& select, const QString& firstPage)
{
    const QString order = completeOrder(fill.order);
    QStringList pages{firstRowsByLeadingTerms(select, fill.from, order, EmptyOnes::none, kRowsSortedAlone)};
    const QString amongEmptyOnes =
        firstRowsByLeadingTerms(select, fill.from, order, EmptyOnes::nullOrEmptyText, kRowsSortedAlone);
    if (amongEmptyOnes != pages.first())
        pages << amongEmptyOnes;
    return pages << firstPage;
}

// The statements of the first page of a kept sort by a text along the server's indexes, the first fill in that order
// or one that would read the rows up to the value of the last (`firstPageNamed`), each where the one before came
// short, and then those of textFirstPagesAgain: along the index of the text's column, where one walks it, and along
// that of the order's next column, as the names, among the empty ones, where many are, as of a choice added to the
// layout after its records were stored. Empty where neither is walked. Where the first is along the text's index,
// the second is made only once that one comes short (`amongEmptyOnesLater`): the plan of the names' walk that it
// asks is of no use to the many fills whose page the text's index gives whole.
// The plan of the walk along the text's index is asked once a session where it walks the index: its round trip came
// before every such first page. Where the text rises, the last value of the index's first page is asked next, and the
// page read up to it (firstRowsUpToTheLastWalked); where the page walked holds no row, no page is read along it.
QStringList textAlongIndexes(Database& connection, const ListFill& fill, const QString& select, bool firstPageNamed,
                             const QString& firstPage, std::function<QString()>& amongEmptyOnesLater)
{
    if (!fill.sortedByKeptSortFirst || fill.keptOnServer || (firstPageNamed && fill.boundedFrom.isEmpty()))
        return {};
    const QString order = completeOrder(fill.order);
    const QString walk = walkAlongTheIndexOf(fill.from, order);
    if (!walk.isEmpty() && !connection.SortsEveryRowAlongItsIndexes(walk)) {
        QString alongTheIndex = firstRowsAlongTheIndexOf(select, fill.table, fill.from, order, kRowsSortedAlone);
        if (const QString lastWalked = lastValueWalkedAlongTheIndexOf(fill.from, order); !lastWalked.isEmpty()) {
            const Ref<RowSet> walked = connection.SelectSQL(lastWalked);
            for (const RowSet& row : *walked)
                alongTheIndex = firstRowsUpToTheLastWalked(select, fill.from, order, row);
        }
        if (!alongTheIndex.isEmpty()) {
            amongEmptyOnesLater = [fill, select, order] {
                return imDB::imDatabase ? emptyOnesAlongTheNextIndex(imDB::connection(), fill, select, order, false)
                                        : QString();
            };
            return QStringList{alongTheIndex} + textFirstPagesAgain(fill, select, firstPage);
        }
    }
    const QString amongEmptyOnes = emptyOnesAlongTheNextIndex(connection, fill, select, order);
    return amongEmptyOnes.isEmpty() ? QStringList()
                                    : QStringList{amongEmptyOnes} + textFirstPagesAgain(fill, select, firstPage);
}

// Where the reader puts the rest in the list's order: the first page of a kept sort of a shown column is found by the
// sort's keys, on a server by the kept column first where the list is sorted by it first.
void arrangeOnTheReader(FillWay& way, Database& connection, const ListFill& fill, const QStringList& sortedHere,
                        const QString& select, int keptColumn, bool firstPageNamed)
{
    using enum FillWay::FirstPage;
    // Its statements name no value (only a file's do).
    if (keptColumn >= 0 && sortedHere.isEmpty() && !fill.fields[size_t(keptColumn)].DBFieldName.isEmpty() &&
        fill.values.isEmpty()) {
        way.firstPage = keptSortKeys;
        if (!firstPageNamed && fill.sortedByKeptSortFirst && fill.keptOnServer)
            findByTheKeptColumnFirst(way, connection, fill, select, *fill.keptOnServer);
    }
}

// A first page of a kept sort read on a reader of its own: along the indexes of the kept text, up to a named value,
// by the text alone first, or by the kept term alone first. False where none of them fits the fill.
bool chooseAKeptSortsFirstPage(FillWay& way, Database& connection, const ListFill& fill, const QString& select,
                               bool firstPageNamed, bool firstPageWalked, const QString& firstPage)
{
    using enum FillWay::FirstPage;
    std::function<QString()> amongEmptyOnesLater;
    if (QStringList alongIndexes =
            textAlongIndexes(connection, fill, select, firstPageNamed, firstPage, amongEmptyOnesLater);
        !alongIndexes.isEmpty()) {
        // Read on a reader of its own, as every other first page by the kept text, and the rest once it is in: the
        // server's sort of every row for the rest, begun beside it, made the page's statement take 6 to 19 ms on the
        // server at 300,000 addresses, where it takes 5 to 7 alone.
        way.firstPage = ownReader;
        way.firstPageQuery = alongIndexes.takeFirst();
        way.firstPageAgainQueries = alongIndexes;
        way.firstPageAgainFirst = amongEmptyOnesLater;
        way.restAfterFirstPage = true;
    } else if (firstPageNamed && !fill.boundedFrom.isEmpty()) {
        // A scan that sorts the few rows up to the value: not on the window's thread.
        way.firstPage = namedOnOwnReader;
        way.firstPageQuery =
            select + fill.boundedFrom + completeOrder(fill.order) + QString(" LIMIT %1").arg(kFirstPageRows);
        way.firstPageValues = fill.firstPageValues;
    } else if (!firstPageNamed && fill.sortedByKeptSortFirst) {
        // By the text alone first, whose key the server makes far sooner than with the next term's for the empty
        // ones; where it rises and those are so many that they reach into the page, which then comes short, with it.
        way.firstPage = ownReader;
        way.firstPageAgainQueries = textFirstPagesAgain(fill, select, firstPage);
        way.firstPageQuery = way.firstPageAgainQueries.takeFirst();
        way.firstPageValues = fill.values;
    } else if (!firstPageNamed && !firstPageWalked && !fill.searches && !fill.keptTerm.isEmpty() &&
               !connection.ListCollation().isEmpty() && connection.RanksRows()) {
        // A kept sort that no index gives: its first rows by the kept term alone first, of which the engine keeps only
        // the ids, where it would take every term and column of every row for the sort of the first page. Where the
        // rows of one value reach into the page, as a large town's or the empty ones', they are found again by the
        // order's next term too, and where even those come short, by the whole order.
        const QString order = completeOrder(fill.order);
        way.firstPage = ownReader;
        way.firstPageQuery = firstRowsByTheirLeadingTerms(select, fill.table, fill.from, order, 1, kRowsSortedAlone);
        // Its scan of every row, which took as long as the whole read of the first rows, side by side in parts of the
        // table where it is long: each keeps its own first rows by that term, of which the page is then ranked.
        if (const auto range = fill.values.isEmpty() && connection.MergesParts()
                                   ? rangeReadInParts(connection, fill.table)
                                   : std::nullopt) {
            auto [parts, gathered] = firstRowsByTheirLeadingTermsInParts(
                select, fill.table, fill.from, order, kRowsSortedAlone, range->first, range->second, mergedParts());
            way.firstPageParts = std::move(parts);
            way.firstPageGathered = std::move(gathered);
        }
        way.firstPageAgainQueries << firstRowsByTheirLeadingTerms(select, fill.table, fill.from, order, 2,
                                                                  kRowsSortedAlone);
        way.firstPageAgainQueries << firstPage;
        way.firstPageValues = fill.values;
        way.restAfterFirstPage = true;
    } else {
        return false;
    }
    return true;
}

// Any other first page: the records named by their ids at once, a search's own reader unless its index gives few
// records, or a reader of its own where the engine sorts the first rows sooner than all of them. Else it comes with
// the rest.
void chooseAnotherFirstPage(FillWay& way, Database& connection, const ListFill& fill, const QString& select,
                            bool firstPageNamed, bool firstPageWalked, const QString& firstPage)
{
    using enum FillWay::FirstPage;
    if (firstPageNamed && !fill.namedFrom.isEmpty()) {
        way.firstPage = namedAtOnce;
        way.firstPageQuery =
            select + fill.namedFrom + completeOrder(fill.order) + QString(" LIMIT %1").arg(kFirstPageRows);
        way.firstPageValues = fill.firstPageValues;
    } else if (fill.searches && !firstPageNamed && !firstPageWalked &&
               !imDB::searchIndexCandidatesBound(fill.from, kFewCandidates + 1).isEmpty()) {
        way.firstPage = ownReader;
        way.firstPageQuery = firstPage;
        way.firstPageValues = fill.values;
        way.unlessFewCandidates = true;
    } else if (firstPageNamed || firstPageWalked ||
               connection.SortsFirstRowsSooner(firstPage, asPlanned(fill.values))) {
        way.firstPage = firstPageNamed ? namedOnOwnReader : ownReader;
        way.firstPageQuery = firstPage;
        way.firstPageValues = firstPageNamed ? fill.firstPageValues : fill.values;
    }
}

// The way of a fill whose engine reads behind the window. `sortedHere` are the texts of the order that the engine
// cannot give in the language's order, `select` the columns of the rows. The engine's plans are asked in this order
// and only as far as the choice needs them.
FillWay wayOf(Database& connection, const ListFill& fill, const QStringList& sortedHere, const QString& select)
{
    using enum FillWay::FirstPage;
    const bool mayBe = mayBeLong(connection, fill.table);
    const int keptColumn = keptShownColumn(fill);
    FillWay way;
    way.arranged = mayBe && (keptColumn >= 0 || !sortedHere.isEmpty()) && readerOrdersFor(connection);
    const bool firstPageNamed = !fill.firstPageValues.isEmpty();
    const bool firstPageWalked = !firstPageNamed && !fill.firstRowsFrom.isEmpty();
    const QString& firstPageFrom = firstPageWalked ? fill.firstRowsFrom : fill.from;
    const QString firstPage =
        walkedWhereIndexed(connection, select, firstPageFrom,
                           completeOrder(fill.order) + QString(" LIMIT %1").arg(kFirstPageRows), fill.values);
    if (way.arranged) {
        arrangeOnTheReader(way, connection, fill, sortedHere, select, keptColumn, firstPageNamed);
        return way;
    }
    // A search read in parts gives its first rows once the parts are sorted, sooner than a reader of the first page
    // alone would, which looks at every row found too.
    if (!way.arranged && mergedRange(connection, fill))
        return way;
    // Every row of a whole table in an order that begins with a column in a collation that it names is sorted by a
    // server whatever its indexes: the plan of that page would tell nothing, and costs a round trip before the page.
    // A condition or a join may leave the server a single row, which it does not sort.
    const bool wholeTable = fill.values.isEmpty() && !firstPageFrom.contains(" WHERE ", Qt::CaseInsensitive) &&
                            !firstPageFrom.contains(" JOIN ", Qt::CaseInsensitive);
    const bool sortsEveryRow = fill.searches || (wholeTable && connection.SortsEveryRowInANamedCollation() &&
                                                 beginsWithANamedCollation(completeOrder(fill.order)));
    if (!mayBe || (!sortsEveryRow && !connection.SortsEveryRow(firstPage, asPlanned(fill.values)))) {
        way.firstPage = walkedAtOnce;
        way.firstPageQuery = firstPage;
        way.firstPageValues = fill.values;
    } else if (!chooseAKeptSortsFirstPage(way, connection, fill, select, firstPageNamed, firstPageWalked, firstPage)) {
        chooseAnotherFirstPage(way, connection, fill, select, firstPageNamed, firstPageWalked, firstPage);
    }
    return way;
}

} // namespace

namespace {

using Feed = std::shared_ptr<RowFeed>;
using InListOrder = std::function<std::shared_ptr<RowArrangement>()>;

void addAllOf(Database& connection, RowReader& reader, const QString& query, const QVariantList& values)
{
    RowFeed feed(RowPages::ofRows(connection.SelectSQL(query, values)));
    reader.follow(feed);
    reader.addAll(feed);
    reader.cut(feed);
}

// Where the engine reads nothing behind the window, or the fill asks for every row at once, in the order of a read
// behind the window (`order`).
void addEveryRowAtOnce(imListbox& list, const ListFill& fill, Database& connection, const QStringList& sortedHere,
                       const QString& order)
{
    RowReader reader(list, fill.fields, sortedHere);
    addAllOf(connection, reader, reader.select() + fill.from + order, fill.values);
    reader.sortByOrderColumns();
    fill.whenWhole();
}

// A read behind the window, whose rows the reader follows; the list takes the last ones as soon as they are in.
Feed followed(RowReader& reader, Ref<RowPages> pages, const std::function<void()>& pagesCome)
{
    auto feed = std::make_shared<RowFeed>(std::move(pages));
    reader.follow(*feed);
    feed->callWhenRead(pagesCome);
    return feed;
}

// The column of a kept sort that the list makes, as the reader puts the rows in its order.
struct KeptColumn {
    int column = -1;
    QString name, type, sortType;
    bool descending = false;
};

KeptColumn keptColumnOf(const imListbox& list, const ListFill& fill)
{
    KeptColumn kept{.column = keptShownColumn(fill), .descending = fill.keptHere && fill.keptHere->descending};
    if (kept.column >= 0) {
        kept.name = fill.fields[size_t(kept.column)].DBFieldName;
        kept.type = fill.fields[size_t(kept.column)].DBFieldType;
        kept.sortType = list.ColumnTagAt(kept.column).toString();
    }
    return kept;
}

// Made here, as they read the texts and settings of the session; the arrangement may be made on the reader's thread.
InListOrder inListOrderOf(const KeptColumn& kept, const ListFill& fill, const QStringList& sortedHere)
{
    const auto keptCells = kept.column >= 0 ? std::optional(CellFormatter(kept.type)) : std::nullopt;
    const auto keptKind = ColumnKeys::kindOf(kept.sortType);
    return [keptCells, keptKind, keptColumn = kept.column, descending = kept.descending,
            textColumn = int(fill.fields.size()) + 2, textColumns = int(sortedHere.size())] {
        std::optional<ListOrderOnReader::Kept> inOrder;
        if (keptCells)
            inOrder = ListOrderOnReader::Kept{keptColumn, *keptCells, ColumnKeys(keptKind), descending};
        return std::make_shared<ListOrderOnReader>(std::move(inOrder), textColumn, textColumns);
    };
}

// What the list's pages take from the reads of a fill behind the window, in order: the kept sort's first page found by
// its keys; the first page of a reader of its own, read again where it comes short; and the rest.
struct PagesOfTheFill {
    // The read of the first page where it has one of its own, and the statements that read it again, one after the
    // other, where it comes short, the first of them made only then where `againFirst` is given.
    struct FirstPageRead {
        Feed feed;
        QStringList again;
        std::function<QString()> againFirst;
    };
    struct Reads {
        std::shared_ptr<KeptSortFirstPageRead> keptFirstPage;
        Feed rest;
        std::function<Feed()> restLater;
    };

    imListbox* list;
    std::shared_ptr<RowReader> reader;
    std::shared_ptr<FirstPageRead> firstPage = std::make_shared<FirstPageRead>();
    std::function<Feed(const QString&)> readFirstPage;
    bool firstPageNamed = false;
    std::shared_ptr<bool> firstPageTaken;
    std::shared_ptr<Reads> reads = std::make_shared<Reads>();
    std::function<Feed()> readArranged;
    int keptColumn = -1;
    int idColumn = 0;
    bool firstRowsToCome = false;
    std::function<void()> whenFirstRows, whenFirstPage, whenWhole;
    std::function<bool(const DatabaseException&)> whenReadFails;
    std::shared_ptr<bool> firstPageCame = std::make_shared<bool>(false);

    // Whether more is to come.
    bool operator()(bool all) const
    {
        try {
            const bool hadRows = list->arrivedRowCount() > 0;
            bool more = true;
            if (reads->keptFirstPage && !takeKeptFirstPage(all, more))
                return true;
            takeFirstPage(all, more);
            takeRest(all, more);
            tellWhatCame(hadRows, more);
            return more;
        } catch (const DatabaseException& error) {
            list->holdsOnlyAPart = list->arrivedRowCount() > 0;
            if (!whenReadFails || !whenReadFails(error))
                records::reportSearchError(error, list->arrivedRowCount());
            return false;
        }
    }

    void add(RowFeed& feed, bool all) const
    {
        if (all)
            reader->addAll(feed);
        else
            reader->addSlice(feed);
    }

    // False while its keys are still being read.
    bool takeKeptFirstPage(bool all, bool& more) const
    {
        const auto state = reads->keptFirstPage->step(all, keptColumn, idColumn);
        if (state == KeptSortFirstPageRead::State::reading)
            return false;
        if (state == KeptSortFirstPageRead::State::read) {
            RowFeed page(RowPages::ofRows(reads->keptFirstPage->page()));
            reader->follow(page);
            reader->addAll(page);
            reader->cut(page);
            more = !reads->keptFirstPage->holdsEveryRow();
        }
        reads->keptFirstPage = nullptr;
        if (more)
            reads->rest = readArranged();
        more = more && reads->rest;
        return true;
    }

    void takeFirstPage(bool all, bool& more) const
    {
        while (!*firstPageTaken) {
            add(*firstPage->feed, all);
            if (!firstPage->feed->AtEnd())
                break;
            reader->cut(*firstPage->feed);
            // Its rows are the list's first ones, which the page read again gives first as well.
            if (list->arrivedRowCount() < kFirstPageRows && firstPage->againFirst)
                if (const QString made = std::exchange(firstPage->againFirst, {})(); !made.isEmpty())
                    firstPage->again.prepend(made);
            if (list->arrivedRowCount() < kFirstPageRows && !firstPage->again.isEmpty() && imDB::imDatabase) {
                firstPage->feed = readFirstPage(firstPage->again.takeFirst());
                continue;
            }
            *firstPageTaken = true;
            // A shorter first page holds every row, unless it names its records.
            more = firstPageNamed || list->arrivedRowCount() >= kFirstPageRows;
        }
    }

    void takeRest(bool all, bool& more) const
    {
        if (*firstPageTaken && more && reads->restLater)
            reads->rest = std::exchange(reads->restLater, {})();
        if (*firstPageTaken && more && !reads->rest)
            more = false;
        if (*firstPageTaken && more) {
            add(*reads->rest, all);
            more = !reads->rest->AtEnd();
            if (!more)
                reader->cut(*reads->rest);
        }
    }

    void tellWhatCame(bool hadRows, bool more) const
    {
        if (firstRowsToCome && !hadRows && list->arrivedRowCount() > 0)
            whenFirstRows();
        if (!*firstPageCame && (list->arrivedRowCount() >= kFirstPageRows || !more)) {
            *firstPageCame = true;
            whenFirstPage();
        }
        if (!more) {
            reader->sortByOrderColumns();
            whenWhole();
        }
    }
};

// Begins the reads behind the window that the way of the fill asks for, other than that of a page named by its
// records, `restRead`, which has begun: the first page's of its own, the kept sort's keys, the rest.
PagesOfTheFill beginReads(imListbox& list, const ListFill& fill, Database& connection, const FillWay& way,
                          const std::shared_ptr<RowReader>& reader, const QStringList& sortedHere,
                          const std::function<Feed()>& readTheRestInOrder, const Feed& restRead)
{
    using enum FillWay::FirstPage;
    const auto pagesCome = list.PagesComeCall();
    PagesOfTheFill pages{.list = &list, .reader = reader};
    pages.readFirstPage = [reader, values = way.firstPageValues, pagesCome](const QString& query) {
        return followed(*reader, imDB::connection().SelectRecordsInBackground(query, reader->idColumn(), {}, values),
                        pagesCome);
    };
    const auto readGathered = [&] {
        return followed(*reader,
                        connection.SelectGatheredRecordsInBackground(way.firstPageQuery, way.firstPageParts,
                                                                     way.firstPageGathered, reader->idColumn(),
                                                                     way.firstPageValues),
                        pagesCome);
    };
    if (way.firstPage == ownReader || way.firstPage == namedOnOwnReader)
        *pages.firstPage = {way.firstPageParts.isEmpty() ? pages.readFirstPage(way.firstPageQuery) : readGathered(),
                            way.firstPageAgainQueries, way.firstPageAgainFirst};
    pages.firstPageTaken = std::make_shared<bool>(!pages.firstPage->feed);
    const KeptColumn kept = keptColumnOf(list, fill);
    const InListOrder inListOrder = inListOrderOf(kept, fill, sortedHere);
    const QString arrangedOrder = lists::arrangedOrder(connection, fill);
    if (way.firstPage == keptSortKeys)
        pages.reads->keptFirstPage = readKeptFirstPage(
            connection,
            KeptSortFirstPage(records::sqlName(kept.name), kept.type, kept.sortType, kept.descending, kFirstPageRows),
            reader->select(), fill.from, arrangedOrder.section(" BY ", 1), inListOrder);
    const QString rest =
        reader->select() + fill.from +
        (pages.reads->keptFirstPage ? arrangedOrder : completeOrder(fill.order, &connection, fill.keptTerm));
    pages.readArranged = [rest, values = fill.values, inListOrder, reader, keptRecords = fill.keptRecords,
                          ofIds = reader->selectOfIds(fill.table), pagesCome]() -> Feed {
        if (!imDB::imDatabase)
            return nullptr;
        return followed(*reader,
                        imDB::connection().SelectArrangedRecordsInBackground(rest, inListOrder, reader->idColumn(),
                                                                             ofIds, values, keptRecords),
                        pagesCome);
    };
    if (!way.arranged && way.restAfterFirstPage)
        pages.reads->restLater = readTheRestInOrder;
    else if (!way.arranged)
        pages.reads->rest = restRead ? restRead : readTheRestInOrder();
    else if (!pages.reads->keptFirstPage && way.restAfterFirstPage)
        pages.reads->restLater = pages.readArranged;
    else if (!pages.reads->keptFirstPage)
        pages.reads->rest = pages.readArranged();
    pages.firstPageNamed = way.firstPage == namedOnOwnReader;
    pages.keptColumn = kept.column;
    pages.idColumn = int(fill.fields.size());
    pages.firstRowsToCome = way.firstRowsToCome();
    pages.whenFirstRows = fill.whenFirstRows;
    pages.whenFirstPage = fill.whenFirstPage;
    pages.whenWhole = fill.whenWhole;
    pages.whenReadFails = fill.whenReadFails;
    return pages;
}

} // namespace

namespace {

QStringList sortedHereOf(const ListFill& fill)
{
    return imDB::imDatabase->LeavesLanguageOrderToTheCaller() ? fill.textOrder : QStringList();
}

} // namespace

bool readsEveryRowAtOnce(const ListFill& fill)
{
    return !imDB::connection().ReadsInBackground() || (fill.everyRowAtOnce && sortedHereOf(fill).isEmpty());
}

bool addRows(imListbox& list, const ListFill& fill)
{
    using enum FillWay::FirstPage;
    list.keepRecordTags(fill.module, amountColumns(fill.fields));
    Database& connection = imDB::connection();
    const QStringList sortedHere = sortedHereOf(fill);
    if (!connection.ReadsInBackground()) {
        addEveryRowAtOnce(list, fill, connection, sortedHere, fill.order);
        return false;
    }
    if (readsEveryRowAtOnce(fill)) {
        addEveryRowAtOnce(list, fill, connection, sortedHere,
                          completeOrder(fill.order, &connection, fill.keptTerm, fill.searches));
        return false;
    }
    FillWay way = wayOf(connection, fill, sortedHere, RowReader::selectOf(fill.fields, sortedHere));
    // Rows that the engine cannot give in the language's order are sorted once the last has come, by the list unless
    // the reader does.
    const auto reader = std::make_shared<RowReader>(list, fill.fields, sortedHere, way.arranged);
    reader->onRowsReplaced(fill.whenReplaced);
    reader->keepRowsOf(fill.saved, fill.table);
    const auto readTheRestInOrder = [reader, fill, pagesCome = list.PagesComeCall()]() -> Feed {
        if (!imDB::imDatabase)
            return nullptr;
        return followed(*reader, readInOrder(imDB::connection(), *reader, fill), pagesCome);
    };
    // The rest of a page named by its records is read from before that page, which takes as long as a scan where the
    // records must still match a search: its reader does not wait for the page here. Nor does that of a search while
    // its index is asked whether the page needs a reader of its own.
    const auto restRead = way.firstPage == namedAtOnce || way.unlessFewCandidates ? readTheRestInOrder() : nullptr;
    if (way.unlessFewCandidates && (fewCandidates(connection, fill.from) ||
                                    !connection.SortsFirstRowsSooner(way.firstPageQuery, asPlanned(fill.values))))
        way.firstPage = withTheRest;
    if (way.firstPage == walkedAtOnce || way.firstPage == namedAtOnce)
        addAllOf(connection, *reader, way.firstPageQuery, way.firstPageValues);
    if (way.firstPage == walkedAtOnce && list.arrivedRowCount() < kFirstPageRows) {
        reader->sortByOrderColumns();
        fill.whenWhole();
        return false;
    }
    list.AddRowsInPages(beginReads(list, fill, connection, way, reader, sortedHere, readTheRestInOrder, restRead));
    list.findRowsAheadBy(TypedRowLookup::of(list, fill, connection));
    return way.arranged && keptShownColumn(fill) >= 0;
}

void showStoredRecord(imListbox& list, const std::vector<RecordField>& fields, const QString& table, qint64 id,
                      int listRow)
{
    const RowReader reader(list, fields);
    const auto stored = imDB::connection().SelectSQL(reader.selectOne(table), {id});
    for (const RowSet& row : *stored)
        reader.replace(listRow, row);
}

} // namespace lists
