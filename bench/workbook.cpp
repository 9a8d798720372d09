// Writing a list of 60,000 rows and 10 columns, half texts and half numbers, against xlwt doing the same.
#include "platform/workbook/workbook.h"
#include "bench/support/figures.h"
#include "support/base/paths.h"

#include <QProcess>

namespace {

constexpr char kWithXlwt[] = R"(
import sys, time, xlwt
start = time.perf_counter()
book = xlwt.Workbook()
sheet = book.add_sheet("List")
for row in range(60000):
    for column in range(10):
        sheet.write(row, column, row + column / 8 if column % 2 else f"Name {row * 10 + column}")
book.save(sys.argv[1])
print(time.perf_counter() - start)
)";

void writeList(const QString& path)
{
    Workbook book;
    const auto sheet = book.AddSheet("List");
    for (int row = 0; row < 60000; ++row) {
        for (int column = 0; column < 10; ++column) {
            if (column % 2)
                sheet->WriteNumber(row, column, row + column / 8.0);
            else
                sheet->WriteString(row, column, "Name " + QString::number(row * 10 + column));
        }
    }
    EXPECT_TRUE(book.Save(path));
}

} // namespace

TEST(WorkbookBench, WritingALargeList)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kWithXlwt, support::inHome("theirs.xls")});
    python.waitForFinished(-1);
    const double theirs = python.readAllStandardOutput().toDouble();
    ASSERT_GT(theirs, 0) << python.readAllStandardError().toStdString();

    const double ours = bench::seconds([] { writeList(support::inHome("ours.xls")); });
    bench::report("workbook_write_vs_xlwt", ours / theirs, 0.2);
}
