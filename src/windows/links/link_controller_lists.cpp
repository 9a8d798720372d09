// The lists that show what is linked to given records. Their failures are only logged, but that of a long list whose
// rows had begun to come: it says that it shows only those, and is read again by what takes its rows as the whole.
#include "controls/fields/lists/row_tag.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/linked_data/linked_records_query.h"
#include "model/links/record_ids.h"
#include "model/lists/list_columns.h"
#include "model/lists/shown_lists.h"
#include "model/records/record_statements.h"
#include "platform/base/language_order.h"
#include "platform/base/text.h"
#include "platform/sql/row_pages.h"
#include "platform/ui/controls/text/search_field.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/links/link_controller.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/lists/list_sorting.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/linked_records.h"

namespace {

using Query = LinkedRecordsQuery;

void logFailure(const QString& source, const DatabaseException& error, const QString& statement)
{
    im::logError("[imUI_Link_ToSQL." + source + "] DatabaseException: " + error.Message + ", SQL : " + statement);
}

QString sortTypeOf(const QString& fieldType)
{
    return text::isOneOf(fieldType, {"double", "integer"}) ? "number" : text::same(fieldType, "text") ? "text" : "";
}

void setUpColumns(DesktopListBox& list, const std::vector<LinkedListColumn>& columns, const QString& widths)
{
    list.SetColumnCount(int(columns.size()));
    list.AllowResizableColumns = true;
    list.SetColumnWidths(widths);
    for (int index = 0; index < std::ssize(columns); ++index) {
        const LinkedListColumn& column = columns[index];
        lists::setUpColumn(list, index, {column.Caption, column.DBFieldType, sortTypeOf(column.DBFieldType)});
    }
}

// A list of no more links than this is read at once; a longer one shows its first page as soon as the engine has it
// and takes the rest between events, read on other threads, as a module's list does.
constexpr int kReadAtOnceUpTo = 2'000;
constexpr int kFirstPageRows = 200;

// The link and given record of the row of a linked list whose chosen columns are `columns`: they follow the cells that
// the list shows. Empty for a row that a script added.
QString linkKeyAt(const DesktopListBox& list, int columns, int listRow)
{
    const int link = columns + Query::kLinkID - Query::kListedID;
    try {
        return list.CellTextAt(listRow, link) + u',' + list.CellTextAt(listRow, link + 1);
    } catch (const OutOfBoundsException&) {
        return {};
    }
}

// Captions may repeat, so the columns are read by their places. A row's cells are followed by the texts from which
// the list makes its tag (imListboxLinkData::keepLinkTags); the stored amount of a cell that shows it rounded is the
// cell's tag. The statement orders the rows by the linked records' texts, which a backend that cannot order texts as
// the user's language does gives in its plain order, with a letter with an accent after Z; the list then sorts them
// itself.
class LinkedRows {
public:
    LinkedRows(imListboxLinkData& list, const std::vector<LinkedListColumn>& columns, bool keepsOrderKeys)
        : m_list(list), m_keepsOrderKeys(keepsOrderKeys)
    {
        for (const LinkedListColumn& column : columns)
            m_formatters.emplace_back(column.DBFieldType);
    }

    // The rows that `feed` gives from now on take the list's rows from its first on, as a fresh read shows them: the
    // list may hold rows of an earlier read of the same links, a first page read apart or the rows that the feed's
    // reader gave before a write. Each row is compared with the list's row in its place: the same link of the same
    // given record is written in place where its cells differ, and from the first other link on the feed's rows take
    // the places of the list's. A reader that reads the file again after a write gives its rows again from the first
    // that the write changed (RowSet::ReplacesFrom); the rows past a read's last go once it has ended (cut).
    void follow(RowFeed& feed)
    {
        m_place = 0;
        feed.onRowsReplaced([this](qint64 from) { m_place = int(from); });
    }

