// Filling the module's list.
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/lists/list_field.h"
#include "controls/fields/lists/row_tag.h"
#include "controls/state/edit_state.h"
#include "core/db/backend.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/logging.h"
#include "model/lists/list_columns.h"
#include "model/lists/list_fill.h"
#include "model/lists/list_indexes.h"
#include "model/lists/list_order.h"
#include "model/lists/module_list.h"
#include "model/records/record_fields.h"
#include "model/records/record_statements.h"
#include "platform/base/timer.h"
#include "platform/sql/row_pages.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/lists/list_box.h"
#include "windows/lists/list_selection.h"
#include "windows/lists/main_list_sort.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/shell/active_records.h"
#include "windows/shell/toolbar/main_toolbar.h"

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
    ActiveRecords::current->listSort()->SetFields(list, *fields);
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
    const auto kept = ActiveRecords::current->listSort()->Kept(list, module.module);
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

// A rest shortened to nothing, as tests have it, would ask again at every event while the work or a commit lasts.
constexpr int kLeastRestMs = 50;

// How the rests before a work behind the window go on. Each after the first lasts KeptSortIndexDelayMs as it is then,
// or `later` where given, as between the parts of work that goes on in parts.
struct Rests {
    int first = imUI_ToSQL::KeptSortIndexDelayMs;
    // Rests again from the latest fill where the list was filled again meanwhile, where it would else be left.
    bool followsLaterFills = false;
    std::optional<int> later;
    // Rests again while what the connection began behind the window is still written, as the next part of work in
    // parts waits for the last.
    bool waitsForWritesBehind = false;
    // The fills of lists begun before the last look, or before the first rest.
    std::optional<quint64> fillsSeen;
};

// Runs `see` over the file once the list has rested as its fill `was` left it, unless it was filled again meanwhile or
// the file is closed. What it sees to reads the file's catalogue on the window's thread, and a commit of the program's
// own keeps every reader from the file while it lasts (Database::OwnCommitUnderway), as a filing's or an index's made
// behind the window: the window would stand in that statement unpainted as long, for an index that nobody asked for.
// So the rest begins again while such a commit is under way. It does too while any list fills (DesktopListBox::fills),
// as a million linked records that the user waits for: what `see` makes ready, as the plan of the file's triggers,
// would stand in one of the fill's turns, and the work would slow the fill and keep its reader from the file while it
// commits. The fill's end is a rest: once a list has filled, the work waits a whole rest from the first look that
// finds none filling. It rests again while the connection would refuse any work (Database::RefusesWorkInBackground),
// and while another program holds the file as it would keep that work's commit out
// (Database::AnotherProgramKeepsCommitsOut): begun meanwhile, the work would be given up, and with it all that it had
// done; it begins once that program has let go. That look reads the system's table of locks, which can hold the
// window's thread for tens of milliseconds however short the table, so it comes last. Where `see` answers that the
// connection refused its work, it is run again after the next rest.
void afterListRests(const std::weak_ptr<int>& fill, int was, std::function<lists::IndexWork(Database&)> see,
                    Rests rests = {})
{
    if (!rests.fillsSeen)
        rests.fillsSeen = DesktopListBox::fills().begun;
    callLater(rests.first, [fill, was, see = std::move(see), rests]() mutable {
        rests.first = std::max(rests.later.value_or(imUI_ToSQL::KeptSortIndexDelayMs), kLeastRestMs);
        const auto now = fill.lock();
        if (!now)
            return;
        if (*now != was) {
            if (rests.followsLaterFills)
                afterListRests(fill, *now, std::move(see), rests);
            return;
        }
        Database* file = nullptr;
        try {
            file = lists::fileOfOwnOrders();
        } catch (const DatabaseException&) {
            // Closed meanwhile.
        }
        if (!file)
            return;
        const DesktopListBox::Fills fills = DesktopListBox::fills();
        if (fills.underway || fills.begun != std::exchange(rests.fillsSeen, fills.begun)) {
            if (!fills.underway)
                rests.first = std::max(imUI_ToSQL::KeptSortIndexDelayMs, kLeastRestMs);
            afterListRests(fill, was, std::move(see), rests);
            return;
        }
        const bool waits = file->OwnCommitUnderway() || (rests.waitsForWritesBehind && file->WritesInBackground()) ||
                           file->RefusesWorkInBackground() || file->AnotherProgramKeepsCommitsOut();
        if (waits || see(*file) == lists::IndexWork::refused)
            afterListRests(fill, was, std::move(see), rests);
    });
}

