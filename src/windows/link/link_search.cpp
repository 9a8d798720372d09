#include "windows/link/link_search.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/links/link_list_sql.h"
#include "platform/base/text.h"
#include "platform/base/timer.h"
#include "platform/sql/row_pages.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/links/link_box/collected_rows.h"
#include "windows/records/module_controller.h"

#include <QSet>

using ModSearch::SearchResult;

namespace {

constexpr int kIdColumn = 0;
constexpr int kRecentSearches = 10;

// By number: a search may add a million records, and numbers cost less to hash and to let go of than texts.
using RowsById = QHash<qint64, int>;

qint64 idOf(const QString& text)
{
    bool isNumber = false;
    const qint64 id = text.toLongLong(&isNumber);
    return isNumber ? id : -1;
}

RowsById rowsById(const DesktopListBox& list, const QString& moduleWord)
{
    RowsById rows;
    for (int row = list.arrivedRowCount() - 1; row >= 0; --row) {
        if (text::same(list.RowTagAt(row).toString(), moduleWord))
            rows.insert(idOf(list.CellTextAt(row, kIdColumn)), row);
    }
    return rows;
}

// The hits of one search as they come, in the order of the statement. Records that the list holds already are
// selected once the last hit is in, with one change of the selection, since each change makes the link window read
// and show the pair anew; the others are appended, and the first of them is selected and scrolled to at once.
class ShownHits {
public:
    ShownHits(DesktopListBox& list, QString moduleWord)
        : m_moduleWord(std::move(moduleWord)), m_known(rowsById(list, m_moduleWord)),
          m_scrolledBefore(list.ScrollPosition())
    {
        // Only the first added row changes the selection before the last hit, and in a list of one selected row it
        // takes the place of this one.
        if (const int row = list.SelectedRowIndex(); row != DesktopListBox::NoSelection)
            m_selectedBefore = {list.CellTextAt(row, kIdColumn), list.RowTagAt(row).toString()};
    }

    void add(DesktopListBox& list, const RowSet& record)
    {
        const QString id = record.StringAt(0).trimmed();
        const QString text = record.StringAt(1).trimmed();
        if (id.isEmpty() || text.isEmpty())
            return;
        const bool isNew = knownRow(list, id) < 0;
        if (isNew) {
            appendCollectedRow(list, {id, text, m_moduleWord});
            m_known.insert(idOf(id), list.LastAddedRowIndex());
            m_added.insert(idOf(id));
        } else {
            m_knownHits.push_back(id);
        }
        // Once the hit is in the list: an empty list would answer the focus by opening its search field again.
        if (!std::exchange(m_hasHits, true))
            list.SetFocus();
        if (isNew && m_firstAdded < 0) {
            m_firstAdded = list.LastAddedRowIndex();
            list.SetRowSelectedAt(m_firstAdded, true);
            m_scrollTo = std::max(0, m_firstAdded - 1);
            keepScrolled(list);
        }
    }

    // The row before the first added stays at the top, also where the list had too few rows to scroll that far when
    // that row came.
    void keepScrolled(DesktopListBox& list)
    {
        if (m_scrollTo < 0)
            return;
        list.SetScrollPosition(m_scrollTo);
        if (list.ScrollPosition() == m_scrollTo)
            m_scrollTo = -1;
    }

    void selectKnownRows(DesktopListBox& list)
    {
        if (m_knownHits.empty())
            return;
        // A list of one selected row keeps the first added, or else the last hit, as if each had been selected in
        // turn.
        const bool single = list.RowSelectionType == DesktopListBox::RowSelectionTypes::Single;
        if (single && m_firstAdded >= 0)
            return;
        std::vector<int> rows = single ? std::vector<int>() : list.selectedRows();
        for (const QString& id : single ? QStringList{m_knownHits.back()} : m_knownHits) {
            if (const int row = knownRow(list, id); row >= 0)
                rows.push_back(row);
        }
        list.selectRows(rows);
    }