    void add(const RowSet& row)
    {
        QStringList cells;
        cells.reserve(std::ssize(m_formatters) + 4);
        for (int index = 0; index < std::ssize(m_formatters); ++index)
            cells << m_formatters[size_t(index)](row, Query::kFirstChosen + index);
        for (const int column : {Query::kListedID, Query::kListedText, Query::kLinkID, Query::kGivenID})
            cells << row.StringAt(column);
        if (m_place < m_list.arrivedRowCount()) {
            if (isSameLinkAt(m_place, cells)) {
                for (int column = 0; column < cells.size(); ++column)
                    if (m_list.CellTextAt(m_place, column) != cells[column])
                        m_list.SetCellTextAt(m_place, column, cells[column]);
                putCellTags(m_place, row, true);
                ++m_place;
                return;
            }
            replaceFrom(m_place);
        }
        if (m_keepsOrderKeys)
            m_orderKeys.push_back(text::LanguageOrder::user().key(row.StringAt(Query::kListedText)));
        m_list.AddRow(cells);
        putCellTags(m_list.LastAddedRowIndex(), row, false);
        if (!m_kept.links.isEmpty() && m_kept.links.remove(keyOf(cells)))
            m_kept.found.push_back(m_list.LastAddedRowIndex());
        ++m_place;
    }

    // The links of the rows that the user has selected, and of those from which the arrow keys and a Shift-click go
    // on, where they are among them; for a list read again from its first row, which selects them as they come.
    struct Selection {
        QSet<QString> links;
        QString current;
        QString anchor;
    };
    static Selection selectionOf(const imListboxLinkData& list)
    {
        Selection selection;
        const int columns = list.ColumnCount();
        for (const int row : list.arrivedSelectedRows())
            selection.links.insert(linkKeyAt(list, columns, row));
        selection.links.remove({});
        const auto keep = [&](int row, QString& link) {
            if (row >= 0 && list.RowSelectedAt(row))
                link = linkKeyAt(list, columns, row);
        };
        keep(list.currentRow(), selection.current);
        keep(list.anchorRow(), selection.anchor);
        return selection;
    }
    // The rows of `selection` are selected again as they come, unless the user selects meanwhile.
    void selectAsTheyCome(Selection selection)
    {
        if (selection.links.isEmpty())
            return;
        m_kept.links = std::move(selection.links);
        m_kept.current = std::move(selection.current);
        m_kept.anchor = std::move(selection.anchor);
        m_kept.selectedLeft = m_list.arrivedSelectedRowCount();
        m_kept.firstSelectedLeft = m_list.SelectedRowIndex();
    }

    // The rows of the feed, all of them or as many as a slice of time takes; imRowsAdded once for them. `last`: the
    // feed's last row is the list's, which a first page read apart does not know.
    void addFrom(RowFeed& feed, bool all, bool last = true)
    {
        {
            const Silenced silenced(m_list.imRowsAdded);
            if (all)
                feed.addAll([this](const RowSet& row) { add(row); });
            else
                feed.addSlice([this](const RowSet& row) { add(row); });
        }
        selectAgain(last && feed.AtEnd());
        m_list.imRowsAdded();
    }

    // Once the followed feed has ended: the list's rows past its last row are gone.
    void cut()
    {
        removeFrom(m_place);
        selectAgain(true);
    }

    // In the language's order of the linked records' texts, where the statement could not give it.
    void sortByOrderKeys()
    {
        if (!m_keepsOrderKeys || std::ssize(m_orderKeys) != m_list.arrivedRowCount())
            return;
        m_list.SortRowsBy([keys = std::move(m_orderKeys)](int first, int second) {
            return keys[size_t(first)].compare(keys[size_t(second)]);
        });
        m_orderKeys = {};
    }

private:
    // The user's selection among rows that go to come again in their places of a fresh read: the links of the selected
    // rows, which are selected again as they come, and those of the rows from which the arrow keys and a Shift-click go
    // on; the first row in view and where the list showed it once the rows had gone. Kept as long as the user leaves
    // the selection that remains, and the view, as they are.
    struct KeptSelection {
        QSet<QString> links;
        std::vector<int> found;
        QString current;
        QString anchor;
        int currentRow = -1;
        int anchorRow = -1;
        int selectedLeft = 0;
        int firstSelectedLeft = -1;
        int scrolledTo = -1;
        int scrolledFrom = 0;
    };

    int linkColumn() const { return int(m_formatters.size()) + Query::kLinkID - Query::kListedID; }
    QString keyOf(const QStringList& cells) const { return cells[linkColumn()] + u',' + cells[linkColumn() + 1]; }
    // Empty for a row that a script added.
    QString keyAt(int listRow) const { return linkKeyAt(m_list, int(m_formatters.size()), listRow); }
    bool leftAsItWas() const
    {
        return m_list.arrivedSelectedRowCount() == m_kept.selectedLeft &&
               m_list.SelectedRowIndex() == m_kept.firstSelectedLeft;
    }

