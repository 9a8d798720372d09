// PDF documents written by scripts, read back with poppler-utils.
#include "controls/fields/file_box.h"
#include "core/app/app.h"
#include "core/util/file_helpers.h"
#include "platform/system/desktop.h"
#include "script_runs.h"
#include "support/base/file_size_limit.h"
#include "support/base/programs.h"
#include "support/program_fixture.h"
#include "support/progress_counts.h"
#include "support/screen_fixture.h"
#include "windows/script/functions/pdf_engine.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

namespace {

// The -raw option keeps the text in the order it was drawn, which the searches from one found part
// to the next count on. The "-" sends the text to standard output, where pdftotext ends a page
// with a form feed.
QString pdfText(const QString& file)
{
    return support::outputOf("pdftotext", {"-raw", file, "-"});
}

// Reads the count from the "Pages:" line of pdfinfo. If there is no such line, as for a file that
// is absent or cannot be read, the capture is empty and the result is 0, so a comparison with an
// expected count fails instead of passing by chance.
int pages(const QString& file)
{
    return QRegularExpression(R"(Pages:\s+(\d+))").match(support::outputOf("pdfinfo", {file})).captured(1).toInt();
}

} // namespace

// Runs scripts in a window with one file box named Files. The open document is held in the static
// imPDF::vpdf, which outlives a script run, so it is cleared both before and after a test;
// otherwise one test's document would still be open in the next.
class ScriptPdf : public support::ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        im::imGetDataFolderItem("temp").CreateFolder();
        imPDF::vpdf.reset();
        imPDF::pdfTempFile = {};
        // The comma-free form does two things: it appends the URL, then tests the size of the
        // list, which is at least 1 by then. The handler therefore gives true for whatever URL it
        // is handed.
        desktop::interceptOpening([this](const QString& url) { return (opened << url).size() > 0; });
        // Name is the second of the FieldNames, so a test reads a file's name from cell column 1.
        addField("filebox", "Files", {20, 40, 500, 150},
                 {{"FieldNames", "GUID*Name*Size*Modified*By"}, {"Text1", "0,190,70,130,*"}, {"Value2", 1}});
        build();
    }

    void TearDown() override
    {
        // The handler set in SetUp captures this, so it is taken out before the fixture goes; a
        // later opening would otherwise write to a destroyed list.
        desktop::interceptOpening({});
        imPDF::vpdf.reset();
        ScreenFixture::TearDown();
    }

    // A letterhead from another program's PDF writer, as users bring them.
    static void makeLetterhead()
    {
        QPdfWriter writer(App().vFolderTemplate.Child("Letterhead.pdf").NativePath());
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one painter unit is one point, so the positions below are in the
        // same measure as a PDF page. The A4 page is about 595 points wide, and the rule runs from
        // 60 to 530.
        writer.setResolution(72);
        // Declared after the writer and so destroyed before it, which ends the painting while the
        // writer still exists and completes the file on return.
        QPainter painter(&writer);
        painter.setFont(QFont("DejaVu Sans", 16));
        painter.drawText(QPointF(60, 60), "Lakeside Summer School");
        painter.drawLine(QPointF(60, 70), QPointF(530, 70));
    }

    static QString tempFile(const QString& name) { return im::imGetDataFolderItem("temp").Child(name).NativePath(); }

    // The URLs handed to the desktop, in order, recorded instead of being opened.
    QStringList opened;
};

