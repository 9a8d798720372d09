// The code field through the real control: keys typed into it, the text that comes back, the runs of its lines and
// the pixels it shows, at scale 1 and (as test_controls_fields_at_scale_2) at scale 2.
#include "controls/fields/code/script_field.h"
#include "controls/fields/code/script_language.h"
#include "controls/fields/code/search_window.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/printer_setup.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/undo/rich_undo.h"
#include "support/driver.h"
#include "support/ui/accessibility_events.h"

#include <QClipboard>
#include <QGuiApplication>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

namespace {

class CodeWindow : public DesktopWindow {
public:
    CodeWindow() : DesktopWindow({.title = "Script", .size = {600, 400}}) {}
    Ref<RichScriptField> field = add<RichScriptField>({"code", {10, 10, 580, 380}, Lock::All});
};

class CodeField : public WindowTest {
protected:
    CodeField()
    {
        window = makeWindow<CodeWindow>();
        window->Show();
        settle();
        field = window->field;
    }

    RichDocument& doc() { return *field->getDoc(); }
    RichParagraph& line(qint64 index) { return *doc().getParagraph(index); }

    // The runs of a line as text and colour, the empty first run left out.
    std::vector<std::pair<QString, QColor>> runs(qint64 index)
    {
        std::vector<std::pair<QString, QColor>> found;
        for (qint64 i = 0; i < line(index).getItemCount(); ++i) {
            const auto item = line(index).getItem(i);
            if (const auto run = item.as<RichStyleRun>(); run && run->getLength() > 0)
                found.emplace_back(run->getText(false), QColor(run->textColor));
            else if (item.as<RichTab>())
                found.emplace_back("\t", QColor());
        }
        return found;
    }

    // The indentation levels of all lines.
    std::vector<qint64> levels()
    {
        std::vector<qint64> found;
        for (qint64 i = 0; i < doc().getParagraphCount(); ++i)
            found.push_back(qint64(std::lround(line(i).getLeftMargin() / field->Indent)));
        return found;
    }

    // Focused, with the caret at the end of the text, and what the redraw timer does done.
    void focusAtEnd()
    {
        click(field, QPoint(field->Width() - 20, field->Height() - 20));
        field->setInsertionPoint(doc().getParagraphCount() - 1, line(doc().getParagraphCount() - 1).getLength(), true);
        settle();
    }

    void redraw()
    {
        field->update(true, true);
        settle();
    }

    // Pixels of the field's picture whose colour is close to `colour`, in the band of a line.
    int pixelsLike(const QColor& colour, qint64 index, int fromX = 0)
    {
        redraw();
        const QImage picture = screenshot(field);
        const double ratio = picture.devicePixelRatio();
        // The line's rows in display pixels, which are doubled on a dense screen; the picture stands at (1, 1).
        const auto paragraph = doc().getParagraph(index);
        const auto last = paragraph->getLine(paragraph->getLineCount() - 1);
        const qint64 scrolled = std::abs(field->getYDisplayPosition());
        const double dense = field->IsHiDPT ? 2 : 1;
        const int from = int((double(paragraph->getLine(0)->getTop() - scrolled) / dense + 1) * ratio);
        const int to = int((double(last->getBottom() - scrolled) / dense + 1) * ratio);
        int count = 0;
        for (int y = std::max(from, 0); y < std::min(to, picture.height()); ++y)
            for (int x = int(fromX * ratio); x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
                    std::abs(pixel.blue() - colour.blue()) < 40)
                    ++count;
            }
        return count;
    }

    Ref<CodeWindow> window;
    Ref<RichScriptField> field;
};

} // namespace

// The tools read the code as a text, named as the field is, and hear the lines that are typed into it.
TEST_F(CodeField, TheToolsReadTheCodeAndHearWhatIsTyped)
{
    HeardEvents events;
    field->setText("Sub Main\rEnd Sub");
    field->SetAccessibleName("Script");
    focusAtEnd();
    QAccessibleInterface* reader = readerOf(*field);
    EXPECT_EQ(reader->role(), QAccessible::EditableText);
    EXPECT_EQ(nameOf(*reader), "Script");
    EXPECT_EQ(reader->textInterface()->text(0, 8), "Sub Main");
    EXPECT_TRUE(reader->state().editable);
    events.take();
    type("\rBeep");
    settle();
    EXPECT_TRUE(events.heard(objectOf(*field), QAccessible::TextInserted));
    EXPECT_TRUE(events.heard(objectOf(*field), QAccessible::TextCaretMoved));
    EXPECT_TRUE(reader->textInterface()->text(0, reader->textInterface()->characterCount()).endsWith("Beep"));
    field->setReadOnly(true);
    EXPECT_TRUE(reader->state().readOnly);
}