    // The rows from `listRow` on go, for the feed's rows to take their places. A Select All whose rows still come
    // takes each row that comes anyway.
    void replaceFrom(int listRow)
    {
        keepSelectionFrom(listRow);
        removeFrom(listRow);
        m_kept.selectedLeft = m_list.arrivedSelectedRowCount();
        m_kept.firstSelectedLeft = m_list.SelectedRowIndex();
        m_kept.scrolledFrom = m_list.ScrollPosition();
    }

    void keepSelectionFrom(int listRow)
    {
        const int scrolled = m_list.ScrollPosition();
        if (scrolled > 0 && scrolled + kFirstPageRows > listRow)
            m_kept.scrolledTo = std::max(m_kept.scrolledTo, scrolled);
        if ((!m_kept.links.isEmpty() || !m_kept.found.empty()) && !leftAsItWas())
            m_kept = {.scrolledTo = m_kept.scrolledTo}; // the user has selected meanwhile
        if (m_list.selectionTakesRowsToCome())
            return;
        // Kept rows found again that go again are sought again.
        std::erase_if(m_kept.found, [&](int row) {
            if (row < listRow)
                return false;
            m_kept.links.insert(keyAt(row));
            return true;
        });
        for (const int row : m_list.arrivedSelectedRows())
            if (row >= listRow)
                m_kept.links.insert(keyAt(row));
        m_kept.links.remove({});
        const auto keep = [&](int row, QString& link) {
            if (row >= listRow && m_list.RowSelectedAt(row))
                link = keyAt(row);
        };
        keep(m_list.currentRow(), m_kept.current);
        keep(m_list.anchorRow(), m_kept.anchor);
    }

    // The kept rows that have come are selected, once they are all or the feed has ended, in one change of the
    // selection; the view goes back to the rows it showed once they have come again.
    void selectAgain(bool ended)
    {
        KeptSelection& kept = m_kept;
        if (kept.scrolledTo >= 0 && (ended || m_list.arrivedRowCount() > kept.scrolledTo + kFirstPageRows)) {
            if (m_list.ScrollPosition() == kept.scrolledFrom)
                m_list.SetScrollPosition(kept.scrolledTo);
            kept.scrolledTo = -1;
        }
        if (kept.found.empty() || (!ended && !kept.links.isEmpty()))
            return;
        if (leftAsItWas()) {
            for (const int row : kept.found) {
                const QString link = keyAt(row);
                kept.currentRow = link == kept.current ? row : kept.currentRow;
                kept.anchorRow = link == kept.anchor ? row : kept.anchorRow;
            }
            std::vector<int> rows = m_list.arrivedSelectedRows();
            rows.insert(rows.end(), kept.found.begin(), kept.found.end());
            const int current = kept.current.isEmpty() ? m_list.currentRow() : kept.currentRow;
            const int anchor = kept.anchor.isEmpty() ? m_list.anchorRow() : kept.anchorRow;
            m_list.selectRows(rows);
            m_list.setCurrentRow(current, anchor);
        }
        kept = {.scrolledTo = kept.scrolledTo, .scrolledFrom = kept.scrolledFrom};
    }

    // Whether the row of the list is of the link and given record of `cells`: a link is listed once for each of its
    // ends among the given records.
    bool isSameLinkAt(int listRow, const QStringList& cells) const { return keyAt(listRow) == keyOf(cells); }

    // The stored amount of each cell that shows it rounded; `replacing` clears a tag that the cell no longer has.
    void putCellTags(int listRow, const RowSet& row, bool replacing)
    {
        for (int index = 0; index < std::ssize(m_formatters); ++index) {
            const auto value = m_formatters[size_t(index)].hiddenValue(row, Query::kFirstChosen + index);
            if (value)
                m_list.SetCellTagAt(listRow, index, *value);
            else if (replacing && m_list.CellTagAt(listRow, index).isValid())
                m_list.SetCellTagAt(listRow, index, {});
        }
    }

    void removeFrom(int listRow)
    {
        if (listRow >= m_list.arrivedRowCount())
            return;
        m_list.RemoveArrivedRowsFrom(listRow);
        if (std::ssize(m_orderKeys) > listRow)
            m_orderKeys.resize(size_t(listRow));
    }