TEST_F(ScriptPdf, ALetterOnATemplateWithATableOverSeveralPagesIsStoredAndOpened)
{
    // The letterhead and the logo must be in the template folder before the script runs, since it
    // names both without a path.
    makeLetterhead();
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor("#2F7DD1"));
    logo.save(App().vFolderTemplate.Child("Logo.png").NativePath());
    startEditing();
    // The script draws the table in pieces: PdfTableDraw is given the height left on the page, and
    // while rows remain, a new page with the letterhead is begun. The first page offers 800 - 270
    // = 530 points and later ones 800 - 100 = 700. The header and 90 rows at 15 points need at
    // least 1365, so more than one page is certain. The printed values are the template start (1),
    // the picture's handle (0), and the close, the file box and the launch (True).
    EXPECT_EQ(printed(R"(
        Print PdfStartFromTemplate("Letter to Müller", "Letterhead.pdf")
        PdfSetPageCoordsTopDown
        PdfSetFont("Arial", "bold", 14)
        Call PdfWriteText(60, 140, "Confirmation of your registration")
        PdfSetFont("Liberation Serif", "Italic", 11)
        Call PdfWriteFTextEx(60, 160, 470, 80, "Justify", "Dear Mrs Müller," + EOL + "we are glad to confirm the courses below.")
        Print PdfInsertPicture("Logo.png", 440, 90, 90, 0)
        Call PdfSetStrokeColor("&c336699")
        Call PdfLineDraw(60, 250, 530, 250)
        Dim table As Integer = PdfTableCreate(10, 3, 470, 15)
        Call PdfTableAddRow(table)
        Call PdfTableSetFlags(table, 0, -1, "HeaderRow")
        Call PdfTableSetFont(table, 0, -1, "Arial", 10, "Bold")
        Call PdfTableSetCellText(table, 0, 0, "left", "top", "Course")
        Call PdfTableSetCellText(table, 0, 1, "center", "top", "Date")
        Call PdfTableSetCellText(table, 0, 2, "right", "top", "Fee")
        Call PdfTableSetGridWidth(table, 0.5, 0.5)
        For i As Integer = 1 To 90
          Dim row As Integer = PdfTableAddRow(table)
          Call PdfTableSetCellText(table, row, 0, "left", "top", "Course " + Str(i))
          Call PdfTableSetCellText(table, row, 1, "center", "top", "2026-07-" + Str(i Mod 28 + 1))
          Call PdfTableSetCellText(table, row, 2, "right", "top", Str(i * 10) + ".00")
        Next
        Dim top As Double = 270
        While PdfTableHaveMore(table)
          Call PdfTableDraw(table, 60, top, 800 - top)
          If PdfTableHaveMore(table) Then
            Call PdfEndPage
            Call PdfAppend
            Call PdfImportAsTemplate("Letterhead.pdf")
            top = 100
          End If
        Wend
        Print PdfCloseFile
        Print PdfAddToFilebox("Files")
        Print PdfLaunch)"),
              "1|0|True|True|True");
    EXPECT_THAT(messages(), IsEmpty());

    const QString file = tempFile("Letter to Müller.pdf");
    EXPECT_EQ(imPDF::pdfTempFile.NativePath(), file);
    EXPECT_GE(pages(file), 2);
    const QString text = pdfText(file);
    // Each search starts where the last match ended, so the parts must appear in this order and
    // not merely somewhere. The "\f" forces the second letterhead and table header onto a later
    // page, which shows that the header row is repeated. The space after "Course 1 " keeps it from
    // matching "Course 10".
    qsizetype position = 0;
    for (const QString part :
         {"Lakeside Summer School", "Confirmation of your registration", "Dear Mrs Müller,", "we are glad to confirm",
          "Course Date Fee", "Course 1 ", "\f", "Lakeside Summer School", "Course Date Fee", "Course 90 "}) {
        const qsizetype found = text.indexOf(part, position);
        ASSERT_GE(found, 0) << part.toStdString() << " in " << text.toStdString();
        position = found + part.size();
    }
    const QString info = support::outputOf("pdfinfo", {file});
    EXPECT_THAT(info.toStdString(), testing::ContainsRegex("Title: +Letter to Müller.pdf"));
    EXPECT_THAT(info.toStdString(), testing::ContainsRegex("Producer: +Kalvora Pro"));
    EXPECT_THAT(support::outputOf("pdffonts", {file}).toStdString(),
                testing::ContainsRegex("LiberationSerif-Italic.*yes"));
    // pdfimages lists an image's own pixels, so the logo shows as 120 by 60 although the script
    // places it 90 wide.
    EXPECT_THAT(support::outputOf("pdfimages", {"-list", file}).toStdString(),
                testing::ContainsRegex("image +120 +60"));

    const auto box = mainWindow->imFB("Files");
    ASSERT_EQ(box->RowCount(), 1);
    EXPECT_EQ(box->CellTextAt(0, 1), "Letter to Müller.pdf");
    // Exactly one URL is expected, that of PdfLaunch; adding the file to the file box opens
    // nothing.
    EXPECT_THAT(opened, ElementsAre(FolderItem(file).URLPath()));
}

