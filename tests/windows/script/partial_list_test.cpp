// A module list that holds only a part of its records, as a read that failed part-way leaves it, is read again by
// whatever takes its rows as the whole of them: a script's count, an export, the column window's Save, Select All and
// a drop on it with none selected.
#include "controls/fields/lists/list_field.h"
#include "core/settings/support.h"
#include "model/lists/list_export.h"
#include "platform/system/desktop.h"
#include "script_runs.h"
#include "support/progress_counts.h"
#include "support/records_fixture.h"
#include "windows/links/link.h"

#include <functional>

namespace {

class PartialList : public RecordsTest {
protected:
    // 300 records listed, the list then taken to hold only a part of them, and 5 more stored.
    void listAPart()
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Name' || i, 'L' || i FROM n");
        listAll();
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        ASSERT_EQ(list()->RowCount(), 300);
        list()->holdsOnlyAPart = true;
        execute("INSERT INTO im_addresses (LastName, Linkbox) SELECT 'Later', 'Later' FROM im_addresses LIMIT 5");
    }

    // The lines of the exported file, less its header.
    int exportedRows()
    {
        desktop::interceptOpening([](const QString&) { return true; });
        const FolderItem target(support::inHome("addresses.txt"));
        answerFile(target.NativePath());
        list()->imListboxExportTabDelimited();
        desktop::interceptOpening({});
        return int(target.readText().count(u'\n')) - 1;
    }
};

TEST_F(PartialList, IsReadAgainForWhatTakesItsRowsAsTheirWhole)
{
    const std::vector<std::pair<const char*, std::function<int()>>> takers = {
        {"GetAddressListRecordCount", [] { return printed("Print Str(GetAddressListRecordCount())").toInt(); }},
        {"the export", [this] { return exportedRows(); }},
        {"a drop with none selected",
         [this] {
             execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Course', 'Course')");
             imDB::SUPRT->DoConfirmRecordLinking = false;
             list()->selectRows({});
             const auto counts = support::followProgress(*this, false);
             const qint64 linked = controller().DoDragDropLinking({{imModul::event, "1"}});
             if (const auto progress = existingWindow<WindowProgress>())
                 progress->Close();
             EXPECT_THAT(*counts, testing::Contains("0 of 305"));
             EXPECT_EQ(count("im_link_adr_evt"), linked);
             return int(linked);
         }},
        {"the columns' Save",
         [this] {
             controller().ReloadListColumns();
             EXPECT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
             return list()->RowCount();
         }},
        {"Select All",
         [this] {
             list()->SelectAll();
             EXPECT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
             settle();
             return list()->SelectedRowCount();
         }},
    };
    for (const auto& [taker, rowsTaken] : takers) {
        execute("DELETE FROM im_addresses");
        ASSERT_NO_FATAL_FAILURE(listAPart());
        EXPECT_EQ(rowsTaken(), 305) << taker;
        EXPECT_EQ(list()->RowCount(), 305) << taker;
        EXPECT_FALSE(list()->holdsOnlyAPart) << taker;
    }
    EXPECT_THAT(messages(), testing::IsEmpty());
}

} // namespace