    imListboxLinkData& m_list;
    std::vector<lists::CellFormatter> m_formatters;
    bool m_keepsOrderKeys;
    std::vector<QByteArray> m_orderKeys;
    int m_place = 0; // of the list, where the next row goes
    KeptSelection m_kept;
};

// The order of the linked records' texts in the user's language, made by the reader of a server's long list, whose
// statement cannot give it; rows with equal texts keep the order read.
class LinkTextOrder : public RowArrangement {
public:
    void add(const RowSet& row) override
    {
        const QByteArray key = text::LanguageOrder::user().key(row.StringAt(Query::kListedText));
        m_keys.add({key.constData(), size_t(key.size())});
    }
    int compare(qsizetype first, qsizetype second) const override { return m_keys.compare(first, second); }

private:
    lists::PackedKeys<char> m_keys;
};

// The order of a stored sort of the list (imUI::imLinkedListSort), made by the reader of a long list whose engine
// cannot give it, as a server's, so that the window does not sort a million rows: the kept column as the list sorts
// what its cells show (lists::ColumnKeys), the other way round when descending; rows equal in it keep the order of the
// linked records' texts, the engine's or, where the engine cannot give the language's order, that one. The cells are
// made as the list makes them (lists::CellFormatter), on the reader's thread.
class KeptSortOrder : public RowArrangement {
public:
    KeptSortOrder(int column, const QString& fieldType, lists::ColumnKeys::Kind kind, bool descending, bool byText)
        : m_column(column), m_cells(fieldType), m_keys(kind), m_descending(descending), m_byText(byText)
    {}