TEST_F(ScriptPdf, NamesOfFilesStayInTheTemporaryFolder)
{
    // Four starts cover the ways a name is changed. "Report.PDF" becomes Report.pdf, the second
    // Report.pdf finds that file there and becomes Report1.pdf, the slashes of
    // "../../Müller/Invoice" turn into underscores so that the path cannot leave the folder, and
    // "a.pdf.pdf" stays as it is. The scripts draw nothing and add no page, yet the files have one
    // page, which comes with the start.
    EXPECT_EQ(printed(R"(Print PdfStart("Report.PDF")
                         Print PdfCloseFile
                         Print PdfStart("Report.pdf")
                         Print PdfCloseFile
                         Print PdfStart("../../Müller/Invoice")
                         Print PdfCloseFile
                         Print PdfStart("a.pdf.pdf")
                         Print PdfCloseFile)"),
              "1|True|1|True|1|True|1|True");
    for (const char* name : {"Report.pdf", "Report1.pdf", ".._.._Müller_Invoice.pdf", "a.pdf.pdf"})
        EXPECT_EQ(pages(tempFile(name)), 1) << name;
}

TEST_F(ScriptPdf, TheDocumentOutlivesTheRunButItsTablesDoNot)
{
    // The run ends without a close, so the document stays open for the next one. Its tables have
    // the handles 0 and 1.
    EXPECT_EQ(printed(R"(Print PdfStart("Long")
                         Print PdfTableCreate(5, 2, 300, 12)
                         Print PdfTableCreate(5, 2, 300, 12))"),
              "1|0|1");
    // Handle 0 of the earlier run is refused with -1, and the first table of this run gets 0
    // again, so handles are counted afresh for a run. After the close that handle is refused too.
    // This run belongs to the link window, which shows that the open document is shared between
    // the kinds of script window.
    EXPECT_EQ(printed(R"(Print PdfTableAddRow(0)
                         PdfSetFont("Arial", "", 12)
                         Print PdfWriteText(50, 50, "Later run")
                         Print PdfTableCreate(5, 2, 300, 12)
                         Print PdfCloseFile
                         Print PdfTableAddRow(0))",
                      Window::link),
              "-1|True|0|True|-1");
    EXPECT_THAT(pdfText(tempFile("Long.pdf")).toStdString(), HasSubstr("Later run"));
}

TEST_F(ScriptPdf, ADocumentStartedAgainUnderTheSameNameKeepsItsDrawings)
{
    // The first document lives on with its table until the run ends, and then goes without its file.
    EXPECT_EQ(printed(R"(Print PdfStart("Twice")
                         Dim t As Integer = PdfTableCreate(2, 1, 100, 10)
                         PdfSetFont("Arial", "", 12)
                         Call PdfWriteText(50, 700, "First start")
                         Print PdfStart("Twice")
                         PdfSetFont("Arial", "", 12)
                         Call PdfWriteText(50, 700, "Second start"))"),
              "1|1");
    // The close comes in a run of its own, after the first document has gone with the run that
    // held its table. If clearing away the first also took drawings kept under the shared name,
    // this close would fail or lose the text.
    EXPECT_EQ(printed("Print PdfCloseFile"), "True");
    EXPECT_THAT(messages(), IsEmpty());
    // The name is Twice.pdf and not a numbered one, because the first document left no file to
    // avoid.
    EXPECT_THAT(pdfText(tempFile("Twice.pdf")).toStdString(), HasSubstr("Second start"));
}

