#include "windows/lists/list_sorting.h"

#include "platform/base/text.h"
#include "platform/ui/lists/list_box.h"
#include "windows/main/main_window.h"

namespace lists {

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

void sortBy(DesktopListBox& list, int column, const QString& direction, bool sorts)
{
    Main::WindowMain->imSetListSortHeading(refTo(&list), column);
    list.SetSortingColumn(column);
    list.SetColumnSortDirectionAt(column, text::same(direction, kAscending) ? ListSortDirection::Ascending
                                                                            : ListSortDirection::Descending);
    if (sorts)
        list.Sort();
}

void clearSort(DesktopListBox& list)
{
    list.SetSortingColumn(-1);
    Main::WindowMain->imSetListSortHeading(refTo(&list), -1);
}

} // namespace lists