    void add(const RowSet& row) override
    {
        m_keys.add(m_cells(row, Query::kFirstChosen + m_column));
        if (m_byText)
            m_texts.add(row);
    }
    int compare(qsizetype first, qsizetype second) const override
    {
        const int kept = m_descending ? m_keys.compare(second, first) : m_keys.compare(first, second);
        return kept != 0 || !m_byText ? kept : m_texts.compare(first, second);
    }

private:
    int m_column;
    lists::CellFormatter m_cells;
    lists::ColumnKeys m_keys;
    bool m_descending;
    bool m_byText;
    LinkTextOrder m_texts;
};

// Above this many given records the list is read as a long one, without asking first how many links there are: the
// statement that asks names each record, and the engine took some hundreds of milliseconds to prepare it on the
// window's connection for half a million records spread over the table. The readers prepare their own.
constexpr qsizetype kGivenRecordsAskedForOnTheWindow = 10'000;

// Whether the list may be longer than is read at once: only where the connection can read on other threads.
bool mayBeLong(const Query& query)
{
    if (!imDB::connection().ReadsInBackground())
        return false;
    return imDB::imDatabase->SelectChecked(query.linksUpTo(kReadAtOnceUpTo + 1))->ColumnAt(0).IntegerValue() >
           kReadAtOnceUpTo;
}

// The records given to the last fill of a module's linked list, `listed`, and their module.
struct GivenRecords {
    imModul module = imModul::address;
    imModul listed = imModul::address;
    QString ids;
};
// Those of each module's linked list whose read failed.
PerModule<GivenRecords>& givenRecordsOfPartialLists()
{
    static PerModule<GivenRecords> given;
    return given;
}
// The selection of each module's linked list that its next fill, which reads it again, selects again.
PerModule<LinkedRows::Selection>& selectionsToKeep()
{
    static PerModule<LinkedRows::Selection> kept;
    return kept;
}

// A linked list whose read failed keeps no statement to read it by; the failure is logged with the statement and
// told by the list, and the records given to it are kept for its readAgain.
void failedRead(imListboxLinkData& list, const DatabaseException& error, const QString& statement,
                const GivenRecords& given)
{
    list.imSQL.clear();
    list.imSQLWhenAsked = {};
    logFailure("FillListboxRows", error, statement);
    list.readFailure = error.Message;
    givenRecordsOfPartialLists()[given.listed] = given;
}

// Adds the rows of `firstPage`, where there is one, and then those of `rest`, between events, a slice of time at a
// time; `rest` reads from the first row on and takes the first page's places, passing over its rows where they are
// the same. `whenWhole` runs once every row has come. A read that fails once rows have come leaves the list holding
// only a part of its records, of `given`.
void addInPages(imListboxLinkData& list, const std::shared_ptr<LinkedRows>& rows, const QString& statement,
                Ref<RowPages> firstPage, Ref<RowPages> rest, const std::function<void()>& whenWhole,
                const GivenRecords& given)
{
    const auto first = firstPage ? std::make_shared<RowFeed>(std::move(firstPage)) : nullptr;
    const auto others = std::make_shared<RowFeed>(std::move(rest));
    rows->follow(first ? *first : *others);
    // Told by a flag of its own, not by the page's end: the reader may end between two slices, after the slice that
    // took its last rows, and the rest would then come without following the page.
    const auto firstPageTaken = std::make_shared<bool>(!first);
    list.AddRowsInPages([&list, rows, first, firstPageTaken, others, statement, whenWhole, given](bool all) {
        try {
            bool more = true;
            if (!*firstPageTaken) {
                rows->addFrom(*first, all, false);
                if (!first->AtEnd())
                    return true;
                *firstPageTaken = true;
                // A shorter first page holds every row.
                more = list.arrivedRowCount() >= kFirstPageRows;
                if (!more)
                    rows->cut();
                rows->follow(*others);
            }
            if (more) {
                rows->addFrom(*others, all);
                more = !others->AtEnd();
                if (!more)
                    rows->cut();
            }
            if (!more && whenWhole)
                whenWhole();
            return more;
        } catch (const DatabaseException& error) {
            failedRead(list, error, statement, given);
            if (list.arrivedRowCount() > 0) {
                list.holdsOnlyAPart = true;
                records::reportSearchError(error, list.arrivedRowCount());
            }
            return false;
        }
    });
}

// The linked list of the records of `listed`, read again from its first row where it holds only a part of them or its
// read failed before any row came, its selection kept: the rows selected are selected again as they come, and a list of
// which every row was selected has every row selected again. The list's readAgain, set once.
void readLinksAgain(imModul listed)
{
    if (!LinkedRecords::current->isOpen())
        return;
    imListboxLinkData& list = *ShownLists::current->linked(listed);
    const GivenRecords given = std::exchange(givenRecordsOfPartialLists()[listed], {});
    const auto& controller = imDB::linkController(given.module, listed);
    if ((!list.holdsOnlyAPart && list.readFailure.isEmpty()) || given.ids.isEmpty() || !controller)
        return;
    const int arrived = list.arrivedRowCount();
    const bool all = arrived > 0 && list.arrivedSelectedRowCount() == arrived;
    if (!all)
        selectionsToKeep()[listed] = LinkedRows::selectionOf(list);
    controller->FillListbox(given.ids, given.module);
    // A read that failed at once brought no row to select, and selecting none would only read the list once more.
    if (all && list.readFailure.isEmpty())
        list.SelectAll();
}

// A long list: in the order of the statement, the first page from a read of its own, which the engine sorts for its
// LIMIT much sooner than every row, beside the read of every row; where the engine cannot order the texts as the
// user's language does, from the read of every row, which its reader puts in that order. So too in the order of a
// stored sort that the engine gives, as the list sorts what its cells show, before the statement's own order; where
// it cannot, from the read of every row, which its reader puts in that order. The header is marked.
void addLongList(imListboxLinkData& list, const std::vector<LinkedListColumn>& columns, const Query& query,
                 const QString& search, const QString& statement, bool sortsItself, const GivenRecords& given,
                 LinkedRows::Selection selection)
{
    Database& connection = imDB::connection();
    const QVariantList values = query.values();
    const auto rows = std::make_shared<LinkedRows>(list, columns, false);
    rows->selectAsTheyCome(std::move(selection));
    const auto active = ShownLists::current->linked(LinkedRecords::current->module());
    const auto kept = active.get() == &list ? imUI::imLinkedListSort::imKeptSort() : std::nullopt;
    const QString sortType = kept ? list.ColumnTagAt(kept->column).toString() : QString();
    const bool descending = kept && !text::same(kept->direction, lists::kAscending);
    const auto whenWhole = [&list, column = kept ? kept->column : 0, descending,
                            byNumber = text::same(sortType, "NUMBER")] {
        if (byNumber)
            lists::warnOfCellsThatShowNoNumber(list, column, descending);
    };
    const LinkedListColumn* keptColumn = kept ? &columns[size_t(kept->column)] : nullptr;
    const auto inEngine = keptColumn && !sortsItself ? lists::sqlOrderOf(query.expressionOf(*keptColumn),
                                                                         keptColumn->DBFieldType, sortType, connection)
                                                     : std::nullopt;
    if (!kept || inEngine) {
        // The read of every row gives way to a write of the program's as the module's list does, and then reads
        // the file as the write left it, from the first link that the write changed on; its rows take the places of
        // those of the first page, which may be of the file before the write, so that the list ends as a fresh read.
        const QString read =
            inEngine ? query.listRows(columns, search, {inEngine->value, inEngine->collation, descending}) : statement;
        const auto firstPage =
            sortsItself ? Ref<RowPages>()
                        : connection.SelectInBackground(read + QString(" LIMIT %1").arg(kFirstPageRows), values);
        const auto rest = sortsItself
                              ? connection.SelectArrangedInBackground(read, std::make_shared<LinkTextOrder>(), values)
                              : connection.SelectRecordsInBackground(read, Query::kLinkID, {}, values);
        addInPages(list, rows, statement, firstPage, rest, whenWhole, given);
        imUI::imLinkedListSort::imApplySort(!kept);
        return;
    }
    const auto order = std::make_shared<KeptSortOrder>(kept->column, keptColumn->DBFieldType,
                                                       lists::ColumnKeys::kindOf(sortType), descending, sortsItself);
    addInPages(list, rows, statement, {}, connection.SelectArrangedInBackground(statement, order, values), whenWhole,
               given);
    imUI::imLinkedListSort::imApplySort(false);
}

// The records of `feed` as rows of the link window's list, all of them or as many as a slice of time takes; answers
// whether more are to come. The window answers each report of new rows by drawing its buttons anew and by closing its
// searches, so the list tells of the rows only where `tell`, once for all of them.
bool addRecords(imListbox& list, RowFeed& feed, const QString& word, bool all, bool tell = true)
{
    const int rowsBefore = list.arrivedRowCount();
    const auto add = [&](const RowSet& row) {
        appendCollectedRow(list, {row.StringAt(0), row.StringAt(1), word, true});
    };
    bool more = false;
    {
        const Silenced silenced(list.imRowsAdded);
        if (all)
            feed.addAll(add);
        else
            more = feed.addSlice(add);
    }
    if (tell && list.arrivedRowCount() > rowsBefore)
        list.imRowsAdded();
    return more;
}

// The records linked to a record of many links come between events. The list tells of them once, as the first come,
// as if all came then: a search that the user opens while the rest come stays open.
void addRecordsInPages(imListbox& list, Ref<RowPages> records, const QString& word, const QString& statement)
{
    const auto feed = std::make_shared<RowFeed>(std::move(records));
    const auto told = std::make_shared<bool>(false);
    list.AddRowsInPages([target = weakRefTo(&list), feed, told, word, statement](bool all) {
        const auto list = target.lock();
        if (!list)
            return false;
        try {
            const bool more = addRecords(*list, *feed, word, all, !*told);
            *told = *told || list->hasRows();
            return more;
        } catch (const DatabaseException& error) {
            list->imSQL.clear();
            logFailure("FillListBRows", error, statement);
            return false;
        }
    });
}

// The fill of the linked list of the module beside `side` with what is linked to the records `ids` of `side`, in its
// steps. Its statement is the last one asked of the engine, which a failure logs.
class LinkedListFill {
public:
    LinkedListFill(const LinkKind& kind, imModul side, const QString& ids)
        : listed(moduleInfo(side == kind.first ? kind.second : kind.first)), m_kind(kind), m_side(side), m_ids(ids),
          m_list(*ShownLists::current->linked(listed.module))
    {}