// Has what the login left of the file's triggers on the table to be made behind the window, as the search index of a
// long table with its triggers, made once the list has rested as its last fill left it, and looks again after each
// rest until it is there: a write of the program's and the file's close stop that work and roll it back, and it begins
// anew once no other work of the program's writes behind the window; a read behind the window reads beside it. Its
// rests go on over later fills until one of them ends and begins a chain of its own, with its count at 0 (`chains`
// stands for the last): a fill that fails, as a search that another program's lock kept from the file, begins none,
// and the work is not left undone for it. Until then a search looks into every record. Work that goes on in parts, as
// the search index's upkeep of many rows, begins its next part as soon as the last is committed, without a rest
// between them, unless a list fills meanwhile, where it goes on a whole rest after the fills' end; a write of the
// program's that stops a part has it begun anew after the next rest.
// `looks` tells whether the last chain still looks.
void catchUpTriggersWhenIdle(const std::weak_ptr<int>& fill, const std::weak_ptr<int>& chains,
                             const std::weak_ptr<bool>& looks, const QString& table)
{
    // Work that every rest begins anew without ever being committed, as where the disk is full, would keep the
    // computer busy for as long as the session lasts; the next fill or login tries again. Counted in a row: the same
    // work begun again with nothing committed to the file since it was last begun. Work in parts whose statements read
    // where the last part ended, as the comparison of the index with every record, is begun alike at each part.
    constexpr int kMostBegun = 10;
    // A server's other clients are the program too, and it keeps no such triggers.
    if (!imDB::imDBProps || imDB::imDBProps->DatabaseType != imDB::isType::SQLite)
        return;
    const auto last = chains.lock();
    if (!last)
        return;
    struct Chain {
        std::weak_ptr<int> fill;
        std::weak_ptr<int> chains;
        std::weak_ptr<bool> looks;
        int chain = 0;
        QString table;
        int begun = 0;
        QStringList lastBegun;
        // What the file held just before the last work was begun.
        std::optional<std::pair<qint64, qint64>> heldBefore;
        // While a part is under way, of which more waits once it is committed.
        bool inParts = false;

        void restThenLook() const
        {
            const auto now = fill.lock();
            if (!now)
                return;
            afterListRests(fill, *now,
                           [chain = *this](Database& file) mutable {
                               // The chain rests again on its own.
                               chain.look(file);
                               return lists::IndexWork::none;
                           },
                           {.first = inParts ? kLeastRestMs : std::max(imUI_ToSQL::KeptSortIndexDelayMs, kLeastRestMs),
                            .followsLaterFills = true,
                            .later = inParts ? std::optional(kLeastRestMs) : std::nullopt,
                            .waitsForWritesBehind = true});
        }

        void look(Database& file)
        {
            const auto last = chains.lock();
            if (!last || *last != chain)
                return;
            using State = imDB::FileTriggers::BehindTheWindow;
            try {
                imDB::Schema schema(file, imDB::prefix());
                QStringList work;
                const auto held = file.WrittenMark();
                const State state = imDB::FileTriggers(schema).catchUpBehindTheWindow(table, &work);
                if (state == State::begun || state == State::partBegun) {
                    begun = work == lastBegun && held == heldBefore ? begun + 1 : 1;
                    lastBegun = std::move(work);
                    heldBefore = held;
                }
                inParts = state == State::partBegun;
                if (state != State::nothingLeft && begun < kMostBegun) {
                    restThenLook();
                    return;
                }
            } catch (const DatabaseException& error) {
                // A search looks into every record without it.
                im::logError("[imUI_ToSQL.catchUpTriggersWhenIdle] The file's triggers on " + table +
                             " are left for the next login: " + error.Message);
            }
            if (const auto looking = looks.lock())
                *looking = false;
        }
    };
    if (const auto looking = looks.lock())
        *looking = true;
    Chain{fill, chains, looks, ++*last, table}.restThenLook();
}

