// Collecting records and folders in the link box and in the link window's lists.
#include "controls/fields/lists/row_tag.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "model/folders/folder_tree.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/record_ids.h"
#include "model/lists/shown_lists.h"
#include "platform/sql/row_pages.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/links/link.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/links/link_box/link_box_records.h"
#include "windows/links/link_controller.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/linked_records.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <numeric>

namespace imLink {
namespace {

std::vector<CollectedRow> recordsIn(const DesktopListBox& list, const std::vector<int>& rows, QString imRowTag::*id,
                                    imModul module)
{
    std::vector<CollectedRow> records;
    for (const int row : rows)
        if (const auto tag = list.rowTag<imRowTag>(row))
            records.push_back({(*tag).*id, tag->LinkText, moduleInfo(module).word});
    return records;
}

// From this many selected records on, an empty list takes them in pages between events.
constexpr qsizetype kLongSelection = 20'000;

// The ids and link texts of selected records, read at once, since the rows of the data box may change while the
// records come into a list: one block of UTF-8 instead of two texts a record. The ids are numbers, each with a mark
// once it is in the list, for the list holds each record once.
class SelectedRecords {
public:
    // Empty where a record's id is not a number as the list writes it, or where the ids are far apart.
    static std::shared_ptr<SelectedRecords> read(const imListbox& source, const std::vector<int>& rows)
    {
        auto records = std::make_shared<SelectedRecords>();
        records->m_ids.reserve(rows.size());
        records->m_ends.reserve(rows.size());
        qint64 largest = 0;
        for (const int row : rows) {
            const auto record = source.rowTagIDAndText(row);
            if (!record)
                continue;
            bool isNumber = false;
            const qint64 id = record->first.toLongLong(&isNumber);
            if (!isNumber || id < 0 || QString::number(id) != record->first)
                return {};
            largest = std::max(largest, id);
            records->m_ids.push_back(id);
            records->m_texts += record->second.toUtf8();
            records->m_ends.push_back(records->m_texts.size());
        }
        if (largest > 64 * qint64(rows.size()) + kLongSelection)
            return {};
        records->m_added.resize(size_t(largest) + 1);
        return records;
    }