    // One list shows the links of each module to the listed one. Where it lists nothing, its headers are those
    // chosen for this pair of modules all the same, not those of the pair that it listed last. 0, the rows shown.
    int showColumnsOnly(const std::vector<LinkedListColumn>& columns) const
    {
        setUpColumns(m_list, columns, widths());
        m_list.keepLinkTags(&m_kind);
        return 0;
    }

    // Without records a list that shows rows, or shows this pair's columns, is left as it is.
    int showColumnsUnlessShown() const
    {
        if (m_list.hasRows() || m_list.linkKind() == &m_kind)
            return 0;
        return showColumnsOnly(chosenLinkedListColumns(m_kind, listed.listBox));
    }

    // Empties the list of its rows and of what it read them by, and gives the selection that this fill is to select
    // again.
    LinkedRows::Selection emptyTheList() const
    {
        m_list.DeleteAllRows();
        m_list.imSQL.clear();
        m_list.imSQLWhenAsked = {};
        givenRecordsOfPartialLists()[listed.module] = {};
        LinkedRows::Selection selection = std::exchange(selectionsToKeep()[listed.module], {});
        if (!m_list.readAgain)
            m_list.readAgain = [listed = listed.module] { readLinksAgain(listed); };
        return selection;
    }

    // Whoever wonders why the list is empty reads it among the events, where its statement would be.
    void logEmpty(const QString& why) const
    {
        im::logEvent([&] { return QString(kSource) + " " + listed.word + ": the list is empty, as " + why; });
    }

