// The script functions for PDF and JSON against the same work done directly: a 100-page PDF with a 5,000-row table
// drawn by the PDF engine, and 10 MB of JSON parsed and walked with the JSON library. A letter on a template for each
// of 100,000 records against the same for 1,000, in time per page and in memory.
#include "bench/support/figures.h"
#include "core/app/app.h"
#include "core/util/file_helpers.h"
#include "platform/basic/script_engine.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_table.h"
#include "support/base/paths.h"
#include "support/base/programs.h"
#include "support/session_fixture.h"
#include "windows/script/window_context.h"

#include <QFile>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

namespace {

// 5,000 rows at 50 a page make the 100 pages that the test expects of pdfinfo, and 50 rows of
// height 16 make the height of 800 given to each draw, so a change to one of the three constants
// can change the page count.
constexpr int kRows = 5000;
constexpr int kRowsOnAPage = 50;
constexpr double kRowHeight = 16;

// Returns all that the script prints, with nothing put between two prints, and a runtime error as
// "!" and its message. Comparing this one string with the expected output therefore checks the
// result and the absence of errors together.
QString run(const QString& source)
{
    QString printed;
    ScriptEngine engine;
    engine.Context = makeRef<script::WindowContext>(script::Window::main, "Bench");
    engine.Source = source;
    engine.Print.connect([&](const QString& text) { printed += text; });
    engine.RuntimeError.connect([&](const RuntimeException& error, int) { printed += "!" + error.Message; });
    EXPECT_TRUE(engine.Run());
    return printed;
}

// Makes the same table as kTableScript, cell by cell and in the same order. The two have to change
// together, or their ratio no longer shows what the script adds.
void drawTableDirectly(const QString& path)
{
    PdfDocument pdf;
    pdf.CreateNewPDF(path);
    pdf.Append();
    const auto table = pdf.CreateTable(kRows, 4, 480, kRowHeight);
    table->AddRows(kRows, kRowHeight);
    for (int row = 0; row < kRows; ++row) {
        // The third argument is the column's alignment, 0, 1 or 2 where the script says "left",
        // "center" or "right", and the fourth is 0 where it says "top".
        table->SetCellText(row, 0, 0, 0, "Participant " + QString::number(row));
        table->SetCellText(row, 1, 0, 0, "Pottery for beginners");
        table->SetCellText(row, 2, 1, 0, "2026-07-14");
        table->SetCellText(row, 3, 2, 0, QString::number(row * 10) + ".00");
    }
    // The loop is left before EndPage, so that no empty page follows the last rows: 100 draws need
    // only 99 pages appended here, after the one appended before the table was made.
    while (true) {
        table->DrawTable(50, 821, kRowsOnAPage * kRowHeight);
        if (!table->HaveMore())
            break;
        pdf.EndPage();
        pdf.Append();
    }
    EXPECT_TRUE(pdf.CloseFile());
}

// %1 is the file's name, %2 the rows, %3 the row height and %4 the height drawn on a page. One
// arg() call fills every place of its number, so %2 is given once though it stands three times.
// Unlike the direct code, the script appends no page before its first draw, and yet 100 pages are
// expected of both.
const char kTableScript[] = R"(
    Call PdfStart("%1")
    Dim table As Integer = PdfTableCreate(%2, 4, 480, %3)
    Call PdfTableAddRows(table, %2, %3)
    For row As Integer = 0 To %2 - 1
      Call PdfTableSetCellText(table, row, 0, "left", "top", "Participant " + Str(row))
      Call PdfTableSetCellText(table, row, 1, "left", "top", "Pottery for beginners")
      Call PdfTableSetCellText(table, row, 2, "center", "top", "2026-07-14")
      Call PdfTableSetCellText(table, row, 3, "right", "top", Str(row * 10) + ".00")
    Next
    While True
      Call PdfTableDraw(table, 50, 821, %4)
      If Not PdfTableHaveMore(table) Then Exit While
      Call PdfEndPage
      Call PdfAppend
    Wend
    Print PdfCloseFile)";

// About 10 MB: an object of registrations, each an object of a few members.
QString registrations()
{
    // Stops after the first record that takes the text to 10,000,000 characters. The members are
    // named r0, r1 and so on, with a comma before each but the first. The text is plain ASCII, so
    // that its characters are also its bytes.
    QString text = "{";
    for (int i = 0; text.size() < 10'000'000; ++i)
        text += QString(R"(%1"r%2": {"name": "Participant %2", "city": "Zurich", "fee": %3.5, "paid": %4, )"
                        R"("course": {"title": "Pottery for beginners", "room": "B %2"}, "notes": "%5"})")
                    .arg(i ? "," : "")
                    .arg(i)
                    .arg(i % 500)
                    .arg(i % 2 ? "true" : "false")
                    .arg(QString(60, 'x'));
    return text + "}";
}

// Adds up a number from each value it reads, so that the test can compare the sum with the
// script's. The first record gives 0.5 for the fee, 6 for "Zurich", 2 for "r0" and 3 for "B 0",
// 11.5 together.
double walkDirectly(const std::string& text)
{
    const auto json = nlohmann::ordered_json::parse(text);
    double total = 0;
    for (const auto& [name, member] : json.items())
        total += member["fee"].get<double>() + double(member["city"].get<std::string>().size() + name.size()) +
                 double(member["course"]["room"].get<std::string>().size());
    return total;
}

