// Keeping the list's selection, and its current row and anchor, while its rows are read again or replaced in part.
// A refill, a new order or new columns, and a write that gives other rows from some row on, take the records
// selected by their ids and select them again as their rows come, a page at a time, so that the window never reads
// every row at once to find them; the fill itself, which these wrap, is in module_controller_list.cpp.
#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "platform/base/guard.h"
#include "platform/sql/row_set.h"
#include "windows/lists/list_selection.h"
#include "windows/records/module_controller.h"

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
    // Where the list was read again whole, in a new order say, the first row that it showed as it began: the records
    // are brought into view when they are selected again, as any selection is, unless the user has scrolled since.
    std::optional<int> shownFrom;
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
        if (kept.shownFrom == list.ScrollPosition())
            list.scrollToRow(current >= 0 ? current : rows.front());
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
    // The first row that a fill selected of itself is no record that the user chose: the fill that follows selects
    // its own first row, as a fresh fill does, and keeps it. Were that record kept instead, the first row in view would
    // lose its selection once the record's row came, anywhere further down.
    const bool ownFirstRow = !stillToSelect && selectsFirstRowAsTheFill(*list);
    const auto kept =
        ownFirstRow ? nullptr
                    : std::make_shared<KeptListSelection>(stillToSelect ? *m_keptSelection : keptSelectionOf(*list));
    m_keptSelection = nullptr;
    {
        // The records kept stay the ones acted on until their rows come: the fill selects no first row of its own on
        // the way, and the list's emptying is told to nobody, so that the linked views keep showing those records,
        // and neither they nor a script nor a command take another record meanwhile. Their selection tells of them
        // again, or of the first row where none of them comes.
        const bool waitsForRecords = kept && !kept->all && kept->ids.size() > 0;
        const ScopedValue noFirstRow(m_selectsNoFirstRow, m_selectsNoFirstRow || waitsForRecords);
        std::optional<Silenced> untold;
        if (waitsForRecords)
            untold.emplace(list->SelectionChanged);
        if (fill)
            fill();
        else
            FillListboxRefresh();
    }
    if (!kept)
        return;
    if (kept->all) {
        list->SelectAll();
        return;
    }
    kept->shownFrom = list->ScrollPosition();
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

bool imUI_ToSQL::waitsForKeptRecords() const
{
    const auto list = pListBox();
    return m_keptSelection && m_keptSelection->fill == *m_fill && list->isFilling() && list->SelectedRowIndex() < 0;
}

bool imUI_ToSQL::selectKeptRecordsNow()
{
    if (!waitsForKeptRecords())
        return false;
    // Once the last row has come, the fill's follower selects the records found, or the first row where none was,
    // which stands for no record that the user chose.
    const auto kept = m_keptSelection;
    const auto list = pListBox();
    list->RowCount();
    const int selected = list->SelectedRowIndex();
    return selected >= 0 && kept->ids.contains(lists::numberAt(*list, selected));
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