// Takes what a statement of the server's on a session of its own has given, until it has ended, every rest of the
// window's; then logs what it did, as `what`. A session that has ended meanwhile ends the statement on the server.
void awaitOnTheServer(Ref<RowPages> pages, const QString& what)
{
    try {
        pages->TakeArrived();
        if (!pages->AtEnd() && !imDB::imDatabase) {
            im::logError("[imUI_ToSQL.keepServerIndexWhenIdle] " + what + " was not made: the session ended first");
            return;
        }
        if (!pages->AtEnd()) {
            callLater(kLeastRestMs, [pages, what] { awaitOnTheServer(pages, what); });
            return;
        }
        im::logFinding("[imUI_ToSQL.keepServerIndexWhenIdle] " + what + " is made");
    } catch (const DatabaseException& error) {
        // The lists are sorted as well without it.
        im::logError("[imUI_ToSQL.keepServerIndexWhenIdle] " + what + " was not made: " + error.Message);
    }
}

// A long list on a server of the MySQL family kept sorted by a column with which no index of its table begins gets one
// on the server once it has rested as its fill `was` left it, where the login may make it and the column's values lie
// whole in an index (imDB::imDatabase::KeptSortIndex): the first page of every client's list in that order is then
// read along it. The server builds it on a session of its own while the window goes on, and the table's other clients
// write on meanwhile. A text column, whose index holds a prefix of each value, gets none, nor does a login without the
// right to make indexes: the list is sorted as well without it. Each login asks for each index once in a run of the
// program, and a failure is logged.
void keepServerIndexWhenIdle(const std::weak_ptr<int>& fill, int was, const QString& table, const QString& column)
{
    if (!imDB::imDBProps || imDB::imDBProps->DatabaseType != imDB::isType::MySQL || column.isEmpty())
        return;
    callLater(std::max(imUI_ToSQL::KeptSortIndexDelayMs, kLeastRestMs), [fill, was, table, column] {
        const auto now = fill.lock();
        if (!now || *now != was || !imDB::imDatabase || !imDB::imGlobalPrefs)
            return;
        if (DesktopListBox::fills().underway) {
            keepServerIndexWhenIdle(fill, was, table, column);
            return;
        }
        // By the database, the login, the table and the column; a login without the right asks once too.
        static QSet<QString> asked;
        const QString index =
            imDB::imGlobalPrefs->DB_GUID + u'/' + imDB::imDBProps->UserName + u'/' + table + u'/' + column;
        if (asked.contains(index))
            return;
        const QString what = "The index of " + table + " by " + column + " for its list's kept sort";
        try {
            Database& server = imDB::connection();
            if (!lists::mayBeLong(server, imDB::prefix() + table))
                return;
            asked.insert(index);
            const QString statement = imDB::imDatabase->KeptSortIndex(table, column);
            if (statement.isEmpty())
                return;
            awaitOnTheServer(server.SelectInBackground(statement), what);
        } catch (const DatabaseException& error) {
            im::logError("[imUI_ToSQL.keepServerIndexWhenIdle] " + what + " was not made: " + error.Message);
        }
    });
}

} // namespace

void imUI_ToSQL::keepIndexesWhenIdle()
{
    afterListRests(m_fill, *m_fill, [table = info().table](Database& file) {
        try {
            return lists::makeIndexesInLanguageOrder(file, imDB::Schema(file, imDB::prefix()), table);
        } catch (const DatabaseException& error) {
            // The lists read in that order without them.
            im::logError("[imUI_ToSQL.keepIndexesWhenIdle] The indexes in the language's order are left as they are: " +
                         error.Message);
            return lists::IndexWork::none;
        }
    });
    catchUpTriggersWhenIdle(m_fill, m_triggersCatchUp, m_triggersLook, info().table);
    watchTheSchemaWhenIdle();
}

void imUI_ToSQL::watchTheSchemaWhenIdle()
{
    // A server's other clients are the program too, and it keeps no such triggers.
    if (m_schemaWatch || !imDB::imDBProps || imDB::imDBProps->DatabaseType != imDB::isType::SQLite)
        return;
    // The schema's mark of the window's connection now; none where it cannot tell, as inside its transaction.
    const auto markNow = []() -> std::optional<std::pair<int, qint64>> {
        try {
            if (const auto mark = imDB::connection().CatalogueMark())
                return std::pair{mark->connection, mark->version};
        } catch (const DatabaseException&) {
            // Closed meanwhile.
        }
        return std::nullopt;
    };
    m_schemaSeen = markNow();
    m_schemaWatch = std::make_shared<Timer>(SchemaWatchMs);
    m_schemaWatch->Action.connect([this, markNow] {
        if (!imDB::imDatabase)
            return;
        const auto now = markNow();
        // A change seen while a chain looks, or while the user edits, is seen to once that has ended.
        if (!now || now == m_schemaSeen || *m_triggersLook || !imUI::isBrowsing())
            return;
        const bool sameConnection = m_schemaSeen && m_schemaSeen->first == now->first;
        m_schemaSeen = now;
        if (sameConnection)
            catchUpTriggersWhenIdle(m_fill, m_triggersCatchUp, m_triggersLook, info().table);
    });
    m_schemaWatch->SetRunMode(Timer::RunModes::Multiple);
}

