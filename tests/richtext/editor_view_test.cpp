// The editor's views, scrolling and printing through the real control.
#include "editor_fixture.h"

#include "richtext/model/rich_line.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/printer_setup.h"
#include "support/driver_lists.h"

#include <QWidget>

namespace {

using View = EditorFixture;

QString lines(int count)
{
    QStringList all;
    for (int line = 1; line <= count; ++line)
        all << QStringLiteral("line %1").arg(line);
    return all.join('\r');
}

TEST_F(View, TheViewFollowsTheCaretThePageKeysAndTheWheel)
{
    open(lines(200));
    editor->update(true, true);
    ASSERT_GT(bar->MaximumValue(), 0);
    press(Qt::Key_End, Qt::ControlModifier);
    editor->updateDraw();
    EXPECT_EQ(bar->Value(), bar->MaximumValue()) << "the caret at the end is in view";
    const int bottom = bar->Value();
    press(Qt::Key_PageUp);
    EXPECT_LT(bar->Value(), bottom);
    EXPECT_EQ(caret(), "199:8") << "paging moves only the view";
    press(Qt::Key_Home, Qt::ControlModifier);
    editor->updateDraw();
    EXPECT_EQ(bar->Value(), 0);
    wheel(editor, 2);
    EXPECT_GT(bar->Value(), 0);
    const int wheeled = bar->Value();
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->Value(), wheeled);
    type("x");
    editor->updateDraw();
    EXPECT_EQ(bar->Value(), 0) << "typing brings the caret back into view";
    EXPECT_THAT(text(), testing::StartsWith("xline 1"));
}

TEST_F(View, EachViewLaysOutAndDrawsTheText)
{
    const QString longLine = QString("word ").repeated(60);
    open(longLine + "\rshort");
    editor->update(true, true);
    EXPECT_GT(doc().getParagraph(0)->getLineCount(), 1) << "edit view wraps at the control's width";
    editor->setSingleViewMode(0.1);
    editor->update(true, true);
    EXPECT_EQ(doc().getParagraph(0)->getLineCount(), 1) << "single view never wraps";
    editor->setPageViewMode();
    editor->update(true, true);
    EXPECT_GT(doc().getParagraph(0)->getLineCount(), 1);
    EXPECT_GE(doc().getNumberOfPages(), 1);
    type("z");
    EXPECT_THAT(text(), testing::StartsWith("z"));
    editor->setNormalViewMode();
    editor->update(true, true);
    type("y");
    EXPECT_THAT(text(), testing::StartsWith("zy"));
}

// A drag beyond the display scrolls by as far as the pointer is outside it, and not past the top.
TEST_F(View, ADragOutsideTheDisplayScrollsTowardThePointer)
{
    open(lines(200));
    editor->update(true, true);
    const qint64 height = editor->getDisplayHeight();
    ASSERT_GT(bar->MaximumValue(), 400);
    const struct {
        qint64 y, expected;
    } cases[] = {{height / 2, 300}, {height + 30, 330}, {-40, 260}, {-1000, 0}, {height, 300}, {0, 300}};
    for (const auto& c : cases) {
        editor->vScrollTo(300);
        editor->scrollToMouse(10, c.y);
        EXPECT_EQ(bar->Value(), c.expected) << "pointer at " << c.y;
        EXPECT_EQ(editor->getYDisplayPosition(), -c.expected) << "pointer at " << c.y;
    }
}

// Scrolling to a page moves the bar, whose handler scrolls the view; past the end the bar stops at its maximum.
TEST_F(View, MovingToAPageScrollsTheViewThere)
{
    open(lines(200));
    editor->setPageViewMode();
    editor->update(true, true);
    ASSERT_GT(doc().getNumberOfPages(), 3);
    const qint64 step = doc().getPageHeightLength() + doc().getPageSpace();
    doc().moveToPage(2);
    EXPECT_EQ(bar->Value(), 2 * step);
    EXPECT_EQ(editor->getYDisplayPosition(), -2 * step);
    doc().moveToPage(1000);
    EXPECT_EQ(bar->Value(), bar->MaximumValue());
    EXPECT_EQ(editor->getYDisplayPosition(), -bar->MaximumValue());
}

TEST_F(View, PrintingLeavesTheScreenLayoutAsItWas)
{
    open(QString("word ").repeated(80) + "\r" + lines(3));
    editor->update(true, true);
    const qint64 screenLines = doc().getParagraph(0)->getLineCount();
    PrintToFile printer;
    PrinterSetup setup;
    {
        const auto g = setup.ShowPrinterDialog();
        ASSERT_TRUE(g);
        editor->print(*g, setup);
    }
    ASSERT_FALSE(printer.pages().empty());
    EXPECT_THAT(printer.pages().front(), testing::HasSubstr("line 2"));
    EXPECT_EQ(doc().getParagraph(0)->getLineCount(), screenLines);
    EXPECT_TRUE(editor->isEditViewMode());
    type("q");
    EXPECT_THAT(text(), testing::StartsWith("q"));
}

} // namespace