TEST_F(ScriptPdf, FailuresGiveThePartsValuesAndTheEngineTellsTheUser)
{
    // SetUp left no document, so these calls meet none. Five of them give a failure value of their
    // own kind, False, -2 or -1, while PdfFontAvailable ends the script with a NilObjectException;
    // it stands last because nothing after it would run.
    EXPECT_EQ(printed(R"(Print PdfAppend
                         Print PdfTableCreate(1, 1, 100, 10)
                         Print PdfLaunch
                         Print PdfAddToFilebox("Files")
                         Print PdfInsertPicture("Logo.png", 0, 0, 0, 0)
                         Print PdfFontAvailable("Arial"))"),
              "False|-2|False|False|-1|!NilObjectException");
    // The file is written only if there is a page; the engine's error is put to the user, who goes on.
    answer("Continue");
    answer("Continue");
    // Both starts give 2, the value for a template that could not be used, and no page comes of
    // them, so the close gives False and no Empty.pdf appears.
    EXPECT_EQ(printed(R"(Print PdfStartFromTemplate("Empty", "")
                         Print PdfStartFromTemplate("Empty", "Missing.pdf")
                         Print PdfCloseFile)"),
              "2|2|False");
    EXPECT_THAT(messages(), ElementsAre(StartsWith("An error occurred while processing your PDF code.\n"),
                                        StartsWith("An error occurred while processing your PDF code.\n")));
    EXPECT_FALSE(QFile::exists(tempFile("Empty.pdf")));

    // The file exists and begins like a PDF but has no structure behind its first line, so it
    // fails on being read and not on being looked for.
    QFile damaged(App().vFolderTemplate.Child("Damaged.pdf").NativePath());
    damaged.open(QFile::WriteOnly);
    damaged.write("%PDF-1.7\nnothing but noise");
    damaged.close();
    for (int report = 0; report < 4; ++report)
        answer("Continue");
    // Four reports are expected and four answers are queued, so the script runs on after each.
    // Despite the failures the close gives True, and the file has its one page.
    EXPECT_EQ(printed(R"(Print PdfStartFromTemplate("Broken", "Damaged.pdf")
                         PdfSetFont("Arial", "Regular", -4)
                         Print PdfWriteFText("Centre", "Not written")
                         Print PdfTableCreate(0, 2, 100, 10)
                         Print PdfCloseFile)"),
              "2|False|-1|True");
    EXPECT_THAT(messages(), testing::SizeIs(4));
    EXPECT_EQ(pages(tempFile("Broken.pdf")), 1);
}

TEST_F(ScriptPdf, WarningsMayBeIgnoredForTheRestOfTheDocument)
{
    // The answers are used in the order they are queued: the first goes to the warning in "Cut",
    // the second to the one in "Cut again".
    answer("Ignore warnings");
    answer("Cancel");
    // A box 14 points high holds one line of 12 point text, so the second line is cut off and a
    // warning follows. Once warnings are ignored, the next cut in the same document gives True
    // without a message. A new document asks again, and there Cancel makes the call give False,
    // though the close still succeeds.
    EXPECT_EQ(printed(R"(Print PdfStart("Cut")
                         PdfSetFont("Arial", "", 12)
                         Print PdfWriteFTextEx(50, 700, 100, 14, "left", "one" + EOL + "two")
                         Print PdfWriteFTextEx(50, 600, 100, 14, "left", "three" + EOL + "four")
                         Print PdfCloseFile
                         Print PdfStart("Cut again")
                         PdfSetFont("Arial", "", 12)
                         Print PdfWriteFTextEx(50, 700, 100, 14, "left", "five" + EOL + "six")
                         Print PdfCloseFile)"),
              "1|True|True|True|1|False|True");
    EXPECT_THAT(messages(), ElementsAre(StartsWith("A warning occurred while processing your PDF code.\n"),
                                        StartsWith("A warning occurred while processing your PDF code.\n")));
    const QString text = pdfText(tempFile("Cut.pdf"));
    EXPECT_THAT(text.toStdString(), HasSubstr("one"));
    EXPECT_THAT(text.toStdString(), testing::Not(HasSubstr("two")));
    EXPECT_THAT(text.toStdString(), HasSubstr("three"));
}