void imUI_ToSQL::setUpListColumns()
{
    setUpColumns(*pListBox(), info());
}

// What a fill takes of the list's kept sort, and of the page or the value kept from the last fill in that sort.
struct imUI_ToSQL::KeptSortOfFill {
    // The kept sort's order where the engine gives it, as the list shows it; else empty.
    QString order;
    std::optional<imUI::imMainListSort::KeptSort> sort;
    QString term;
    // The sort's column among the fields, or -1.
    int column = -1;
    const RecordField* field = nullptr;
    // The file whose mark a kept first page stands by, and that mark before the fill.
    Database* file = nullptr;
    std::optional<std::pair<qint64, qint64>> markBefore;
    bool firstPageKept = false;
    bool sortedByKeptSortFirst = false;
    bool keepsKeptValue = false;
    // How the server orders the column of a kept sort that the reader makes, where it can as the list does.
    std::optional<lists::KeptTermOnServer> onServer;
};

// The list does not sort rows that come in the engine's order, or in its own from the reader, so the warning of its
// sort of a number column, of cells that show no number, is given once every row is in and the sort is set.
struct imUI_ToSQL::FillProgress {
    bool whole = false;
    bool sortedByNumber = false;

    void warnWhenDone(imListbox& list, const std::optional<imUI::imMainListSort::KeptSort>& sort)
    {
        if (whole && std::exchange(sortedByNumber, false))
            lists::warnOfCellsThatShowNoNumber(list, sort->column, sort->descending);
    }
};

void imUI_ToSQL::FillListRows(imListbox& list, bool builtNow)
{
    const WaitCursor waiting;
    ++*m_fill;
    // For this fill alone, also where it ends here.
    const QVariantList firstPageValues = std::exchange(m_firstPageValues, {});
    const bool selectsFirstRow = !std::exchange(m_selectsNoFirstRow, false);
    const auto shown = setUpColumns(list, info());
    if (!shown)
        return;
    const std::vector<RecordField> read = fieldsRead(*shown);
    const auto* fields = &read;
    // A search's statement read again, as by a refresh, asks the search index as a search made now would: another
    // program may have written unnoted since it was made. One built a moment ago has just asked it.
    if (!builtNow) {
        const imDB::Schema schema(imDB::connection(), imDB::prefix());
        m_listSource = imDB::candidatesAsNow(schema, info().table, m_listSource);
        m_listFirstRowsSource = imDB::candidatesAsNow(schema, info().table, m_listFirstRowsSource);
    }
    const KeptSortOfFill kept = keptSortOfFill(list, *fields, firstPageValues);
    const auto progress = std::make_shared<FillProgress>();
    lists::ListFill listFill = listFillOf(*fields, kept, firstPageValues);
    followTheFill(listFill, list, kept, progress, selectsFirstRow);
    const bool readAtOnce = lists::readsEveryRowAtOnce(listFill);
    const bool inKeptOrder = lists::addRows(list, listFill) || !kept.order.isEmpty();
    // Another connection may have committed between the mark's check above and the read by the kept ids, which then
    // gave the rows of those ids as they are now, where others may belong: the fill reads as the engine sorts instead.
    // A fill that read every row at once in one statement read none by those ids.
    if (kept.firstPageKept && !readAtOnce && kept.file->WrittenMark() != kept.markBefore) {
        m_keptFirstPage.reset();
        records::logStatement("[imUI_ToSQL.FillListRows] " + info().word + ", read again, as the database changed",
                              m_listLogged);
        list.DeleteAllRows();
        m_selectsNoFirstRow = !selectsFirstRow;
        FillListRows(list);
        return;
    }
    ActiveRecords::current->listSort()->Apply(list, pMod, inKeptOrder);
    progress->sortedByNumber =
        inKeptOrder && kept.sort && text::same(list.ColumnTagAt(kept.sort->column).toString(), "NUMBER");
    progress->warnWhenDone(list, kept.sort);
    list.SetVisible(true);
    if (list.arrivedRowCount() > 0) {
        list.imRowsAdded();
        // Unless a row was selected meanwhile, as a handler of the rows may do.
        if (selectsFirstRow && list.SelectedRowIndex() < 0)
            selectFirstRowAsTheFill(list);
    }
}