TEST_F(CodeField, ColoursWhatIsTypedAndWhatIsSet)
{
    field->setText("Dim x As Integer = 12 ' note\rMsgBox \"hi\"");
    EXPECT_THAT(runs(0),
                ElementsAre(Pair("Dim", field->Keywords), Pair(" x ", field->Source), Pair("As", field->Keywords),
                            Pair(" ", field->Source), Pair("Integer", field->Keywords), Pair(" = ", field->Source),
                            Pair("12", field->Integers), Pair(" ", field->Source), Pair("' note", field->Comments)));
    ASSERT_TRUE(ScriptLanguage::current);
    EXPECT_THAT(runs(1), ElementsAre(Pair("MsgBox", ScriptLanguage::current->functionColor()), Pair(" ", field->Source),
                                     Pair("\"hi\"", field->Strings)));

    focusAtEnd();
    type("\nfor i = 1.5 to 3");
    redraw();
    EXPECT_THAT(runs(2),
                ElementsAre(Pair("for", field->Keywords), Pair(" i = ", field->Source), Pair("1.5", field->Floating),
                            Pair(" ", field->Source), Pair("to", field->Keywords), Pair(" ", field->Source),
                            Pair("3", field->Integers)));
    EXPECT_GT(pixelsLike(field->Keywords, 0), 0);
    EXPECT_EQ(pixelsLike(field->Keywords, 1), 0);
}