TEST_F(ScriptPdf, TheLinkWindowFallsBackOnArialOnlyForAFontThatFails)
{
    // The unknown font falls back and the text after it is still written. The three questions at
    // the end show that a font is found whatever the case of its name and also by its PostScript
    // name, and that the fallback does not make "No Such Font" count as available.
    EXPECT_EQ(printed(R"(Print PdfStart("Fonts")
                         PdfSetFont("Liberation Serif", "", 12)
                         Print PdfWriteText(50, 700, "Serif")
                         PdfSetFont("No Such Font", "Bold", 12)
                         Print PdfWriteText(50, 680, "Fallback")
                         Print PdfFontAvailable("arial")
                         Print PdfFontAvailable("LiberationSerif-Bold")
                         Print PdfFontAvailable("No Such Font")
                         Print PdfCloseFile)",
                      Window::link),
              "1|True|True|True|True|False|True");
    EXPECT_THAT(messages(), IsEmpty()) << "the link window asks nothing about fonts";
    const std::string fonts = support::outputOf("pdffonts", {tempFile("Fonts.pdf")}).toStdString();
    // The character after the name must not be a hyphen, so a styled face such as
    // LiberationSerif-Bold does not satisfy this.
    EXPECT_THAT(fonts, testing::ContainsRegex("LiberationSerif[^-]"));
    // Arial is supplied here by Liberation Sans, and the Bold asked of the missing font is carried
    // over to the fallback.
    EXPECT_THAT(fonts, testing::ContainsRegex("LiberationSans-Bold"));
}

TEST_F(ScriptPdf, TableFunctionsTellABadHandleByTheirOwnValues)
{
    answer("Continue");
    answer("Continue");
    // The calls with handle 0 must come before PdfTableCreate, since the first table gets that
    // very handle. With a bad handle, PdfTableGetNextHeight gives 0 and leaves following at 7.
    // With the real table, adding 3 rows gives the last index, 2; the height is 3 * 20 = 60; and
    // of 45 points two whole rows are used, so both the measured and the drawn height are 40 and
    // the next row is 2. A bad column gives 0, where a bad handle gives -1.
    EXPECT_EQ(printed(R"(Print PdfStart("Handles")
                         Dim following As Integer = 7
                         Print PdfTableAddRow(-1)
                         Print PdfTableDraw(0, 0, 0, 100)
                         Print PdfTableGetFirstRow(0)
                         Print PdfTableHaveMore(0)
                         Print PdfTableSetBorderWidth(0, 0, 0, 1, 1, 1, 1)
                         Print PdfTableSetColumnWidth(0, 0, 10, False)
                         Print PdfTableSetFont(0, 0, 0, "Arial", 10, "bold")
                         Print PdfTableSetCellText(0, 0, 0, "left", "top", "x")
                         Print PdfTableGetNextHeight(0, 100, following)
                         Print following
                         Dim t As Integer = PdfTableCreate(3, 2, 200, 20)
                         Print PdfTableAddRows(t, 3, 0)
                         Print PdfTableAddRows(t, -5, 0)
                         Print PdfTableSetFont(t, -1, -1, "No Such Font", 10, "bold italic")
                         Print PdfTableSetColumnWidth(t, 5, 10, False)
                         Print PdfTableSetFlags(t, 0, -1, "headerrow static")
                         Print PdfTableGetHeight(t)
                         Print PdfTableGetWidth(t)
                         Print PdfTableGetNextHeight(t, 45, following)
                         Print following
                         Print PdfTableDraw(t, 50, 800, 45)
                         Print PdfTableGetNextRow(t)
                         Print PdfTableHaveMore(t)
                         Print PdfCloseFile)"),
              "1|-1|0|0|False|False|-1|-1|False|0|7|2|-1|1|0|True|60|200|40|2|40|2|True|True");
    // Two messages and no more: bad handles and the unknown table font are reported by return
    // value alone.
    EXPECT_THAT(messages(),
                ElementsAre(HasSubstr("A table cannot take -5 more rows"), HasSubstr("The table has no column 5")));
}