imUI_ToSQL::KeptSortOfFill imUI_ToSQL::keptSortOfFill(const imListbox& list, const std::vector<RecordField>& fields,
                                                      const QVariantList& firstPageValues)
{
    KeptSortOfFill kept;
    kept.order = keptOrder(list, info(), fields, m_listOrder);
    kept.sort = ActiveRecords::current->listSort()->Kept(list, pMod);
    kept.term = kept.order.isEmpty() ? QString()
                                     : lists::engineOrder(list, kept.sort->column, fields[size_t(kept.sort->column)]);
    // A kept sort that the engine gives only by a sort of every row, as one by a column without an index, takes the
    // first page that the last fill of the same rows in that order gave, by the ids of its records, as long as
    // nothing has been written to the database since that fill began: its first rows then come in a few milliseconds
    // at a million rows, where the engine's sort for them took 130 to 200. The rest is read behind it as before. The
    // first rows of a fill are its first page once they have come, as nothing written meanwhile replaces them.
    Database* const ownOrders = kept.order.isEmpty() ? nullptr : lists::fileOfOwnOrders();
    kept.file =
        firstPageValues.isEmpty() && m_listValues.isEmpty() && !m_listNamedRowsSource.isEmpty() ? ownOrders : nullptr;
    kept.markBefore = kept.file ? kept.file->WrittenMarkOfTheStep() : std::nullopt;
    if (m_keptFirstPage && kept.markBefore && m_keptFirstPage->mark != *kept.markBefore)
        m_keptFirstPage.reset();
    kept.firstPageKept = kept.markBefore && m_keptFirstPage && m_keptFirstPage->source == m_listSource &&
                         m_keptFirstPage->order == kept.order;
    // Elsewhere, as on a server, where other sessions write at any time, a kept sort by a text reads its first page
    // among the rows up to the value that ended the first page of the last fill in that order (KeptValue). The first
    // fill in that order, and every fill of one by a date that the reader puts in the list's order, finds its first
    // page by the kept sort's column first, which the server sorts far sooner than by every column of the order: it
    // orders its dates as the list orders their texts, which it gives as year, month and day, the empty ones first.
    kept.column =
        kept.sort && kept.sort->column >= 0 && kept.sort->column < std::ssize(fields) ? kept.sort->column : -1;
    kept.field = kept.column >= 0 ? &fields[size_t(kept.column)] : nullptr;
    const QString tag = kept.column >= 0 ? list.ColumnTagAt(kept.column).toString() : QString();
    const bool byText =
        !kept.order.isEmpty() && kept.field && text::same(kept.field->DBFieldType, "text") && text::same(tag, "TEXT");
    // The same for a kept sort by a date, a whole number or a yes or no, which the server orders as the list does.
    kept.onServer = kept.order.isEmpty() && kept.field && lists::readerOrdersFor(imDB::connection())
                        ? lists::keptTermOnServer(*kept.field, tag, kept.sort->descending)
                        : std::nullopt;
    kept.sortedByKeptSortFirst =
        (byText || kept.onServer) && !ownOrders && firstPageValues.isEmpty() && m_listValues.isEmpty();
    kept.keepsKeptValue = byText && kept.sortedByKeptSortFirst;
    if (m_keptValue &&
        (!kept.keepsKeptValue || m_keptValue->source != m_listSource || m_keptValue->order != kept.order))
        m_keptValue.reset();
    return kept;
}

