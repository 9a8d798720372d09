// Keys through the real control: typing, the moves of this desktop's keys, selection by keys, deleting, undo.
#include "editor_fixture.h"

#include "platform/ui/controls/text/text_controls.h"

namespace {

using Keys = EditorFixture;

// The second line is 11 letters and underscore, a blank and "it's", 16 in all. The moves by word
// show what divides words: the underscore does, so Ctrl+Right stops at 6, and the apostrophe does
// not, so Ctrl+Left from the end goes to 12.
TEST_F(Keys, TypedTextGoesInAndTheLinuxKeysMoveAsTheyShould)
{
    open();
    type("hello world\nsecond_line it's");
    EXPECT_EQ(text(), "hello world\rsecond_line it's");
    EXPECT_EQ(caret(), "1:16");
    press(Qt::Key_Home);
    EXPECT_EQ(caret(), "1:0");
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(caret(), "1:6") << "the underscore divides words";
    press(Qt::Key_End);
    press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(caret(), "1:12") << "the apostrophe does not";
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(caret(), "0:0");
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(caret(), "1:16");
    press(Qt::Key_Up);
    // The line above has 11 characters, so coming from column 16 the caret stops at its end.
    EXPECT_EQ(caret(), "0:11");
    press(Qt::Key_Left, Qt::ShiftModifier);
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:9-0:11");
}

} // namespace

namespace {

// What matters after each key is which end of the selection moves next. Shift+End leaves the right
// end moving and Shift+Home the left one, and the following shifted key must go on with that same
// end.
TEST_F(Keys, WordMovesDropTheSelectionAndShiftedOnesLeaveAnAnchorThatExtends)
{
    open("alpha beta gamma");
    select(0, 6, 0, 10);
    press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(selection(), "") << "Ctrl+Left drops the selection";
    select(0, 6, 0, 10);
    // Without Shift, Ctrl+Up goes to the start of the paragraph, not to the edge of the selection.
    press(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(selection(), "");
    EXPECT_EQ(caret(), "0:0");
    place(0, 8);
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:8-0:16");
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:8-0:15") << "the end that Shift+End moved goes on moving";
    place(0, 8);
    press(Qt::Key_Home, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:1-0:8");
    // The moving end is at 1, inside "alpha". The step goes over the rest of the word and the
    // blank to 6, and the fixed end stays at 8.
    press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:6-0:8") << "a shrinking word step takes the word and the blank after it";
}

// The fixed end is 1:3 throughout. The first Shift+Up takes the selection back to nothing, the
// second goes past the fixed end, and from there on the upper end is the one that moves.
TEST_F(Keys, ExtendingUpwardPastTheStartTurnsTheAnchorLeft)
{
    open("first line\rsecond line\rthird line");
    place(1, 3);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "1:3-2:3");
    press(Qt::Key_Up, Qt::ShiftModifier);
    press(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:3-1:3");
    EXPECT_EQ(doc().anchor, RichDocument::AnchorTag::Left);
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:2-1:3") << "the moving end is the upper one now";
}

TEST_F(Keys, BackspaceAtTheStartAndDeleteAtTheEndRecordNothing)
{
    open("ab");
    place(0, 0);
    // Keys with nothing to delete must leave no step behind; otherwise the user would later press
    // undo and see nothing happen.
    const qint64 steps = undo().undoCount();
    press(Qt::Key_Backspace);
    press(Qt::Key_End, Qt::ControlModifier);
    press(Qt::Key_Delete);
    EXPECT_EQ(undo().undoCount(), steps);
    EXPECT_EQ(textChanges, 0);
    press(Qt::Key_Backspace);
    EXPECT_EQ(text(), "a");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "ab");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "ab") << "nothing more to undo, and nothing added";
    // The undo that found nothing must not have cost the step waiting to be redone.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "a");
}

// From inside a word the deletion goes to the word's edge and leaves the blank, but at the end of
// a paragraph it takes the break alone and not the first word of the next one.
TEST_F(Keys, WordDeletionStopsAtTheLineEnd)
{
    open("one two\rthree four");
    place(0, 7);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(text(), "one twothree four") << "at a line end only the break goes";
    // The joined word is "twothree" from 4 to 12. From 5 on "wothree" goes, and the "t" before the
    // caret stays.
    place(0, 5);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(text(), "one t four");
    press(Qt::Key_Backspace, Qt::ControlModifier);
    // Both blanks around the removed "t" stay. The undo that follows brings back this letter
    // alone, so the two word deletions are separate steps.
    EXPECT_EQ(text(), "one  four");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "one t four");
}

// Returns and tabs must not end the typing step, or one undo would take back just the last line.
TEST_F(Keys, LinesTypedInOneGoAreOneStepReturnsAndTabsIncluded)
{
    open("end");
    type("one\n\ttwo\nthree\n");
    EXPECT_EQ(text(), "one\r\ttwo\rthree\rend");
    EXPECT_EQ(undo().getUndoName(), "Typing");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "end");
    // The undo also puts the caret back where the typing began.
    EXPECT_EQ(caret(), "0:0");
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "one\r\ttwo\rthree\rend");
}

