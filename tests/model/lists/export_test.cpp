#include "model/lists/list_export.h"
#include "platform/base/files/folder_item.h"
#include "platform/workbook/workbook.h"
#include "support/records_fixture.h"

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

class Export : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        execute("INSERT INTO im_finances (EntryText, Amount, Linkbox) VALUES ('Course fee', 1234.56, 'x')");
        showModule(imModul::finance);
        listAll();
        file = SpecialFolder::UserHome().Child("list.xls");
        file.writeText("old");
    }

    FolderItem file;
};

TEST_F(Export, WritesAmountsAsNumbersAndTheRestAsText)
{
    answerFile(file.NativePath());
    imUI::imListboxExportToExcelSheet(list(), "finances");
    ASSERT_TRUE(Workbook().Load(file.NativePath()));
    const double amount = 1234.56;
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("FINANCES") && bytes.contains("Amount") && bytes.contains("Course fee"));
    EXPECT_TRUE(bytes.contains(QByteArray(reinterpret_cast<const char*>(&amount), sizeof amount)));
    EXPECT_FALSE(bytes.contains("1,234.56"));
}

// The list shows amounts with two decimals; the sheet gets them as they are stored, and shows them so too.
TEST_F(Export, WritesAmountsAsStoredNotAsShown)
{
    execute("UPDATE im_finances SET Amount = -1234.567");
    listAll();
    ASSERT_EQ(list()->CellTextAt(0, 4), "-1,234.57");
    answerFile(file.NativePath());
    imUI::imListboxExportToExcelSheet(list(), "finances");
    const QByteArray bytes = file.readAll();
    const auto holds = [&](double amount) {
        return bytes.contains(QByteArray(reinterpret_cast<const char*>(&amount), sizeof amount));
    };
    EXPECT_TRUE(holds(-1234.567));
    EXPECT_FALSE(holds(-1234.57));
}

TEST_F(Export, ABadNumberLeavesTheOldFile)
{
    list()->SetCellTextAt(0, 4, "abc");
    answerFile(file.NativePath());
    imUI::imListboxExportToExcelSheet(list(), "finances");
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("abc"), HasSubstr("no file was saved"))));
    EXPECT_EQ(file.readText(), "old");
}

TEST_F(Export, RefusesMoreRowsThanASheetHolds)
{
    const auto large = makeRef<imListbox>();
    for (int row = 0; row < 65534; ++row)
        large->AddRow("x");
    imUI::imListboxExportToExcelSheet(large, "large");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("65533")));
}