    // The rows in `columns`, long or short; the row count, 0 after a failure, which leaves the list empty and to be
    // read again, where `foundWithoutLinks` the caller has just found that the records have no link of this kind.
    int read(const std::vector<LinkedListColumn>& columns, LinkedRows::Selection selection, bool foundWithoutLinks)
    {
        try {
            // The readers of a long list read both halves away from the window, uncounted, and take its ids as a
            // value.
            const bool readsAway = imDB::connection().ReadsInBackground() &&
                                   recordIds::distinctCount(m_ids) > kGivenRecordsAskedForOnTheWindow;
            const Query query(m_kind, m_side, m_ids, readsAway);
            const QString search = LinkedRecords::current->searchText();
            // A count or the list would only find none again: on a server, a round trip or two at every selection of
            // a record without such links.
            if (foundWithoutLinks && !readsAway)
                return showNoLinks(query, columns, search);
            if (m_kind.isWithinOneModule() && !readsAway && countFindsNoLinks(query))
                return showColumnsOnly(columns);
            const QVariantList values = askForTheRows(query, columns, search);
            const bool sortsItself = imDB::imDatabase->LeavesLanguageOrderToTheCaller();
            if (readsAway || mayBeLong(query))
                return readTheLongList(query, columns, search, values, sortsItself, std::move(selection));
            readTheShortList(columns, search, values, sortsItself, std::move(selection));
        } catch (const DatabaseException& error) {
            failedRead(m_list, error, m_statement, {m_side, listed.module, m_ids});
            return 0;
        }
        imUI::imLinkedListSort::imApplySort();
        return m_list.arrivedRowCount();
    }

    const ModuleInfo& listed;

private:
    static constexpr auto kSource = "[imUI_Link_ToSQL.FillListboxRows]";

    QString widths() const
    {
        return lists::storedColumnWidths(listed.listBox, m_kind.table, moduleInfo(m_side).word, listed.word);
    }

    // The records have no link of this kind. Within one module the list shows its columns, as after a count that
    // finds none; between two modules also what a read that finds no row leaves: the list's statement, which a script
    // may ask for, and its stored sort.
    int showNoLinks(const Query& query, const std::vector<LinkedListColumn>& columns, const QString& search)
    {
        if (m_kind.isWithinOneModule()) {
            logEmpty("the look at its records' kinds of links found none of these; neither its count nor the list "
                     "statement was read");
            return showColumnsOnly(columns);
        }
        m_statement = query.listRows(columns, search);
        if (im::logsEvents())
            logEmpty("the look at its records' kinds of links found none of these; the list statement was not read, "
                     "SQL : " +
                     records::shortenedStatement(m_statement));
        setUpList(columns, search, query.values());
        imUI::imLinkedListSort::imApplySort();
        return 0;
    }

    // Within one module the list is read in two halves, which the count spares where there is nothing to list.
    bool countFindsNoLinks(const Query& query)
    {
        m_statement = query.linkCount();
        if (imDB::imDatabase->SelectChecked(m_statement)->Column("numrec").IntegerValue() != 0)
            return false;
        if (im::logsEvents())
            logEmpty("its count finds no links; the list statement was not read, SQL : " +
                     records::shortenedStatement(m_statement));
        return true;
    }

    // The statement of the rows, logged with the number of records where it takes their ids as a value; the values.
    QVariantList askForTheRows(const Query& query, const std::vector<LinkedListColumn>& columns, const QString& search)
    {
        m_statement = query.listRows(columns, search);
        QVariantList values = query.values();
        im::logEvent([&] {
            return QString(kSource) + "  SQL : " + records::shortenedStatement(m_statement) +
                   (values.isEmpty() ? QString() : QString(" (?1: %1 records)").arg(recordIds::distinctCount(m_ids)));
        });
        return values;
    }

