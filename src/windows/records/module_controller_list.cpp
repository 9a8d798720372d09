// Filling the module's list.
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/util/logging.h"
#include "model/lists/kept_sort_first_page.h"
#include "model/lists/list_columns.h"
#include "model/lists/module_list.h"
#include "model/records/record_statements.h"
#include "platform/base/language_order.h"
#include "platform/base/timer.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "windows/lists/list_selection.h"
#include "windows/lists/main_list_sort.h"
#include "windows/main/boxes/data/data_box.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"

#include <QScopeGuard>

#include <deque>
#include <limits>

namespace {

// One for each column of the list; a column that no field claims has a field without a name. Nullopt after a failure,
// which is shown.
std::optional<std::vector<RecordField>> fieldsByColumn(const ModuleInfo& module)
{
    const auto fields = records::retrieveFields(records::FieldList::list, module.word);
    if (!fields)
        return std::nullopt;
    return records::byListColumn(*fields);
}

void setHeaders(imListbox& list, const std::vector<RecordField>& fields)
{
    for (int column = 0; column < std::ssize(fields) && column < list.ColumnCount(); ++column) {
        const RecordField& field = fields[column];
        const QString caption =
            field.JSON.isEmpty() ? field.Caption : imDB::imJSONValue(field.JSON, "Caption", field.Caption);
        lists::setUpColumn(list, column, {caption, field.DBFieldType, field.SortType});
    }
}

// Answers the field of each column; nullopt after a failure, which is shown.
std::optional<std::vector<RecordField>> setUpColumns(imListbox& list, const ModuleInfo& module)
{
    auto fields = fieldsByColumn(module);
    if (!fields)
        return std::nullopt;
    Main::WindowMain->imGetMainListSort()->SetFields(list, *fields);
    list.SetColumnCount(int(fields->size()));
    list.SetColumnWidths(lists::storedColumnWidths(list.Name(), module.table));
    setHeaders(list, *fields);
    return fields;
}

// The rows of a long list come in pages, and the first of them at once.
constexpr int kFirstPageRows = 200;
// A list this long is sorted by a header click as the engine reads it again, rather than by sorting every row itself;
// a shorter one sorts at once and keeps its selection.
constexpr int kEngineSortsFrom = 20'000;

// The term by which the engine orders the column exactly as the list's own header sort does (ModuleList); empty where
// it cannot. The list sorts what its cells show (lists::CellFormatter): a text column in the order of the user's
// language; a number column by the value that it reads in each cell, the cells that show no number after all numbers
// and among themselves by their texts as they are; any other column, and a text column with the quick sort, by the
// case-folded texts. Ties keep the order in which the rows came.
QString engineOrder(const imListbox& list, int column, const RecordField& field)
{
    if (field.DBFieldName.isEmpty())
        return {};
    const QString sortType = list.ColumnTagAt(column).toString();
    const QString name = records::sqlName(field.DBFieldName);
    const bool inLanguage = text::same(sortType, "TEXT") && !imDB::SUPRT->DoQuickSort;
    if (inLanguage && text::same(field.DBFieldType, "text"))
        return imDB::imDatabase->LeavesLanguageOrderToTheCaller() ? QString() : imDB::imDatabase->OrderedText(name);
    const auto order = lists::sqlOrderOf(name, field.DBFieldType, sortType, imDB::connection());
    return order ? order->term() : QString();
}

// The order of the module's kept sort and then the list's own, where the engine can give it; else empty, and the list
// sorts itself once the rows are in.
QString keptOrder(const imListbox& list, imModul module, const std::vector<RecordField>& fields, const QString& order)
{
    const auto kept = Main::WindowMain->imGetMainListSort()->Kept(list, module);
    if (!kept || kept->column >= std::ssize(fields))
        return {};
    QString terms = engineOrder(list, kept->column, fields[kept->column]);
    if (terms.isEmpty())
        return {};
    if (kept->descending)
        terms += " DESC";
    if (!order.isEmpty())
        terms += ", " + order.section(" BY ", 1);
    return " ORDER BY " + terms;
}

// The terms of an ORDER BY clause: split at its commas, but not at those inside a term's parentheses or texts.
QStringList termsOf(const QString& order)
{
    QStringList terms;
    QString term;
    int depth = 0;
    bool inText = false;
    for (const QChar character : order.section(" BY ", 1)) {
        if (character == u'\'')
            inText = !inText;
        else if (!inText && (character == u'(' || character == u')'))
            depth += character == u'(' ? 1 : -1;
        if (character == u',' && depth == 0 && !inText)
            terms << std::exchange(term, {});
        else
            term += character;
    }
    terms << term;
    terms.removeIf([](const QString& each) { return each.trimmed().isEmpty(); });
    return terms;
}

// Each term of the ORDER BY clause, and the id last, so that the rows have one order whatever the plan; for a read of
// every row, as the engine orders them by a scan and a sort.
QString completeOrder(const QString& order, const Database* scanning = nullptr)
{
    if (order.isEmpty())
        return {};
    QStringList terms = termsOf(order);
    terms << "id";
    for (QString& term : terms)
        term = scanning ? scanning->ScannedOrderTerm(term.trimmed()) : term.trimmed();
    return " ORDER BY " + terms.join(", ");
}

// The keys of the texts of `count` columns from `first` on in the order of the user's language, one after the other,
// each closed by a zero byte, which no key holds: the keys of two rows then compare as their first columns do, and
// where those are equal as the next ones do.
QByteArray languageKeyOf(const RowSet& row, int first, int count)
{
    QByteArray key;
    for (int column = first; column < first + count; ++column)
        key += text::LanguageOrder::user().key(row.StringAt(column)) + '\0';
    return key;
}

// The columns whose cells show amounts; their rows keep the stored amount where a cell shows it rounded
// (ListField::keepRecordTags).
std::vector<int> amountColumns(const std::vector<RecordField>& fields)
{
    std::vector<int> columns;
    for (int column = 0; column < std::ssize(fields); ++column)
        if (lists::CellFormatter(fields[size_t(column)].DBFieldType).showsAmounts())
            columns.push_back(column);
    return columns;
}

// A cell for each field, then the record's id and Linkbox text, from which the row's tag is made, and the stored
// amount of each amount column that its cell shows rounded, from which the cell's tag is made. Given the columns
// of an order, it also reads them, and unless the rows come in their order already it keeps for each row added a key
// of their texts in the order of the user's language, by which the list can be sorted.
class RowReader {
public:
    RowReader(imListbox& list, const std::vector<RecordField>& fields, const QStringList& orderColumns = {},
              bool comeInOrder = false)
        : m_list(list), m_orderColumnCount(int(orderColumns.size())), m_keepsOrderKeys(!comeInOrder)
    {
        for (const RecordField& field : fields) {
            m_columns += (field.DBFieldName.isEmpty() ? QString("NULL") : records::sqlName(field.DBFieldName)) + ",";
            m_formatters.emplace_back(field.DBFieldType);
        }
        m_columns += "id,Linkbox";
        for (const QString& column : orderColumns)
            m_columns += "," + column;
        m_amountColumns = amountColumns(fields);
    }

    QString select() const { return "SELECT " + m_columns + " "; }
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

    // The row of a record saved before its row came (among those of keepRowsOf).
    static constexpr int kRowToCome = -1;
    // The records saved here while the list fills, by their ids, and their rows, which they keep, as once it has
    // filled: a read passes over them, wherever it gives them. A record saved before its row came, kRowToCome, is read
    // again from `table` as its row comes, which then is its row: a server's read gives the rows as they were when
    // it began.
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
        const QStringList cells = cellsOf(row);
        for (int column = 0; column < cells.size(); ++column)
            m_list.SetCellTextAt(listRow, column, cells[column]);
    }

