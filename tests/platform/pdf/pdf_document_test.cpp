// Every file written here is read back with the PDF tools of poppler-utils.
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_table.h"
#include "support/base/file_size_limit.h"
#include "support/base/paths.h"
#include "support/base/programs.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gmock/gmock.h>

#include <functional>
#include <utility>

using testing::HasSubstr;
using testing::Not;

namespace {

// Runs pdftotext on the file and hands back what it prints. The options decide what a test can
// check: -layout keeps the look of the page, -raw gives the text in the order in which it was
// drawn, and -bbox gives every word with its box in points.
QString text(const QString& file, const QStringList& options = {"-layout"})
{
    // The last argument, "-", sends the text to standard output; without it pdftotext would write
    // a .txt file next to the PDF.
    return support::outputOf("pdftotext", options + QStringList{file, "-"});
}

// Picks one value out of pdfinfo's "Key:   value" lines, or a null string if no line starts with
// the key. The key goes into the pattern as it is, so it must not hold characters that mean
// something in a regular expression.
QString info(const QString& file, const QString& key)
{
    // With the multiline option ^ and $ match at every line; without it only a key on the first
    // line of the output could be found.
    const auto match = QRegularExpression("^" + key + ":\\s*(.*)$", QRegularExpression::MultilineOption)
                           .match(support::outputOf("pdfinfo", {file}));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// Reading the texts in order, whatever lies between them.
void expectInOrder(const QString& text, const QStringList& parts)
{
    // The search goes on behind each match, so a part listed twice must also occur twice in the
    // text, as the letterhead of a two-page document does.
    qsizetype position = 0;
    for (const QString& part : parts) {
        const qsizetype found = text.indexOf(part, position);
        // A failed ASSERT leaves only this helper. The test that called it is marked as failed but
        // carries on with its next line.
        ASSERT_GE(found, 0) << part.toStdString() << " after " << position << " in\n" << text.toStdString();
        position = found + part.size();
    }
}

// Every test runs on a fixture object of its own, so the document and the list of errors start out
// empty. Tests draw through pdf, close it, and then look at the written file and at errors.
class PdfDocumentTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QGuiApplication keeps references to argc and argv for as long as it lives, so they are
        // static rather than locals of this function. The application is made once and stays until
        // the process ends; the check of qApp keeps a second one from being made where another
        // suite already has one.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!qApp)
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        // Turns each report into one line, such as "2: No page is open.", which the tests compare
        // or count. Only this document is connected: the helper documents that tests make for
        // their templates do not add to errors.
        pdf.Error.connect([this](int code, const QString& message, int) {
            errors << QString("%1: %2").arg(code).arg(message);
            return 0;
        });
    }

    // Begins a document in the test's home folder and opens its first page, so callers draw at
    // once and call Append only from the second page on. The checks are EXPECTs because an ASSERT
    // cannot be used in a function that returns a value.
    QString start(const QString& name)
    {
        const QString path = support::inHome(name);
        EXPECT_TRUE(pdf.CreateNewPDF(path));
        EXPECT_TRUE(pdf.Append());
        return path;
    }

    // A one-page letterhead of our own.
    QString letterhead()
    {
        // A document of its own, so that a test can make the letterhead before or while pdf is in
        // use without touching its pages or fonts.
        PdfDocument maker;
        const QString path = support::inHome("letterhead.pdf");
        maker.CreateNewPDF(path);
        maker.Append();
        // This style gives the bold face: the tests below look for LiberationSerif-Bold among the
        // fonts that come in with the template.
        maker.SetFont("Liberation Serif", 700 << 20, 18);
        maker.WriteText(60, 780, "Summer Academy Letterhead");
        maker.SetStrokeColor(Qt::darkBlue);
        maker.MoveTo(60, 770);
        maker.LineTo(535, 770);
        maker.StrokePath();
        EXPECT_TRUE(maker.CloseFile());
        return path;
    }

    // The handle of the file's first page, imported as a template.
    int imported(const QString& file)
    {
        // The import file is closed again before the handle is used. The handle stays good without
        // it, and the tests place it on several pages. A document must have been created before,
        // but no page needs to be open.
        EXPECT_TRUE(pdf.OpenImportFile(file));
        const int handle = pdf.ImportPage(1);
        EXPECT_GE(handle, 0);
        pdf.CloseImportFile();
        return handle;
    }

    PdfDocument pdf;
    // One entry for each report, in order. Tests that count entries rely on nothing having failed
    // earlier, or clear the list first.
    QStringList errors;
};

