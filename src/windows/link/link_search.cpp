#include "windows/link/link_search.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/links/link_list_sql.h"
#include "platform/base/language_order.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/ui/controls/text/search_field.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/links/link_box/collected_rows.h"

using ModSearch::SearchResult;

namespace {

constexpr int kIdColumn = 0;
constexpr int kRecentSearches = 10;

QHash<QString, int> rowsById(const DesktopListBox& list, const QString& moduleWord)
{
    QHash<QString, int> rows;
    for (int row = list.LastRowIndex(); row >= 0; --row) {
        if (text::same(list.RowTagAt(row).toString(), moduleWord))
            rows.insert(list.CellTextAt(row, kIdColumn), row);
    }
    return rows;
}

struct Hit {
    QString id;
    QString text;
    QByteArray orderKey = {};
};

// In the order of the statement, which sorts them by their texts; a backend that cannot order texts as the user's
// language does gives them in its plain order, with a letter with an accent after Z, and they are sorted here.
std::vector<Hit> hitsIn(RowSet& records)
{
    const bool sortsHere = imDB::imDatabase && imDB::imDatabase->LeavesLanguageOrderToTheCaller();
    std::vector<Hit> hits;
    for (const auto& record : records) {
        const QString text = record.Column("Linkbox").StringValue();
        hits.push_back({record.Column("id").StringValue().trimmed(), text.trimmed(),
                        sortsHere ? text::LanguageOrder::user().key(text) : QByteArray()});
    }
    if (sortsHere)
        std::ranges::stable_sort(hits, {}, &Hit::orderKey);
    return hits;
}

// Records that the list holds already are selected; the others are appended.
void showHits(DesktopListBox& list, RowSet& records, const QString& moduleWord)
{
    auto known = rowsById(list, moduleWord);
    const int firstNewRow = list.RowCount();
    bool hasHits = false;
    for (const Hit& hit : hitsIn(records)) {
        const QString& id = hit.id;
        if (id.isEmpty() || hit.text.isEmpty())
            continue;
        hasHits = true;
        if (known.contains(id)) {
            list.SetRowSelectedAt(known[id], true);
        } else {
            appendCollectedRow(list, {id, hit.text, moduleWord});
            known.insert(id, list.LastAddedRowIndex());
        }
    }
    if (hasHits)
        list.SetFocus();
    if (list.RowCount() > firstNewRow) {
        list.SetRowSelectedAt(firstNewRow, true);
        list.SetScrollPosition(std::max(0, firstNewRow - 1));
    }
}

} // namespace

imLinkSearchContainer::imLinkSearchContainer()
    : DesktopContainer(200, 24), m_field(add<DesktopSearchField>({"searchField", {0, 0, 200, 24}, Lock::All}))
{
    m_field->keepRecentSearches(kRecentSearches, arbStrings::Recent_Searches(), arbStrings::Clear());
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
    const auto menu = makeRef<DesktopMenuItem>("Search Menu");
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

Ref<RowSet> imLinkSearchContainer::findRecords(const QString& pattern)
{
    return imDB::linkListBuilders[imCurrentModul]->SelectListRows_Searchbox(pattern);
}

void imLinkSearchContainer::DoSearch()
{
    Ref<RowSet> records;
    try {
        records = findRecords(pattern());
    } catch (const DatabaseException& error) {
        im::logError("[imNSSearchFieldControlMBS.DoSearchRows] Cannot retrieve LinkList : " + error.Message +
                     " : Searchtext = " + pattern());
        im::imMessageBox(arbStrings::ERROR() + " : " + error.Message);
        return;
    }
    if (records)
        showHits(*imCurrentListbox.lock(), *records, moduleInfo(imCurrentModul).word);
    Searched();
}