namespace {

// In page view the gap between two pages shows the background, also after a scroll has moved the pages over it.
TEST_F(View, AScrollInPageViewPaintsTheBackgroundAnew)
{
    open(lines(200));
    editor->setPageViewMode();
    editor->update(true, true);
    ASSERT_GT(doc().getNumberOfPages(), 1);
    const qint64 pageEnd = qint64(doc().getPageHeightLength() * editor->getScale());
    const qint64 gap = doc().getPageTop(1, editor->getScale()) - pageEnd;
    ASSERT_GT(gap, 2);
    const int y = int(editor->getDisplayHeight() / 2);
    for (const qint64 v : {pageEnd + gap / 2 - y - 200, pageEnd + gap / 2 - y}) {
        editor->vScrollTo(v);
        editor->update(false, true);
    }
    // The page's shadow may shade it a little; the page's white, drawn there before the scroll, is gone.
    const QColor seen = editor->getDisplayPicture()->Pixel(20, y);
    const QColor background = editor->BackgroundColor;
    EXPECT_LE(std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green()) +
                  std::abs(seen.blue() - background.blue()),
              12)
        << seen.name().toStdString();
}

TEST_F(View, ThePageStandsWhereItsAlignmentPutsIt)
{
    open("text");
    editor->setPageViewMode();
    editor->update(true, true);
    using Alignment = RichTextEditor::Display_Alignment;
    const double free = double(editor->getDisplayWidth()) - doc().getPageWidthLength() * editor->getScale();
    ASSERT_LT(free, 0) << "the page is wider than the view";
    for (const auto alignment : {Alignment::Left, Alignment::Center, Alignment::Right, Alignment(5)})
        EXPECT_EQ(editor->calculateDisplayAlignmentOffset(alignment), 0) << int(alignment);
    editor->setScale(0.25, true);
    const double narrow = double(editor->getDisplayWidth()) - doc().getPageWidthLength() * 0.25;
    ASSERT_GT(narrow, 0);
    EXPECT_EQ(editor->calculateDisplayAlignmentOffset(Alignment::Center), qint64(narrow / 2));
    EXPECT_EQ(editor->calculateDisplayAlignmentOffset(Alignment::Right), qint64(narrow));
    EXPECT_EQ(editor->calculateDisplayAlignmentOffset(Alignment(5)), 0);
}

// The owner's bar keeps its thickness; the control places it one point inside its right edge.
TEST_F(View, TheBarsKeepTheirThickness)
{
    bar->SetBounds({0, 0, 11, 100});
    open("text");
    editor->resize();
    EXPECT_EQ(bar->Width(), 11);
    EXPECT_EQ(bar->Left(), editor->Left() + editor->Width() - 11 - 1);
    EXPECT_EQ(bar->Height(), editor->Height() - 2);
}

// A window larger than any screen that the tests run on, at double size too: it scrolls its content.
class LargeWindow : public EditorFixture {
protected:
    LargeWindow() : EditorFixture({2600, 1700}) {}

    // Whether the caret's line shows on the screen through the window's scrolling content, at `x` of the editor.
    bool lineShows(int x = 10)
    {
        settle();
        editor->updateDraw();
        const auto paragraph = doc().getParagraph(doc().getInsertionOffset()->paragraph);
        const auto line = paragraph->getLine(paragraph->getLineCount() - 1);
        const double dense = editor->IsHiDPT ? 2 : 1;
        const double scrolled = double(std::abs(editor->getYDisplayPosition()));
        const QPoint top(x, int((double(line->getTop()) - scrolled) / dense));
        const QPoint bottom(x, int((double(line->getBottom()) - scrolled) / dense));
        const QWidget* viewport = window->widget()->parentWidget();
        const QRect shown = viewport->rect();
        return shown.contains(editor->widget()->mapTo(viewport, top)) &&
               shown.contains(editor->widget()->mapTo(viewport, bottom));
    }
};

TEST_F(LargeWindow, TheCaretThatAKeyMovesIsBroughtIntoTheScreensPartOfTheWindow)
{
    QStringList text;
    for (int line = 0; line < 120; ++line)
        text << (line == 100 ? "long " + QString(320, 'x') : QStringLiteral("line %1").arg(line));
    open(text.join('\r'));
    ASSERT_LT(window->widget()->parentWidget()->height(), window->widget()->height()) << "the window must scroll";
    place(0, 0);
    EXPECT_TRUE(lineShows());
    // Down to a line low in the editor, which the screen does not reach without scrolling the window.
    for (int line = 0; line < 60; ++line)
        press(Qt::Key_Down);
    EXPECT_TRUE(lineShows()) << "down the lines";
    place(101, 2);
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(caret(), "100:325");
    // The end of that line, measured as the editor's font writes it.
    const auto scratch = makeRef<Picture>(1, 1);
    Graphics& g = scratch->Graphics();
    g.SetFontName(editor->DefaultFont);
    g.SetFontSize(editor->DefaultFontSize);
    const int end = int(0.06 * 72 + g.TextWidth(text[100]));
    ASSERT_GT(end, 1000);
    EXPECT_TRUE(lineShows(end)) << "at the end of a long line";
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(lineShows()) << "back at the start";
}

} // namespace
