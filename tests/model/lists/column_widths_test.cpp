// The stored widths of a list follow its columns when they are added, removed or moved.
#include "model/lists/list_columns.h"
#include "platform/sql/sqlite_database.h"
#include "support/personal_commit.h"
#include "support/records_fixture.h"

#include <gtest/gtest.h>

using testing::IsEmpty;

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

class StoredColumnWidths : public RecordsTest {};

// A width dragged while an earlier drag is committed waits for its turn, with the columns in the order that the list
// showed: a layout saved meanwhile that reorders them realigns the stored widths after it, and the file ends with each
// column's own width in the new order.
TEST_F(StoredColumnWidths, ALayoutSavedWhileADraggedWidthWaitsForItsTurnRealignsThatWidth)
{
    addAddresses({"A", "B"});
    listAll();
    QStringList before;
    for (int column = 0; column < list()->ColumnCount(); ++column)
        before << QString::number(column);
    ASSERT_GE(before.size(), 2);
    const QStringList after(before.rbegin(), before.rend());
    QString dragged;
    const WhileThePersonalSettingsAreCommitted commit([&] {
        lists::dragDivider(list(), 0, 20);
        dragged = list()->ColumnWidths();
        lists::realignStoredColumnWidths(list()->Name(), "addresses", before, after);
    });
    lists::dragDivider(list(), 0, 30);
    commit.awaitWrites();
    ASSERT_TRUE(commit.answeredInTime);
    EXPECT_EQ(WhileThePersonalSettingsAreCommitted::personal()
                  .SelectValue("SELECT group_concat(ColumnWidths, ';') FROM list_columnwidths WHERE LinkTable = "
                               "'addresses' AND ListBoxName = ?",
                               {list()->Name()})
                  .StringValue(),
              lists::realignedColumnWidths(dragged, before, after));
    EXPECT_THAT(messages(), IsEmpty());
}
