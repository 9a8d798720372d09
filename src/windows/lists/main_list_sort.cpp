#include "windows/lists/main_list_sort.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "model/records/record_fields.h"
#include "platform/base/formats/json.h"
#include "platform/base/timer.h"
#include "windows/lists/list_sorting.h"

#include <QHash>

namespace imUI {
namespace {

// The field is stored by its name, as older settings have it alone and older versions read it, and by its key.
struct StoredSort {
    QString field;
    QString fieldKey;
    QString direction;

    // Whether the sort is by the field of the column; a sort without a key names it by its name.
    bool isBy(const imMainListSort::Columns& columns, int column) const
    {
        return fieldKey.isEmpty() ? text::same(field, columns.names.value(column))
                                  : lists::sameField(fieldKey, columns.keys.value(column));
    }
    // The column of the field, -1 if the list does not show it or shows it twice.
    int columnIn(const imMainListSort::Columns& columns) const
    {
        return fieldKey.isEmpty() ? lists::onlyIndexOf(columns.names, field)
                                  : lists::onlyColumnOf(columns.keys, fieldKey);
    }
};

// What cannot be read counts as empty.
JSONItem Settings()
{
    const QString& stored = imDB::SUPRT->MainListSortSettings;
    try {
        const JSONItem settings = stored.isEmpty() ? JSONItem() : JSONItem::parse(stored);
        return settings.IsArray() ? JSONItem() : settings;
    } catch (const JSONException&) {
        return {};
    }
}

QString Key(imModul module)
{
    return imDB::imGlobalPrefs->DB_GUID + ":" + moduleInfo(module).word;
}

StoredSort storedSort(imModul module)
{
    // Each fill of a list asks, some three times, and the settings change only with a press of a header: the answer is
    // kept with the text that it was read from.
    static QHash<QString, std::pair<QString, StoredSort>> read;
    const QString key = Key(module);
    const QString& stored = imDB::SUPRT->MainListSortSettings;
    if (const auto kept = read.constFind(key); kept != read.cend() && kept->first == stored)
        return kept->second;
    const JSONValue entry = Settings().Lookup(key, {});
    StoredSort sort;
    if (entry.isItem() && !entry.item().IsArray()) {
        const auto text = [&](const char* member) { return entry.item().Lookup(member, {}).StringValue(); };
        sort = {text("field"), text("fieldKey"), text("direction")};
    }
    read.insert(key, {stored, sort});
    return sort;
}

// In memory; the file is written at the end of the press.
void store(imModul module, const StoredSort& sort)
{
    JSONItem entry;
    entry.SetValue("field", sort.field);
    entry.SetValue("fieldKey", sort.fieldKey);
    entry.SetValue("direction", sort.direction);
    JSONItem settings = Settings();
    settings.SetValue(Key(module), entry);
    imDB::SUPRT->MainListSortSettings = settings.ToString();
}

// How long the settings' save after a press waits at most for the first rows of the list that it reads again, as
// from a server that has yet to answer.
constexpr int kSaveWaitsForTheFirstRowsMs = 2000;

// How long the window rests after the first rows have come before the save: it paints them first, and takes the events
// that follow them, as the next pages and a key pressed meanwhile.
constexpr int kSaveRestsAfterTheFirstRowsMs = 50;

// Makes `save` a rest after the first rows of the list's fill have come, or its fill has ended without one; at the
// latest after kSaveWaitsForTheFirstRowsMs.
void afterTheFirstRows(imListbox& list, std::function<void()> save)
{
    const auto once = std::make_shared<std::function<void()>>(std::move(save));
    const auto made = [once] {
        if (const auto call = std::exchange(*once, {}))
            call();
    };
    const auto connections = std::make_shared<std::pair<EventBase::Connection, EventBase::Connection>>();
    const auto came = [&list, connections, made] {
        list.RowsArrived.disconnect(connections->first);
        list.AllRowsAdded.disconnect(connections->second);
        callLater(kSaveRestsAfterTheFirstRowsMs, made);
    };
    connections->first = list.RowsArrived.connect(came);
    connections->second = list.AllRowsAdded.connect(came);
    callLater(kSaveWaitsForTheFirstRowsMs, made);
}

} // namespace

void imMainListSort::SetFields(const imListbox& list, const std::vector<RecordField>& fields)
{
    Columns columns;
    for (const RecordField& field : fields) {
        columns.names << field.DBFieldName;
        columns.keys << lists::fieldKey(field.GUID, field.DBTableName, field.DBFieldName);
    }
    mFields[list.Name()] = columns;
}

bool imMainListSort::HeaderPressed(imListbox& list, imModul module, int column,
                                   const std::function<bool()>& fillsInOrder)
{
    const Columns columns = lookup(mFields, list.Name());
    const QString field = columns.names.value(column);
    if (!list.IsSortable || field.isEmpty() || column >= list.ColumnCount())
        return true;
    const StoredSort before = storedSort(module);
    const bool turns = before.isBy(columns, column) && text::same(before.direction, lists::kAscending);
    const StoredSort sort{field, columns.keys.value(column), turns ? lists::kDescending : lists::kAscending};
    store(module, sort);
    // A long list is read again in its new order, which the engine gives from the first rows on.
    if (!fillsInOrder || !fillsInOrder())
        lists::sortBy(list, column, sort.direction, lists::Sorting::asPressed);
    // Last, as the windows take their input while the file is written: another press, or the end of the session,
    // finds the list sorted and its sort stored in memory. The settings are taken in an event of their own once the
    // press has ended, so that the window goes back to its events as soon as the list's statement has gone out: while
    // a million rows are let go of and read again, taking the text of every setting held the press as long as its fill.
    // Where the list's first rows are still to come, as from a reader of the statement, only once they have come and
    // shown: taking those texts, some milliseconds, held them up where they came meanwhile.
    if (list.isFilling() && list.arrivedRowCount() == 0)
        imDB::SUPRT->SaveBesideEventsOnceCalled(
            [&list](std::function<void()> save) { afterTheFirstRows(list, std::move(save)); });
    else
        imDB::SUPRT->SaveBesideEventsAfterThisEvent();
    return true;
}

std::optional<imMainListSort::KeptSort> imMainListSort::Kept(const imListbox& list, imModul module) const
{
    const StoredSort sort = storedSort(module);
    const int column = sort.columnIn(lookup(mFields, list.Name()));
    if (!lists::isDirection(sort.direction) || column < 0 || column >= list.ColumnCount())
        return std::nullopt;
    return KeptSort{column, !text::same(sort.direction, lists::kAscending)};
}

void imMainListSort::Apply(imListbox& list, imModul module, bool inOrder) const
{
    lists::clearSort(list);
    if (const auto kept = Kept(list, module))
        lists::sortBy(list, kept->column, kept->descending ? lists::kDescending : lists::kAscending,
                      inOrder ? lists::Sorting::none : lists::Sorting::atOnce);
}

} // namespace imUI