lists::ListFill imUI_ToSQL::listFillOf(const std::vector<RecordField>& fields, const KeptSortOfFill& kept,
                                       const QVariantList& firstPageValues) const
{
    lists::ListFill listFill{
        .module = pMod,
        .fields = fields,
        .table = imDB::prefix() + info().table,
        .from = m_listSource.chopped(m_listOrder.size()),
        .values = m_listValues,
        .firstRowsFrom =
            m_listFirstRowsSource.isEmpty() ? QString() : m_listFirstRowsSource.chopped(m_listOrder.size()),
        .firstPageValues = kept.firstPageKept ? QVariantList{m_keptFirstPage->ids}
                           : m_keptValue      ? QVariantList{m_keptValue->value}
                                              : firstPageValues,
        .namedFrom = kept.firstPageKept ? m_listNamedRowsSource.chopped(m_listOrder.size()) : QString(),
        .boundedFrom = m_keptValue ? lists::rowsUpToKeptValue(m_listSource.chopped(m_listOrder.size()), kept.term,
                                                              kept.sort->descending)
                                   : QString(),
        .sortedByKeptSortFirst = kept.sortedByKeptSortFirst,
        .keptOnServer = kept.onServer,
        .order = kept.order.isEmpty() ? m_listOrder : kept.order,
        .keptTerm = kept.term,
        .textOrder = kept.order.isEmpty() ? m_listTextOrder : QStringList(),
        .searches = m_listSearches,
        .everyRowAtOnce = kept.firstPageKept && m_keptFirstPage->wholeWithin &&
                          *m_keptFirstPage->wholeWithin <= std::chrono::milliseconds(ReadAtOnceWithinMs),
    };
    if (kept.order.isEmpty() && kept.sort)
        listFill.keptHere = lists::ListFill::KeptSort{kept.sort->column, kept.sort->descending};
    return listFill;
}

void imUI_ToSQL::followTheFill(lists::ListFill& listFill, imListbox& list, const KeptSortOfFill& kept,
                               const std::shared_ptr<FillProgress>& progress, bool selectsFirstRow)
{
    // The first row is selected once it comes, unless a row was selected meanwhile, or a record deleted in the detail
    // view has its neighbour shown ahead of the neighbour's row, which is selected once it comes.
    listFill.whenFirstRows = [this, &list, selectsFirstRow, fill = std::weak_ptr(m_fill)] {
        list.imRowsAdded();
        if (selectsFirstRow && list.SelectedRowIndex() < 0 && !(fill.lock() && waitsForRowShownAhead())) {
            selectFirstRowAsTheFill(list);
            showFirstRowOnEmptyDetail(list);
        }
    };
    listFill.whenFirstPage = keepTheFirstPage(list, kept);
    listFill.whenWhole = [this, progress, &list, sort = kept.sort, table = info().table, keptTerm = kept.term,
                          kept = kept.order, keptColumn = kept.field ? kept.field->DBFieldName : QString(),
                          fill = std::weak_ptr(m_fill), was = *m_fill, chains = std::weak_ptr(m_triggersCatchUp),
                          looks = std::weak_ptr(m_triggersLook), source = m_listSource, markBefore = kept.markBefore,
                          began = std::chrono::steady_clock::now()] {
        progress->whole = true;
        progress->warnWhenDone(list, sort);
        const auto current = fill.lock();
        if (!current)
            return;
        // How soon the rows of a kept first page were all there, for the next fill of the same rows.
        if (*current == was && m_keptFirstPage && markBefore && m_keptFirstPage->mark == *markBefore &&
            m_keptFirstPage->source == source && m_keptFirstPage->order == kept && !list.holdsOnlyAPart)
            m_keptFirstPage->wholeWithin = std::chrono::steady_clock::now() - began;
        afterListRests(fill, *current, [table, keptTerm, kept](Database& file) {
            return lists::keepIndexesOfList(file, table, keptTerm, kept);
        });
        keepServerIndexWhenIdle(fill, *current, table, keptColumn);
        catchUpTriggersWhenIdle(fill, chains, looks, table);
    };
    // The search index may fail a read behind the window too, as where another program garbled it meanwhile: the
    // search is made again without it, once the read has ended, keeping the selection, and nothing is told.
    listFill.whenReadFails = [this, source = m_listSource, fill = std::weak_ptr(m_fill),
                              was = *m_fill](const DatabaseException& error) {
        const auto current = fill.lock();
        if (!current || *current != was || !m_listBuiltAgain || !leftSearchIndexAside(source, error))
            return false;
        callLater(0, [this, fill, was] {
            const auto now = fill.lock();
            if (!now || *now != was || !m_listBuiltAgain)
                return;
            const auto again = m_listBuiltAgain;
            refillKeepingSelection(again);
        });
        return true;
    };
    listFill.whenReplaced = [this](int from, const std::function<void()>& replace) {
        keepSelectionWhileRowsGo(from, replace);
    };
    listFill.saved = m_savedWhileFilling = std::make_shared<QHash<QString, int>>();
    listFill.keptRecords = m_keptWhileFilling = std::make_shared<sql::KeptRecords>();
}