// The file of a long document is written a part at a time behind a window that counts its pages. Its Cancel ends
// the document without a file.
TEST_F(ScriptPdf, ALongDocumentIsWrittenBehindAWindowThatCanStopIt)
{
    makeLetterhead();
    // The start supplies page 1 and the loop pages 2 to 1100, with the letterhead imported on each
    // of them, so its text can be counted against the pages.
    const QString letters = R"(Print PdfStartFromTemplate("Letters", "Letterhead.pdf")
                               For i As Integer = 2 To 1100
                                 Call PdfAppend
                                 Call PdfImportAsTemplate("Letterhead.pdf")
                                 PdfSetFont("Arial", "", 11)
                                 Call PdfWriteText(60, 140, "Participant " + Str(i))
                               Next
                               Print PdfCloseFile
                               Print PdfLaunch)";
    // Lists whatever files are in the temp folder, not just the PDF, so that pieces left over from
    // the writing would show up as well.
    const auto beside = [] { return QDir(im::imGetDataFolderItem("temp").NativePath()).entryList(QDir::Files); };

    auto counts = support::followProgress(*this, true);
    // Cancelling makes the close give False, and PdfLaunch then has no file to open.
    EXPECT_EQ(printed(letters), "1|False|False");
    ASSERT_FALSE(counts->empty());
    EXPECT_EQ(counts->front(), "Pages written: 0 of 1100");
    EXPECT_THAT(beside(), IsEmpty());

    // The same script runs again with the window left alone. The cancelled run left no file, so
    // the name is still free and the result is Letters.pdf without a number.
    counts = support::followProgress(*this, false);
    EXPECT_EQ(printed(letters), "1|True|True");
    // The count moves on by 500 pages at a time and ends with the remaining 100.
    EXPECT_THAT(*counts, ElementsAre("Pages written: 0 of 1100", "Pages written: 500 of 1100",
                                     "Pages written: 1000 of 1100", "Pages written: 1100 of 1100"));
    EXPECT_THAT(beside(), ElementsAre("Letters.pdf"));
    const QString file = tempFile("Letters.pdf");
    EXPECT_EQ(pages(file), 1100);
    const QString text = pdfText(file);
    EXPECT_EQ(text.count("Lakeside Summer School"), 1100);
    EXPECT_THAT(text.toStdString(), HasSubstr("Participant 1100\n"));
    EXPECT_THAT(messages(), IsEmpty());
}

// A long document that cannot be written stops at the batch that fails: the user reads one message over the progress
// window, which then closes, and the script gets False with no part of the file left behind.
TEST_F(ScriptPdf, AFailureHalfWayThroughALongDocumentIsReportedOnceAndLeavesNoPartOfTheFile)
{
    makeLetterhead();
    // The script does not close its document, so the drawn pages can be tampered with between this
    // run and the one that closes it.
    EXPECT_EQ(printed(R"(Print PdfStartFromTemplate("Letters", "Letterhead.pdf")
                         For i As Integer = 2 To 1100
                           Call PdfAppend
                           PdfSetFont("Arial", "", 11)
                           Call PdfWriteText(60, 140, "Participant " + Str(i))
                         Next)"),
              "1");
    // The outline of the second batch of pages is lost, as on a disk that failed.
    const QDir temp(im::imGetDataFolderItem("temp").NativePath());
    // Sorting by time puts the newest first, and Reversed turns that round, so index 1 is the
    // later of the two. With batches of 500, the 1100 pages give two such files.
    const QStringList outlines = temp.entryList({"*.pages"}, QDir::Files, QDir::Time | QDir::Reversed);
    ASSERT_EQ(outlines.size(), 2);
    ASSERT_TRUE(QFile::remove(temp.filePath(outlines[1])));

    // The user takes a while to read the message, as the window goes on painting behind it.
    answerMessageWith([] {
        wait(300);
        press(Qt::Key_Return);
    });
    const auto counts = support::followProgress(*this, false);
    EXPECT_EQ(printed("Print PdfCloseFile"), "False");
    // The first batch is written and counted, the second fails, so 1000 is not reached.
    EXPECT_THAT(*counts, ElementsAre("Pages written: 0 of 1100", "Pages written: 500 of 1100"));
    EXPECT_THAT(messages(), ElementsAre(AllOf(StartsWith("An error occurred while processing your PDF code.\n"),
                                              HasSubstr("Cannot write the file"))));
    // Both patterns matter: the first finds a file still being written, the second a finished one.
    EXPECT_THAT(temp.entryList({"Letters.pdf*.part", "Letters.pdf"}, QDir::Files), IsEmpty());
}