    // The list's statement, or how to make it where it takes its ids as a value, and its columns.
    void setUpList(const std::vector<LinkedListColumn>& columns, const QString& search,
                   const QVariantList& values) const
    {
        if (values.isEmpty())
            m_list.imSQL = m_statement;
        else
            m_list.imSQLWhenAsked = [kind = &m_kind, side = m_side, ids = m_ids, columns, search] {
                return Query(*kind, side, ids).listRows(columns, search);
            };
        setUpColumns(m_list, columns, widths());
        m_list.keepLinkTags(&m_kind);
    }

    // Its rows come between events, read on other threads; the rows that have come.
    int readTheLongList(const Query& query, const std::vector<LinkedListColumn>& columns, const QString& search,
                        const QVariantList& values, bool sortsItself, LinkedRows::Selection selection) const
    {
        setUpList(columns, search, values);
        addLongList(m_list, columns, query, search, m_statement, sortsItself, {m_side, listed.module, m_ids},
                    std::move(selection));
        return m_list.arrivedRowCount();
    }

    // Read at once, then sorted by the keys that the rows keep.
    void readTheShortList(const std::vector<LinkedListColumn>& columns, const QString& search,
                          const QVariantList& values, bool sortsItself, LinkedRows::Selection selection) const
    {
        RowFeed all(RowPages::ofRows(imDB::imDatabase->SelectChecked(m_statement)));
        setUpList(columns, search, values);
        LinkedRows rows(m_list, columns, sortsItself);
        rows.selectAsTheyCome(std::move(selection));
        rows.addFrom(all, true);
        rows.sortByOrderKeys();
    }

    const LinkKind& m_kind;
    imModul m_side;
    const QString& m_ids;
    imListboxLinkData& m_list;
    QString m_statement;
};

} // namespace

int imUI_Link_ToSQL::HasRegistrations(const QString& ids, imModul side) const
{
    if (ids.isEmpty())
        return -2;
    try {
        return imDB::imDatabase->SelectChecked(anyLinkStatement(ids, side).first)->RowCount();
    } catch (const DatabaseException& error) {
        im::logError("[imUI_Link_ToSQL.HasRegistrations] " + error.Message);
        return -3;
    }
}

std::pair<QString, QVariantList> imUI_Link_ToSQL::anyLinkStatement(const QString& ids, imModul side,
                                                                   bool idsAsValue) const
{
    const Query query(kind, side, ids, idsAsValue);
    return {query.anyLink(), query.values()};
}

QSet<QString> imUI_Link_ToSQL::linkedIDs(const QString& ids, imModul side) const
{
    QSet<QString> linked;
    try {
        const auto rows = imDB::imDatabase->SelectChecked(Query(kind, side, ids).distinctRecords());
        for (const RowSet& row : *rows)
            linked.insert(row.StringAt(0));
    } catch (const DatabaseException& error) {
        im::logError("[imUI_Link_ToSQL.linkedIDs] " + error.Message);
    }
    return linked;
}

int imUI_Link_ToSQL::FillListbox(const QString& ids, imModul side, bool foundWithoutLinks) const
{
    LinkedListFill fill(kind, side, ids);
    if (ids.isEmpty())
        return fill.showColumnsUnlessShown();
    LinkedRows::Selection selection = fill.emptyTheList();
    const auto columns = chosenLinkedListColumns(kind, fill.listed.listBox);
    if (columns.empty()) {
        fill.logEmpty("it has no columns chosen; no statement was read");
        return fill.showColumnsOnly(columns);
    }
    return fill.read(columns, std::move(selection), foundWithoutLinks);
}

int imUI_Link_ToSQL::FillListB(const QString& ids, imModul side) const
{
    if (ids.isEmpty())
        return 0;
    const auto list = Main::linkFace()->shownList(LinkListSide::B);
    list->DeleteAllRows();

    QString statement;
    try {
        const Query query(kind, side, ids);
        statement = query.distinctRecords();
        const QString word = query.listedModule().word;
        if (mayBeLong(query)) {
            addRecordsInPages(*list, imDB::connection().SelectInBackground(statement), word, statement);
            // The search that the window offered over the empty list closes now, as it does for rows read at once,
            // not seconds later as the first rows come from the reader's sort.
            Main::linkFace()->imLinkSearchCancel();
            return list->arrivedRowCount();
        }
        RowFeed records(RowPages::ofRows(imDB::imDatabase->SelectChecked(statement)));
        addRecords(*list, records, word, true);
    } catch (const DatabaseException& error) {
        list->imSQL.clear();
        logFailure("FillListBRows", error, statement);
    }
    return list->RowCount();
}