// Once the first page has come whole, of this fill and not of a later one: its records by their ids, where they stand
// while the file stays as it was, and the kept sort's value in its last row.
std::function<void()> imUI_ToSQL::keepTheFirstPage(imListbox& list, const KeptSortOfFill& kept)
{
    const auto keepKeptValue = [this, &list, keepsKeptValue = kept.keepsKeptValue, source = m_listSource,
                                kept = kept.order, keptColumn = kept.column, fill = std::weak_ptr(m_fill),
                                was = *m_fill] {
        const auto current = fill.lock();
        if (!keepsKeptValue || !current || *current != was || list.holdsOnlyAPart ||
            list.arrivedRowCount() < lists::kFirstPageRows)
            return;
        m_keptValue = KeptValue{source, kept, list.CellTextAt(lists::kFirstPageRows - 1, keptColumn)};
    };
    const auto keepFirstPage = [this, &list, file = kept.file, markBefore = kept.markBefore, source = m_listSource,
                                kept = kept.order, fill = std::weak_ptr(m_fill), was = *m_fill] {
        const auto current = fill.lock();
        if (!markBefore || !current || *current != was || list.holdsOnlyAPart || !imDB::imDatabase ||
            &imDB::connection() != file || file->WrittenMark() != markBefore)
            return;
        std::vector<qint64> ids;
        for (int row = 0; row < std::min(list.arrivedRowCount(), lists::kFirstPageRows); ++row)
            ids.push_back(lists::numberAt(list, row));
        m_keptFirstPage = KeptFirstPage{source, kept, *markBefore, sql::idListValue(ids)};
    };
    return [keepFirstPage, keepKeptValue] {
        keepFirstPage();
        keepKeptValue();
    };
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
    const ActiveRecords& box = *ActiveRecords::current;
    if (m_shownID != 0 || m_shownAhead.fill == *m_fill || box.showsList() || box.module() != pMod ||
        box.shownPage() != info().detailPage || !imUI::isBrowsing())
        return;
    const auto tag = list.rowTag<imRowTag>(0);
    if (!tag || tag->ID.isEmpty())
        return;
    FillDetail(tag->ID);
    if (ActiveRecords::current->isOpen())
        ActiveRecords::current->updateRecordBrowser();
}

bool imUI_ToSQL::selectsFirstRowAsTheFill(const imListbox& list) const
{
    return m_ownFirstRow == list.selectionChangeCount() && list.SelectedRowIndex() == 0 &&
           list.selectedRowCountUpTo(2) == 1;
}

qint64 imUI_ToSQL::fillList(const QString& logSource, const std::function<std::optional<ListQuery>()>& makeQuery,
                            const std::function<QString()>& whyNoStatement, const std::function<void()>& buildAgain)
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
        m_listBuiltAgain = {};
    };
    // What the fill reads is taken only after the commit of an index made behind the window.
    if (!awaitOwnCommitBesideEvents())
        return 0;
    // The statement's builders and the first page's plans each ask for the file's schema.
    const SchemaReadOnce schemaAsRead;
    const imUI::ToolbarShownOnce toolbarAtTheEnd;
    const ListField::EmptiedSelectionHeld untilTheFirstRow(*list);
    list->DeleteAllRows();
    forgetStatement();
    QString statement;
    try {
        leaveOutColumnsThatTheFileLacks();
        msql->leaveColumnsOut(m_columnsLeftOut);
        const auto query = makeQuery();
        if (!query) {
            // Whoever wonders why the list is empty reads it in the log: no statement follows.
            im::logFinding(logSource + " " + info().word + ": the list is empty, as " + whyNoStatement() +
                           "; no statement was read");
            return 0;
        }
        statement = query->statement;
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
        m_listBuiltAgain = buildAgain;
        FillListRows(*list, true);
        return list->arrivedRowCount();
    } catch (const DatabaseException& error) {
        list->DeleteAllRows();
        forgetStatement();
        // A session that the server dropped while idle, as its restart does, is opened anew and the list read on it.
        if (leftSearchIndexAside(statement, error) || leftMissingColumnsOut() || imDB::sessionOpenedAgain(error))
            return fillList(logSource, makeQuery, whyNoStatement, buildAgain);
        return records::reportSearchError(error) ? -1 : 0;
    }
}

