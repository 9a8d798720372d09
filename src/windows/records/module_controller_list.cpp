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
#include "model/lists/list_columns.h"
#include "model/lists/list_fill.h"
#include "model/lists/list_indexes.h"
#include "model/lists/list_order.h"
#include "model/lists/module_list.h"
#include "model/records/record_statements.h"
#include "platform/base/timer.h"
#include "platform/sql/row_pages.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "windows/lists/list_selection.h"
#include "windows/lists/main_list_sort.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/main_window_face.h"

#include <QScopeGuard>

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
    Main::face()->imGetMainListSort()->SetFields(list, *fields);
    list.SetColumnCount(int(fields->size()));
    list.SetColumnWidths(lists::storedColumnWidths(list.Name(), module.table));
    setHeaders(list, *fields);
    return fields;
}

// The order of the module's kept sort and then the list's own, where the engine can give it; else empty, and the list
// sorts itself once the rows are in.
QString keptOrder(const imListbox& list, const ModuleInfo& module, const std::vector<RecordField>& fields,
                  const QString& order)
{
    const auto kept = Main::face()->imGetMainListSort()->Kept(list, module.module);
    if (!kept || kept->column >= std::ssize(fields))
        return {};
    QString terms = lists::engineOrder(list, kept->column, fields[kept->column]);
    if (terms.isEmpty())
        return {};
    terms = lists::keptSortTerm(module.table, terms);
    if (kept->descending)
        terms += " DESC";
    if (!order.isEmpty())
        terms += ", " + order.section(" BY ", 1);
    return " ORDER BY " + terms;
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
            file = lists::fileOfOwnOrders();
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
            lists::makeIndexesInLanguageOrder(file, imDB::Schema(file, imDB::prefix()), table);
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
    const QString kept = keptOrder(list, info(), *fields, m_listOrder);
    const auto keptSort = Main::face()->imGetMainListSort()->Kept(list, pMod);
    const QString keptTerm =
        kept.isEmpty() ? QString() : lists::engineOrder(list, keptSort->column, (*fields)[size_t(keptSort->column)]);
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
            ? lists::fileOfOwnOrders()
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
        for (int row = 0; row < std::min(list.arrivedRowCount(), lists::kFirstPageRows); ++row)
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
    lists::ListFill listFill{
        .module = pMod,
        .fields = *fields,
        .table = imDB::prefix() + info().table,
        .from = m_listSource.chopped(m_listOrder.size()),
        .values = m_listValues,
        .firstRowsFrom =
            m_listFirstRowsSource.isEmpty() ? QString() : m_listFirstRowsSource.chopped(m_listOrder.size()),
        .firstPageValues = firstPageKept ? QVariantList{m_keptFirstPage->ids} : firstPageValues,
        .namedFrom = firstPageKept ? m_listNamedRowsSource.chopped(m_listOrder.size()) : QString(),
        .order = kept.isEmpty() ? m_listOrder : kept,
        .keptTerm = keptTerm,
        .textOrder = kept.isEmpty() ? m_listTextOrder : QStringList(),
        .searches = m_listSearches,
    };
    if (kept.isEmpty() && keptSort)
        listFill.keptHere = lists::ListFill::KeptSort{keptSort->column, keptSort->descending};
    listFill.whenFirstRows = selectFirstRow;
    listFill.whenFirstPage = keepFirstPage;
    listFill.whenWhole = [progress, warnWhenDone, table = info().table, keptTerm, kept, fill = std::weak_ptr(m_fill)] {
        progress->whole = true;
        warnWhenDone();
        const auto current = fill.lock();
        if (!current)
            return;
        afterListRests(fill, *current, [table, keptTerm, kept](Database& file) {
            lists::keepIndexesOfList(file, table, keptTerm, kept);
        });
    };
    listFill.whenReplaced = [this](int from, const std::function<void()>& replace) {
        keepSelectionWhileRowsGo(from, replace);
    };
    listFill.saved = m_savedWhileFilling = std::make_shared<QHash<QString, int>>();
    listFill.keptRecords = m_keptWhileFilling = std::make_shared<sql::KeptRecords>();
    const bool inKeptOrder = lists::addRows(list, listFill) || !kept.isEmpty();
    // Another connection may have committed between the mark's check above and the read by the kept ids, which then
    // gave the rows of those ids as they are now, where others may belong: the fill reads as the engine sorts instead.
    if (firstPageKept && file->WrittenMark() != markBefore) {
        m_keptFirstPage.reset();
        records::logStatement("[imUI_ToSQL.FillListRows] " + info().word + ", read again, as the database changed",
                              m_listLogged);
        list.DeleteAllRows();
        m_selectsNoFirstRow = !selectsFirstRow;
        FillListRows(list);
        return;
    }
    Main::face()->imGetMainListSort()->Apply(list, pMod, inKeptOrder);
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
    imDataBox& box = *Main::face()->imDataBox1;
    if (m_shownID != 0 || m_shownAhead.fill == *m_fill || box.imIsListView() || box.imGetActiveModul() != pMod ||
        box.imGetActivePanelValue() != info().detailPage || !imUI::isBrowsing())
        return;
    const auto tag = list.rowTag<imRowTag>(0);
    if (!tag || tag->ID.isEmpty())
        return;
    FillDetail(tag->ID);
    if (Main::face())
        Main::face()->imDataBox1->updateRecordBrowser();
}