// Reaches the records by index and their values by name. "room" lies a level deeper, in "course",
// and is found by its name alone, so the names read here should stay unique within a record. The
// total is printed without decimals, as the test formats its own.
const char kJsonScript[] = R"(
    Dim json As Integer = JsonCreateFromString(GetFileText("Registrations.json"))
    Dim total As Double
    For i As Integer = 0 To JsonItemCount(json) - 1
      total = total + Val(JsonGetValueRecursive(json, i, "fee")) + Len(JsonGetValueRecursive(json, i, "city")) _
        + Len(JsonGetNameAt(json, i)) + Len(JsonGetValueRecursive(json, i, "room"))
    Next
    Print Format(total, "0"))";

// A page on the letterhead for each record, with its name and address, as a print template makes them.
const char kLettersScript[] = R"(
    Print PdfStartFromTemplate("%1", "Letterhead.pdf")
    PdfSetPageCoordsTopDown
    For i As Integer = 1 To %2
      If i > 1 Then
        Call PdfAppend
        Call PdfImportAsTemplate("Letterhead.pdf")
      End If
      PdfSetFont("DejaVu Sans", "", 11)
      Call PdfWriteText(60, 140, "Participant " + Str(i))
      Call PdfWriteText(60, 156, Str(i) + " Lakeside Road, Zurich")
    Next
    Print PdfCloseFile)";

// Has to run before kLettersScript, which opens the letterhead by this name.
void makeLetterhead()
{
    PdfDocument letterhead;
    letterhead.CreateNewPDF(App().vFolderTemplate.Child("Letterhead.pdf").NativePath());
    letterhead.Append();
    letterhead.SetFont("DejaVu Sans", 0, 16);
    letterhead.WriteText(60, 780, "Lakeside Summer School");
    letterhead.CloseFile();
}

class ScriptFunctionsBench : public support::SessionFixture {};

} // namespace

TEST_F(ScriptFunctionsBench, ATableOfAHundredPages)
{
    const QString direct = support::inHome("direct.pdf");
    const double engine = bench::seconds([&] { drawTableDirectly(direct); });
    // The script gets a bare name, and its PDF is then looked for in the temp folder with .pdf
    // added, while the direct drawing gets a whole path.
    const QString script =
        QString(kTableScript).arg(QString("scripted")).arg(kRows).arg(kRowHeight).arg(kRowsOnAPage * kRowHeight);
    QString printed;
    const double scripted = bench::seconds([&] { printed = run(script); });
    EXPECT_EQ(printed, "True");
    // The line break in the pattern keeps a count such as 1000 from matching.
    for (const QString& file : {direct, im::imGetDataFolderItem("temp").Child("scripted.pdf").NativePath()})
        EXPECT_THAT(support::outputOf("pdfinfo", {file}).toStdString(), testing::ContainsRegex("Pages: +100\n"));
    bench::report("pdf_table_100_pages_vs_engine", scripted / engine, 2);
}

TEST_F(ScriptFunctionsBench, TenMegabytesOfJson)
{
    const FolderItem file = App().vFolderTemplate.Child("Registrations.json");
    // Written before either timing starts. Both sides then read this same file within their time,
    // so that the ratio covers reading, parsing and walking.
    file.writeText(registrations());
    double total = 0;
    const double library = bench::seconds([&] {
        QFile input(file.NativePath());
        input.open(QFile::ReadOnly);
        total = walkDirectly(input.readAll().toStdString());
    });
    QString printed;
    const double scripted = bench::seconds([&] { printed = run(kJsonScript); });
    // Equal totals show that the script and the library read the same values.
    EXPECT_EQ(printed, QString::number(total, 'f', 0));
    bench::report("json_10_megabytes_vs_library", scripted / library, 3);
}

TEST_F(ScriptFunctionsBench, ALetterOnATemplateForEachOfAHundredThousandRecords)
{
    makeLetterhead();
    // Returns the seconds per page of a single run. Its first page comes with
    // PdfStartFromTemplate, and the script appends one from the second record on, so that 1,000
    // records make 1,000 pages. The "1" expected is what that start prints, and "True" what
    // PdfCloseFile prints.
    const auto letters = [](const QString& name, int count) {
        QString printed;
        const double took = bench::seconds([&] { printed = run(QString(kLettersScript).arg(name).arg(count)); }, 1);
        EXPECT_EQ(printed, "1True");
        const QString file = im::imGetDataFolderItem("temp").Child(name + ".pdf").NativePath();
        EXPECT_THAT(support::outputOf("pdfinfo", {file}).toStdString(),
                    testing::ContainsRegex(QString("Pages: +%1\n").arg(count).toStdString()));
        QFile::remove(file);
        return took / count;
    };
    // The short run is made twice and the faster kept, as one slow spell would weigh more on it
    // than on the long one.
    const double few = std::min(letters("few", 1000), letters("few", 1000));
    // Taken after the short runs, and the peak reset right after it, so that the last figure is
    // what the long run adds and not a peak left by earlier work.
    const double before = bench::residentMegabytes();
    bench::resetPeakMemory();
    const double many = letters("many", 100'000);
    bench::report("pdf_template_pages_100000_vs_1000", many / few, 1.5);
    bench::report("pdf_template_pages_100000_megabytes", bench::peakResidentMegabytes() - before, 100);
}
