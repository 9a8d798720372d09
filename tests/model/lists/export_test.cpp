#include "model/lists/list_export.h"
#include "platform/base/files/folder_item.h"
#include "platform/workbook/workbook.h"
#include "support/base/resident_memory.h"
#include "support/records_fixture.h"

#include <QProcess>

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

// A long list of amounts that it shows rounded keeps each stored amount among its row's texts: an object for each such
// cell would cost the list hundreds of bytes a row, and the window a long wait whenever the list lets go of its rows.
TEST_F(Export, AListOfAmountsShownRoundedKeepsTheStoredOnesWithoutAnObjectForEach)
{
    constexpr int kRows = 30'000;
    const auto heldByListing = [&](const char* fraction) {
        execute("DELETE FROM im_finances");
        execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO im_finances (EntryText, Amount, Linkbox) SELECT 'Fee', i + %2, 'x' FROM n")
                    .arg(kRows)
                    .arg(fraction));
        controller().FillListboxForID("0");
        settle();
        const auto before = qint64(support::heapBytesInUse());
        listAll();
        EXPECT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 20'000));
        EXPECT_EQ(list()->RowCount(), kRows);
        return qint64(support::heapBytesInUse()) - before;
    };
    const qint64 shownAsStored = heldByListing("0.25");
    const qint64 shownRounded = heldByListing("0.125");
    EXPECT_LT(shownRounded - shownAsStored, kRows * 16);

    for (const int row : {0, kRows / 2, kRows - 1}) {
        const QString id = list()->rowTagID(row);
        const double stored = value("SELECT Amount FROM im_finances WHERE id = " + id).DoubleValue();
        EXPECT_EQ(list()->CellTagAt(row, 4), QVariant(stored)) << row;
    }
}

// A number that the record lacks, as the places of an event that nobody filled in, is an empty cell and not 0.
TEST_F(Export, ANumberThatTheRecordLacksIsAnEmptyCell)
{
    execute("INSERT INTO im_events (Title, Places) VALUES ('Pottery', NULL), ('Weaving', 12), ('Dance', 0)");
    showModule(imModul::event);
    listAll();
    QStringList columns;
    for (int column = 0; column < list()->ColumnCount(); ++column)
        columns << list()->HeaderAt(column);
    const auto places = int(columns.indexOf("Places")), title = int(columns.indexOf("Title"));
    ASSERT_GE(std::min(places, title), 0) << columns.join(',').toStdString();
    answerFile(file.NativePath());
    imUI::imListboxExportToExcelSheet(list(), "events");

    // Read by a program of others: each row's title, and the type and value of its places.
    QProcess xlrd;
    xlrd.start("/usr/bin/python3", {"-c",
                                    QString("import sys, xlrd\n"
                                            "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                            "print(sorted((s.cell(r, %1).value, s.cell(r, %2).ctype, "
                                            "s.cell(r, %2).value) for r in range(3, s.nrows)))")
                                        .arg(title)
                                        .arg(places),
                                    file.NativePath()});
    ASSERT_TRUE(xlrd.waitForFinished());
    EXPECT_EQ(QString(xlrd.readAllStandardError()), "");
    EXPECT_EQ(QString(xlrd.readAllStandardOutput()).trimmed(),
              "[('Dance', 2, 0.0), ('Pottery', 0, ''), ('Weaving', 2, 12.0)]");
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