    // A search that fails adds nothing: the rows that it added go again, and the list shows and selects what it did
    // before.
    void takeBack(DesktopListBox& list)
    {
        if (m_added.isEmpty())
            return;
        // The rows added come at the end, after those of the list; rows added by others meanwhile stay.
        for (int row = list.arrivedRowCount() - 1; row >= 0 && !m_added.isEmpty(); --row) {
            if (text::same(list.RowTagAt(row).toString(), m_moduleWord) &&
                m_added.remove(idOf(list.CellTextAt(row, kIdColumn))))
                list.RemoveRowAt(row);
        }
        if (list.SelectedRowCount() == 0 && !m_selectedBefore.first.isEmpty()) {
            for (int row = 0; row < list.arrivedRowCount(); ++row) {
                if (list.CellTextAt(row, kIdColumn) == m_selectedBefore.first &&
                    list.RowTagAt(row).toString() == m_selectedBefore.second) {
                    list.SetSelectedRowIndex(row);
                    break;
                }
            }
        }
        m_scrollTo = -1;
        list.SetScrollPosition(m_scrolledBefore);
    }

private:
    // The row of that record, or -1. Rows that the user removed while the hits came move the others up.
    int knownRow(const DesktopListBox& list, const QString& id)
    {
        const auto holds = [&](int row) {
            return row >= 0 && row < list.arrivedRowCount() && list.CellTextAt(row, kIdColumn) == id &&
                   text::same(list.RowTagAt(row).toString(), m_moduleWord);
        };
        const qint64 key = idOf(id);
        int row = m_known.value(key, -1);
        if (row >= 0 && !holds(row)) {
            m_known = rowsById(list, m_moduleWord);
            row = m_known.value(key, -1);
        }
        return row >= 0 && holds(row) ? row : -1;
    }

    QString m_moduleWord;
    RowsById m_known;
    QStringList m_knownHits;
    QSet<qint64> m_added;
    std::pair<QString, QString> m_selectedBefore;
    int m_scrolledBefore = 0;
    int m_firstAdded = -1;
    int m_scrollTo = -1;
    bool m_hasHits = false;
};

void reportFailure(const DatabaseException& error, const QString& pattern)
{
    im::logError("[imNSSearchFieldControlMBS.DoSearchRows] Cannot retrieve LinkList : " + error.Message +
                 " : Searchtext = " + pattern);
    im::imMessageBox(arbStrings::ERROR() + " : " + error.Message);
}

} // namespace

imLinkSearchContainer::imLinkSearchContainer()
    : DesktopContainer(200, 24), m_field(add<DesktopSearchField>({"searchField", {0, 0, 200, 24}, Lock::All}))
{
    m_field->keepRecentSearches(kRecentSearches, arbStrings::Recent_Searches(), arbStrings::Clear());
    m_field->SetButtonNames(arbStrings::Search_Menu(), arbStrings::Clear());
    m_field->SetAccessibleName(arbStrings::Search());
    m_field->KeyDown.connect([this](const QString& key) { return handleKey(key); });
    m_field->Search.connect([this] {
        if (!m_field->Text().isEmpty())
            DoSearch();
    });
    m_field->MouseEnter.connect([this] { FocusSearch(); });
    createMenu();
    releaseOnClose(Cancelled, Searched);
}

void imLinkSearchContainer::createMenu()
{
    const std::pair<SearchResult, QString> matches[] = {{SearchResult::BeginsWith, imStrings::im_Search_BeginsWith()},
                                                        {SearchResult::Contains, imStrings::im_Search_Contains()},
                                                        {SearchResult::EndsWith, imStrings::im_Search_EndsWith()}};
    const auto menu = makeRef<DesktopMenuItem>(arbStrings::Search_Menu());
    for (const auto& [match, caption] : matches) {
        const auto item = menu->addItem(caption);
        item->SetHasCheckMark(match == m_match);
        item->MenuItemSelected.connect(this, [this, chosen = match] {
            m_match = chosen;
            createMenu();
            return true;
        });
    }
    menu->addSeparator();
    menu->addItem(arbStrings::Cancel())->MenuItemSelected.connect(this, [this] {
        Cancelled();
        return true;
    });
    m_field->SetSearchMenu(menu);
}