TEST_F(CodeField, ReturnIndentsTheNewLineAndClosingWordsComeBack)
{
    field->setText("Sub Open()");
    focusAtEnd();
    type("\nif x then\ny = 1\nend if\n");
    EXPECT_THAT(levels(), ElementsAre(0, 1, 2, 2, 2));
    // Typed text reaches the indentation at the next pass, which the field runs every two seconds.
    EXPECT_TRUE(waitUntil([&] { return levels() == std::vector<qint64>{0, 1, 2, 1, 1}; }, 10'000));
    type("End Sub");
    // The completion list may have taken the focus, and without it the field waits with its redraw.
    redraw();
    EXPECT_TRUE(waitUntil([&] { return levels() == std::vector<qint64>{0, 1, 2, 1, 0}; }, 10'000));
    EXPECT_EQ(field->getText(), "Sub Open()\rif x then\ry = 1\rend if\rEnd Sub");
}

TEST_F(CodeField, LinesTypedIntoAFreshFieldAreColouredAndSpacedLikeSetOnes)
{
    // Typed at once, each line is left by Return before any redraw could colour it.
    focusAtEnd();
    type("Sub Open()\nDim x As Integer\n");
    redraw();
    EXPECT_EQ(runs(0).front(), std::pair(QString("Sub"), field->Keywords));
    EXPECT_EQ(runs(1).front(), std::pair(QString("Dim"), field->Keywords));
    // The field's lines stand close, also the one it was made with and those typed after it.
    for (qint64 i = 0; i < doc().getParagraphCount(); ++i)
        EXPECT_EQ(line(i).getAfterParagraphSpace(), 0) << i;
}

TEST_F(CodeField, OnlyTheFirstWordOfALineCounts)
{
    field->setText("Private Sub Open()\rx = 1\r  If a Then b\rFor i = 1 To 3\r#If x\ry\r#EndIf\rNext\rEnd\rEnd");
    EXPECT_THAT(levels(), ElementsAre(0, 0, 0, 0, 1, 2, 1, 0, 0, 0));
    // A wider indent spaces every line anew at the next pass.
    field->Indent = 0.5;
    field->indentAllLines();
    EXPECT_DOUBLE_EQ(line(5).getLeftMargin(), 1.0);
}

TEST_F(CodeField, WritesInAFixedPitchFont)
{
    Picture picture(1, 1);
    auto& g = picture.Graphics();
    g.SetFontName(field->DefaultFont);
    g.SetFontSize(double(field->DefaultFontSize));
    EXPECT_GT(g.TextWidth("iiii"), 0);
    EXPECT_DOUBLE_EQ(g.TextWidth("iiii"), g.TextWidth("MMMM"));
}

TEST_F(CodeField, SetTextTakesOnlyTheWhiteSpaceThatStartsALine)
{
    field->setText("  Dim\tx As String = \"a\tb\"\n\t\tReturn x");
    EXPECT_EQ(field->getText(), "Dim\tx As String = \"a\tb\"\rReturn x");
    EXPECT_EQ(runs(0).at(1).first, "\t");
    EXPECT_FALSE(field->getUndoManager().isUndoable());
    // Emptied, nothing of the old content can be undone into it.
    focusAtEnd();
    type("x");
    field->deleteAll();
    EXPECT_FALSE(field->getUndoManager().isUndoable());
    EXPECT_EQ(field->getText(), "");
}

TEST_F(CodeField, InsertedTextKeepsTheBlanksOfItsFirstLineInTheMiddleOfALine)
{
    field->setText("If x");
    focusAtEnd();
    field->insertText(" Then\n    y = 1", true);
    EXPECT_EQ(field->getText(), "If x Then\ry = 1");
    field->setInsertionPoint(1, 0, true);
    field->insertText("   z = 2\n", true);
    EXPECT_EQ(field->getText(), "If x Then\rz = 2\ry = 1");
    field->insertText("  keep", false);
    EXPECT_EQ(field->getText(), "If x Then\rz = 2\r  keepy = 1");
}

// The first pasted line takes the place of a line whose type is known already, the empty one of an empty field among
// them: it is placed by its own first word at once, not at the next pass.
TEST_F(CodeField, APasteIsIndentedAtOnce)
{
    const struct {
        const char* before;
        bool selectAll;
        const char* pasted;
        std::vector<qint64> levels;
    } cases[] = {
        {"", false, "Sub Open()\nFor i = 1 To 3\nIf x Then\ny = i", {0, 1, 2, 3}},
        {"x = 1", true, "For i = 1 To 3\ny = i\nNext", {0, 1, 0}},
        {"y = 2", false, "If a Then\n", {0, 1}},
        {"Sub Open()\rFor i = 1 To 3\rNext\rEnd Sub", true, "x = 1\ny = 2\nEnd If", {0, 0, 0}},
    };
    focusAtEnd();
    for (const auto& c : cases) {
        field->setText(c.before);
        if (c.selectAll)
            field->selectAll();
        else
            field->setInsertionPoint(0, 0, true);
        QGuiApplication::clipboard()->setText(c.pasted);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_THAT(levels(), ElementsAreArray(c.levels)) << field->getText().toStdString();
    }
}

TEST_F(CodeField, PastedRichTextArrivesAsPlainScript)
{
    field->setText("x");
    focusAtEnd();
    EXPECT_TRUE(field->insertRTF(R"({\rtf1\ansi {\b  Dim} y\par  z\par})"));
    EXPECT_EQ(field->getText(), "x Dim y\rz\r");
    EXPECT_EQ(runs(0).at(1), std::pair(QString("Dim"), field->Keywords));
    // What cannot be read changes nothing.
    EXPECT_FALSE(field->insertXML("<root><p>"));
    EXPECT_FALSE(field->setXML("<root"));
    EXPECT_EQ(field->getText(), "x Dim y\rz\r");
    EXPECT_TRUE(field->setRTF(QByteArray(R"({\rtf1\ansi  If\par a)") + '\0' + "b}"));
    EXPECT_EQ(field->getText(), "If\rab");
}

TEST_F(CodeField, TheErrorLineIsMarkedOverTheTextAndNeverStoredWithIt)
{
    field->setText("a = 1\rb = \rc = 3");
    const auto xml = [&] { return doc().getXML(*doc().newInsertionOffset(0, 0), *doc().newInsertionOffset(2, 5)); };
    const QString unmarked = xml();
    field->Error = QColor(255, 0, 0);
    field->showErrorLine(1);
    EXPECT_EQ(field->getErrorLine(), 1);
    EXPECT_GT(pixelsLike(field->Error, 1), 100);
    EXPECT_EQ(pixelsLike(field->Error, 0), 0);
    field->showErrorLine(2);
    EXPECT_EQ(pixelsLike(field->Error, 1), 0);
    EXPECT_GT(pixelsLike(field->Error, 2), 100);

    // Undo puts back paragraphs from their XML: the mark is no part of it.
    EXPECT_EQ(xml(), unmarked);
    field->selectSegment(2, 0, 2, 5);
    field->editCutAction();
    field->editUndoAction();
    EXPECT_EQ(field->getText(), "a = 1\rb = \rc = 3");
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_EQ(line(i).getBackgroundColor(), QColor(Qt::white)) << i;
    field->showErrorLine(-1);
    EXPECT_EQ(field->getErrorLine(), -1);
    EXPECT_EQ(pixelsLike(field->Error, 2), 0);
}

TEST_F(CodeField, LineNumbersStandInAGutterLeftOfTheText)
{
    field->setText("a\rb\rc");
    const double before = doc().getLeftMargin();
    field->showLineNumbers(true, false);
    EXPECT_GT(field->getLineNumberWidth(), 40);
    EXPECT_DOUBLE_EQ(doc().getLeftMargin(), before + double(field->getLineNumberWidth()) / 72);
    field->LineNumberBackground = QColor(0, 200, 0);
    EXPECT_GT(pixelsLike(field->LineNumberBackground, 2), 50);
    // The numbers are dark ink on it.
    EXPECT_GT(pixelsLike(QColor(0, 0, 0), 2), 0);
    field->showLineNumbers(false, false);
    EXPECT_EQ(field->getLineNumberWidth(), 0);
    EXPECT_DOUBLE_EQ(doc().getLeftMargin(), before);
    EXPECT_EQ(pixelsLike(field->LineNumberBackground, 2), 0);
}

TEST_F(CodeField, TheSelectionIsOneUnbrokenBandOverLinesOfManyColours)
{
    field->setText("Dim count As Int = 12 + 3");
    focusAtEnd();
    field->selectSegment(0, 0, 0, 25);
    redraw();
    const QImage picture = screenshot(field);
    const double ratio = picture.devicePixelRatio();
    const double dense = field->IsHiDPT ? 2 : 1;
    // The row just above the line's bottom, which no letter of this line reaches.
    const auto first = line(0).getLine(0);
    const int y = int((double(first->getBottom() - std::abs(field->getYDisplayPosition())) / dense) * ratio) - 1;
    const QColor band = picture.pixelColor(int(40 * ratio), y);
    ASSERT_LT(qGray(band.rgb()), 220) << "the selection is drawn";
    int from = -1, to = -1;
    for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y) == band)
            (from < 0 ? from : to) = x, to = x;
    for (int x = from; x <= to; ++x)
        EXPECT_EQ(picture.pixelColor(x, y), band) << "a seam at " << x;
}

TEST_F(CodeField, LinesChangedWhileTextIsSelectedAreColouredOnceNothingIs)
{
    field->setText("x = b");
    const auto search = makeWindow<SearchWindow>(field);
    type(search->FindField, "b\n");
    type(search->ReplaceField, "if");
    click(search->ReplaceButton);
    // The replacement stays selected.
    EXPECT_THAT(runs(0), ElementsAre(Pair("x = if", field->Source)));
    field->deselectAll();
    EXPECT_THAT(runs(0), ElementsAre(Pair("x = ", field->Source), Pair("if", field->Keywords)));
}

TEST_F(CodeField, RunsTakenBackForOtherLinesGetTheSizeOfAllText)
{
    field->setText("a = 1 + 2 + 3");
    focusAtEnd();
    // The line gives up most of its runs, which wait for other lines.
    field->selectSegment(0, 1, 0, 13);
    type("\b");
    redraw();
    field->changeFontSizeAll(20);
    type(" = 1 + 2 + 3");
    redraw();
    ASSERT_EQ(field->getText(), "a = 1 + 2 + 3");
    for (qint64 j = 0; j < line(0).getItemCount(); ++j)
        if (const auto run = line(0).getItem(j).as<RichStyleRun>()) {
            EXPECT_EQ(run->getFontSize(), 20) << j;
        }
}

// The field gives the texts that the compiler reports with, by the compiler's numbers, as the script window lists them.
TEST_F(CodeField, KnowsTheCompilersErrorTexts)
{
    const std::pair<qint64, QString> cases[] = {
        {1, "Syntax does not make sense."},
        {3, "Unknown error code."},
        {35, "An exception object required here."},
        {36, "The function declares a different return type than the interface function it is implementing."},
        {40, "Destructors can't have parameters."},
        {62, "This identifier is reserved and can't be used as a variable or property name."},
        {87, "Unknown error code."},
        {159, "Unsigned integer used in negative step loops can cause an infinite loop."},
        {171, "Duplicate label."},
        {172, "Unknown error code."},
        {0, "Unknown error code."},
        {-4, "Unknown error code."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(field->lookupErrorCode(code), text) << code;
    EXPECT_EQ(field->lookupErrorCode(45), field->lookupErrorCode(46));

    // Without the engine the field knows no texts.
    const decltype(ScriptLanguage::current)::Replaced none(nullptr);
    EXPECT_EQ(field->lookupErrorCode(1), "Unknown error code.");
}

TEST_F(CodeField, PrintsItsLineNumbersOnThePageAndComesBackToTheScreen)
{
    field->setText("Dim a\rDim b\rDim c");
    field->showLineNumbers(true, false);
    field->LineNumberBackground = QColor(0, 200, 0);
    const double margin = doc().getLeftMargin();
    const auto mode = field->Mode;
    PrinterSetup setup;
    QImage page(setup.Width(), setup.Height(), QImage::Format_ARGB32);
    page.fill(Qt::white);
    {
        Graphics g(page);
        field->print(g, setup);
    }
    int gutter = 0, ink = 0;
    for (int y = 0; y < page.height() / 4; ++y)
        for (int x = 0; x < page.width() / 2; ++x) {
            const QColor pixel = page.pixelColor(x, y);
            gutter += pixel == QColor(0, 200, 0);
            ink += qGray(pixel.rgb()) < 100;
        }
    EXPECT_GT(gutter, 200);
    EXPECT_GT(ink, 50);
    // All three lines: a margin of 0 starts at the printer's border, not beyond the sheet.
    int rows = 0;
    bool inRow = false;
    for (int y = 0; y < page.height() / 4; ++y) {
        bool inked = false;
        for (int x = 0; x < page.width() / 2 && !inked; ++x)
            inked = qGray(page.pixelColor(x, y).rgb()) < 100;
        rows += inked && !inRow;
        inRow = inked;
    }
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(field->Mode, mode);
    EXPECT_DOUBLE_EQ(doc().getLeftMargin(), margin);
    EXPECT_GT(pixelsLike(field->LineNumberBackground, 1), 50);
}

TEST_F(CodeField, CompletesTheNamesOfTheScriptFunctions)
{
    focusAtEnd();
    type("x = listsetc\t");
    EXPECT_EQ(field->getText(), "x = listsetcell");
    redraw();
    EXPECT_EQ(runs(0).back(), std::pair(QString("listsetcell"), ScriptLanguage::current->functionColor()));
    type(" PdfTableSetC\t");
    EXPECT_TRUE(field->isAutoCompleteVisible());
}

TEST_F(CodeField, LongLinesScrollSidewaysOrWrapWithAPointForEachFurtherRow)
{
    const QString longLine = "x = \"" + QString(300, 'a') + "\"";
    field->setText(longLine + "\ry = 1");
    redraw();
    EXPECT_TRUE(field->isSingleViewMode());
    EXPECT_EQ(line(0).getLineCount(), 1);
    // The page reaches to the end of the longest line.
    EXPECT_GE(doc().getPageWidth() * 72, line(0).getSingleLineWidth());

    field->showLineNumbers(true, false);
    EXPECT_GE(doc().getPageWidth() * 72, doc().getLeftMargin() * 72 + line(0).getSingleLineWidth())
        << "the gutter leaves the end of the longest line within reach";
    field->setSoftwrap(true, false);
    redraw();
    EXPECT_TRUE(field->isEditViewMode());
    const qint64 rows = line(0).getLineCount();
    EXPECT_GE(rows, 3);
    EXPECT_GT(doc().getLeftMargin() * 72, double(field->getLineNumberWidth()));
    // The gutter: "1", a point for each further row, "2": as many marks as rows.
    const QImage picture = screenshot(field);
    const double ratio = picture.devicePixelRatio();
    // A mark is a band of ink rows, apart from the next by more than two rows.
    int marks = 0, lastInked = -100;
    for (int y = 0; y < picture.height(); ++y) {
        bool inked = false;
        for (int x = int(2 * ratio); x < int((field->getLineNumberWidth() - 8) * ratio) && !inked; ++x)
            inked = qGray(picture.pixel(x, y)) < 160;
        if (!inked)
            continue;
        marks += y - lastInked > 2 * ratio;
        lastInked = y;
    }
    EXPECT_EQ(marks, rows + 1);
}

TEST_F(CodeField, AFontForAllTextKeepsTheCaretAndTheIndentation)
{
    field->setText("If a Then\rb = 1\rEnd If");
    field->setInsertionPoint(1, 2, true);
    field->changeFontAll(" Liberation Serif ");
    EXPECT_EQ(field->DefaultFont, "Liberation Serif");
    for (qint64 j = 0; j < line(1).getItemCount(); ++j)
        if (const auto run = line(1).getItem(j).as<RichStyleRun>()) {
            EXPECT_EQ(run->font(), "Liberation Serif") << j;
        }
    EXPECT_EQ(doc().getInsertionOffset()->paragraph, 1);
    EXPECT_EQ(doc().getInsertionOffset()->offset, 2);
    EXPECT_THAT(levels(), ElementsAre(0, 1, 0));
    EXPECT_EQ(runs(0).front(), std::pair(QString("If"), field->Keywords));
}

TEST_F(CodeField, ScrollsByItselfWhereItsOwnerGivesItNoBars)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString("Dim v%1 As Integer").arg(i);
    lines.last() = "Dim last As Integer = \"" + QString(300, 'a') + "\"";
    field->setText(lines.join('\r'));
    click(field, QPoint(40, 20));
    settle();
    ASSERT_TRUE(field->getVScrollbar() && field->getHScrollbar());
    EXPECT_EQ(pixelsLike(field->Keywords, 199), 0);

    // Keys bring the caret's line into sight, down and across.
    press(Qt::Key_End, Qt::ControlModifier);
    // The caret is followed at the redraw timer's next tick.
    EXPECT_TRUE(waitUntil([&] { return field->getVScrollbar()->Value() > 0; }, 2000));
    EXPECT_GT(field->getHScrollbar()->Value(), 0);
    EXPECT_TRUE(field->getHScrollbar()->Visible());
    press(Qt::Key_Home);
    EXPECT_TRUE(waitUntil([&] { return field->getHScrollbar()->Value() == 0; }, 2000));
    EXPECT_GT(pixelsLike(field->Keywords, 199), 0) << "the last line is in sight";

    // The wheel, and the page keys; the key's own scroll to the caret is served by the redraw timer first.
    waitOutTimersOf(200);
    const int bottom = field->getVScrollbar()->Value();
    wheel(field, -2);
    settle();
    EXPECT_LT(field->getVScrollbar()->Value(), bottom);
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return field->getVScrollbar()->Value() == 0; }, 2000));
    press(Qt::Key_PageDown);
    settle();
    EXPECT_GT(field->getVScrollbar()->Value(), 0);
    // The bars stand inside the field, along its right and bottom edges.
    const QRect bounds = field->Bounds();
    EXPECT_TRUE(bounds.contains(field->getVScrollbar()->Bounds()));
    EXPECT_EQ(field->getVScrollbar()->Left() + field->getVScrollbar()->Width(), bounds.right());
}