TEST_F(Keys, TheLinefeedKeyBreaksTheLineAsReturnDoes)
{
    open("ab");
    place(0, 1);
    // The key that typing tools send for a new line: Qt has no name for it and passes its character.
    press(Qt::Key('\n'));
    EXPECT_EQ(text(), "a\rb");
    EXPECT_EQ(caret(), "1:0");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "ab");
}

// Typing over a selection removes it first, and that removal must be undoable along with the new
// text.
TEST_F(Keys, TypingReplacesTheSelectionAndUndoesInSteps)
{
    open("hello world");
    select(0, 0, 0, 5);
    type("bye");
    EXPECT_EQ(text(), "bye world");
    // The move ends the running typing step, so the "!" begins another.
    press(Qt::Key_End);
    type("!");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "bye world") << "typing after a move is a step of its own";
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "hello world");
    EXPECT_GT(textChanges, 0);
}

// Goes through each way in: typed text with a return and a tab, both delete keys, paste, undo, and
// a composition with marked and final text.
TEST_F(Keys, ReadOnlyTakesNoEditButMoves)
{
    open("fixed");
    editor->setReadOnly(true);
    place(0, 2);
    type("x\n\t");
    press(Qt::Key_Backspace);
    press(Qt::Key_Delete);
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    compose("\u00b4", "\u00e9");
    EXPECT_EQ(text(), "fixed");
    EXPECT_EQ(textChanges, 0);
    press(Qt::Key_Right);
    EXPECT_EQ(caret(), "0:3");
    editor->setReadOnly(false);
    // Goes in at 3, where the caret moved while read-only, so "fixed" becomes "fixyed".
    type("y");
    EXPECT_EQ(text(), "fixyed");
}

TEST_F(Keys, TabIsTypedAsOneStepAndCompletesWhenAsked)
{
    // A second control that can take the keyboard, so a Tab that moved the focus would have
    // somewhere to go and be noticed.
    const auto next = window->add<DesktopTextField>({.name = "next", .bounds = {0, 0, 10, 10}});
    open("ab");
    press(Qt::Key_End);
    type("\t");
    EXPECT_EQ(text(), "ab\t");
    EXPECT_TRUE(editor->HasFocus()) << "the editor keeps the keyboard";
    EXPECT_FALSE(next->HasFocus());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "ab");

    editor->AutoComplete = true;
    // "ms" fits just the first option when case is ignored. The typed letters stay as they are and
    // the rest, "gBox", is added behind them.
    editor->setAutoCompleteOptions({"MsgBox", "Str", "StrComp", "Abs"});
    editor->setText("ms");
    press(Qt::Key_End);
    type("\t");
    EXPECT_EQ(text(), "msgBox") << "one match goes in at once, after the prefix as typed";
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "ms");
    // Here the tab may neither complete the word nor be typed.
    editor->setReadOnly(true);
    type("\t");
    EXPECT_EQ(text(), "ms");
}

} // namespace

namespace {

// The column where a run of Up and Down keys began is remembered while shorter lines hold the
// caret back. The fixture's font has letters of one width, so the column can be read as an offset.
TEST_F(Keys, UpAndDownKeepTheirColumnOverShortLines)
{
    open("abcdefgh\rab\rabcdefgh");
    place(0, 6);
    press(Qt::Key_Down);
    EXPECT_EQ(caret(), "1:2") << "the end of the short line";
    press(Qt::Key_Down);
    EXPECT_EQ(caret(), "2:6") << "and back in the column where the run began";
    press(Qt::Key_Left);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(caret(), "0:5") << "a move sideways starts a new column";
    // On the first line Up goes to the start of the text, but the remembered column is still 5.
    press(Qt::Key_Up);
    EXPECT_EQ(caret(), "0:0");
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(selection(), "0:0-2:5") << "the column stays through the document's start";
}

// Typing and deleting must renew the remembered column like a move sideways, or the next Up or
// Down would go to where an earlier run began.
TEST_F(Keys, UpAndDownTakeTheColumnOfWhatWasTypedOrDeleted)
{
    open("abcdefgh\rabcdefgh");
    place(1, 8);
    press(Qt::Key_Return);
    type("abcde");
    press(Qt::Key_Up);
    EXPECT_EQ(caret(), "1:5") << "typed on a new line";
    press(Qt::Key_End);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    // After the two deletions the caret is at 6, but the line below has five letters, so it stops
    // at that line's end.
    press(Qt::Key_Down);
    EXPECT_EQ(caret(), "2:5");
    type("xyz");
    press(Qt::Key_Up, Qt::ShiftModifier);
    // Typing left the caret at column 8, while the line above is down to six letters, so the upper
    // end is 1:6.
    EXPECT_EQ(selection(), "1:6-2:8") << "extending by lines too";
}

} // namespace
