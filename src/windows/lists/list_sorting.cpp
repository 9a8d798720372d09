/*
 * Puts a stored sort onto a list box and finds its column again by a key. Marking a header raises
 * a flag for as long as the call lasts, so that the press it causes can be told from a user's
 * through isMarkingSortedColumn. Keys go through fieldOf before they are compared, one with
 * another or against a list's columns. An ambiguous match counts as none.
 */
#include "windows/lists/list_sorting.h"

#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/ui/lists/list_box.h"

namespace lists {
namespace {

// One flag for all lists: while one is being marked, the answer is true for any other too.
bool markingSortedColumn = false;

} // namespace

void markSortedColumn(DesktopListBox& list, int column)
{
    const ScopedValue marking(markingSortedColumn, true);
    list.SetHeadingIndex(column);
}

bool isMarkingSortedColumn()
{
    return markingSortedColumn;
}

bool isDirection(const QString& word)
{
    return text::isOneOf(word, {kAscending, kDescending});
}

int onlyIndexOf(const QStringList& names, const QString& name)
{
    const auto matches = [&](const QString& other) { return text::same(other, name); };
    if (name.isEmpty() || std::ranges::count_if(names, matches) != 1)
        return -1;
    return int(std::ranges::find_if(names, matches) - names.begin());
}

namespace {

// The key without its column name, where its GUID names the field.
QString fieldOf(const QString& key)
{
    QStringList parts = key.split(u':');
    // "G:T:N:S" becomes "G:T::S", so a renamed column still matches. A name with a colon in it
    // gives more than four parts, and its key is compared whole.
    if (parts.size() != 4 || parts.front().isEmpty())
        return key;
    parts[2].clear();
    return parts.join(u':');
}

} // namespace

QString fieldKey(const QString& guid, const QString& table, const QString& name, const QString& side)
{
    return QStringList{guid, table, name, side}.join(u':');
}

bool sameField(const QString& key, const QString& other)
{
    return text::same(fieldOf(key), fieldOf(other));
}

int onlyColumnOf(const QStringList& keys, const QString& key)
{
    QStringList fields;
    for (const QString& each : keys)
        fields << fieldOf(each);
    return onlyIndexOf(fields, fieldOf(key));
}

void sortBy(DesktopListBox& list, int column, const QString& direction, Sorting sorting)
{
    markSortedColumn(list, column);
    list.SetSortingColumn(column);
    // Any word but "ascending" sorts descending, so callers check stored text with isDirection
    // first.
    list.SetColumnSortDirectionAt(column, text::same(direction, kAscending) ? ListSortDirection::Ascending
                                                                            : ListSortDirection::Descending);
    if (sorting == Sorting::atOnce)
        list.Sort();
    else if (sorting == Sorting::asPressed)
        list.SortBehind();
}

void clearSort(DesktopListBox& list)
{
    list.SetSortingColumn(-1);
    markSortedColumn(list, -1);
}

} // namespace lists