TEST_F(PdfDocumentTest, WritesALetterWithEmbeddedFontsShapesPicturesAndLinks)
{
    const QString path = start("letter.pdf");
    pdf.SetDocInfo(5, "Letter to Müller");
    pdf.SetDocInfo(3, "Kalvora Pro");
    // The font embedded for Arial here is LiberationSans, which is the name that the check of
    // pdffonts looks for.
    EXPECT_GE(pdf.SetFont("Arial", 0, 11), 0);
    EXPECT_TRUE(pdf.WriteText(60, 700, "Dear Mrs Müller,"));
    // The text mixes \r, \r\n and \n as line breaks, and its first sentence is too long for a
    // width of 300 points. The parts expected below are therefore short pieces that no wrapped
    // line should cut in two.
    EXPECT_TRUE(pdf.WriteFTextEx(60, 560, 300, 120, 3,
                                 "thank you for registering for the course in Lucerne, which starts on Monday."
                                 "\rWe look forward\r\nto seeing you\nthere."));
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A height of 0 follows from the picture's proportions: 200 x 100 pixels at a width of 100
    // points come out 50 points high.
    EXPECT_GE(pdf.InsertPicture(picture, 400, 700, 100, 0), 0);
    pdf.SetFillColor(QColor("#336699"));
    EXPECT_TRUE(pdf.Rectangle(60, 100, 475, 2, 3));
    EXPECT_GE(pdf.WebLink(60, 80, 200, 12, "https://example.org/course"), 0);
    EXPECT_GE(pdf.SetFont("LiberationSerif-Italic", 0, 9), 0) << "by PostScript name";
    EXPECT_TRUE(pdf.WriteText(60, 60, "Kind regards"));
    ASSERT_TRUE(pdf.CloseFile());

    EXPECT_EQ(info(path, "Pages"), "1");
    // No page format was set, so this is also the check that a new page is A4.
    EXPECT_THAT(info(path, "Page size").toStdString(), HasSubstr("595.276 x 841.89 pts (A4)"));
    EXPECT_EQ(info(path, "Title"), "Letter to Müller");
    const QString fonts = support::outputOf("pdffonts", {path});
    EXPECT_THAT(fonts.toStdString(), testing::ContainsRegex("LiberationSans.*yes"));
    EXPECT_THAT(fonts.toStdString(), testing::ContainsRegex("LiberationSerif-Italic.*yes"));
    expectInOrder(text(path, {"-raw"}), {"Dear Mrs Müller,", "thank you for registering", "Monday.", "We look forward",
                                         "to seeing you", "there.", "Kind regards"});
    EXPECT_THAT(support::outputOf("pdfimages", {"-list", path}).toStdString(),
                testing::ContainsRegex("image +[0-9]+ +[0-9]+ +rgb"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// A link's address is seven-bit ASCII in the file, as readers expect it, whatever the script gave.
TEST_F(PdfDocumentTest, LinkAddressesArePercentEncodedBeyondASCII)
{
    // Each address with the form expected in the file. Characters beyond ASCII become their UTF-8
    // bytes, so ü turns into %C3%BC and ß into %C3%9F; a space and a tab become %20 and %09. A %20
    // that is already there must not turn into %2520, and signs such as ? # @ and = stay as they
    // are.
    const std::pair<QString, QString> cases[] = {
        {"https://example.org/kurs/grüße?ort=Zürich", "https://example.org/kurs/gr%C3%BC%C3%9Fe?ort=Z%C3%BCrich"},
        {"https://münchen.example/a b\tc", "https://m%C3%BCnchen.example/a%20b%09c"},
        {"https://example.org/already%20encoded#top", "https://example.org/already%20encoded#top"},
        {"mailto:anna@example.org?subject=Hi", "mailto:anna@example.org?subject=Hi"},
    };
    const QString path = start("links.pdf");
    // Each link lies 20 points below the one before and is 12 high, so no two of them overlap.
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_GE(pdf.WebLink(60, 700 - 20 * i, 200, 12, cases[i].first), 0);
    ASSERT_TRUE(pdf.CloseFile());

    QStringList found;
    // The first line of the listing is its heading and is skipped. The address is the last column,
    // and since spaces in it are encoded, cutting at the last space yields it whole.
    for (const QString& line : support::outputOf("pdfinfo", {"-url", path}).split('\n', Qt::SkipEmptyParts).mid(1))
        found << line.section(' ', -1);
    QStringList expected;
    for (const auto& [given, written] : cases)
        expected << written;
    // Both lists are sorted because only the set of addresses matters here, not the order in which
    // pdfinfo lists them.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(PdfDocumentTest, JustifiedLinesReachTheRightEdgeButTheLastOneDoesNot)
{
    const QString path = start("justified.pdf");
    pdf.SetFont("Arial", 0, 10);
    // The column starts at 100 and is 200 wide, so its right edge lies at 300. The text needs more
    // than one line, which gives at least one line to stretch and a last one to leave alone.
    pdf.WriteFTextEx(100, 700, 200, 0, 3,
                     "one two three four five six seven eight nine ten eleven twelve thirteen fourteen end");
    ASSERT_TRUE(pdf.CloseFile());
    const QString boxes = text(path, {"-bbox"});
    double right = 0;
    // The largest right edge of all words is that of a stretched line, and it must come within a
    // point of 300.
    for (const auto& match : QRegularExpression(R"re(xMax="([0-9.]+)")re").globalMatch(boxes))
        right = std::max(right, match.captured(1).toDouble());
    EXPECT_NEAR(right, 300, 1);
    // The word "end" closes the text, so its right edge is where the last line stops. Ending
    // before 290 shows that this line was not stretched to 300 as well.
    const auto last = QRegularExpression(R"re(xMax="([0-9.]+)"[^>]*>end<)re").match(boxes);
    ASSERT_TRUE(last.hasMatch());
    EXPECT_LT(last.captured(1).toDouble(), 290);
}

TEST_F(PdfDocumentTest, TemplatesStayVectorsWithTextThatCanBeRead)
{
    const QString head = letterhead();
    const QString path = start("on-template.pdf");
    const int handle = imported(head);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(pdf.PlaceTemplateEx(handle, 0, 0, 0, 0));
    pdf.SetFont("Arial", 0, 12);
    pdf.WriteText(60, 600, "First page text");
    pdf.Append();
    pdf.SetFont("Arial", 0, 12);
    // This text is drawn before the template on purpose: on the second page it must come out ahead
    // of the letterhead, whereas on the first page it comes after.
    pdf.WriteText(60, 600, "Under the template");
    // Scripts import the template again for each page.
    const int again = imported(head);
    EXPECT_TRUE(pdf.PlaceTemplateEx(again, 0, 0, 0, 0));
    pdf.WriteText(60, 500, "Second page text");
    ASSERT_TRUE(pdf.CloseFile());

    EXPECT_EQ(info(path, "Pages"), "2");
    // With -raw the words come in drawing order, and \f marks the end of a page, so this one list
    // checks the order on both pages and the break between them.
    expectInOrder(text(path, {"-raw"}), {"Summer Academy Letterhead", "First page text", "\f", "Under the template",
                                         "Summer Academy Letterhead", "Second page text"});
    // The embedded fonts hold only the glyphs used, and are named so; the template's come once for both pages.
    const QString fonts = support::outputOf("pdffonts", {path});
    // The letterhead was imported twice, under two handles, yet its font may appear only once.
    EXPECT_EQ(fonts.count("LiberationSerif-Bold"), 1) << fonts.toStdString();
    // Matches a font line whose name carries a tag of six capitals and a plus sign. The three
    // closing columns say that the font is embedded, that it is a subset, and that it has a table
    // back to Unicode, without which the text could not be read out.
    const QRegularExpression subset("^[A-Z]{6}\\+(\\S+) +CID TrueType +Identity-H +yes +yes +yes",
                                    QRegularExpression::MultilineOption);
    QStringList subsets;
    for (const auto& match : subset.globalMatch(fonts))
        subsets << match.captured(1);
    subsets.sort();
    EXPECT_EQ(subsets, QStringList({"LiberationSans", "LiberationSerif-Bold"})) << fonts.toStdString();
    EXPECT_THAT(support::outputOf("pdfimages", {"-list", path}).toStdString(), Not(HasSubstr("image ")))
        << "the template is not a picture";
}

// A template of our own holds a subset of the font that the page draws with as well: the two subsets are named apart.
TEST_F(PdfDocumentTest, TwoSubsetsOfOneFontHaveTagsOfTheirOwn)
{
    // The letterhead and the new text use different letters of the same bold face, so the file
    // ends up with two different subsets of it.
    const QString head = letterhead();
    const QString path = start("same-font.pdf");
    const int handle = imported(head);
    EXPECT_TRUE(pdf.PlaceTemplateEx(handle, 0, 0, 0, 0));
    pdf.SetFont("Liberation Serif", 700 << 20, 12);
    pdf.WriteText(60, 600, "Booking 12345 confirmed");
    ASSERT_TRUE(pdf.CloseFile());

    const QString fonts = support::outputOf("pdffonts", {path});
    QStringList names;
    // The captured name includes the tag. Were the tags equal, a reader could take the two subsets
    // for one font and show wrong or empty glyphs.
    for (const auto& match :
         QRegularExpression("^([A-Z]{6}\\+LiberationSerif-Bold) ", QRegularExpression::MultilineOption)
             .globalMatch(fonts))
        names << match.captured(1);
    ASSERT_EQ(names.size(), 2) << fonts.toStdString();
    EXPECT_NE(names[0], names[1]);
}

TEST_F(PdfDocumentTest, BadTemplatesAreRefusedAndTheDocumentGoesOn)
{
    QFile damaged(support::inHome("damaged.pdf"));
    damaged.open(QFile::WriteOnly);
    // The header is that of a real PDF, but the page tree that the catalog points to is not there,
    // nor is a cross-reference table. A look at the first bytes is thus not enough to refuse the
    // file.
    damaged.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nthis is no PDF at all\n");
    damaged.close();
    const QString path = start("after-bad-templates.pdf");
    EXPECT_FALSE(pdf.OpenImportFile(damaged.fileName()));
    EXPECT_FALSE(pdf.OpenImportFile(support::inHome("missing.pdf")));
    EXPECT_LT(pdf.ImportPage(1), 0);
    EXPECT_FALSE(pdf.PlaceTemplateEx(0, 0, 0, 0, 0));
    // One report for each refused call: the damaged file, the missing file, a page asked for with
    // no import file open, and a handle that was never given out.
    EXPECT_EQ(errors.size(), 4);
    pdf.SetFont("Arial", 0, 12);
    pdf.WriteText(60, 600, "Still written");
    ASSERT_TRUE(pdf.CloseFile());
    EXPECT_THAT(text(path).toStdString(), HasSubstr("Still written"));
}

TEST_F(PdfDocumentTest, PageFormatsAndTopDownCoordinates)
{
    const QString path = start("letter-size.pdf");
    // The first page is already open at this point, so the format applies to the open page. The
    // second page gets another format after its Append, and the sizes read back below show that
    // this leaves the first page at 612 x 792.
    EXPECT_TRUE(pdf.SetPageFormat(19));
    EXPECT_TRUE(pdf.SetPageCoords(1));
    pdf.SetFont("Arial", 0, 12);
    pdf.WriteText(50, 50, "Near the top");
    pdf.SetFillColor(Qt::black);
    pdf.Rectangle(50, 100, 100, 20, 3);
    pdf.Append();
    pdf.SetPageFormat(2);
    pdf.WriteText(50, 50, "A5 page");
    ASSERT_TRUE(pdf.CloseFile());

    EXPECT_EQ(info(path, "Pages"), "2");
    const QString sizes = support::outputOf("pdfinfo", {"-f", "1", "-l", "2", path});
    EXPECT_THAT(sizes.toStdString(), testing::ContainsRegex("Page +1 size: +612 x 792 pts"));
    EXPECT_THAT(sizes.toStdString(), testing::ContainsRegex("Page +2 size: +419.528 x 595.276 pts"));
    // Takes the lower edge of the word "Near" on the first page. With y counted from the top, text
    // at 50 ends near 52 on a page 792 high; counted from the bottom it would lie at about 742.
    const auto top =
        QRegularExpression(R"re(yMax="([0-9.]+)"[^>]*>Near<)re").match(text(path, {"-bbox", "-f", "1", "-l", "1"}));
    ASSERT_TRUE(top.hasMatch());
    EXPECT_NEAR(top.captured(1).toDouble(), 52, 3) << "pdftotext measures from the top";
}

// What goes onto a page says what it lacks: first a document, then an open page, also once the last has ended.
TEST_F(PdfDocumentTest, DrawingNeedsADocumentAndAnOpenPage)
{
    // The template handle 0 was never given out, yet the expected reason is the missing document
    // or page. These checks must therefore come before the one of the handle.
    const std::pair<const char*, std::function<bool()>> drawings[] = {
        {"EndPage", [this] { return pdf.EndPage(); }},
        {"PlaceTemplateEx", [this] { return pdf.PlaceTemplateEx(0, 0, 0, 0, 0); }},
        {"Rectangle", [this] { return pdf.Rectangle(0, 0, 10, 10, 3); }},
    };
    // Runs all the drawings anew and demands exactly one report from each, all with the same
    // reason. The list is cleared first so that the rounds do not add up.
    const auto expectRefused = [&](const QString& reason) {
        errors.clear();
        for (const auto& [name, draw] : drawings)
            EXPECT_FALSE(draw()) << name;
        EXPECT_EQ(errors, QStringList(qsizetype(std::size(drawings)), reason)) << errors.join("\n").toStdString();
    };
    expectRefused("1: No document has been started.");
    ASSERT_TRUE(pdf.CreateNewPDF(support::inHome("no-page.pdf")));
    expectRefused("2: No page is open.");
    ASSERT_TRUE(pdf.Append());
    // Ending the page leaves the document open but without a page, so the answer must be the same
    // as before the first Append.
    ASSERT_TRUE(pdf.EndPage());
    expectRefused("2: No page is open.");
}

TEST_F(PdfDocumentTest, FailuresAreReportedAndLeaveAnOlderFileAlone)
{
    // The older file stands where the new one would go. It has to survive both the creation of the
    // document and the close that fails.
    const QString path = support::inHome("kept.pdf");
    QFile old(path);
    old.open(QFile::WriteOnly);
    old.write("older");
    old.close();

    EXPECT_FALSE(pdf.WriteText(0, 0, "no document"));
    ASSERT_TRUE(pdf.CreateNewPDF(path));
    EXPECT_FALSE(pdf.WriteText(0, 0, "no font"));
    EXPECT_LT(pdf.SetFont("No Such Font", 0, 12), 0);
    EXPECT_LT(pdf.SetFont("Arial", 0, -3), 0);
    pdf.SetFont("Arial", 0, 12);
    EXPECT_FALSE(pdf.WriteText(0, 0, "no page"));
    EXPECT_FALSE(pdf.SetPageFormat(20));
    EXPECT_FALSE(pdf.WriteFTextEx(0, 0, -5, 10, 0, "negative width"));
    EXPECT_FALSE(pdf.CloseFile()) << "there is no page";
    // Eight calls were refused above: three WriteText, two SetFont, and one each of SetPageFormat,
    // WriteFTextEx and CloseFile. Each must report exactly once.
    EXPECT_EQ(errors.size(), 8) << errors.join("\n").toStdString();
    QFile kept(path);
    kept.open(QFile::ReadOnly);
    EXPECT_EQ(kept.readAll(), "older");
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

// After this kind of failure the document stays open with all its pages, and a further close
// starts again from the beginning. The template is placed on both pages under one handle, so the
// second try must also still have what was imported.
TEST_F(PdfDocumentTest, AFileThatCouldNotBeWrittenIsWrittenWholeByTheNextClose)
{
    const QString head = letterhead();
    const QString path = start("second-try.pdf");
    const int handle = imported(head);
    pdf.PlaceTemplateEx(handle, 0, 0, 0, 0);
    pdf.SetFont("Arial", 0, 12);
    pdf.WriteText(60, 600, "Written on the first try");
    pdf.Append();
    pdf.PlaceTemplateEx(handle, 0, 0, 0, 0);
    // A folder where the file is put together makes the first close fail.
    ASSERT_TRUE(QDir().mkpath(path + ".part"));
    EXPECT_FALSE(pdf.CloseFile());
    EXPECT_EQ(errors.size(), 1);
    ASSERT_TRUE(QDir(path + ".part").removeRecursively());

    // The first try had already ended the open page and perhaps taken up others; none of that may
    // be repeated in the second file.
    ASSERT_TRUE(pdf.CloseFile()) << errors.join("\n").toStdString();
    EXPECT_EQ(info(path, "Pages"), "2") << "no page twice";
    expectInOrder(text(path, {"-raw"}),
                  {"Summer Academy Letterhead", "Written on the first try", "\f", "Summer Academy Letterhead"});
}

// A disk that fills while a long document is drawn: the user is told once, with the file, its folder and the cause,
// and the document's later calls fail without a report, so that a script drawing in a loop comes to its end. The
// close writes no file, leaves nothing beside it and keeps the older file of that name; the next document is written.
TEST_F(PdfDocumentTest, ADiskThatFillsWhileDrawingIsReportedOnceAndTheRestFailsQuietly)
{
    // The letterhead is written and imported before the limit on file sizes holds, so that only
    // the drawing of the pages can run into it.
    const QString head = letterhead();
    const QString path = support::inHome("full.pdf");
    QFile old(path);
    old.open(QFile::WriteOnly);
    old.write("older");
    old.close();
    ASSERT_TRUE(pdf.CreateNewPDF(path));
    const int handle = imported(head);
    std::vector<bool> answers;
    {
        const support::FileSizeLimit full(60'000);
        // With 500 pages to a part this makes 1100 pages, enough for the document to set pages
        // aside on disk while it is being drawn; a short one would wait in memory and not meet the
        // limit before its close.
        for (int page = 1; page <= 2 * PdfDocument::kPagesInAPart + 100; ++page) {
            answers.push_back(pdf.Append());
            answers.push_back(pdf.PlaceTemplateEx(handle, 0, 0, 0, 0));
            // The answer of SetFont is not recorded, so the checks below say nothing about it.
            // Each page adds four answers: page, template, text and link.
            pdf.SetFont("Arial", 0, 11);
            answers.push_back(pdf.WriteText(60, 600, QString("Participant %1").arg(page)));
            answers.push_back(pdf.WebLink(60, 580, 100, 20, "https://example.org") >= 0);
        }
        // Everything before the first refusal went in, and from there on no call may succeed. More
        // than 40 good answers at four a page mean that over ten pages were drawn before the limit
        // struck.
        const auto refused = std::find(answers.begin(), answers.end(), false);
        ASSERT_NE(refused, answers.end()) << "the disk never filled";
        EXPECT_GT(refused - answers.begin(), 40) << "the first pages were drawn";
        EXPECT_EQ(std::count(refused, answers.end(), true), 0) << "nothing goes in after the failure";
        EXPECT_FALSE(pdf.CloseFile());
    }
    // Thousands of calls may have failed, and the close as well, but there is one report for all
    // of them.
    ASSERT_EQ(errors.size(), 1) << errors.join("\n").toStdString();
    EXPECT_EQ(errors[0], "7: Cannot write full.pdf into the folder " + QFileInfo(path).path() +
                             ": File too large. Nothing more goes into this document, and its close writes no file.");
    // Unlike a failure while the file is put together, this one ends the document: pages that
    // could not be set aside are lost, so a further close could not write it whole.
    EXPECT_FALSE(pdf.isOpen());
    EXPECT_THAT(QFileInfo(path).dir().entryList({"full.pdf*"}, QDir::Files), testing::ElementsAre("full.pdf"));
    QFile kept(path);
    kept.open(QFile::ReadOnly);
    EXPECT_EQ(kept.readAll(), "older");

    // The same object begins a new document of the same name, now without the limit. The errors
    // are not cleared, so the count of 1 at the end shows that nothing new was reported.
    start("full.pdf");
    pdf.SetFont("Arial", 0, 11);
    EXPECT_TRUE(pdf.WriteText(60, 600, "Written once there is room"));
    ASSERT_TRUE(pdf.CloseFile());
    EXPECT_THAT(text(path).toStdString(), HasSubstr("Written once there is room"));
    EXPECT_EQ(errors.size(), 1);
}

// A folder gone before the close: the message names the file once, with the cause.
TEST_F(PdfDocumentTest, AFolderGoneBeforeTheCloseNamesTheFileOnce)
{
    ASSERT_TRUE(QDir(support::inHome("")).mkpath("letters"));
    const QString path = start("letters/gone.pdf");
    pdf.SetFont("Arial", 0, 11);
    pdf.WriteText(60, 600, "Never written");
    // A single page waits in memory, so the missing folder is noticed only by the close, when the
    // file has to be created.
    ASSERT_TRUE(QDir(support::inHome("letters")).removeRecursively());

    EXPECT_FALSE(pdf.CloseFile());
    EXPECT_THAT(errors, testing::ElementsAre("7: Cannot write the file " + path + ": No such file or directory"));
}

// A disk that fills while the file is put together says so once, with the file and the cause; the next close, with
// room again, writes it whole.
TEST_F(PdfDocumentTest, ADiskThatFillsWhileTheFileIsWrittenNamesTheFileAndTheCauseOnce)
{
    // A template that only the file holds, not the drawings beside it.
    QImage noise(300, 300, QImage::Format_RGB32);
    // Pixels with no pattern that compression could use, yet the same in every run. The pixel at x
    // = 1, y = 0, for example, gets red 7919 % 251 = 138, green 17 and blue 31. The largest sum,
    // at 299 and 299, is about 33.7 million and fits an int.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y + 17) % 253, (x ^ y) * 31 % 255));
    const QString picture = support::inHome("picture.pdf");
    PdfDocument maker;
    maker.CreateNewPDF(picture);
    maker.Append();
    maker.InsertPicture(noise, 0, 0, 300, 300);
    ASSERT_TRUE(maker.CloseFile());
    // The limit further down is the same 100,000 bytes. The test means something only if the
    // picture alone is larger than that, so that the document holding it cannot fit.
    ASSERT_GT(QFileInfo(picture).size(), 100'000);

    const QString path = start("big.pdf");
    pdf.PlaceTemplateEx(imported(picture), 0, 0, 0, 0);
    pdf.SetFont("Arial", 0, 11);
    pdf.WriteText(60, 600, "Over the picture");
    {
        // The limit covers the close alone. The template is imported and the text drawn before it,
        // so the failure falls into the writing of the file.
        const support::FileSizeLimit full(100'000);
        EXPECT_FALSE(pdf.CloseFile());
    }
    EXPECT_THAT(errors, testing::ElementsAre("7: Cannot write the file " + path + ": File too large"));
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    // The failed close left the document open and removed its half-written file, so the same pages
    // can be written again without being drawn anew.
    ASSERT_TRUE(pdf.CloseFile()) << errors.join("\n").toStdString();
    EXPECT_THAT(text(path).toStdString(), HasSubstr("Over the picture"));
}

TEST_F(PdfDocumentTest, ControlCharactersAreDroppedFromText)
{
    const QString path = start("controls.pdf");
    pdf.SetFont("Arial", 0, 12);
    // The tab comes out as a space and the other control characters vanish, which gives "Bell and
    // tabend". The zero character is added on its own because a string literal turned into a
    // QString would end at it.
    EXPECT_TRUE(pdf.WriteText(60, 600, QString("Bell\a and\ttab\x01") + QChar(0) + "end"));
    ASSERT_TRUE(pdf.CloseFile());
    EXPECT_THAT(text(path).toStdString(), HasSubstr("Bell and tabend"));
}

// Rows are numbered from 0, with the header as row 0 and persons 1 to 119 below it. Row 7 has a
// text that needs several lines, so the table also covers rows of unequal height.
TEST_F(PdfDocumentTest, TablesRunOverPagesAndRepeatTheirHeader)
{
    const QString path = start("table.pdf");
    const auto table = pdf.CreateTable(10, 3, 480, 14);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->AddRow(), 0);
    table->SetFlags(0, -1, PdfTable::kHeaderRow);
    table->SetFont(0, -1, "Arial", 700 << 20);
    table->SetCellText(0, 0, 0, 0, "Name");
    table->SetCellText(0, 1, 0, 0, "Course");
    table->SetCellText(0, 2, 2, 0, "Fee");
    EXPECT_EQ(table->AddRows(119, 0), 119);
    for (int row = 1; row < 120; ++row) {
        table->SetCellText(row, 0, 0, 0, QString("Person %1").arg(row));
        table->SetCellText(row, 1, 0, 0,
                           row == 7 ? "A course with a long name that needs two lines in its cell" : "Pottery");
        table->SetCellText(row, 2, 2, 0, QString("%1.00").arg(row * 10));
    }
    table->SetGridWidth(0.5, 0.5);
    // The table keeps its width of 480 when one column is set to 200; the other columns make up
    // the difference.
    EXPECT_TRUE(table->SetColWidth(0, 200, false));
    EXPECT_DOUBLE_EQ(table->GetTableWidth(), 480);
    EXPECT_FALSE(table->SetCellText(120, 0, 0, 0, "past the end"));

    const double single = 14;
    qint64 next = -1;
    // Asks how much of 700 points the next draw would fill, and which row comes after it. At most
    // 50 rows of 14 points fit, fewer with the tall row 7, so the height stays within one row of
    // 700 and the next row lies beyond 40.
    EXPECT_NEAR(table->GetNextHeight(700, next), 700, single);
    EXPECT_GT(next, 40);
    int pages = 1;
    // The table remembers how far it has been drawn, and each call continues there. A page is
    // added only while rows are left, so the counter, starting at the page that is already open,
    // ends as the number of pages in the file.
    while (true) {
        EXPECT_GT(table->DrawTable(50, 800, 700), 0);
        if (!table->HaveMore())
            break;
        pdf.EndPage();
        pdf.Append();
        ++pages;
    }
    EXPECT_GT(table->GetTableHeight(), 120 * single);
    ASSERT_TRUE(pdf.CloseFile());

    EXPECT_EQ(info(path, "Pages"), QString::number(pages));
    // 120 rows of 14 points are 1680, which is more than two pages of 700 can hold, even before
    // the repeated headers are added.
    EXPECT_GE(pages, 3);
    const QString all = text(path, {"-raw"});
    EXPECT_EQ(all.count("Name Course Fee"), pages);
    QStringList rows;
    // The space after the number keeps "Person 1 " from matching in "Person 10".
    for (int row = 1; row < 120; ++row)
        rows << QString("Person %1 ").arg(row);
    expectInOrder(all, rows);
    expectInOrder(
        all, {"Person 7", "A course with a long", "name that needs two lines", "in its cell", "70.00", "Person 8 "});
}

TEST_F(PdfDocumentTest, PicturesAreStoredAtTheirResolutionAndOptimisingHalvesIt)
{
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Writes a document with the picture at two sizes and returns the pixel sizes stored, in the
    // order of the listing. Both runs use the same pdf object, one document after the other.
    const auto widths = [&](bool optimize) {
        const QString path = start(optimize ? "optimized.pdf" : "plain.pdf");
        pdf.InsertPicture(picture, 50, 500, 100, 0);
        pdf.Append();
        pdf.InsertPicture(picture, 50, 500, 200, 0);
        if (optimize) {
            EXPECT_TRUE(pdf.Optimize(5993, 150));
        }
        EXPECT_TRUE(pdf.CloseFile());
        QStringList found;
        for (const auto& match : QRegularExpression(R"re(image +(\d+) +(\d+) +rgb)re")
                                     .globalMatch(support::outputOf("pdfimages", {"-list", path})))
            found << match.captured(1) + "x" + match.captured(2);
        return found.join(' ');
    };
    // A width of 100 points at 300 dots per inch is 100 / 72 * 300 = 416.7 pixels, stored as 417;
    // the height of 50 points gives 208.3, stored as 209. At 150 dots the same picture needs 208.3
    // x 104.2 pixels, hence 209 x 105. Sizes are rounded up.
    EXPECT_EQ(widths(false), "417x209 834x417") << "at most 300 dots per inch";
    EXPECT_EQ(widths(true), "209x105 417x209");
}

TEST_F(PdfDocumentTest, AFirstRowTallerThanThePageIsStillDrawn)
{
    start("tall.pdf");
    const auto table = pdf.CreateTable(1, 1, 100, 500);
    table->AddRow();
    table->SetCellText(0, 0, 0, 0, "tall");
    // The row is 500 high and only 100 are offered. Drawing it all the same lets a caller that
    // loops until HaveMore is false come to its end; a row put off to the next page would not fit
    // there either.
    EXPECT_DOUBLE_EQ(table->DrawTable(0, 800, 100), 500);
    EXPECT_FALSE(table->HaveMore());
    EXPECT_FALSE(pdf.CreateTable(0, 1, 100, 10));
    // The table already has a row, so kMostRows more would take it past the limit; the answer is
    // -1 instead of a row.
    EXPECT_EQ(table->AddRows(PdfTable::kMostRows, 10), -1);
}

} // namespace

// A long document is put together a batch of pages at a time, each page in its place with its template, drawings and
// link; a close stopped half-way ends the document and leaves no file.
TEST_F(PdfDocumentTest, ALongDocumentIsPutTogetherAPartAtATime)
{
    const QString head = letterhead();
    // Two full parts and a third that is not full: 500, 500 and 100 pages.
    const int count = 2 * PdfDocument::kPagesInAPart + 100;
    const QString path = start("long.pdf");
    // Expects the first page to be open already, as start leaves it, and leaves the last page
    // open. The template is imported afresh for every page, as a script would do it.
    const auto draw = [&] {
        for (int page = 1; page <= count; ++page) {
            if (page > 1)
                pdf.Append();
            pdf.PlaceTemplateEx(imported(head), 0, 0, 0, 0);
            pdf.SetFont("Arial", 0, 12);
            pdf.WriteText(60, 600, QString("Page %1").arg(page));
            pdf.WebLink(60, 580, 100, 20, QString("https://example.org/%1").arg(page));
        }
    };
    // Lists the file itself along with all whose names begin with its name, so that leftovers of a
    // close show up.
    const auto beside = [&] { return QDir(QFileInfo(path).path()).entryList({"long.pdf*"}); };
    draw();
    ASSERT_TRUE(pdf.StartClose());
    // One part is written and two are still to come when the close is abandoned. That drops the
    // whole document, not just the close.
    ASSERT_EQ(pdf.CloseNextPart(), PdfDocument::Closing::More);
    pdf.AbandonClose();
    EXPECT_FALSE(pdf.isOpen());
    EXPECT_THAT(beside(), testing::IsEmpty());

    start("long.pdf");
    draw();
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // Lands on the last page, which draw left open, and so goes through the close with the last
    // part.
    pdf.InsertPicture(picture, 50, 300, 100, 0);
    pdf.Optimize(5993, 150);
    ASSERT_TRUE(pdf.StartClose());
    std::vector<int> written;
    auto state = PdfDocument::Closing::More;
    // The count of pages is noted only while the answer is More. All 1100 pages are reached with
    // such an answer, and one more call then finishes the file and answers Written.
    while ((state = pdf.CloseNextPart()) == PdfDocument::Closing::More)
        written.push_back(pdf.pagesWritten());
    ASSERT_EQ(state, PdfDocument::Closing::Written) << errors.join("\n").toStdString();
    EXPECT_THAT(written, testing::ElementsAre(500, 1000, count));
    EXPECT_THAT(beside(), testing::ElementsAre("long.pdf")) << "nothing is left beside it";
    EXPECT_EQ(info(path, "Pages"), QString::number(count));
    QProcess reader;
    // Only what pdftotext complains about matters here, so the text itself goes to /dev/null and
    // the error output is read.
    reader.start("pdftotext", {path, "/dev/null"});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.readAllStandardError(), "") << "the reader finds nothing to mend in the packed objects";
    // The pages on either side of the seams between parts: 500 ends the first, 501 begins the
    // second and 1001 the third, with the first and last page of the document besides. The line
    // break after the number keeps "Page 1" from matching "Page 1001".
    for (const int page : {1, 500, 501, 1001, count})
        expectInOrder(text(path, {"-raw", "-f", QString::number(page), "-l", QString::number(page)}),
                      {"Summer Academy Letterhead", QString("Page %1\n").arg(page)});
    const auto listed = [](const QString& listing, const QString& line) {
        return QRegularExpression("^" + line + "$", QRegularExpression::MultilineOption).match(listing).hasMatch();
    };
    const QString urls = support::outputOf("pdfinfo", {"-url", path});
    EXPECT_EQ(urls.count("https://example.org/"), count);
    EXPECT_TRUE(listed(urls, QString(" *%1 +Annotation +https://example.org/%1").arg(count)));
    EXPECT_TRUE(
        listed(support::outputOf("pdfimages", {"-list", path}), QString("%1 +0 +image +209 +105 +rgb .*").arg(count)))
        << "the picture of the last page is optimised";
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The files that a long document waits in until its close may be damaged or gone, as on a disk that fails: the close
// then reports it and writes no file, and never blank pages in place of those it cannot read.
TEST_F(PdfDocumentTest, ALongDocumentWhoseSetAsidePagesAreDamagedIsNotWritten)
{
    // Opens a file that the document has set aside and lets the given function spoil it:
    // overwrite, shorten or remove it.
    const auto damage = [](const QString& file, const std::function<void(QFile&)>& how) {
        QFile side(file);
        ASSERT_TRUE(side.open(QFile::ReadWrite));
        how(side);
    };
    const struct {
        const char* what;
        const char* extension;
        std::function<void(QFile&)> how;
    } cases[] = {
        // The first page's count of placed items, after its width and height.
        {"an outline with a count past any page", "pages",
         [](QFile& file) {
             // The width and height take up the first 16 bytes. Four bytes of 0xff make a count of
             // 4294967295, or -1 if read as signed, whatever the byte order.
             file.seek(16);
             file.write("\xff\xff\xff\xff", 4);
         }},
        {"an outline cut short", "pages", [](QFile& file) { file.resize(file.size() / 2); }},
        {"an outline gone", "pages", [](QFile& file) { file.remove(); }},
        {"drawings gone", "drawing", [](QFile& file) { file.remove(); }},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        // From the second case on, the document of the case before is still open and gives way to
        // a new one. Its files must be gone by then, as exactly one outline is expected below.
        const QString path = start("damaged.pdf");
        // One page more than a part holds is enough to have the first 500 set aside, and just
        // once.
        for (int page = 1; page <= PdfDocument::kPagesInAPart + 1; ++page) {
            if (page > 1)
                pdf.Append();
            pdf.SetFont("Arial", 0, 12);
            pdf.WriteText(60, 600, QString("Page %1").arg(page));
        }
        // The first batch's files, set aside with its outline; the last batch's wait in memory.
        const QDir folder = QFileInfo(path).dir();
        const QStringList outlines = folder.entryList({"damaged.pdf.*.pages"}, QDir::Files);
        ASSERT_EQ(outlines.size(), 1);
        // Only the last extension is cut off and replaced, so the outline "damaged.pdf.X.pages"
        // leads to "damaged.pdf.X.drawing", the drawings of the same batch.
        damage(folder.filePath(QFileInfo(outlines.front()).completeBaseName() + "." + damaged.extension), damaged.how);

        errors.clear();
        EXPECT_FALSE(pdf.CloseFile());
        EXPECT_THAT(errors.join("\n").toStdString(), HasSubstr("Cannot write the file"));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(path + ".part"));
        EXPECT_TRUE(pdf.isOpen()) << "kept for another close, as after any failed write";
    }
}

// A character that the chosen font lacks is drawn from a font of outlines that has it, embedded and read back, among
// emoji that differ only in a few strokes; a ligature reads as the letters that it stands for, whether the shaping
// made it or the text holds it, and whichever code the font gives it.
TEST_F(PdfDocumentTest, EmojiAndLigaturesStayInTheText)
{
    const QString path = start("emoji.pdf");
    pdf.SetFont("Arial", 0, 12);
    // The chosen font has no glyphs for these emoji; the check of pdffonts at the end wants to see
    // Symbola embedded for them.
    EXPECT_TRUE(pdf.WriteText(60, 700, "A 😀 B 👍 C 😃😄 👎"));
    // The second "file" begins with the single character U+FB01, and the line with "office" ends
    // in U+FB02. Both must read back as separate letters, the same as ligatures that the shaping
    // forms from "fi" or "fl".
    EXPECT_TRUE(pdf.WriteText(60, 650, "the file and the ﬁle"));
    pdf.SetFont("DejaVu Sans", 0, 12);
    EXPECT_TRUE(pdf.WriteText(60, 600, "office flow ﬂ"));
    // Emoji of the chosen font itself, faces that share their outline but for the eyes or the mouth.
    EXPECT_TRUE(pdf.WriteText(60, 550, "D 😀 E 😃😄😁 😉 🙃 😐😑"));
    ASSERT_TRUE(pdf.CloseFile());
    // Compares the whole page rather than parts of it, so an extra, missing or exchanged character
    // anywhere makes the test fail.
    EXPECT_EQ(text(path, {"-raw"}),
              "A 😀 B 👍 C 😃😄 👎\nthe file and the file\noffice flow fl\nD 😀 E 😃😄😁 😉 🙃 😐😑\n\f");
    EXPECT_THAT(support::outputOf("pdffonts", {path}).toStdString(), testing::ContainsRegex("\\+Symbola .* yes yes "));
}
