#include "windows/lists/main_list_sort.h"

#include "controls/fields/lists/list_field.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "platform/base/formats/json.h"
#include "windows/lists/list_sorting.h"

namespace imUI {
namespace {

struct StoredSort {
    QString field;
    QString direction;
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
    const JSONValue entry = Settings().Lookup(Key(module), {});
    if (!entry.isItem() || entry.item().IsArray())
        return {};
    return {entry.item().Lookup("field", {}).StringValue(), entry.item().Lookup("direction", {}).StringValue()};
}

void store(imModul module, const StoredSort& sort)
{
    JSONItem entry;
    entry.SetValue("field", sort.field);
    entry.SetValue("direction", sort.direction);
    JSONItem settings = Settings();
    settings.SetValue(Key(module), entry);
    imDB::SUPRT->MainListSortSettings = settings.ToString();
    imDB::SUPRT->Save();
}

} // namespace

void imMainListSort::SetFields(const imListbox& list, const QStringList& fields)
{
    mFields[list.Name()] = fields;
}

bool imMainListSort::HeaderPressed(imListbox& list, imModul module, int column,
                                   const std::function<bool()>& fillsInOrder)
{
    const QString field = lookup(mFields, list.Name()).value(column);
    if (!list.IsSortable || field.isEmpty() || column >= list.ColumnCount())
        return true;
    const StoredSort before = storedSort(module);
    const bool turns = text::same(before.field, field) && text::same(before.direction, lists::kAscending);
    const StoredSort sort{field, turns ? lists::kDescending : lists::kAscending};
    store(module, sort);
    // A long list is read again in its new order, which the engine gives from the first rows on.
    if (!fillsInOrder || !fillsInOrder())
        lists::sortBy(list, column, sort.direction);
    return true;
}

std::optional<imMainListSort::KeptSort> imMainListSort::Kept(const imListbox& list, imModul module) const
{
    const StoredSort sort = storedSort(module);
    const int column = lists::onlyIndexOf(lookup(mFields, list.Name()), sort.field);
    if (!lists::isDirection(sort.direction) || column < 0 || column >= list.ColumnCount())
        return std::nullopt;
    return KeptSort{column, !text::same(sort.direction, lists::kAscending)};
}

void imMainListSort::Apply(imListbox& list, imModul module, bool inOrder) const
{
    lists::clearSort(list);
    if (const auto kept = Kept(list, module))
        lists::sortBy(list, kept->column, kept->descending ? lists::kDescending : lists::kAscending, !inOrder);
}

} // namespace imUI