bool imUI_ToSQL::leftSearchIndexAside(const QString& statement, const DatabaseException& error) const
{
    return records::searchIndexLeftAside(info().table, statement, error, "[imUI_ToSQL.fillList]");
}

bool imUI_ToSQL::leftMissingColumnsOut()
{
    // Every field of the screen, which the list's statement names and a search may look into.
    const auto fields = records::retrieveFields(records::FieldList::statement, info().word);
    return fields && records::leaveOutColumnsLacking(info().table, *fields, m_columnsLeftOut);
}

bool imUI_ToSQL::leftOutColumnsThatTheTableLacks(const QString& source)
{
    const QStringList before = m_columnsLeftOut;
    if (!leftMissingColumnsOut())
        return false;
    for (const QString& column : m_columnsLeftOut)
        if (!before.contains(column, Qt::CaseInsensitive))
            im::logError(source + " " + info().word + ": the table has no column " + column +
                         "; the list's statement reads an empty value in its place");
    return true;
}

void imUI_ToSQL::leaveOutColumnsThatTheFileLacks()
{
    const auto mark = imDB::connection().CatalogueMark();
    if (!mark || m_columnsLookedAt == std::pair{mark->connection, mark->version})
        return;
    m_columnsLookedAt = std::pair{mark->connection, mark->version};
    leftOutColumnsThatTheTableLacks("[imUI_ToSQL.fillList]");
}

QString imUI_ToSQL::statementForScripts()
{
    const auto list = pListBox();
    if (!list->imSQL.isEmpty() && imDB::imDatabase && !imDB::connection().CatalogueMark()) {
        const QStringList before = m_columnsLeftOut;
        if (leftOutColumnsThatTheTableLacks("[imUI_ToSQL.statementForScripts]")) {
            msql->leaveColumnsOut(m_columnsLeftOut);
            list->imSQL = msql->withColumnsLeftOut(list->imSQL, before);
        }
    }
    return list->statementForScripts();
}

std::vector<RecordField> imUI_ToSQL::fieldsRead(const std::vector<RecordField>& fields)
{
    std::vector<RecordField> read = fields;
    if (m_columnsLeftOut.isEmpty())
        return read;
    // A column that is there again, as one that the layout made anew, is read again.
    if (const auto lacking = records::columnsLacking(info().table, m_columnsLeftOut))
        m_columnsLeftOut = *lacking;
    msql->leaveColumnsOut(m_columnsLeftOut);
    for (RecordField& field : read) {
        if (field.DBFieldName.isEmpty() || !m_columnsLeftOut.contains(field.DBFieldName, Qt::CaseInsensitive))
            continue;
        im::logError("[imUI_ToSQL.FillListRows] ERROR: NilObjetException, No such rs.Field: " + field.Caption);
        field.DBFieldName.clear();
        field.DBFieldType.clear();
    }
    return read;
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
        },
        [this, pattern] { FillListboxWithSearchResult(pattern); });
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
    // A search whose statement would now ask the search index otherwise, as after another program's writes, which may
    // also have left records without the keys of the list's order, is made anew.
    if (m_listBuiltAgain && imDB::candidatesAsNow(imDB::Schema(imDB::connection(), imDB::prefix()), info().table,
                                                  m_listSource) != m_listSource) {
        const auto again = m_listBuiltAgain;
        again();
        return;
    }
    // The statement runs as it stands, not through the builder, so that it is not logged again: the fill that built it
    // logged it.
    const imUI::ToolbarShownOnce toolbarAtTheEnd;
    const ListField::EmptiedSelectionHeld untilTheFirstRow(*list);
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
    // still to come first, and hold the window for the rest of the fill. A row still to come is placed by the fill,
    // which reads it again as it comes (RowReader): a server's read gives the rows as they were when it began, and a
    // file's reader may have read past the record before the save, its rows waiting to be taken, or read to its end.
    const bool filling = list->isFilling();
    const int rows = filling ? list->arrivedRowCount() : list->RowCount();
    for (int row = 0; listRow < 0 && row < rows; ++row)
        if (shows(row))
            listRow = row;
    if (filling && m_keptWhileFilling)
        m_keptWhileFilling->add(id);
    if (listRow < 0) {
        if (filling && m_savedWhileFilling)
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
