// The mouse through the real control, and what it shows, in pixels at the screen's own scale.
#include "editor_fixture.h"

#include "platform/ui/controls/canvas.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/mouse.h"
#include "support/driver_lists.h"

#include <QApplication>
#include <QImage>

namespace {

using Mouse = EditorFixture;

// Where a caret position is on the screen, from the document's own hit test: on the first row of points that shows the
// position, the middle of the points that give it, which is where the gap between two characters is.
QPoint pointOf(RichTextEditor& editor, qint64 paragraph, qint64 offset)
{
    const int factor = editor.IsHiDPT ? 2 : 1;
    for (int y = 2; y < editor.Height(); ++y) {
        int first = -1, last = -1;
        for (int x = 2; x < editor.Width(); ++x) {
            const auto hit = editor.getDoc()->findInsertionOffset((x - 1) * factor, (y - 1) * factor);
            if (hit && hit->paragraph == paragraph && hit->offset == offset)
                (first < 0 ? first : last) = x, last = x;
        }
        if (first >= 0)
            return {(first + last + 1) / 2, y};
    }
    ADD_FAILURE() << "no point shows offset " << offset;
    return {};
}

// A click that counts as the next of a series with the press before it, however slowly a loaded machine delivers the
// two: the editor counts a series by the time between the presses as it takes them.
void clickAgain(const Ref<RichTextEditor>& editor, QPoint point)
{
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(60'000);
    Driver::click(editor, point);
    QApplication::setDoubleClickInterval(interval);
}

TEST_F(Mouse, ClicksPlaceTheCaretAndSelectWordsAndParagraphs)
{
    open("first words_here\rsecond line");
    click(editor, pointOf(*editor, 0, 8));
    EXPECT_EQ(caret(), "0:8");
    wait(System::DoubleClickInterval() + 50);
    click(editor, pointOf(*editor, 0, 8));
    clickAgain(editor, pointOf(*editor, 0, 8));
    EXPECT_EQ(selection(), "0:6-0:11") << "the underscore ends the word";
    wait(System::DoubleClickInterval() + 50);
    click(editor, pointOf(*editor, 1, 3));
    clickAgain(editor, pointOf(*editor, 1, 3));
    clickAgain(editor, pointOf(*editor, 1, 3));
    EXPECT_EQ(selection(), "1:0-1:11");
    wait(System::DoubleClickInterval() + 50);
    click(editor, pointOf(*editor, 0, 2));
    click(editor, pointOf(*editor, 1, 2), Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:2-1:2");
    type("Z");
    EXPECT_EQ(text(), "fiZcond line");
}

TEST_F(Mouse, AClickOrADragRightOfALinesEndStopsBeforeTheParagraphEnd)
{
    struct Case {
        qint64 paragraph;
        const char* caret;
        const char* typed;
    };
    for (const auto& [paragraph, expected, typed] :
         {Case{0, "0:10", "alpha betaZ\rgamma"}, Case{1, "1:5", "alpha beta\rgammaZ"}}) {
        open("alpha beta\rgamma");
        const int y = pointOf(*editor, paragraph, 1).y();
        wait(System::DoubleClickInterval() + 50);
        click(editor, QPoint(editor->Width() - 20, y));
        EXPECT_EQ(caret(), expected) << paragraph;
        type("Z");
        EXPECT_EQ(text(), typed) << "the typed letter takes no paragraph end";
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), "alpha beta\rgamma");

        wait(System::DoubleClickInterval() + 50);
        drag(editor, pointOf(*editor, paragraph, 2), QPoint(editor->Width() - 20, y));
        EXPECT_EQ(caret(), expected) << "the caret stands where the selection ends";
        // The selection goes on from its end.
        press(Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(selection(), paragraph == 0 ? "0:2-0:9" : "1:2-1:4");
    }
}

TEST_F(Mouse, ADragSelectsAndADragOfTheSelectionMovesExactlyIt)
{
    open("alpha beta\rgamma delta");
    drag(editor, pointOf(*editor, 0, 1), pointOf(*editor, 0, 4));
    EXPECT_EQ(selection(), "0:1-0:4");
    type("q");
    EXPECT_EQ(text(), "aqa beta\rgamma delta") << "keys work after the drag";

    editor->setText("alpha beta\rgamma delta");
    select(0, 0, 0, 6);
    drags::dragAndDrop(Spot(editor, pointOf(*editor, 0, 3)), Spot(editor, pointOf(*editor, 1, 0)));
    EXPECT_EQ(text(), "beta\ralpha gamma delta");
    EXPECT_EQ(selection(), "1:0-1:6");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "alpha beta\rgamma delta");
    type("!");
    EXPECT_THAT(text(), testing::HasSubstr("!")) << "keys work after the drag";
}

TEST_F(Mouse, TheCaretAndTheSelectionShowWhereTheTextIs)
{
    open("mmmm mmmm");
    place(0, 4);
    const QPoint at = pointOf(*editor, 0, 4);
    // The caret's blink timer runs while the editor has the keys: the picture is taken before it can have a turn.
    const auto shotWithCaret = [&](bool shown) {
        editor->getDoc()->getInsertionPoint()->setCaretState(shown);
        editor->update(false, true);
        return screenshotNow(editor);
    };
    const QImage without = shotWithCaret(false);
    QImage shot = shotWithCaret(true);
    const double ratio = shot.devicePixelRatio();
    int changed = 0, astray = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != without.pixel(x, y)) {
                ++changed;
                astray += std::abs(x / ratio - at.x()) > 3 ? 1 : 0;
            }
    EXPECT_GT(changed, 5) << "the caret shows";
    EXPECT_EQ(astray, 0) << "at the place of offset 4, and nowhere else";
    select(0, 0, 0, 4);
    shot = screenshot(editor);
    // The highlight is the desktop's, a strong colour among the black and white of the text.
    const auto highlighted = [&](qint64 from, qint64 to) {
        int count = 0;
        for (int x = int(pointOf(*editor, 0, from).x() * ratio); x < int(pointOf(*editor, 0, to).x() * ratio); ++x)
            for (int y = int(at.y() * ratio); y < int((at.y() + 10) * ratio); ++y) {
                const QColor c = shot.pixelColor(x, y);
                count += c.saturation() > 80 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(highlighted(1, 4), 20) << "the selection is highlighted";
    EXPECT_EQ(highlighted(6, 9), 0) << "the rest is not";
}

} // namespace

namespace {

TEST_F(Mouse, MovedAndCopiedBlanksStayAsTheyWere)
{
    open("first\r  indented text");
    select(1, 0, 1, 10);
    drags::dragAndDrop(Spot(editor, pointOf(*editor, 1, 5)), Spot(editor, pointOf(*editor, 0, 0)));
    EXPECT_EQ(text(), "  indentedfirst\r text") << "the leading blanks move with the text";
    editor->setText("a   b");
    select(0, 1, 0, 4);
    press(Qt::Key_C, Qt::ControlModifier);
    press(Qt::Key_End);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "a   b   ");
}

} // namespace

