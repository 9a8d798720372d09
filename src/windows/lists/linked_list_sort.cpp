/*
 * Remembers how linked lists are sorted and puts the sort back when a list is filled. A press on a
 * header goes through headerPressed, which settles the direction, sorts the list and hands the
 * sort to the linked records to be saved. imApplySort later finds it again by its context, which
 * is the database and the two modules, and by its column. The sorts live in storedSorts() of the
 * linked records and are shared by reference, so a change to a found sort changes the stored one.
 * imLoadSortSettings fills that store from JSON, and imGetJson turns sorts back into it.
 */
#include "windows/lists/linked_list_sort.h"

#include "controls/screens/screen_window.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/text_helpers.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/links/linked_data/linked_records_query.h"
#include "model/lists/shown_lists.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "windows/lists/list_sorting.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"

#include <cstdint>

namespace imUI {
namespace {

using Sort = imLinkedListSort;

constexpr char kColumnMember[] = "linkedSortColumn";
// These names are the ones in the stored JSON, which is read and written through this one table:
// if a name changes, sorts stored under the former one come back without that value.
constexpr std::pair<const char*, QString Sort::*> kTextMembers[] = {
    {"fieldKey", &Sort::fieldKey},
    {"databaseGUID", &Sort::databaseGUID},
    {"id", &Sort::id},
    {"linkedListboxName", &Sort::linkedListboxName},
    {"linkedModul", &Sort::linkedModul},
    {"linkedSortColumnTitle", &Sort::linkedSortColumnTitle},
    {"mainModul", &Sort::mainModul},
    {"sortDirection", &Sort::sortDirection},
    {"ServerDatabase", &Sort::ServerDatabase},
};

LinkedRecords& linkedRecords()
{
    return *LinkedRecords::current;
}

Ref<imListboxLinkData> activeLinkedList()
{
    return ShownLists::current->linked(linkedRecords().module());
}

// Identifies the database for sorts that have no GUID. The host is part of it only for a server; a
// SQLite database goes by its type and DBDatabaseName alone.
QString connectionIdentity()
{
    const imSupport& settings = *imDB::SUPRT;
    const bool isLocal = imDB::imDBProps->DatabaseType == imDB::isType::SQLite;
    const QString host = isLocal ? QString() : QString(settings.DBHost + "_");
    return encoding::toUrlComponent(settings.DBType + "_" + host + settings.DBDatabaseName);
}

// A sort that has only its database and its modules.
Sort contextFor(imModul linkedModule)
{
    Sort context;
    context.databaseGUID = imDB::imGlobalPrefs->DB_GUID;
    context.ServerDatabase = connectionIdentity();
    context.mainModul = moduleInfo(ActiveRecords::current->module()).word;
    context.linkedModul = moduleInfo(linkedModule).word;
    return context;
}

// A missing member is read as empty rather than refused, and the matching provides for that:
// without a databaseGUID hasContextOf compares connections, and without a fieldKey columnIn
// compares titles.
Ref<Sort> readSort(const JSONItem& stored)
{
    if (stored.IsArray())
        throw JSONException("A sort is not an object.");
    const auto sort = makeRef<Sort>();
    for (const auto& [name, member] : kTextMembers)
        (*sort).*member = stored.Lookup(name, {}).StringValue();
    sort->linkedSortColumn = stored.Lookup(kColumnMember, {}).IntegerValue();
    return sort;
}

} // namespace

QStringList imLinkedListSort::imFieldKeys(const DesktopListBox& list)
{
    const LinkKind& kind = linkKind(ActiveRecords::current->module(), linkedRecords().module());
    QStringList keys;
    try {
        // The columns of the list, which leave out those whose fields have gone.
        for (const LinkedListColumn& column : linkedListColumns(kind, list.Name()))
            keys << lists::fieldKey(column.GUID, column.DBTableName, column.DBFieldName, column.IsLink);
    } catch (const DatabaseException&) {
        // Filling the list has reported it already. Without keys the list just stays unsorted.
    }
    return keys;
}

void imLinkedListSort::imGetSortSettings(imModul module, const DesktopListBox& list, int column)
{
    const QString key = imFieldKeys(list).value(column);
    // value() gives an empty string for a column outside the keys. The sort is then left as it
    // was, which headerPressed recognizes by its empty fieldKey.
    if (key.isEmpty())
        return;
    *this = contextFor(module);
    fieldKey = key;
    id = im::GetGUID();
    linkedListboxName = list.Name();
    linkedSortColumn = column;
    linkedSortColumnTitle = list.HeaderAt(column);
    switch (list.ColumnSortDirectionAt(column)) {
    case ListSortDirection::Ascending: sortDirection = lists::kAscending; break;
    case ListSortDirection::Descending: sortDirection = lists::kDescending; break;
    case ListSortDirection::None: sortDirection = "none"; break;
    }
}

// The sort on which this is called decides how the databases are compared. It has to be the stored
// one, with the current context passed in, so that a stored sort without a GUID is matched by its
// connection.
bool imLinkedListSort::hasContextOf(const imLinkedListSort& current) const
{
    const bool isOfDatabase = databaseGUID.isEmpty() ? text::same(ServerDatabase, current.ServerDatabase)
                                                     : text::same(databaseGUID, current.databaseGUID);
    return isOfDatabase && text::same(mainModul, current.mainModul) && text::same(linkedModul, current.linkedModul);
}

int imLinkedListSort::columnIn(const DesktopListBox& list, const QStringList& keys) const
{
    QStringList headers;
    for (int column = 0; column < list.ColumnCount(); ++column)
        headers << list.HeaderAt(column);
    const int column =
        fieldKey.isEmpty() ? lists::onlyIndexOf(headers, linkedSortColumnTitle) : lists::onlyColumnOf(keys, fieldKey);
    // The limit by keys also holds for a column found by its title: found at 2 when no keys could
    // be read, it gives -1. applySort relies on this when it takes the key at that column.
    return column < list.ColumnCount() && column < keys.size() ? column : -1;
}

// The new sort takes the place of the first one with its context, so no second is added for the
// same lists. An empty result means that the sort had no field and nothing was changed.
QString imLinkedListSort::keep(std::vector<Ref<imLinkedListSort>>& sorts, const Ref<imLinkedListSort>& sort)
{
    if (sort->fieldKey.isEmpty())
        return {};
    const auto old = std::ranges::find_if(sorts, [&](const auto& stored) { return stored->hasContextOf(*sort); });
    if (old == sorts.end())
        sorts.push_back(sort);
    else
        *old = sort;
    return imGetJson(sorts);
}

bool imLinkedListSort::headerPressed(imModul module, DesktopListBox& list, int column, bool sortsRows)
{
    if (lists::isMarkingSortedColumn() || column < 0 || column >= list.ColumnCount())
        return true;
    const auto sort = makeRef<Sort>();
    sort->imGetSortSettings(module, list, column);
    if (sort->fieldKey.isEmpty())
        return true;

    // The direction follows from the stored sort, so this has to come before saveSort. With
    // ascending stored for column 2, a press on 2 gives descending and the next one ascending
    // again, while a press on 3 starts with ascending.
    const auto& sorts = linkedRecords().storedSorts();
    const auto before = std::ranges::find_if(sorts, [&](const Ref<Sort>& other) { return other->hasContextOf(*sort); });
    const bool turns = before != sorts.end() && (*before)->columnIn(list, imFieldKeys(list)) == column &&
                       text::same((*before)->sortDirection, lists::kAscending);
    sort->sortDirection = turns ? lists::kDescending : lists::kAscending;
    lists::sortBy(list, column, sort->sortDirection, sortsRows ? lists::Sorting::asPressed : lists::Sorting::none);
    linkedRecords().saveSort(sort);
    return true;
}

namespace {

// The stored sort of the active linked list, with the column that it names there and the keys of the columns.
struct Found {
    Ref<Sort> sort;
    int column;
    QStringList keys;
};

std::optional<Found> sortOfActiveList(const std::vector<Ref<Sort>>& sorts, const Sort& context,
                                      const DesktopListBox& list)
{
    // A sort that fits the context but whose column is not in the list is passed over, and the
    // search goes on. The keys are fetched only once a sort fits.
    for (const Ref<Sort>& sort : sorts) {
        if (!sort->hasContextOf(context) || !lists::isDirection(sort->sortDirection))
            continue;
        const QStringList keys = Sort::imFieldKeys(list);
        if (const int column = sort->columnIn(list, keys); column >= 0)
            return Found{sort, column, keys};
    }
    return std::nullopt;
}

} // namespace

namespace {

// Every fill of a linked list and every turn to another ends by applying the sorts: counted, so that a reset that the
// file refuses can tell whether the list shown has come since without them.
std::uint64_t appliedSorts = 0;

void applySort(lists::Sorting sorting)
{
    ++appliedSorts;
    const auto list = activeLinkedList();
    lists::clearSort(*list);
    const Sort context = contextFor(linkedRecords().module());
    if (const auto found = sortOfActiveList(linkedRecords().storedSorts(), context, *list)) {
        // Completes the stored sort in memory: one that was found by its title or its connection
        // now has a key and the GUID to go by. Nothing is written to the settings here.
        found->sort->fieldKey = found->keys[found->column];
        found->sort->databaseGUID = context.databaseGUID;
        found->sort->linkedSortColumn = found->column;
        lists::sortBy(*list, found->column, found->sort->sortDirection, sorting);
    }
}

} // namespace

void imLinkedListSort::imApplySort(bool sorts)
{
    applySort(sorts ? lists::Sorting::atOnce : lists::Sorting::none);
}

// Finds the sort as applySort does, but changes neither the list nor the stored sort.
std::optional<imLinkedListSort::Kept> imLinkedListSort::imKeptSort()
{
    const auto found =
        sortOfActiveList(linkedRecords().storedSorts(), contextFor(linkedRecords().module()), *activeLinkedList());
    if (!found)
        return std::nullopt;
    return Kept{found->column, found->sort->sortDirection};
}

QString imLinkedListSort::imGetJson(const std::vector<Ref<imLinkedListSort>>& sorts)
{
    JSONItem all = JSONItem::array();
    for (const Ref<Sort>& sort : sorts) {
        JSONItem stored;
        for (const auto& [name, member] : kTextMembers)
            stored.SetValue(name, (*sort).*member);
        stored.SetValue(kColumnMember, sort->linkedSortColumn);
        all.Add(stored);
    }
    return all.ToString();
}

void imLinkedListSort::imLoadSortSettings()
{
    auto& sorts = linkedRecords().storedSorts();
    sorts.clear();
    if (imDB::SUPRT->LinkedListSortSettings.isEmpty())
        return;
    try {
        const JSONItem all = JSONItem::parse(imDB::SUPRT->LinkedListSortSettings);
        for (const JSONValue& stored : all.values())
            sorts.push_back(readSort(stored.item()));
    } catch (const JSONException&) {
        // One unreadable sort discards them all, including those read before it, so that no
        // partial set is left.
        sorts.clear();
    }
}

// The rows keep their order; a reset that the file refuses marks again the sort that the rows still have. A list that
// came while the file was written came without the sort, and is put in its order as a press on the header does.
bool imLinkedListSort::imClearSortSettings()
{
    // The count is taken now and compared when the callback runs. With 7 both times, the rows
    // still have their order and only the mark is set again; with 8, the list was filled in
    // between and its rows are sorted too.
    const bool asked = imDB::SUPRT->DeleteLinkedListSortSettings([applied = appliedSorts] {
        if (!ScreenWindow::main())
            return;
        imLoadSortSettings();
        applySort(appliedSorts == applied ? lists::Sorting::none : lists::Sorting::asPressed);
    });
    if (!asked)
        return false;
    // The stored sorts of all modules go, so the linked list of every module loses its mark, not
    // just the active one.
    for (const ModuleInfo& info : modules()) {
        const auto list = ShownLists::current->linked(info.module);
        lists::clearSort(*list);
        for (int column = 0; column < list->ColumnCount(); ++column)
            list->SetColumnSortDirectionAt(column, ListSortDirection::Ascending);
    }
    linkedRecords().storedSorts().clear();
    return true;
}

} // namespace imUI