bool imLinkSearchContainer::handleKey(const QString& key)
{
    if (key == Keys::Escape) {
        m_field->SetText({});
        Cancelled();
        return true;
    }
    // The field raises Search for a confirmed text, and also when it is emptied, which must not list every record.
    const bool searches = key == Keys::Down || (Keys::isReturnOrEnter(key) && m_field->Text().isEmpty());
    if (searches)
        DoSearch();
    return searches;
}

void imLinkSearchContainer::SetimCurrentModul(imModul module)
{
    if (std::exchange(m_module, module) != module)
        m_field->SetText({});
}

void imLinkSearchContainer::FocusSearch()
{
    if (m_field->HasFocus())
        return;
    m_field->SetFocus();
    // Typing replaces the last search.
    m_field->edit(EditCommand::SelectAll);
}

QString imLinkSearchContainer::pattern() const
{
    return (m_match == SearchResult::BeginsWith ? "" : "%") + m_field->Text() +
           (m_match == SearchResult::EndsWith ? "" : "%");
}

Ref<RowPages> imLinkSearchContainer::findRecords(const QString& pattern)
{
    return imDB::linkListBuilders[m_module]->SelectListRows_SearchboxInBackground(pattern);
}

bool imLinkSearchContainer::searchesAgainAfter(const QString& searched, const DatabaseException& error) const
{
    const auto& builder = imDB::linkListBuilders[m_module];
    if (!builder)
        return false;
    if (!builder->leftSearchIndexAside(searched, error))
        return builder->leftMissingColumnsOut();
    if (const auto& controller = imDB::moduleControllers[m_module])
        controller->keepIndexesWhenIdle();
    return true;
}

void imLinkSearchContainer::DoSearch()
{
    searchFor(pattern());
}

void imLinkSearchContainer::searchFor(const QString& searched)
{
    const auto list = imCurrentListbox.lock();
    // The hits of a search that still come are taken first, so that this one sees them all in the list.
    if (list && list->isFilling())
        list->RowCount();
    Ref<RowPages> records;
    try {
        records = findRecords(searched);
    } catch (const DatabaseException& error) {
        // The search index is a way to find candidates, never the truth: without it, every record is looked into; a
        // search field without its column is left out.
        if (searchesAgainAfter(searched, error))
            searchFor(searched);
        else
            reportFailure(error, searched);
        return;
    }
    if (!records || !list) {
        Searched();
        return;
    }
    showHits(*list, records, searched);
}

// The engine may scan and sort a long table before the first hit comes: the hits come between events, and what
// follows a search waits for the last of them.
void imLinkSearchContainer::showHits(DesktopListBox& list, Ref<RowPages> records, const QString& searched)
{
    auto hits = std::make_shared<ShownHits>(list, moduleInfo(m_module).word);
    auto feed = std::make_shared<RowFeed>(std::move(records));
    list.AddRowsInPages([self = weakRefTo(this), target = weakRefTo(&list), hits, feed, searched](bool all) {
        const auto list = target.lock();
        if (!list)
            return false;
        const auto add = [&](const RowSet& record) { hits->add(*list, record); };
        try {
            bool more = false;
            {
                // Told once for the rows of the page, not for each of them.
                const auto field = dynamic_cast<ListField*>(list.get());
                const int rowsBefore = list->arrivedRowCount();
                std::optional<Silenced> silenced;
                if (field)
                    silenced.emplace(field->imRowsAdded);
                if (all)
                    feed->addAll(add);
                else
                    more = feed->addSlice(add);
                silenced.reset();
                if (field && list->arrivedRowCount() > rowsBefore)
                    field->imRowsAdded();
            }
            hits->keepScrolled(*list);
            if (more)
                return true;
        } catch (const DatabaseException& error) {
            hits->takeBack(*list);
            const auto container = self.lock();
            // The search is made again without the index once this read has ended, and nothing is told.
            if (container && container->searchesAgainAfter(searched, error))
                callLater(0, [self, searched, module = container->m_module] {
                    if (const auto again = self.lock(); again && again->m_module == module)
                        again->searchFor(searched);
                });
            else
                reportFailure(error, searched);
            return false;
        }
        hits->selectKnownRows(*list);
        if (const auto container = self.lock())
            container->Searched();
        return false;
    });
}