namespace {

TEST_F(Mouse, ALinkShowsTheHandAndAClickOnItTellsTheOwner)
{
    open("see the manual here");
    select(0, 8, 0, 14);
    editor->changeHyperLink("https://example.org/manual", false);
    place(0, 0);
    std::vector<std::string> clicked;
    editor->HyperlinkClick.connect([&](const QString& url) { clicked.push_back(url.toStdString()); });
    mouseMove(editor, pointOf(*editor, 0, 11));
    EXPECT_EQ(editor->Cursor(), MouseCursor::FingerPointer);
    mouseMove(editor, pointOf(*editor, 0, 2));
    EXPECT_EQ(editor->Cursor(), MouseCursor::IBeam);
    click(editor, pointOf(*editor, 0, 11));
    EXPECT_THAT(clicked, testing::ElementsAre("https://example.org/manual"));
    wait(System::DoubleClickInterval() + 50);
    click(editor, pointOf(*editor, 0, 10));
    clickAgain(editor, pointOf(*editor, 0, 10));
    EXPECT_EQ(selection(), "0:8-0:14");
}

} // namespace

namespace {

TEST_F(Mouse, TheSelectionIsDraggedOutAsTextRtfAndTheEditorsOwnForm)
{
    editor->SetBounds({0, 0, 300, 300});
    const auto target = window->add<DesktopCanvas>({.name = "target", .bounds = {310, 0, 100, 100}});
    target->AcceptTextDrop();
    target->AcceptRawDataDrop(RichTextEditor::kRtfMimeType);
    std::string dropped, rtf;
    target->DropObject.connect([&](DragItem& item, int) {
        dropped = item.Text().toStdString();
        rtf = item.RawData(RichTextEditor::kRtfMimeType).toStdString();
    });
    open("alpha beta gamma");
    select(0, 6, 0, 10);
    drags::dragAndDrop(Spot(editor, pointOf(*editor, 0, 8)), Spot(target));
    EXPECT_EQ(dropped, "beta");
    EXPECT_THAT(rtf, testing::StartsWith("{\\rtf"));
    EXPECT_EQ(text(), "alpha beta gamma") << "a drag to another control copies";
    type("!");
    EXPECT_THAT(text(), testing::HasSubstr("!"));
}

} // namespace

namespace {

// Typing hides the pointer while it stands over the text; over anything else it stays, since no move over the text
// would bring it back.
TEST_F(Mouse, TypingHidesThePointerOnlyOverTheText)
{
    editor->SetBounds({0, 0, 300, 200});
    const auto elsewhere = window->add<DesktopCanvas>({.name = "elsewhere", .bounds = {340, 240, 60, 40}});
    open("text");
    mouseMove(elsewhere, {10, 10});
    type("a");
    EXPECT_TRUE(editor->cursorVisible);
    mouseMove(editor, {40, 40});
    type("b");
    EXPECT_FALSE(editor->cursorVisible);
    mouseMove(editor, {50, 40});
    EXPECT_TRUE(editor->cursorVisible);
    EXPECT_EQ(text(), "abtext");
}

} // namespace