bool imUI_ToSQL::selectsFirstRowAsTheFill(const imListbox& list) const
{
    return m_ownFirstRow == list.selectionChangeCount() && list.SelectedRowIndex() == 0 &&
           list.selectedRowCountUpTo(2) == 1;
}

qint64 imUI_ToSQL::fillList(const QString& logSource, const std::function<std::optional<ListQuery>()>& makeQuery,
                            const std::function<QString()>& whyNoStatement)
{
    const auto list = pListBox();
    // A fill that fails before it reads leaves no statement of the list before it, which a header click, a refresh or
    // a column reload would read again in place of the rows that a script adds to the empty list.
    const auto forgetStatement = [&] {
        list->imSQL.clear();
        list->imSQLWhenAsked = {};
        m_listSource.clear();
        m_listLogged.clear();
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
        if (!query) {
            // Whoever wonders why the list is empty reads it in the log: no statement follows.
            im::logFinding(logSource + " " + info().word + ": the list is empty, as " + whyNoStatement() +
                           "; no statement was read");
            return 0;
        }
        // A statement that names its ids as a value is logged with the number of them.
        QString logged = query->statement;
        if (query->forScripts)
            logged +=
                QString(" [?1: %1 ids]").arg(query->values.value(0).toByteArray().size() / qsizetype(sizeof(qint64)));
        records::logStatement(logSource + " " + info().word, logged);
        m_listLogged = logged;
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

namespace {

// Why the builder made no statement of `ids` (imSQL::DoSQL_SelectList_ID): they name no records, or the fields of the
// list could not be read, which was shown.
QString whyNoStatementOf(const QString& ids, const QString& what)
{
    return records::isIdList(ids) ? QString("the fields of the list could not be read")
                                  : what + " \"" + ids.left(80) + "\" name no records by their numbers";
}

} // namespace

qint64 imUI_ToSQL::FillListbox(const QString& folderIds)
{
    return fillList(
        "[imSQL.SelectListRows_Keyword]", [&] { return msql->DoSQL_SelectList_Keyword(folderIds); },
        [&] { return whyNoStatementOf(folderIds, "the folders"); });
}

void imUI_ToSQL::FillListboxForID(const QString& ids)
{
    if (!ids.isEmpty())
        fillList(
            "[imSQL.SelectListRows_ID]", [&] { return msql->DoSQL_SelectList_ID(ids); },
            [&] { return whyNoStatementOf(ids, "the ids"); });
}

void imUI_ToSQL::FillListboxWithSearchResult(const QString& pattern)
{
    QString prepared;
    fillList(
        "[imSQL.SelectListRows_Searchbox]",
        [&] {
            prepared = imDB::imDatabase->PrepareSearch(pattern);
            return msql->DoSQL_SelectList_Searchbox(prepared);
        },
        [&] {
            return prepared.isEmpty() ? QString("the search \"" + pattern + "\" asks for no records")
                                      : QString("the fields of the list or of its search could not be read");
        });
}

void imUI_ToSQL::FillListboxRefresh()
{
    constexpr auto kLogSource = "[imUI_ToSQL.FillListboxRefresh]";
    const auto list = pListBox();
    const QString statement = list->imSQL;
    const auto whenAsked = list->imSQLWhenAsked;
    // The list stays as it is, and whoever wonders why it was not read again reads it in the log.
    if ((statement.trimmed().isEmpty() && !whenAsked) || m_listSource.isEmpty()) {
        im::logFinding(QString(kLogSource) + " " + info().word +
                       ": the list is left as it is, as it keeps no statement to read again");
        return;
    }
    // What the fill reads is taken only after the commit of an index made behind the window.
    if (!awaitOwnCommitBesideEvents())
        return;
    // The statement runs as it stands, not through the builder, so that it is not logged again: the fill that built it
    // logged it.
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
            m_savedWhileFilling->insert(idText, lists::kRowToCome);
        return;
    }
    if (filling && m_savedWhileFilling)
        m_savedWhileFilling->insert(idText, listRow);
    const auto fields = fieldsByColumn(info());
    if (!fields || std::ssize(*fields) != idColumn)
        return;
    try {
        lists::showStoredRecord(*list, *fields, imDB::prefix() + info().table, id, listRow);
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
    if (!shown->isFilling() && shown->arrivedRowCount() < lists::kEngineSortsFrom)
        return false;
    const auto fields = fieldsByColumn(info());
    if (!fields || column >= std::ssize(*fields) ||
        (lists::engineOrder(*shown, column, (*fields)[column]).isEmpty() &&
         !lists::readerOrdersFor(imDB::connection())))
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
    const bool isLong = list->arrivedRowCount() >= lists::kEngineSortsFrom;
    if (!list->isFilling() && !list->holdsOnlyAPart && imDB::connection().TakesIdLists()) {
        const QByteArray ids = list->arrivedRowTagNumbers();
        // The engine would find the first rows in order only once it has read every record, seconds at a million: the
        // records that the list showed first come first again, unless others have changed them meanwhile.
        m_firstPageValues = {ids.left(lists::kFirstPageRows * qsizetype(sizeof(qint64)))};
        refillKeepingSelection([&] {
            fillList(
                "[imSQL.SelectListRows_ID]", [&] { return msql->DoSQL_SelectList_IDs(ids); },
                [] { return QString("the fields of the list could not be read"); });
        });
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