    // The next records, for at most a slice of time unless `all`, that are not in the list yet; answers whether more
    // are to come.
    bool addTo(DesktopListBox& list, const QString& moduleWord, bool all)
    {
        const auto end = RowFeed::now() + RowFeed::kSlice;
        while (m_next < m_ids.size() && (all || RowFeed::now() < end)) {
            // Some at a time between looks at the clock.
            for (const size_t last = std::min(m_ids.size(), m_next + 256); m_next < last; ++m_next) {
                const qint64 id = m_ids[m_next];
                const qsizetype begin = m_next == 0 ? 0 : m_ends[m_next - 1];
                if (m_added[size_t(id)])
                    continue;
                m_added[size_t(id)] = true;
                appendCollectedRow(list, {QString::number(id),
                                          QString::fromUtf8(m_texts.constData() + begin, m_ends[m_next] - begin),
                                          moduleWord});
            }
        }
        return m_next < m_ids.size();
    }

private:
    std::vector<qint64> m_ids;
    std::vector<qsizetype> m_ends;
    QByteArray m_texts;
    std::vector<bool> m_added;
    size_t m_next = 0;
};

// The selected rows of a data box's list. A long selection comes into an empty list in pages, as the hits of a long
// search do, so that the link window shows its first rows at once.
void collectSelection(imListbox& target, const imListbox& source, imModul module)
{
    const std::vector<int> rows = source.selectedRows();
    const auto records = qsizetype(rows.size()) >= kLongSelection && !target.hasRows() && !target.isFilling()
                             ? SelectedRecords::read(source, rows)
                             : nullptr;
    if (!records) {
        collectRows(target, recordsIn(source, rows, &imRowTag::ID, module));
        return;
    }
    // The list tells of the rows once, as the first come, as if all came then: the link window answers by drawing the
    // buttons anew and by closing the searches, which must stay closed, and a search that it opens after must stay
    // open while the rest come.
    auto told = std::make_shared<bool>(false);
    target.AddRowsInPages([list = weakRefTo(&target), records, told, word = moduleInfo(module).word](bool all) {
        const auto target = list.lock();
        if (!target)
            return false;
        bool more = false;
        const int rowsBefore = target->arrivedRowCount();
        {
            const Silenced silenced(target->imRowsAdded);
            more = records->addTo(*target, word, all);
        }
        if (target->arrivedRowCount() > rowsBefore && !std::exchange(*told, true))
            target->imRowsAdded();
        return more;
    });
}

PerModule<std::vector<CollectedRow>> recordsOfLinkedDataBox()
{
    PerModule<std::vector<CollectedRow>> records;
    const imModul module = LinkedRecords::current->module();
    const auto list = ShownLists::current->linked(module);
    records[module] = recordsIn(*list, selectedOrAllRows(*list), &imRowTag::ID_TO, module);
    return records;
}

} // namespace

QString folderRowTag(imModul module)
{
    return "folder_" + moduleInfo(module).code;
}

void imLinkListA_AddRows(imListbox& target)
{
    const ActiveRecords& box = *ActiveRecords::current;
    const imModul module = box.module();
    const auto list = ShownLists::current->records(module);
    if (box.showsList())
        collectSelection(target, *list, module);
    else if (const qint64 id = box.currentId(module); id > 0)
        collectRows(target, {{QString::number(id), box.currentLinkText(), moduleInfo(module).word}});
}

void imLinkListA_AddRowsFromLinkedDataBox(imListbox& target)
{
    const imModul module = LinkedRecords::current->module();
    const auto list = ShownLists::current->linked(module);
    collectRows(target, recordsIn(*list, list->selectedRows(), &imRowTag::ID_TO, module));
}

void imLinkListB_AddRows()
{
    const auto window = Main::linkFace();
    const auto records =
        window->imUseLinkedDataBoxToFillLinkListB ? recordsOfLinkedDataBox() : LinkBoxRecords::current->chosenRecords();
    for (const ModuleInfo& info : modules())
        collectRows(*window->listOfModule(LinkListSide::B, info.module), records[info.module]);
}

void imLinkListB_AddRows_Registrations()
{
    const auto window = Main::linkFace();
    if (!window)
        return;
    const auto listA = window->shownList(LinkListSide::A);
    const imModul moduleB = window->shownModule(LinkListSide::B);
    // Whoever wonders why list B shows no registrations reads it in the log: no statement follows.
    const auto logNoRead = [&](const QString& why) {
        im::logEvent("[imLink.imLinkListB_AddRows_Registrations] " + moduleInfo(moduleB).word +
                     ": list B reads no registrations, as " + why + "; no statement was read");
    };
    const int row = listA->SelectedRowIndex();
    if (row == DesktopListBox::NoSelection)
        return logNoRead("no record is selected in list A");
    const imModul moduleA = window->shownModule(LinkListSide::A);
    const QString id = listA->CellTextAt(row, LinkWindowFace::kIdColumn).trimmed();
    if (id.isEmpty())
        return logNoRead("the record selected in list A has no id");
    imDB::linkController(moduleA, moduleB)->FillListB(id, moduleA);
}

void imLinkBox_AddFolder()
{
    const imModul module = FolderPanes::current->shownModule();
    if (const auto folder = FolderPanes::current->tree(module, FolderPane::folders)->selectedFolder())
        LinkBoxRecords::current->collect({{QString::number(folder->id), folder->Text(), folderRowTag(module)}});
}

namespace {

// From this many records on, a drop on the link box asks first: a million went in without a word, and the program grew
// from 200 to 650 MB.
constexpr qsizetype kLongDropOnLinkBox = 10'000;

bool userTakesLongDrop(qsizetype records)
{
    MessageDialog question;
    const QString count = QString::number(records);
    question.Title = imStrings::imLinkBoxLongDropTitle().replace("{count}", count);
    question.Message = imStrings::imLinkBoxLongDropMessage().replace("{count}", count);
    question.Explanation = imStrings::imLinkBoxLongDropExplanation();
    question.IconType = MessageDialog::IconTypes::Question;
    question.ActionButton.Caption = imStrings::imLinkBoxLongDropAdd();
    question.CancelButton.Caption = imStrings::imDialogButtonCancel();
    question.CancelButton.Visible = true;
    return question.ShowModal() == MessageDialog::Result::Action;
}

QString rowTagOf(const dragPayload::Item& item)
{
    return item.isFolder() ? folderRowTag(item.module) : moduleInfo(item.module).word;
}

// The rows that a drop adds to the box: each record or folder once, and none that the box holds already, whose row the
// drop selects instead. Counted from the ids alone, so that a cancel makes none of a million rows.
qsizetype rowsThatTheDropAdds(const DragItem& drag)
{
    std::map<QString, std::vector<qint64>> dropped; // by row tag
    dragPayload::forEachId(
        drag,
        [](dragPayload::Kind kind, imModul module) {
            return !dragPayload::Item{kind, module, {}, {}}.isFromLinkBox();
        },
        [&dropped](dragPayload::Kind kind, imModul module, qint64 id) {
            dropped[rowTagOf({kind, module, {}, {}})].push_back(id);
        });
    std::map<QString, std::vector<qint64>> held;
    for (const CollectedRow& row : LinkBoxRecords::current->rows())
        if (dropped.contains(row.tag))
            held[row.tag].push_back(recordIds::parse(row.id));
    qsizetype added = 0;
    for (auto& [tag, ids] : dropped) {
        recordIds::ascendingOnce(ids);
        std::vector<qint64>& there = held[tag];
        recordIds::ascendingOnce(there);
        std::vector<qint64> both;
        std::ranges::set_intersection(ids, there, std::back_inserter(both));
        added += std::ssize(ids) - std::ssize(both);
    }
    return added;
}

} // namespace

void imDoDropToLinkBox(const DragItem& drag)
{
    if (const qsizetype records = rowsThatTheDropAdds(drag);
        records >= kLongDropOnLinkBox && !userTakesLongDrop(records))
        return;
    std::vector<CollectedRow> rows;
    {
        // The drop's items give up their texts to the rows, rather than a million being held twice.
        std::vector<dragPayload::Item> items = dragPayload::read(drag);
        rows.reserve(items.size());
        for (dragPayload::Item& item : items)
            if (!item.isFromLinkBox())
                rows.push_back({std::move(item.id), std::move(item.text), rowTagOf(item)});
    }
    LinkBoxRecords::current->collect(rows);
}

} // namespace imLink
