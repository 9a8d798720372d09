// The stored widths of a list follow its columns when they are added, removed or moved.
#include "model/lists/list_columns.h"

#include <gtest/gtest.h>

TEST(ColumnWidths, EachColumnThatStaysKeepsItsOwnEntry)
{
    const struct {
        const char* widths;
        QStringList before;
        QStringList after;
        const char* realigned;
    } cases[] = {
        {"120,100,80", {"a", "b", "c"}, {"c", "a", "b"}, "80,120,100"},
        {"120,100,80", {"a", "b", "c"}, {"n", "a", "c"}, "*,120,80"},
        {"120, 30%,2*", {"a", "b", "c"}, {"c", "b"}, "2*,30%"},
        // Missing and empty entries shared the room before, and still do.
        {"120,,80", {"a", "b", "c", "d"}, {"d", "b", "a"}, "*,*,120"},
        // A column that no field claims is matched with nothing, not with another such column.
        {"120,100,80", {"a", "", "c"}, {"", "c", "a"}, "*,80,120"},
        {"*", {"a", "b"}, {"b", "a"}, "*,*"},
    };
    for (const auto& [widths, before, after, realigned] : cases)
        EXPECT_EQ(lists::realignedColumnWidths(widths, before, after), realigned) << widths;
}