TEST_F(CodeField, AScriptThatFitsHasNothingToScrollSideways)
{
    field->showLineNumbers(true, false);
    field->setText("Sub a()\rDim b As Integer\rEnd Sub");
    redraw();
    ASSERT_TRUE(field->getHScrollbar());
    EXPECT_EQ(field->getHScrollbar()->MaximumValue(), 0);
    EXPECT_FALSE(field->getHScrollbar()->Visible());
    field->findWidth();
    redraw();
    EXPECT_EQ(field->getHScrollbar()->MaximumValue(), 0) << "the pass every two seconds";
    field->setText(QString(200, 'x'));
    redraw();
    EXPECT_GT(field->getHScrollbar()->MaximumValue(), 0);
    EXPECT_TRUE(field->getHScrollbar()->Visible());
}

TEST_F(CodeField, TypingAtTheEndOfALongLineKeepsTheCaretInSight)
{
    field->showLineNumbers(true, false);
    field->setText("Dim s As String = \"" + QString(60, 'a') + "\"");
    focusAtEnd();
    type(" // and a comment that takes this line well beyond the edge of the field");
    // The caret ends where the longest line does, so the view goes as far right as it can.
    const auto bar = field->getHScrollbar();
    EXPECT_TRUE(waitUntil([&] { return bar->MaximumValue() > 0 && bar->Value() == bar->MaximumValue(); }, 2000))
        << bar->Value() << " of " << bar->MaximumValue();

    // A pasted line longer still, on a line of its own; undone, the view follows the caret back.
    press(Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return bar->Value() < bar->MaximumValue(); }, 2000));
    QGuiApplication::clipboard()->setText("x = \"" + QString(150, 'b') + "\"");
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line(1).getText(false).size(), 156);
    EXPECT_TRUE(waitUntil([&] { return bar->Value() > 0 && bar->Value() == bar->MaximumValue(); }, 2000))
        << bar->Value() << " of " << bar->MaximumValue();
    const int pasted = bar->Value();
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return bar->Value() < pasted; }, 2000)) << bar->Value();
}