// A disk that fills while a script draws a long document: one message names the file, its folder and the cause, the
// script's later calls give False without a message, so that it runs to its end, and its close writes no file.
TEST_F(ScriptPdf, ADiskThatFillsWhileALongDocumentIsDrawnIsToldOnceAndTheScriptEnds)
{
    makeLetterhead();
    // One answer is queued because one message is expected, however many calls fail after it.
    answer("Continue");
    QString printedLines;
    {
        // The inner block ends the life of this limit before the checks below, which is why
        // printedLines is declared outside it.
        const support::FileSizeLimit full(100'000);
        // Each call stands to the left of And, so it is made even when page is already False. The
        // loop runs from 2 to 1100, which makes 1099 passes, and drawn + refused must reach that
        // number to show that the script was not cut short. More than 100 pages must succeed
        // first, so the failure falls in the middle of the drawing.
        printedLines = printed(R"(Print PdfStartFromTemplate("Letters", "Letterhead.pdf")
                                  Dim drawn As Integer
                                  Dim refused As Integer
                                  For i As Integer = 2 To 1100
                                    Dim page As Boolean = PdfAppend
                                    page = PdfImportAsTemplate("Letterhead.pdf") And page
                                    PdfSetFont("Arial", "", 11)
                                    page = PdfWriteText(60, 140, "Participant " + Str(i)) And page
                                    If page Then
                                      drawn = drawn + 1
                                    Else
                                      refused = refused + 1
                                    End If
                                  Next
                                  Print drawn > 100
                                  Print drawn + refused
                                  Print PdfCloseFile
                                  Print PdfLaunch)");
    }
    EXPECT_EQ(printedLines, "1|True|1099|False|False");
    const QString folder = im::imGetDataFolderItem("temp").NativePath();
    EXPECT_THAT(messages(),
                ElementsAre("An error occurred while processing your PDF code.\n7: Cannot write Letters.pdf into the "
                            "folder " +
                            folder.toStdString() +
                            ": File too large. Nothing more goes into this document, and its close writes no file."));
    // No filter is set on the names, so the stored pages of the given-up document must be gone
    // too.
    EXPECT_THAT(QDir(folder).entryList(QDir::Files), IsEmpty());
    EXPECT_THAT(opened, IsEmpty());
}

// A document that a script leaves open ends with the program: what it has drawn does not stay in the temp folder.
TEST_F(ProgramTest, APdfDocumentLeftOpenEndsWithTheProgram)
{
    const QDir temp(im::imGetDataFolderItem("temp").NativePath());
    // The document is set directly, without a script, and this test does not use ScriptPdf, whose
    // TearDown would reset it. What removes the files here must therefore be the program's own
    // ending.
    imPDF::vpdf = std::make_shared<imDynaPDF>();
    ASSERT_TRUE(imPDF::vpdf->CreateNewPDF(temp.filePath("Left open.pdf")));
    // One page more than a part holds, so that a full part is put on disk while the document is
    // still open.
    for (int page = 1; page <= PdfDocument::kPagesInAPart + 1; ++page) {
        imPDF::vpdf->Append();
        imPDF::vpdf->SetFont("Arial", 0, 11);
        imPDF::vpdf->WriteText(60, 140, "Participant " + QString::number(page));
    }
    // Without this the last check could pass simply because nothing had been stored.
    ASSERT_THAT(temp.entryList({"Left open.pdf*"}, QDir::Files), Not(IsEmpty()));
    App().imQuit();
    // The end is waited for, as it need not be complete when imQuit returns; looking at the folder
    // sooner could still find the files.
    ASSERT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    EXPECT_THAT(temp.entryList({"Left open.pdf*"}, QDir::Files), IsEmpty());
}
