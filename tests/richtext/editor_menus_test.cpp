// The Edit menu while the editor has the focus, the completion pop-up, and what a key costs in a long text.
#include "editor_fixture.h"

#include "richtext/model/rich_line.h"

#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"

#include <QWidget>

namespace {

// Gives the fixture's window an Edit menu before each test body runs. The tests reach the items by
// the names given here, and the captions here are the ones an item must show again whenever the
// editor has nothing to add.
class Menus : public EditorFixture {
protected:
    Menus()
    {
        window->SetMenuBar(makeRef<DesktopMenuBar>(std::vector<MenuDesign>{
            {"EditMenu",
             "&Edit",
             "",
             {{"EditUndo", "&Undo", "Cmd+Z"},
              {"EditRedo", "R&edo", "Shift+Cmd+Z"},
              {},
              {"EditCut", "Cu&t", "Cmd+X"},
              {"EditCopy", "&Copy", "Cmd+C"},
              {"EditPaste", "&Paste", "Cmd+V"},
              {"EditClear", "Clear"}}},
        }));
    }

    QString caption(const QString& item) { return window->MenuBar()->find(item)->Text(); }
};

TEST_F(Menus, TheItemsFollowTheEditorAndNameTheStep)
{
    open("some text");
    // The clipboard now holds raw image data and no text, so Paste has to look at the kind of
    // content and not just at whether there is any.
    Clipboard().SetRawData("image/png", "not text");
    EXPECT_FALSE(canChoose("EditCopy"));
    EXPECT_FALSE(canChoose("EditUndo"));
    EXPECT_FALSE(canChoose("EditPaste")) << "a picture is nothing to paste";
    select(0, 0, 0, 4);
    EXPECT_TRUE(canChoose("EditCopy"));
    choose("EditCut");
    EXPECT_EQ(text(), " text");
    EXPECT_TRUE(canChoose("EditUndo"));
    EXPECT_EQ(caption("EditUndo"), "&Undo Cut");
    choose("EditUndo");
    EXPECT_EQ(text(), "some text");
    EXPECT_TRUE(canChoose("EditRedo"));
    // The bar's caption leads, with the access key that it gave.
    EXPECT_EQ(caption("EditRedo"), "R&edo Cut");
    // End drops the selection, so the paste appends instead of replacing. Undo has brought the cut
    // text back but left the clipboard alone: it still holds "some", hence "some textsome".
    press(Qt::Key_End);
    choose("EditPaste");
    EXPECT_EQ(text(), "some textsome");

    // The paste has left a step to undo, yet a read-only editor offers none, and the caption loses
    // the step's name as well. Copy stays because it changes nothing.
    editor->setReadOnly(true);
    select(0, 0, 0, 4);
    EXPECT_TRUE(canChoose("EditCopy"));
    EXPECT_FALSE(canChoose("EditCut"));
    EXPECT_FALSE(canChoose("EditPaste"));
    EXPECT_FALSE(canChoose("EditUndo"));
    EXPECT_EQ(caption("EditUndo"), "&Undo");
}

TEST_F(Menus, TheItemsGetTheirOwnEnablingAndCaptionsBackWhenTheEditorLosesTheFocus)
{
    const auto other = window->add<DesktopTextField>({.name = "other", .bounds = {0, 0, 10, 10}});
    open("x");
    editor->SetFocus();
    // The second call comes when the item's automatic enabling is already off. If the editor noted
    // the items' state anew here, it would later give back its own setting instead of the menu's.
    editor->SetFocus();
    type("y");
    EXPECT_TRUE(canChoose("EditUndo"));
    EXPECT_NE(caption("EditUndo"), "&Undo");
    other->SetFocus();
    EXPECT_TRUE(window->MenuBar()->find(QString("EditCopy"))->AutoEnabled());
    EXPECT_EQ(caption("EditUndo"), "&Undo");
    editor->SetFocus();
    EXPECT_FALSE(window->MenuBar()->find(QString("EditCopy"))->AutoEnabled());
}

class Completion : public EditorFixture {
protected:
    // The caret's line in points of the editor, as it is shown.
    QRectF caretLine()
    {
        // Takes the last line of the caret's paragraph, so the caret must stand on that line.
        // Layout values count pixels, two to a point on a dense screen, and the display position
        // is negative once scrolled. With top 40, bottom 70, a scroll of 10 and density 2, the
        // result starts at 15 and is 15 high.
        const auto offset = doc().getInsertionOffset();
        const auto paragraph = doc().getParagraph(offset->paragraph);
        const auto line = paragraph->getLine(paragraph->getLineCount() - 1);
        const double dense = editor->IsHiDPT ? 2 : 1;
        const double scrolled = double(std::abs(editor->getYDisplayPosition()));
        return QRectF(0, (double(line->getTop()) - scrolled) / dense, editor->Width(),
                      double(line->getBottom() - line->getTop()) / dense);
    }
};

TEST_F(Completion, SeveralWordsOpenAListThatTakesTheKeysAndClosesWithItsEditor)
{
    open("");
    editor->AutoComplete = true;
    editor->setAutoCompleteOptions({"StrComp", "Str", "StrReverse", "Abs"});
    // Tab asks for the completion. Case does not count: "st" fits three of the four words, and
    // with more than one candidate a list opens instead of a word being put in.
    type("st\t");
    ASSERT_TRUE(editor->isAutoCompleteVisible());
    ASSERT_TRUE(exists("lbOption"));
    EXPECT_TRUE(find("lbOption")->HasFocus());
    // Beside the caret, just below its line, in points on a dense screen too.
    const auto list = find("lbOption")->Window();
    const QPoint origin = editor->originOnScreen();
    EXPECT_NEAR(list->Top() - origin.y(), caretLine().bottom(), 3);
    EXPECT_GT(list->Left() - origin.x(), 10);
    // A bare pop-up: the window manager gives it neither a title nor buttons.
    const Qt::WindowFlags flags = list->shell()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags & (Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    // Only StrComp goes on with "strc", so one row is left.
    type("rc");
    EXPECT_EQ(text(), "strc") << "the list hands other keys to its editor";
    EXPECT_EQ(find<DesktopListBox>("lbOption")->RowCount(), 1) << "and follows the word";
    press(Qt::Key_Escape);
    EXPECT_FALSE(editor->isAutoCompleteVisible());
    EXPECT_EQ(text(), "strc");
    editor->setText("");
    editor->SetFocus();
    type("s\t");
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The typed small "s" stays as it is; the completion adds only the rest of StrComp.
    EXPECT_EQ(text(), "strComp");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "") << "the completion is undone with the typing";
    type("s\t");
    ASSERT_TRUE(exists("lbOption"));
    window->Close();
    settle();
    EXPECT_FALSE(exists("lbOption")) << "the list closes with its editor";
}

TEST_F(Completion, ATallListNearTheScreensFootGoesAboveTheLineAndNeverOverIt)
{
    open("");
    editor->AutoComplete = true;
    QStringList words;
    // The numbers are padded to two digits, Str00 to Str39, and all forty words fit "st", which
    // makes the list tall.
    for (int i = 0; i < 40; ++i)
        words << QString("Str%1").arg(i, 2, 10, QChar('0'));
    editor->setAutoCompleteOptions(words);
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    // QRect::bottom() is the last row inside the rectangle, hence the 1. With a last row of 799
    // and a window 300 high, the top is 500 and the window ends exactly at the foot.
    window->SetTop(screen.bottom() + 1 - window->Height());
    settle();
    type("\n\n\n\n\n\n\n\nst\t");
    ASSERT_TRUE(editor->isAutoCompleteVisible());
    const auto list = find("lbOption")->Window();
    const QRectF line = caretLine().translated(editor->originOnScreen());
    // If the list had room below the line, the checks after this one would say nothing about the
    // case that the test is for.
    ASSERT_LT(screen.bottom() - line.bottom(), list->Height()) << "the test needs a line near the foot of the screen";
    EXPECT_LE(list->Top() + list->Height(), line.top() + 1) << "above the line";
    EXPECT_GE(list->Top(), screen.top());
    EXPECT_GT(list->Height(), 100) << "as tall as the room above allows";
}

using Cost = EditorFixture;

TEST_F(Cost, AKeyInALongTextLaysOutOnlyItsOwnLine)
{
    open();
    QString script;
    for (int line = 1; line <= 5000; ++line)
        script += QStringLiteral("Dim value%1 As Integer = %1\r").arg(line);
    editor->setText(script);
    // Lays out the whole text once, so that the line pointers taken below belong to a finished
    // layout.
    editor->update(true, true);
    // The pointers serve only as identities: a paragraph that keeps its line object has not been
    // laid out again.
    const auto lineOf = [&](qint64 paragraph) { return doc().getParagraph(paragraph)->getLine(0).get(); };
    const auto before = lineOf(2500), far = lineOf(10), near = lineOf(2501);
    // Paragraphs count from 0 and the script's numbers from 1, so paragraph 2499 holds value2500.
    // Offset 3 is just after "Dim".
    place(2499, 3);
    type("x");
    editor->updateDraw();
    // Even this full update has to keep the lines of the untouched paragraphs.
    editor->update(true, true);
    EXPECT_EQ(lineOf(10), far);
    EXPECT_EQ(lineOf(2501), near);
    EXPECT_EQ(lineOf(2500), before) << "the paragraph before the key is not laid out again either";
    EXPECT_EQ(doc().getParagraph(2499)->getText(false), "Dimx value2500 As Integer = 2500");
}

} // namespace