    // Every row of the feed.
    void addAll(RowFeed& feed)
    {
        const Silenced silenced(m_list.imRowsAdded);
        Place& place = m_places[&feed];
        feed.addAll([this, &place](const RowSet& row) { add(place, row); });
    }
    // The rows of the feed that have come, as many as a slice of time takes; answers whether rows are still to come.
    bool addSlice(RowFeed& feed)
    {
        const Silenced silenced(m_list.imRowsAdded);
        Place& place = m_places[&feed];
        return feed.addSlice([this, &place](const RowSet& row) { add(place, row); });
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
        QStringList cells = cellsOf(read);
        const QString id = cells[columnCount()];
        const auto saved = m_saved ? m_saved->constFind(id) : QHash<QString, int>::const_iterator();
        Ref<RowSet> stored;
        if (m_saved && saved != m_saved->cend()) {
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
            cells = cellsOf(*stored);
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
        if (place.row < m_list.arrivedRowCount()) {
            if (shows(place.row, cells)) {
                take();
                return;
            }
            if (shows(place.row, cells, columnCount(), columnCount() + 1)) {
                for (int column = 0; column < cells.size(); ++column)
                    m_list.SetCellTextAt(place.row, column, cells[column]);
                take();
                return;
            }
            replaceFrom(place.row);
        }
        m_list.AddRow(cells);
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

    int columnCount() const { return int(m_formatters.size()); }

    // Whether the row of the list shows the cells from `first` up to `end`: all of them with the record's id and
    // Linkbox, or its id alone.
    bool shows(int listRow, const QStringList& cells, int first = 0, int end = -1) const
    {
        end = end < 0 ? columnCount() + 2 : end;
        try {
            for (int column = first; column < end; ++column)
                if (m_list.CellTextAt(listRow, column) != cells[column])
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

    QStringList cellsOf(const RowSet& row) const
    {
        const int count = columnCount();
        QStringList cells;
        cells.reserve(count + 2);
        for (int column = 0; column < count; ++column)
            cells << m_formatters[size_t(column)](row, column);
        cells << row.StringAt(count) << row.StringAt(count + 1);
        for (const int column : m_amountColumns) {
            const auto stored = m_formatters[size_t(column)].hiddenValue(row, column);
            cells << (stored ? QString::number(*stored, 'g', QLocale::FloatingPointShortest) : QString());
        }
        return cells;
    }

    imListbox& m_list;
    QString m_columns;
    std::vector<lists::CellFormatter> m_formatters;
    std::vector<int> m_amountColumns;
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
};

// The order of the list's own sorts, made by the reader of a long list where the engine gives neither that of the
// kept sort nor the language's order of the statement's texts: first the kept column as the list sorts what its cells
// show (lists::ColumnKeys), the other way round when descending, then the order's texts in the user's language, and
// rows equal in both keep the engine's order, as they do when the list sorts itself by the order's texts and then by
// the kept column. The cells are made as the list makes them (lists::CellFormatter), on the reader's thread.
class ListOrderOnReader : public RowArrangement {
public:
    struct Kept {
        int column;
        lists::CellFormatter cells;
        lists::ColumnKeys keys;
        bool descending;
    };

    ListOrderOnReader(std::optional<Kept> kept, int firstTextColumn, int textColumnCount)
        : m_kept(std::move(kept)), m_firstTextColumn(firstTextColumn), m_textColumnCount(textColumnCount)
    {}

    void add(const RowSet& row) override
    {
        if (m_kept)
            m_kept->keys.add(m_kept->cells(row, m_kept->column));
        if (m_textColumnCount > 0) {
            const QByteArray key = languageKeyOf(row, m_firstTextColumn, m_textColumnCount);
            m_textKeys.add({key.constData(), size_t(key.size())});
        }
    }

    int compare(qsizetype first, qsizetype second) const override
    {
        if (m_kept) {
            const int byKept =
                m_kept->descending ? m_kept->keys.compare(second, first) : m_kept->keys.compare(first, second);
            if (byKept != 0)
                return byKept;
        }
        return m_textColumnCount > 0 ? m_textKeys.compare(first, second) : 0;
    }

private:
    std::optional<Kept> m_kept;
    int m_firstTextColumn;
    int m_textColumnCount;
    lists::PackedKeys<char> m_textKeys;
};

// Whether the reader of a long list puts its rows in the list's own order where the engine cannot: a server's, whose
// SQL has no functions of the list's order (Database::ListCollation).
bool readerOrdersFor(const Database& connection)
{
    return connection.ReadsInBackground() && connection.ListCollation().isEmpty();
}

// The first page of a long list with a kept sort that the reader of a server's list makes (lists::KeptSortFirstPage),
// before the read of every row begins: the read of each record's key, then that of the page's rows, each from a session
// of its own, taken between events. `readPage` starts the read of the page's rows, in the order of the list, or
// answers nil where the page cannot be named.
class KeptSortFirstPageRead {
public:
    enum class State { reading, read, notFound };

    KeptSortFirstPageRead(std::shared_ptr<lists::KeptSortFirstPage> finder, Ref<RowPages> keys,
                          std::function<Ref<RowPages>(const lists::KeptSortFirstPage&)> readPage)
        : m_finder(std::move(finder)), m_keys(std::move(keys)), m_readPage(std::move(readPage))
    {}

    // Takes what has come, for a slice of time, or with `all` until the page is read. Once it is, whether it is the
    // page found (lists::KeptSortFirstPage::isThePage), whose kept column and id are at `keptColumn` and `idColumn`.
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
    std::shared_ptr<lists::KeptSortFirstPage> m_finder;
    Ref<RowPages> m_keys;
    std::function<Ref<RowPages>(const lists::KeptSortFirstPage&)> m_readPage;
    Ref<RowPages> m_pageRows;
    std::deque<Ref<RowSet>> m_taken; // pages taken but not yet gone through
    Ref<RowSet> m_page;
};

// The values of a statement whose plan is asked for: the engine plans a list of ids as a value without reading it, and
// an empty one spares the window's thread a copy of megabytes (10 ms at a million ids).
QVariantList asPlanned(QVariantList values)
{
    for (QVariant& value : values)
        if (value.typeId() == QMetaType::QByteArray)
            value = QByteArray();
    return values;
}

// `from` for a statement that walks an index in the order of the user's language or of a kept sort. On a file such an
// index holds its rows under a condition (imDB::Schema::kInOrderCondition), which the engine walks only for a
// statement that carries it. A read by a scan and a sort does not: the engine would walk such an index to every row in
// its place, as its estimates take an index under a condition for a short one, which reads the table's pages in the
// index's order, several times later than the scan.
QString walking(const QString& from, const Database& connection)
{
    if (connection.ListCollation().isEmpty())
        return from;
    const QString where = " WHERE ";
    const QString condition = where + imDB::Schema::kInOrderCondition;
    // The table comes first, so that the first WHERE is the statement's own.
    const qsizetype at = from.indexOf(where);
    if (at < 0)
        return from.trimmed() + condition + u' ';
    return from.left(at) + condition + " AND (" + from.sliced(at + where.size()).trimmed() + ") ";
}

// The statement of `select`, `from` and `order`, which walks an index in its order where one gives it, else scans.
QString walkedWhereIndexed(Database& connection, const QString& select, const QString& from, const QString& order,
                           const QVariantList& values)
{
    const QString conditioned = walking(from, connection);
    if (conditioned == from)
        return select + from + order;
    const QString walked = select + conditioned + order;
    return connection.SortsEveryRow(walked, asPlanned(values)) ? select + from + order : walked;
}

// The rows in order, read on another thread, by a scan and a sort, which is fastest over all rows. Where the engine
// keeps its sorts in memory (the temporary files of an encrypted file would hold the rows unencrypted), a sort of every
// row would take as much memory again as the list that it fills: there the reader walks the index that gives the
// order, where there is one and every row is read, and else sorts only the ids by the terms of the order and reads the
// rows by their ids in that order.
Ref<RowPages> readInOrder(Database& connection, const RowReader& reader, const QString& table, const QString& from,
                          const QString& order, bool searches, const QVariantList& values)
{
    const QString scanned = reader.select() + from + completeOrder(order, &connection);
    if (!connection.SortsInMemory())
        return connection.SelectRecordsInBackground(scanned, reader.idColumn(), {}, values);
    const QString walked = reader.select() + walking(from, connection) + completeOrder(order);
    if (!searches && !connection.SortsEveryRow(walked, asPlanned(values)))
        return connection.SelectRecordsInBackground(walked, reader.idColumn(), {}, values);
    return connection.SelectRecordsInBackground("SELECT id " + from + completeOrder(order, &connection),
                                                reader.idColumn(), reader.selectOne(table), values);
}

// Whether the table may hold as many records as a long list; its largest id tells at once.
bool mayBeLong(Database& connection, const QString& table)
{
    return connection.SelectValue("SELECT max(id) FROM " + table).IntegerValue() >= kEngineSortsFrom;
}

// The first page of a kept sort that the reader makes, read before every row (KeptSortFirstPageRead); the server's
// order of the statement, `orderTerms`, gives the order of the rows that tie in that sort. `inListOrder` makes the
// reader's arrangement of the rows in the list's order.
std::shared_ptr<KeptSortFirstPageRead>
readKeptFirstPage(Database& connection, lists::KeptSortFirstPage finder, const QString& select, const QString& from,
                  const QString& orderTerms, const std::function<std::shared_ptr<RowArrangement>()>& inListOrder)
{
    const auto found = std::make_shared<lists::KeptSortFirstPage>(std::move(finder));
    const auto readPage = [select, from, orderTerms, inListOrder](const lists::KeptSortFirstPage& page) {
        const QString query = page.pageQuery(select, from, orderTerms);
        if (query.isEmpty() || !imDB::imDatabase)
            return Ref<RowPages>();
        return imDB::connection().SelectArrangedInBackground(query, inListOrder());
    };
    return std::make_shared<KeptSortFirstPageRead>(found, connection.SelectInBackground(found->keysQuery(from)),
                                                   readPage);
}

// Where an index walks to the first rows in order, the first page is read at once by that plan. The rest is read on
// another thread by the plan of a scan and a sort, which is twice as fast over all rows, and is added between events;
// that read starts from the first row and passes over the rows of the first page that it gives in their places: it
// sees what was committed when it began, and from a record that another connection added or removed in the meantime
// on, its rows take the places of the first page's. So do the rows that a read gives after a write to the file, from
// the first row that the write changed on (`whenReplaced`, which keeps the selection of the rows that go). A search,
// whose first rows in order may lie anywhere in the table, and an order that no index gives come from other threads in
// a long table, so that the window goes on while the engine reads: where the engine sorts the first rows for a LIMIT
// sooner than all of them, the first page from a read of its own, else from the read of all; the first row is selected
// once it comes, unless a row was selected meanwhile. A backend that cannot order texts as the user's language does (a
// CubeSQL server knows no collation of ours, a MySQL server may have none for that language) gives the rows in its
// plain or its default order; the list then sorts the rows by the texts of the order (`textOrder`) itself, once the
// last has come, and then by `keptHere`, a kept sort that the engine does not give. Sorting every row would hold the
// window of a long list: there a server's reader puts them in both orders before it hands on the first
// (ListOrderOnReader), and the window only adds them. Where only a kept sort is the reader's, the first page comes
// before that read of every row begins (KeptSortFirstPageRead), and that read passes over the page's records.
// `whenFirstRows` runs as the first rows come from another thread, `whenFirstPage` once a first page's worth of rows
// or every row has come from there, `whenWhole` once every row has come, and
// `whenReplaced(from, replace)` before the rows from `from` on go, which `replace` does. `values` are those of the `?`
// of `from`, which only a file's statements have; `firstPageValues`, where given, those by which it names the records
// that likely come first, as those that the list showed first before it is read again by the ids of its rows: that
// page is read at once beside the rest, which gives every row, and whose rows take its places where they differ.
// `namedFrom`, where given, names the same rows as `from` among those whose ids `firstPageValues` name, where `from`
// does not name them itself.
// Else `firstRowsFrom`, where given, names the same rows as `from` for a first page of its own, by a plan that walks
// in the order where that of `from` would take every row first.
// `saved` holds the records saved here while the list fills and their rows, which they keep, and `keptRecords` their
// ids for a server's reader that reads the rows again by their ids, which then need not read every row again for them.
// Answers whether the rows come in the order of `keptHere`.
bool addRows(imListbox& list, imModul module, const std::vector<RecordField>& fields, const QString& table,
             const QString& from, const QString& firstRowsFrom, const QVariantList& values,
             const QVariantList& firstPageValues, const QString& namedFrom, const QString& order,
             const QStringList& textOrder, bool searches, const std::optional<imUI::imMainListSort::KeptSort>& keptHere,
             const std::function<void()>& whenFirstRows, const std::function<void()>& whenFirstPage,
             const std::function<void()>& whenWhole,
             const std::function<void(int from, const std::function<void()>& replace)>& whenReplaced,
             const std::shared_ptr<QHash<QString, int>>& saved,
             const std::shared_ptr<const sql::KeptRecords>& keptRecords)
{
    list.keepRecordTags(module, amountColumns(fields));
    Database& connection = imDB::connection();
    const auto addAllOf = [&](RowReader& reader, const QString& query, const QVariantList& named = {}) {
        RowFeed feed(RowPages::ofRows(connection.SelectSQL(query, named.isEmpty() ? values : named)));
        reader.follow(feed);
        reader.addAll(feed);
        reader.cut(feed);
    };
    const QStringList sortedHere = imDB::imDatabase->LeavesLanguageOrderToTheCaller() ? textOrder : QStringList();
    if (!connection.ReadsInBackground()) {
        RowReader reader(list, fields, sortedHere);
        addAllOf(reader, reader.select() + from + order);
        reader.sortByOrderColumns();
        whenWhole();
        return false;
    }
    const bool mayBe = mayBeLong(connection, table);
    const bool keptIsShown = keptHere && keptHere->column >= 0 && keptHere->column < std::ssize(fields);
    const bool arranges = mayBe && (keptIsShown || !sortedHere.isEmpty()) && readerOrdersFor(connection);
    // Rows that the engine cannot give in the language's order are sorted once the last has come, by the list unless
    // the reader does.
    const auto reader = std::make_shared<RowReader>(list, fields, sortedHere, arranges);
    reader->onRowsReplaced(whenReplaced);
    reader->keepRowsOf(saved, table);
    const bool firstPageNamed = !firstPageValues.isEmpty();
    const bool firstPageWalked = !firstPageNamed && !firstRowsFrom.isEmpty();
    const QString firstPage =
        walkedWhereIndexed(connection, reader->select(), firstPageWalked ? firstRowsFrom : from,
                           completeOrder(order) + QString(" LIMIT %1").arg(kFirstPageRows), values);
    const bool atOnce = !arranges && (!mayBe || (!searches && !connection.SortsEveryRow(firstPage, asPlanned(values))));
    if (atOnce) {
        addAllOf(*reader, firstPage);
        if (list.arrivedRowCount() < kFirstPageRows) {
            reader->sortByOrderColumns();
            whenWhole();
            return false;
        }
    }
    // A first page of records that `namedFrom` names by their ids, a few hundred, is read at once, as one that an index
    // walks: a reader of its own would open its connection first, which takes longer than the read. The rest passes
    // over its rows as over those of such a walk.
    const bool namedAtOnce = !atOnce && !arranges && firstPageNamed && !namedFrom.isEmpty();
    if (namedAtOnce)
        addAllOf(*reader,
                 reader->select() + namedFrom + completeOrder(order) + QString(" LIMIT %1").arg(kFirstPageRows),
                 firstPageValues);
    // Where the engine sorts the first rows for a LIMIT much sooner than all of them, the first page comes from a
    // reader of its own, beside the reader of the rest, which passes over that page's records once it is in.
    std::shared_ptr<RowFeed> firstPageFeed;
    if (!atOnce && !namedAtOnce && !arranges &&
        (firstPageNamed || firstPageWalked || connection.SortsFirstRowsSooner(firstPage, asPlanned(values)))) {
        firstPageFeed = std::make_shared<RowFeed>(connection.SelectRecordsInBackground(
            firstPage, reader->idColumn(), {}, firstPageNamed ? firstPageValues : values));
        reader->follow(*firstPageFeed);
    }
    const auto firstPageTaken = std::make_shared<bool>(!firstPageFeed);
    const int keptColumn = keptIsShown ? keptHere->column : -1;
    const QString keptName = keptIsShown ? fields[size_t(keptColumn)].DBFieldName : QString();
    const QString keptType = keptIsShown ? fields[size_t(keptColumn)].DBFieldType : QString();
    const QString keptSortType = keptIsShown ? list.ColumnTagAt(keptColumn).toString() : QString();
    const bool descending = keptHere && keptHere->descending;
    // Made here, as they read the texts and settings of the session; the arrangement may be made on the reader's
    // thread.
    const auto keptCells = keptColumn >= 0 ? std::optional(lists::CellFormatter(keptType)) : std::nullopt;
    const auto keptKind = lists::ColumnKeys::kindOf(keptSortType);
    const auto inListOrder = [=, textColumn = int(fields.size()) + 2, textColumns = int(sortedHere.size())] {
        std::optional<ListOrderOnReader::Kept> kept;
        if (keptCells)
            kept = ListOrderOnReader::Kept{keptColumn, *keptCells, lists::ColumnKeys(keptKind), descending};
        return std::make_shared<ListOrderOnReader>(std::move(kept), textColumn, textColumns);
    };
    struct Reads {
        std::shared_ptr<KeptSortFirstPageRead> keptFirstPage;
        std::shared_ptr<RowFeed> rest;
    };
    const auto reads = std::make_shared<Reads>();
    // Rows that tie in a kept sort that the reader makes keep the order in which they are read, which the id gives
    // where the statement has none.
    const QString arrangedOrder = order.isEmpty() ? QString(" ORDER BY id") : completeOrder(order, &connection);
    // Its statements name no value (only a file's do).
    if (arranges && keptIsShown && sortedHere.isEmpty() && !keptName.isEmpty() && values.isEmpty())
        reads->keptFirstPage = readKeptFirstPage(
            connection,
            lists::KeptSortFirstPage(records::sqlName(keptName), keptType, keptSortType, descending, kFirstPageRows),
            reader->select(), from, arrangedOrder.section(" BY ", 1), inListOrder);
    const QString rest =
        reader->select() + from + (reads->keptFirstPage ? arrangedOrder : completeOrder(order, &connection));
    const auto readArranged = [rest, values, inListOrder, reader, keptRecords,
                               ofIds = reader->selectOfIds(table)]() -> std::shared_ptr<RowFeed> {
        if (!imDB::imDatabase)
            return nullptr;
        auto feed = std::make_shared<RowFeed>(imDB::connection().SelectArrangedRecordsInBackground(
            rest, inListOrder, reader->idColumn(), ofIds, values, keptRecords));
        reader->follow(*feed);
        return feed;
    };
    if (!arranges) {
        reads->rest = std::make_shared<RowFeed>(readInOrder(connection, *reader, table, from, order, searches, values));
        reader->follow(*reads->rest);
    } else if (!reads->keptFirstPage)
        reads->rest = readArranged();
    const auto add = [reader](RowFeed& from, bool all) {
        if (all)
            reader->addAll(from);
        else
            reader->addSlice(from);
    };
    list.AddRowsInPages([&list, reader, add, firstPageFeed, firstPageNamed, firstPageTaken, reads, readArranged,
                         keptColumn, idColumn = int(fields.size()), firstRowsToCome = !atOnce && !namedAtOnce,
                         whenFirstRows, whenFirstPage, firstPageCame = std::make_shared<bool>(false),
                         whenWhole](bool all) {
        try {
            const bool hadRows = list.arrivedRowCount() > 0;
            bool more = true;
            if (const auto keptFirstPage = reads->keptFirstPage) {
                const auto state = keptFirstPage->step(all, keptColumn, idColumn);
                if (state == KeptSortFirstPageRead::State::reading)
                    return true;
                if (state == KeptSortFirstPageRead::State::read) {
                    RowFeed page(RowPages::ofRows(keptFirstPage->page()));
                    reader->follow(page);
                    reader->addAll(page);
                    reader->cut(page);
                    more = !keptFirstPage->holdsEveryRow();
                }
                reads->keptFirstPage = nullptr;
                if (more)
                    reads->rest = readArranged();
                more = more && reads->rest;
            }
            if (!*firstPageTaken) {
                add(*firstPageFeed, all);
                if (firstPageFeed->AtEnd()) {
                    *firstPageTaken = true;
                    reader->cut(*firstPageFeed);
                    // A shorter first page holds every row, unless it names its records.
                    more = firstPageNamed || list.arrivedRowCount() >= kFirstPageRows;
                }
            }
            if (*firstPageTaken && more) {
                add(*reads->rest, all);
                more = !reads->rest->AtEnd();
                if (!more)
                    reader->cut(*reads->rest);
            }
            if (firstRowsToCome && !hadRows && list.arrivedRowCount() > 0)
                whenFirstRows();
            if (!*firstPageCame && (list.arrivedRowCount() >= kFirstPageRows || !more)) {
                *firstPageCame = true;
                whenFirstPage();
            }
            if (!more) {
                reader->sortByOrderColumns();
                whenWhole();
            }
            return more;
        } catch (const DatabaseException& error) {
            list.holdsOnlyAPart = list.arrivedRowCount() > 0;
            records::reportSearchError(error, list.arrivedRowCount());
            return false;
        }
    });
    return arranges && keptIsShown;
}

// The connection of an open database file, whose engine has the program's functions and collations of the list's
// orders (Database::ListCollation), which the indexes of those orders use; else null.
Database* fileOfOwnOrders()
{
    if (!imDB::imDatabase)
        return nullptr;
    Database& connection = imDB::connection();
    return connection.ReadsInBackground() && !connection.ListCollation().isEmpty() ? &connection : nullptr;
}

// Starts making the table's missing indexes in the order of the user's language behind the window; whether it lacks
// any.
bool makeIndexesInLanguageOrder(Database& connection, const imDB::Schema& schema, const QString& table)
{
    const QStringList statements = schema.orderedIndexesToMake(table);
    if (!statements.isEmpty())
        connection.ExecuteInBackground(statements);
    return !statements.isEmpty();
}

// Where a long list's kept sort is one that no index gives, an index in that order is made once every row has come,
// on a connection of its own, so that the window does not wait for it (it takes seconds at a million rows): the fills
// after it read their first page by it. A table keeps one, of its list's last such sort, and loses it when the list is
// kept in no such order any more. `term` is the engine's order of the kept column, `order` the whole of the list's.
// The index in the order of the user's language that the login left to be made for a long table is made the same way,
// and first: whether the kept sort needs one of its own depends on it, and is seen after a later fill.
// It comes some seconds after the list's last row, by which time the database may have been closed.
void keepIndexesOfList(Database& connection, const QString& table, const QString& term, const QString& order)
{
    try {
        const imDB::Schema schema(connection, imDB::prefix());
        if (makeIndexesInLanguageOrder(connection, schema, table))
            return;
        if (!mayBeLong(connection, schema.fullName(table)))
            return;
        const bool needed =
            !term.isEmpty() && connection.SortsEveryRow("SELECT id FROM " + schema.quotedName(table) + " WHERE " +
                                                        imDB::Schema::kInOrderCondition + completeOrder(order) +
                                                        QString(" LIMIT %1").arg(kFirstPageRows));
        const QStringList changes = schema.keptIndexChanges(table, term, needed);
        if (!changes.isEmpty())
            connection.ExecuteInBackground(changes);
    } catch (const DatabaseException& error) {
        // The list is whole without it.
        im::logError("[imUI_ToSQL.FillListRows] The indexes of the list's order are left as they are: " +
                     error.Message);
    }
}

// Runs `see` over the file once the list has rested KeptSortIndexDelayMs as its fill `was` left it, unless it was
// filled again meanwhile or the file is closed. What it sees to reads the file's catalogue on the window's thread, and
// a commit of the program's own keeps every reader from the file while it lasts (Database::OwnCommitUnderway), as a
// filing's or an index's made behind the window: the window would stand in that statement unpainted as long, for an
// index that nobody asked for. So the rest begins again while such a commit is under way.
void afterListRests(const std::weak_ptr<int>& fill, int was, std::function<void(Database&)> see,
                    int rest = imUI_ToSQL::KeptSortIndexDelayMs)
{
    callLater(rest, [fill, was, see = std::move(see)]() mutable {
        const auto now = fill.lock();
        if (!now || *now != was)
            return;
        Database* file = nullptr;
        try {
            file = fileOfOwnOrders();
        } catch (const DatabaseException&) {
            // Closed meanwhile.
        }
        if (!file)
            return;
        if (file->OwnCommitUnderway()) {
            // A rest shortened to nothing, as tests have it, would ask again at every event while the commit lasts.
            constexpr int kLeastRestMs = 50;
            afterListRests(fill, was, std::move(see), std::max(imUI_ToSQL::KeptSortIndexDelayMs, kLeastRestMs));
            return;
        }
        see(*file);
    });
}

} // namespace

void imUI_ToSQL::keepIndexesWhenIdle()
{
    afterListRests(m_fill, *m_fill, [table = info().table](Database& file) {
        try {
            makeIndexesInLanguageOrder(file, imDB::Schema(file, imDB::prefix()), table);
        } catch (const DatabaseException& error) {
            // The lists read in that order without them.
            im::logError("[imUI_ToSQL.keepIndexesWhenIdle] The indexes in the language's order are left as they are: " +
                         error.Message);
        }
    });
}

void imUI_ToSQL::setUpListColumns()
{
    setUpColumns(*pListBox(), info());
}

void imUI_ToSQL::FillListRows(imListbox& list)
{
    const WaitCursor waiting;
    ++*m_fill;
    // For this fill alone, also where it ends here.
    const QVariantList firstPageValues = std::exchange(m_firstPageValues, {});
    const bool selectsFirstRow = !std::exchange(m_selectsNoFirstRow, false);
    const auto fields = setUpColumns(list, info());
    if (!fields)
        return;
    const QString kept = keptOrder(list, pMod, *fields, m_listOrder);
    const auto keptSort = Main::WindowMain->imGetMainListSort()->Kept(list, pMod);
    const QString keptTerm =
        kept.isEmpty() ? QString() : engineOrder(list, keptSort->column, (*fields)[size_t(keptSort->column)]);
    // The list does not sort rows that come in the engine's order, or in its own from the reader, so the warning of
    // its sort of a number column, of cells that show no number, is given once every row is in and the sort is set.
    struct Progress {
        bool whole = false;
        bool sortedByNumber = false;
    };
    const auto progress = std::make_shared<Progress>();
    const auto warnWhenDone = [&list, keptSort, progress] {
        if (progress->whole && std::exchange(progress->sortedByNumber, false))
            lists::warnOfCellsThatShowNoNumber(list, keptSort->column, keptSort->descending);
    };
    // A kept sort that the engine gives only by a sort of every row, as one by a column without an index, takes the
    // first page that the last fill of the same rows in that order gave, by the ids of its records, as long as
    // nothing has been written to the database since that fill began: its first rows then come in a few milliseconds
    // at a million rows, where the engine's sort for them took 130 to 200. The rest is read behind it as before. The
    // first rows of a fill are its first page once they have come, as nothing written meanwhile replaces them.
    Database* const file =
        !kept.isEmpty() && firstPageValues.isEmpty() && m_listValues.isEmpty() && !m_listNamedRowsSource.isEmpty()
            ? fileOfOwnOrders()
            : nullptr;
    const auto markBefore = file ? file->WrittenMark() : std::nullopt;
    if (m_keptFirstPage && markBefore && m_keptFirstPage->mark != *markBefore)
        m_keptFirstPage.reset();
    const bool firstPageKept =
        markBefore && m_keptFirstPage && m_keptFirstPage->source == m_listSource && m_keptFirstPage->order == kept;
    const auto keepFirstPage = [this, &list, file, markBefore, source = m_listSource, kept,
                                fill = std::weak_ptr(m_fill), was = *m_fill] {
        const auto current = fill.lock();
        if (!markBefore || !current || *current != was || list.holdsOnlyAPart || !imDB::imDatabase ||
            &imDB::connection() != file || file->WrittenMark() != markBefore)
            return;
        std::vector<qint64> ids;
        for (int row = 0; row < std::min(list.arrivedRowCount(), kFirstPageRows); ++row)
            ids.push_back(lists::numberAt(list, row));
        m_keptFirstPage = KeptFirstPage{source, kept, *markBefore, sql::idListValue(ids)};
    };
    // The first row is selected once it comes, unless a row was selected meanwhile, or a record deleted in the detail
    // view has its neighbour shown ahead of the neighbour's row, which is selected once it comes.
    const auto selectFirstRow = [this, &list, selectsFirstRow, fill = std::weak_ptr(m_fill)] {
        list.imRowsAdded();
        if (selectsFirstRow && list.SelectedRowIndex() < 0 && !(fill.lock() && waitsForRowShownAhead())) {
            selectFirstRowAsTheFill(list);
            showFirstRowOnEmptyDetail(list);
        }
    };
    const bool inKeptOrder =
        addRows(
            list, pMod, *fields, imDB::prefix() + info().table, m_listSource.chopped(m_listOrder.size()),
            m_listFirstRowsSource.isEmpty() ? QString() : m_listFirstRowsSource.chopped(m_listOrder.size()),
            m_listValues, firstPageKept ? QVariantList{m_keptFirstPage->ids} : firstPageValues,
            firstPageKept ? m_listNamedRowsSource.chopped(m_listOrder.size()) : QString(),
            kept.isEmpty() ? m_listOrder : kept, kept.isEmpty() ? m_listTextOrder : QStringList(), m_listSearches,
            kept.isEmpty() ? keptSort : std::nullopt, selectFirstRow, keepFirstPage,
            [progress, warnWhenDone, table = info().table, keptTerm, kept, fill = std::weak_ptr(m_fill)] {
                progress->whole = true;
                warnWhenDone();
                const auto current = fill.lock();
                if (!current)
                    return;
                afterListRests(fill, *current, [table, keptTerm, kept](Database& file) {
                    keepIndexesOfList(file, table, keptTerm, kept);
                });
            },
            [this](int from, const std::function<void()>& replace) { keepSelectionWhileRowsGo(from, replace); },
            m_savedWhileFilling = std::make_shared<QHash<QString, int>>(),
            m_keptWhileFilling = std::make_shared<sql::KeptRecords>()) ||
        !kept.isEmpty();
    // Another connection may have committed between the mark's check above and the read by the kept ids, which then
    // gave the rows of those ids as they are now, where others may belong: the fill reads as the engine sorts instead.
    if (firstPageKept && file->WrittenMark() != markBefore) {
        m_keptFirstPage.reset();
        list.DeleteAllRows();
        m_selectsNoFirstRow = !selectsFirstRow;
        FillListRows(list);
        return;
    }
    Main::WindowMain->imGetMainListSort()->Apply(list, pMod, inKeptOrder);
    progress->sortedByNumber =
        inKeptOrder && keptSort && text::same(list.ColumnTagAt(keptSort->column).toString(), "NUMBER");
    warnWhenDone();
    list.SetVisible(true);
    if (list.arrivedRowCount() > 0) {
        list.imRowsAdded();
        // Unless a row was selected meanwhile, as a handler of the rows may do.
        if (selectsFirstRow && list.SelectedRowIndex() < 0)
            selectFirstRowAsTheFill(list);
    }
}

void imUI_ToSQL::selectFirstRowAsTheFill(imListbox& list)
{
    list.SetSelectedRowIndex(0);
    m_ownFirstRow = list.selectionChangeCount();
}

// The detail screen, shown while no row had come yet, was emptied: it shows the record of the row the fill selected,
// as it would had the row come before it was shown. Not where a deletion's neighbour, found or gone, waits for its row.
void imUI_ToSQL::showFirstRowOnEmptyDetail(imListbox& list)
{
    imDataBox& box = *Main::WindowMain->imDataBox1;
    if (m_shownID != 0 || m_shownAhead.fill == *m_fill || box.imIsListView() || box.imGetActiveModul() != pMod ||
        box.imGetActivePanelValue() != info().detailPage || !imUI::isBrowsing())
        return;
    const auto tag = list.rowTag<imRowTag>(0);
    if (!tag || tag->ID.isEmpty())
        return;
    FillDetail(tag->ID);
    if (Main::WindowMain)
        Main::WindowMain->imDataBox1->updateRecordBrowser();
}

bool imUI_ToSQL::selectsFirstRowAsTheFill(const imListbox& list) const
{
    return m_ownFirstRow == list.selectionChangeCount() && list.SelectedRowIndex() == 0 &&
           list.selectedRowCountUpTo(2) == 1;
}

qint64 imUI_ToSQL::fillList(const QString& logSource, const std::function<std::optional<ListQuery>()>& makeQuery)
{
    const auto list = pListBox();
    // A fill that fails before it reads leaves no statement of the list before it, which a header click, a refresh or
    // a column reload would read again in place of the rows that a script adds to the empty list.
    const auto forgetStatement = [&] {
        list->imSQL.clear();
        list->imSQLWhenAsked = {};
        m_listSource.clear();
        m_listFirstRowsSource.clear();
        m_listNamedRowsSource.clear();
        m_listValues.clear();
        m_listOrder.clear();
        m_listTextOrder.clear();
        m_listSearches = false;
    };
    // What the fill reads is taken only after the commit of an index made behind the window.
    if (!awaitOwnCommitBesideEvents())
        return 0;
    list->DeleteAllRows();
    forgetStatement();
    try {
        const auto query = makeQuery();
        if (!query)
            return 0;
        // A statement that names its ids as a value is logged with the number of them.
        QString logged = query->statement;
        if (query->forScripts)
            logged +=
                QString(" [?1: %1 ids]").arg(query->values.value(0).toByteArray().size() / qsizetype(sizeof(qint64)));
        records::logStatement(logSource + " " + info().word, logged);
        list->imSQL = query->forScripts ? QString() : query->statement;
        list->imSQLWhenAsked = query->forScripts;
        m_listSource = query->source;
        m_listFirstRowsSource = query->firstRowsSource;
        m_listNamedRowsSource = query->namedRowsSource;
        m_listValues = query->values;
        m_listOrder = query->order;
        m_listTextOrder = query->textOrder;
        m_listSearches = query->searches;
        FillListRows(*list);
        return list->arrivedRowCount();
    } catch (const DatabaseException& error) {
        list->DeleteAllRows();
        forgetStatement();
        return records::reportSearchError(error) ? -1 : 0;
    }
}

qint64 imUI_ToSQL::FillListbox(const QString& folderIds)
{
    return fillList("[imSQL.SelectListRows_Keyword]", [&] { return msql->DoSQL_SelectList_Keyword(folderIds); });
}

void imUI_ToSQL::FillListboxForID(const QString& ids)
{
    if (!ids.isEmpty())
        fillList("[imSQL.SelectListRows_ID]", [&] { return msql->DoSQL_SelectList_ID(ids); });
}

void imUI_ToSQL::FillListboxWithSearchResult(const QString& pattern)
{
    fillList("[imSQL.SelectListRows_Searchbox]",
             [&] { return msql->DoSQL_SelectList_Searchbox(imDB::imDatabase->PrepareSearch(pattern)); });
}

void imUI_ToSQL::FillListboxRefresh()
{
    const auto list = pListBox();
    const QString statement = list->imSQL;
    const auto whenAsked = list->imSQLWhenAsked;
    if ((statement.trimmed().isEmpty() && !whenAsked) || m_listSource.isEmpty())
        return;
    // What the fill reads is taken only after the commit of an index made behind the window.
    if (!awaitOwnCommitBesideEvents())
        return;
    list->DeleteAllRows();
    // Whoever heard that the list is empty may have forgotten its statement.
    list->imSQL = statement;
    list->imSQLWhenAsked = whenAsked;
    try {
        FillListRows(*list);
    } catch (const DatabaseException& error) {
        list->DeleteAllRows();
        records::reportSearchError(error);
    }
}

void imUI_ToSQL::refreshListRowOf(qint64 id)
{
    const auto list = pListBox();
    // The row of the record is the selected one, unless the user has picked another since.
    const QString idText = QString::number(id);
    const int idColumn = list->ColumnCount();
    const auto shows = [&](int row) {
        try {
            return list->CellTextAt(row, idColumn) == idText;
        } catch (const OutOfBoundsException&) {
            return false; // a row that a script added
        }
    };
    int listRow = -1;
    for (const int row : list->selectedRows())
        if (shows(row))
            listRow = row;
    // A list that still fills is looked through only as far as its rows have come: its count would take every row
    // still to come first, and hold the window for the rest of the fill. A row still to come is placed by the fill: a
    // file's reader reads on after the save in the file as the save left it, and so gives the row as stored; a
    // server's read gives the rows as they were when it began, so there the row is read again as it comes (RowReader).
    const bool filling = list->isFilling();
    const int rows = filling ? list->arrivedRowCount() : list->RowCount();
    for (int row = 0; listRow < 0 && row < rows; ++row)
        if (shows(row))
            listRow = row;
    if (filling && m_keptWhileFilling)
        m_keptWhileFilling->add(id);
    if (listRow < 0) {
        if (filling && m_savedWhileFilling && !dynamic_cast<SQLiteDatabase*>(&imDB::connection()))
            m_savedWhileFilling->insert(idText, RowReader::kRowToCome);
        return;
    }
    if (filling && m_savedWhileFilling)
        m_savedWhileFilling->insert(idText, listRow);
    const auto fields = fieldsByColumn(info());
    if (!fields || std::ssize(*fields) != idColumn)
        return;
    const RowReader reader(*list, *fields);
    try {
        const auto stored = imDB::connection().SelectSQL(reader.selectOne(imDB::prefix() + info().table), {id});
        for (const RowSet& row : *stored)
            reader.replace(listRow, row);
    } catch (const DatabaseException& error) {
        records::reportSearchError(error);
    }
}

void imUI_ToSQL::ReadAgainWhole(const imListbox& list)
{
    const auto shown = pListBox();
    if (shown.get() == &list && shown->holdsOnlyAPart && !m_listSource.isEmpty())
        refillKeepingSelection();
}

bool imUI_ToSQL::FillsInOrderOf(const imListbox& list, int column)
{
    const auto shown = pListBox();
    if (shown.get() != &list || m_listSource.isEmpty())
        return false;
    // A list whose read failed part-way is read again, rather than those of its records that came sorted.
    if (shown->holdsOnlyAPart) {
        refillKeepingSelection();
        return true;
    }
    if (!shown->isFilling() && shown->arrivedRowCount() < kEngineSortsFrom)
        return false;
    const auto fields = fieldsByColumn(info());
    if (!fields || column >= std::ssize(*fields) ||
        (engineOrder(*shown, column, (*fields)[column]).isEmpty() && !readerOrdersFor(imDB::connection())))
        return false;
    refillKeepingSelection();
    return true;
}

// The records selected, by their ids, and the records of the rows from which the arrow keys and a Shift-click go on,
// where those rows are selected; or every row, which the fill that follows selects as they come.
struct KeptListSelection {
    int fill = -1;
    bool all = false;
    lists::NumberSet ids;
    qint64 current = 0;
    qint64 anchor = 0;
    // The list's selection change count once the rows that go have gone, where they are selected again as they come.
    std::optional<quint64> leftAt;
};

namespace {

// `narrow` may leave out some of the ids of the selected rows, which it is given in the order of the rows.
KeptListSelection keptSelectionOf(const imListbox& list,
                                  const std::function<void(std::vector<qint64>& ids)>& narrow = {})
{
    KeptListSelection kept;
    // All of them: a Select All whose rows still come, or every row, whose ids would only be read to find them all
    // again.
    const int arrived = list.arrivedRowCount();
    kept.all = list.RowSelectionType == DesktopListBox::RowSelectionTypes::Multiple &&
               (list.selectionTakesRowsToCome() ||
                (!list.isFilling() && arrived > 1 && list.arrivedSelectedRowCount() == arrived));
    if (kept.all)
        return kept;
    // In one pass over the rows, in parts where they are many.
    std::vector<qint64> ids = list.arrivedSelectedRowTagNumbers();
    if (narrow)
        narrow(ids);
    kept.ids = lists::NumberSet(std::move(ids));
    const auto idOf = [&](int row) { return row >= 0 && list.RowSelectedAt(row) ? lists::numberAt(list, row) : 0; };
    kept.current = idOf(list.currentRow());
    kept.anchor = idOf(list.anchorRow());
    return kept;
}

// The rows of the records kept, found as the rows come, among them those from which the arrow keys and a Shift-click
// go on. Rows found are the list's as long as its rows that have come stay as they were.
struct FoundRows {
    int looked = 0;
    quint64 changes = 0;
    std::vector<int> rows;
    int current = -1;
    int anchor = -1;

    // Looks through the rows that have come since the last look.
    void look(const imListbox& list, const KeptListSelection& kept)
    {
        if (looked == 0)
            changes = list.rowChangeCount();
        const int arrived = list.arrivedRowCount();
        for (const auto& [row, id] : lists::rowsWithNumbers(list, looked, arrived, kept.ids)) {
            rows.push_back(row);
            current = id == kept.current ? row : current;
            anchor = id == kept.anchor ? row : anchor;
        }
        looked = arrived;
    }
    bool foundAll(const KeptListSelection& kept) const { return rows.size() >= kept.ids.size(); }

    // Selects the rows found, unless none was; the arrow keys and a Shift-click go on from their records' rows.
    void select(imListbox& list, const KeptListSelection& kept)
    {
        // Should the list have changed the rows that had come, say put them in another order, they are sought again.
        if (list.rowChangeCount() != changes) {
            *this = {};
            look(list, kept);
        }
        if (rows.empty())
            return;
        list.setCurrentRow(current, anchor);
        // A whole stretch, as many records selected one after the other mostly are, is selected without the list of
        // it.
        if (rows.back() - rows.front() + 1 == std::ssize(rows))
            list.selectRowRange(rows.front(), rows.back());
        else
            list.selectRows(rows);
    }
};

// Those of the ids whose records `table` still holds; nullopt where they are more than are looked up at once, or the
// look-up fails. Each is found by its id: the list's own statement, asked the same, would first gather every record of
// a folder, or read a list of ids given in full, on the window's thread.
std::optional<std::vector<qint64>> stillStored(const QString& table, const std::vector<qint64>& ids)
{
    constexpr size_t kLookedUpAtOnce = 10'000;
    if (ids.size() > kLookedUpAtOnce)
        return std::nullopt;
    if (ids.empty())
        return ids;
    Database& connection = imDB::connection();
    QString query = "SELECT id FROM " + table + " WHERE ";
    QVariantList values;
    if (connection.TakesIdLists()) {
        query += sql::inIdList("id");
        values << sql::idListValue(ids);
    } else {
        QStringList numbers;
        for (const qint64 id : ids)
            numbers << QString::number(id);
        query += "id IN (" + numbers.join(u',') + ")";
    }
    try {
        std::vector<qint64> listed;
        const auto rows = connection.SelectSQL(query, values);
        for (const RowSet& row : *rows)
            listed.push_back(row.IntegerAt(0));
        return listed;
    } catch (const DatabaseException& error) {
        im::logError("[imUI_ToSQL.keepSelectionWhileRowsGo] The selected records are sought to the end of the list: " +
                     error.Message);
        return std::nullopt;
    }
}

// The records of the current row and of the anchor, from which the arrow keys and a Shift-click go on, while the rows
// from one of them on go and others come in their places, and their rows once they have come again.
struct KeptCurrentRows {
    qint64 currentId = 0;
    qint64 anchorId = 0;
    // As the list has them until the records' rows have come.
    int current = -1;
    int anchor = -1;
    int looked = 0;
    int currentFound = -1;
    int anchorFound = -1;
    lists::NumberSet sought;

    // Looks through the rows that have come since the last look; whether both are found.
    bool look(const imListbox& list)
    {
        const int arrived = list.arrivedRowCount();
        for (const auto& [row, id] : lists::rowsWithNumbers(list, looked, arrived, sought)) {
            currentFound = id == currentId && currentFound < 0 ? row : currentFound;
            anchorFound = id == anchorId && anchorFound < 0 ? row : anchorFound;
        }
        looked = arrived;
        return (currentId == 0 || currentFound >= 0) && (anchorId == 0 || anchorFound >= 0);
    }
    // The rows found; a record that has not come again has no row.
    void place(imListbox& list) const
    {
        list.setCurrentRow(currentId == 0 ? current : currentFound, anchorId == 0 ? anchor : anchorFound);
    }
};

} // namespace

void imUI_ToSQL::refillKeepingSelection(const std::function<void()>& fill)
{
    const auto list = pListBox();
    // What an earlier such fill is still to select, rather than the first row that it selected meanwhile, as a second
    // header click soon after the first finds it.
    const bool stillToSelect = m_keptSelection && m_keptSelection->fill == *m_fill &&
                               (list->SelectedRowIndex() < 0 || selectsFirstRowAsTheFill(*list));
    auto kept = std::make_shared<KeptListSelection>(stillToSelect ? *m_keptSelection : keptSelectionOf(*list));
    m_keptSelection = nullptr;
    if (fill)
        fill();
    else
        FillListboxRefresh();
    if (kept->all) {
        list->SelectAll();
        return;
    }
    selectAgainAsRowsCome(kept);
}

void imUI_ToSQL::selectAgainAsRowsCome(const std::shared_ptr<KeptListSelection>& kept,
                                       std::function<bool()> selectsAsTheFill)
{
    const auto list = pListBox();
    if (kept->ids.size() == 0)
        return;
    kept->fill = *m_fill;
    // The rows are looked through as they come, a page at a time, so that the window never reads all of them at once.
    const auto found = std::make_shared<FoundRows>();
    // Where none of the records has come again, as when the write deleted them all and they were too many to look up,
    // the list selects its first row, as a fresh fill does.
    const auto take = [this, kept, found, shown = list.get()](bool whole) {
        found->look(*shown, *kept);
        if (!whole && !found->foundAll(*kept))
            return true;
        found->select(*shown, *kept);
        if (whole && shown->SelectedRowIndex() < 0 && shown->arrivedRowCount() > 0)
            selectFirstRowAsTheFill(*shown);
        return false;
    };
    if (!take(!list->isFilling()))
        return;
    m_keptSelection = kept;
    followRows(
        take,
        [this, kept] {
            if (m_keptSelection == kept)
                m_keptSelection = nullptr;
        },
        std::move(selectsAsTheFill));
}

void imUI_ToSQL::keepSelectionWhileRowsGo(int from, const std::function<void()>& replace)
{
    const auto list = pListBox();
    // A Select All whose rows still come selects each row that comes. Else the rows are looked through on the shorter
    // side of `from`.
    const int arrived = list->arrivedRowCount();
    const int selected = list->selectionTakesRowsToCome() ? 0 : list->arrivedSelectedRowCount();
    const auto selectedIn = [&](int first, int end) {
        int count = 0;
        for (int row = first; row < end; ++row)
            count += list->RowSelectedAt(row) ? 1 : 0;
        return count;
    };
    const int selectedBefore =
        selected == 0 ? 0 : (from < arrived - from ? selectedIn(0, from) : selected - selectedIn(from, arrived));
    if (selectedBefore == selected) {
        keepCurrentRowsWhileRowsGo(from, replace);
        return;
    }
    // A fresh fill selects the first row that comes: so does this one where the first row that it selected itself
    // goes, or every selected record has gone.
    const auto selectFirstRowAsAFreshFill = [this, &list, &replace] {
        list->SetSelectedRowIndex(-1);
        replace();
        followRows([this, shown = list.get()](bool) {
            if (shown->arrivedRowCount() == 0)
                return true;
            if (shown->SelectedRowIndex() < 0)
                selectFirstRowAsTheFill(*shown);
            return false;
        });
    };
    if (from == 0 && selectsFirstRowAsTheFill(*list)) {
        selectFirstRowAsAFreshFill();
        return;
    }
    // What the selection kept at an earlier write is still to select, as long as the selection is the one that it
    // left: a second write before those rows have come again keeps them too.
    const auto earlier = m_keptSelection && m_keptSelection->fill == *m_fill && !m_keptSelection->all &&
                                 m_keptSelection->leftAt == list->selectionChangeCount()
                             ? m_keptSelection
                             : nullptr;
    // Of the selected records among the rows that go, those that the write deleted are not waited for: the others are
    // selected again as soon as they have come, not only at the end. One that the write changed out of the list is
    // waited for to the end.
    const QString table = imDB::prefix() + info().table;
    const auto kept = std::make_shared<KeptListSelection>(
        keptSelectionOf(*list, [&table, &earlier, selectedBefore](std::vector<qint64>& ids) {
            if (selectedBefore > std::ssize(ids))
                return;
            if (earlier)
                std::ranges::copy(earlier->ids.numbers(), std::back_inserter(ids));
            const auto stay = stillStored(table, {ids.begin() + selectedBefore, ids.end()});
            if (!stay)
                return;
            ids.resize(size_t(selectedBefore));
            ids.insert(ids.end(), stay->begin(), stay->end());
        }));
    if (earlier) {
        kept->current = kept->current != 0 ? kept->current : earlier->current;
        kept->anchor = kept->anchor != 0 ? kept->anchor : earlier->anchor;
    }
    if (kept->ids.size() == 0) {
        selectFirstRowAsAFreshFill();
        return;
    }
    // The rows before `from` stay the same records and keep their selection; the selected records among the rows that
    // go are selected again as they come, as long as the user leaves the selection that remains as it is.
    replace();
    kept->leftAt = list->selectionChangeCount();
    selectAgainAsRowsCome(
        kept, [shown = list.get(), first = list->SelectedRowIndex(), count = list->arrivedSelectedRowCount()] {
            return shown->SelectedRowIndex() == first && shown->arrivedSelectedRowCount() == count;
        });
}

void imUI_ToSQL::keepCurrentRowsWhileRowsGo(int from, const std::function<void()>& replace)
{
    const auto list = pListBox();
    const auto kept = std::make_shared<KeptCurrentRows>();
    kept->current = list->currentRow();
    kept->anchor = list->anchorRow();
    const int arrived = list->arrivedRowCount();
    const auto idAt = [&](int row) { return row >= from && row < arrived ? lists::numberAt(*list, row) : 0; };
    kept->currentId = idAt(kept->current);
    kept->anchorId = idAt(kept->anchor);
    replace();
    if (kept->currentId == 0 && kept->anchorId == 0)
        return;
    std::vector<qint64> ids;
    for (const qint64 id : {kept->currentId, kept->anchorId})
        if (id != 0)
            ids.push_back(id);
    kept->sought = lists::NumberSet(std::move(ids));
    kept->looked = from;
    // Until the user moves either meanwhile; a record that has gone has no row, and the lowest selected one stands in.
    followRows(
        [kept, shown = list.get()](bool whole) {
            if (!kept->look(*shown) && !whole)
                return true;
            kept->place(*shown);
            return false;
        },
        {},
        [kept, shown = list.get()] {
            return shown->currentRow() == kept->current && shown->anchorRow() == kept->anchor;
        });
}

void imUI_ToSQL::ReloadListColumns()
{
    const auto list = pListBox();
    // What is set for the fill that follows is not left to a later one where this one fails before it reads.
    const auto forThisFill = qScopeGuard([this] {
        m_firstPageValues = {};
        m_selectsNoFirstRow = false;
    });
    // A list with rows of which none is selected has none selected afterwards either, as a short one.
    m_selectsNoFirstRow = list->arrivedRowCount() > 0 && list->SelectedRowIndex() < 0;
    // A list of a file is read again by the ids of its rows as one value, as any long list is read, behind the window:
    // the text of its ids held the window, 45 ms at 20,000 rows and 1.3 s at 300,000. A row that names no record by
    // its number, as a script may add, names none and is not read again. The records selected are selected again as
    // their rows come.
    const bool isLong = list->arrivedRowCount() >= kEngineSortsFrom;
    if (!list->isFilling() && !list->holdsOnlyAPart && imDB::connection().TakesIdLists()) {
        const QByteArray ids = list->arrivedRowTagNumbers();
        // The engine would find the first rows in order only once it has read every record, seconds at a million: the
        // records that the list showed first come first again, unless others have changed them meanwhile.
        m_firstPageValues = {ids.left(kFirstPageRows * qsizetype(sizeof(qint64)))};
        refillKeepingSelection(
            [&] { fillList("[imSQL.SelectListRows_ID]", [&] { return msql->DoSQL_SelectList_IDs(ids); }); });
        return;
    }
    // One still filling or holding only a part of its records, whose rows are not all there, and a server's, whose
    // statement cannot name its ids as a value, read their own statement again with the new columns, as a header click
    // does.
    if (!m_listSource.isEmpty() && (list->isFilling() || list->holdsOnlyAPart || isLong)) {
        refillKeepingSelection();
        return;
    }
    m_selectsNoFirstRow = false;
    const QStringList selected = lists::selectedIds(*list);
    // Only the rows that name a record by its number: another would leave the builder no list of ids, and the list
    // empty.
    QStringList ids = lists::allIds(*list);
    ids.removeIf([](const QString& id) { return !records::isIdList(id); });
    FillListboxForID(ids.isEmpty() ? QString("0") : ids.join(u','));
    lists::selectIds(*list, selected);
}
