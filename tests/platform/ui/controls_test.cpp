/*
 * Works the controls of a window by code, keys and mouse, and compares what they hold, show and
 * report. GoogleTest builds the fixture anew for each test, so a test begins with an empty window
 * and an empty log. Handlers append to that log in the order of the events, and log() empties it
 * as it is read, so a comparison covers just what came since the last reading; a bare log() throws
 * away events that the next comparison must not see. Painting is judged by comparing screenshots.
 */
#include "blank_window.h"
#include "platform/base/guard.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/graphics/system_colors.h"

#include <QApplication>

using Controls = BlankWindow;

TEST_F(Controls, AStoredTextReadsBackWholeWhateverTheRulesForInput)
{
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    const auto area = window->add<DesktopTextArea>({"", {0, 30, 100, 60}});
    // Mask, format and limit bind the user's typing, not a text assigned by code: "1.5" must not
    // turn into "1.50", and 40000 characters must stay although the limit is 3.
    field->SetValidationMask("##");
    field->SetFormat("0.00");
    for (const Ref<DesktopTextControl>& control : {Ref<DesktopTextControl>(field), Ref<DesktopTextControl>(area)}) {
        control->SetMaximumCharactersAllowed(3);
        listen(control->TextChanged, "changed");
        for (const QString& text : {QString("a\r\nb\rc\n\td\u00a0"), QString("1.5"), QString(40000, 'x')}) {
            control->SetText(text);
            control->SetText(text);
            control->SetFocus();
            // The texts have 10, 3 and 40000 characters, so the alignment goes Center, Right,
            // Center. Neither this nor the repeated assignment may add a second "changed".
            control->SetTextAlignment(text.size() % 2 ? TextAlignments::Right : TextAlignments::Center);
            settle();
            EXPECT_TRUE(control->Text() == text);
            EXPECT_EQ(log(), Log{"changed"});
        }
        control->SetSelectionStart(40000);
        // Backspace takes the last of 40000 characters; the y is then refused, since 39999 is
        // still above the limit of 3.
        type("\by");
        EXPECT_EQ(control->Text().size(), 39999);
        log();
    }
}

// The toolkit lays a line out whole, and fails on one of some hundred million characters. A text with so long a line
// shows its beginning and is not edited there, so that it reads back whole; a shorter one is edited again.
TEST_F(Controls, ATextTooLongToShowShowsItsBeginningAndReadsBackWhole)
{
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    const auto area = window->add<DesktopTextArea>({"", {0, 30, 100, 60}});
    const QString line(160'000'000, 'x');
    for (const Ref<DesktopTextControl>& control : {Ref<DesktopTextControl>(field), Ref<DesktopTextControl>(area)}) {
        listen(control->TextChanged, "changed");
        const QString text = control == field ? line + "end" : "first\n" + line + "\nlast";
        control->SetText(text);
        // QString shares its data until a holder writes to it, so equal pointers prove that these
        // 160 million characters were not copied.
        EXPECT_EQ(control->Text().constData(), text.constData()) << "the text itself, not a copy";
        control->SetFocus();
        settle();
        type("\by");
        control->SetSelectionStart(0);
        control->SetSelectedText("z");
        control->edit(EditCommand::Paste);
        EXPECT_TRUE(control->Text() == text) << "kept whole, " << control->Text().size() << " characters";
        EXPECT_EQ(log(), Log{"changed"});
        EXPECT_FALSE(control->ReadOnly()) << "as the program set it";

        control->SetText("short");
        control->SetSelectionStart(5);
        type("\by");
        EXPECT_EQ(control->Text(), "shory");
        log();
    }
}

TEST_F(Controls, LimitAndMaskRestrictWhatIsTyped)
{
    // A limit of 0 is no limit. Under "##" the x is refused and the 3 finds no place left. The dot
    // of "##.##" is a literal: it is filled in when the typing skips it, and not doubled when it
    // is typed. In the last mask the backslash makes the A a literal too, and the ? takes the b
    // but not the 1.
    const struct {
        QString mask;
        int limit;
        QString typed, expected;
    } cases[] = {{"", 3, "abcde", "abc"},
                 {"##", 0, "1x23", "12"},
                 {"##.##", 0, "1234", "12.34"},
                 {"##.##", 0, "12.3", "12.3"},
                 {"\\A?", 0, "1b", "Ab"}};
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    for (const auto& [mask, limit, typed, expected] : cases) {
        field->SetText("");
        field->SetValidationMask(mask);
        field->SetMaximumCharactersAllowed(limit);
        type(field, typed);
        EXPECT_EQ(field->Text().toStdString(), expected.toStdString());
    }
}

// A field typed into all day keeps the Undo of its latest edits only, and the caret where it was.
TEST_F(Controls, AFieldsUndoGoesBackOverItsLatestEditsOnly)
{
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    field->SetFocus();
    QString typed;
    // 520 keys are 20 more than the 500 edits after which the history begins again.
    for (int key = 0; key < 520; ++key)
        typed += QChar('a' + key % 26);
    type(field, typed);
    ASSERT_EQ(field->Text(), typed);
    EXPECT_EQ(field->SelectionStart(), 520);
    int undone = 0;
    for (; field->canEdit(EditCommand::Undo) && undone < 1000; ++undone)
        field->edit(EditCommand::Undo);
    // The keys typed since the history began again are one step, as typing is.
    EXPECT_EQ(undone, 1);
    // The one step takes back the last 20 keys together; the 500 before them have left the
    // history.
    EXPECT_EQ(field->Text(), typed.first(500));
    field->edit(EditCommand::Redo);
    EXPECT_EQ(field->Text(), typed);
}

TEST_F(Controls, AnAreaKeepsItsLineBreaksAndCountsWrappedLinesWhileHidden)
{
    const auto area = window->add<DesktopTextArea>({.bounds = {0, 0, 100, 60}, .visible = false});
    area->SetText("one\rmmmmmm mmmmmm\rend");
    EXPECT_EQ(area->LineNumber(3), 0);
    EXPECT_EQ(area->LineNumber(4), 1);
    EXPECT_EQ(area->LineNumber(int(area->Text().size())), 3);
    area->SetVisible(true);
    area->SetFocus();
    type("x\n");
    EXPECT_EQ(area->Text(), "x\rone\rmmmmmm mmmmmm\rend");
}

TEST_F(Controls, APopupSelectsNothingByItselfAndMayBeRefilledAsItOpens)
{
    const auto popup = window->add<DesktopPopupMenu>({"", {0, 0, 100, 20}, Lock::LT, "old"});
    popup->SelectionChanged.connect([&] { note(QString::number(popup->SelectedRowIndex())); });
    EXPECT_EQ(popup->SelectedRowIndex(), -1);
    popup->SetSelectedRowIndex(0);
    popup->SetSelectedRowIndex(0);
    // Runs before the rows are offered, so the menu must show the new ones. Emptying the rows
    // drops the selection, which logs "-1"; the separator counts as a row, so "b" is row 2.
    // Returning false lets the popup go on to open.
    popup->MouseDown.connect([&](int, int) {
        popup->RemoveAllRows();
        popup->AddAllRows({"a", "-", "b"});
        return false;
    });
    pick(popup, "b");
    EXPECT_EQ(log(), (Log{"0", "-1", "2"}));
    // The selection moves along from row 2 to row 3 and so stays on "b". With four rows, 4 is the
    // first index out of range.
    popup->AddRowAt(0, "first");
    EXPECT_EQ(popup->SelectedRowText(), "b");
    EXPECT_THROW(popup->RowTextAt(4), OutOfBoundsException);
}

TEST_F(Controls, AComboBoxKeepsItsTextApartFromItsRows)
{
    const auto combo = window->add<DesktopComboBox>({"", {0, 0, 140, 22}});
    // Gives the Tab typed below a place to go, so that the combo box loses the focus.
    window->add<DesktopTextField>({"", {0, 30, 140, 22}});
    combo->SetText("free");
    combo->TextChanged.connect([&] { note(combo->Text()); });
    listen(combo->SelectionChanged, "selected");
    combo->AddAllRows({"Berlin", "Bonn"});
    combo->RemoveAllRows();
    combo->AddAllRows({"Berlin", "Bonn"});
    EXPECT_EQ(log(), Log{});
    pick(combo, "Bonn");
    EXPECT_EQ(log(), (Log{"Bonn", "selected"}));

    type(combo, "bonn\t");
    EXPECT_EQ(combo->Text().toStdString(), "bonn");
    EXPECT_EQ(combo->SelectedRowIndex(), -1);
    combo->SetAllowAutoComplete(true);
    type(combo, "Be");
    EXPECT_EQ(combo->Text().toStdString(), "Berlin");
    // The completed "rlin" must give way to further typing: after "Be" the keys "ta" make "Beta",
    // not "Berlinta".
    type("ta");
    EXPECT_EQ(combo->Text().toStdString(), "Beta");
}

TEST_F(Controls, RadioButtonsReportOnlyClicksAndCheckBoxesEveryChange)
{
    const auto one = window->add<DesktopRadioButton>({"", {0, 0, 100, 20}, Lock::LT, "One"});
    const auto two = window->add<DesktopRadioButton>({"", {0, 30, 100, 20}, Lock::LT, "Two"});
    const auto box = window->add<DesktopCheckBox>({"", {0, 60, 100, 20}, Lock::LT, "Box"});
    listen(one->ValueChanged, "one");
    listen(two->ValueChanged, "two");
    box->ValueChanged.connect([&] { note(QString::number(int(box->VisualState()))); });
    // Setting a radio button by code raises nothing, nor does clicking one that is already on, so
    // only the first click on "Two" is logged. Both end up on, since nothing has joined them yet.
    one->SetValue(true);
    click("Two");
    click("Two");
    EXPECT_TRUE(one->Value() && two->Value());
    // The box is off already, so this logs nothing; the indeterminate state logs 2, and the clicks
    // lead on to 1 and 0.
    box->SetValue(false);
    box->SetVisualState(DesktopCheckBox::VisualStates::Indeterminate);
    click(box);
    click(box);
    EXPECT_EQ(log(), (Log{"two", "2", "1", "0"}));

    one->SetValue(false);
    makeExclusive({one, two});
    click(one);
    EXPECT_FALSE(two->Value());
}

TEST_F(Controls, ALoweredMaximumMovesTheValueButNotTheMinimum)
{
    const auto slider = window->add<DesktopSlider>({"", {0, 0, 200, 20}});
    slider->SetMinimumValue(1);
    slider->ValueChanged.connect([&] { note(QString::number(slider->Value())); });
    // 500 is cut to the maximum of 100. A maximum of 0 lies below the minimum of 1, so the value
    // stops at 1. There -5 is cut to 1 as well and changes nothing, and the drag to the right end
    // gives the new maximum, 10.
    slider->SetValue(500);
    slider->SetMaximumValue(0);
    slider->SetMaximumValue(10);
    slider->SetValue(-5);
    drag(slider, {6, 10}, {199, 10});
    EXPECT_EQ(log(), (Log{"100", "1", "10"}));
}

TEST_F(Controls, ArrowsTellTheirHalvesApartAndABevelButtonsMenuReplacesItsPress)
{
    const auto arrows = window->add<DesktopUpDownArrows>({"", {0, 0, 13, 23}});
    listen(arrows->UpPressed, "up");
    listen(arrows->DownPressed, "down");
    click(arrows, {6, 18});
    click(arrows, {6, 4});
    EXPECT_EQ(log(), (Log{"down", "up"}));

    const auto button = window->add<DesktopBevelButton>({"", {30, 0, 80, 22}});
    listen(button->Pressed, "pressed");
    QVariant chosen;
    button->MenuSelected.connect([&](DesktopMenuItem& item) { chosen = item.Tag(); });
    button->SetMenu(makeRef<DesktopMenuItem>());
    button->Menu()->addItem("German", {}, "de");
    // Arranged before the click, because the click opens the menu; with a menu set, "pressed" must
    // stay out of the log.
    answerMenu("German");
    click(button);
    EXPECT_EQ(chosen.toString(), "de");
    EXPECT_EQ(log(), Log{});
}

// Where a window keeps them in its Tab order, the arrows take the focus as one control, frame it in the highlight and
// step with Up and Down; other keys are left to the window.
// A text that can only be read shows its caret while it has the keys, also without a focus ring, and the keys select in
// it what can then be copied.
TEST_F(Controls, AReadOnlyAreaShowsItsCaretWhileItHasTheKeysAndSelectsByThem)
{
    const int flashTime = QApplication::cursorFlashTime();
    // The flash time belongs to the whole application, so it is put back however the test ends,
    // also after a failed ASSERT.
    const ScopeExit steadyAgain([=] { QApplication::setCursorFlashTime(flashTime); });
    // Zero stops the blinking, so that a screenshot does not depend on the moment it is taken.
    QApplication::setCursorFlashTime(0);
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    const auto area = window->add<DesktopTextArea>({"", {0, 30, 200, 60}});
    area->SetText("Host: localhost\nUser: anna");
    area->SetReadOnly(true);
    area->SetAllowFocusRing(false);
    field->SetFocus();
    settle();
    const QImage unfocused = screenshot(area);
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus().get(), area.get());
    EXPECT_NE(screenshot(area), unfocused);
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(area->SelectedText().toStdString(), "Host: localhost");
    type("x");
    EXPECT_EQ(area->Text().toStdString(), "Host: localhost\nUser: anna");
    // Home drops the selection, so that the picture without the focus can match the first one
    // again.
    press(Qt::Key_Home);
    press(Qt::Key_Tab);
    EXPECT_EQ(screenshot(area), unfocused);
}

// The style outlines the default button as it outlines the button that has the keys: the keys' button is outlined more
// widely, so that Tab onto the default button and away from it shows.
TEST_F(Controls, TheDefaultButtonShowsWhenItHasTheKeys)
{
    const auto field = window->add<DesktopTextField>({"", {0, 0, 100, 22}});
    const auto button = window->add<DesktopButton>({"", {0, 30, 100, 22}, Lock::LT, "Close"});
    button->SetDefault(true);
    field->SetFocus();
    settle();
    const QImage unfocused = screenshot(button);
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus().get(), button.get());
    const QImage focused = screenshot(button);
    // A point one logical pixel below the top edge, where the wider outline shows. The screenshot
    // counts in device pixels, hence the ratio.
    const QPoint inside(focused.width() / 2, 1 * int(focused.devicePixelRatio()));
    EXPECT_NE(focused.pixelColor(inside), unfocused.pixelColor(inside));
    press(Qt::Key_Tab);
    EXPECT_EQ(screenshot(button), unfocused);
}

TEST_F(Controls, ArrowsReachedByTabStepWithUpAndDownAndFrameTheirFocus)
{
    const auto field = window->add<DesktopTextField>({"", {0, 0, 60, 22}});
    const auto arrows = window->add<DesktopUpDownArrows>({"", {70, 0, 13, 23}});
    listen(arrows->UpPressed, "up");
    listen(arrows->DownPressed, "down");
    field->SetFocus();
    settle();
    const QImage unfocused = screenshot(arrows);
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus().get(), arrows.get());
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Left);
    EXPECT_EQ(log(), (Log{"up", "down", "down"}));
    const QImage focused = screenshot(arrows);
    const QColor highlight = SystemColors::HighlightColor();
    EXPECT_EQ(focused.pixelColor(0, focused.height() / 2), highlight);
    EXPECT_NE(unfocused.pixelColor(0, unfocused.height() / 2), highlight);
    press(Qt::Key_Tab);
    EXPECT_EQ(screenshot(arrows), unfocused) << "the frame goes with the focus";
}

TEST_F(Controls, AProgressBarTakesTheSizeOfALargeFile)
{
    const auto bar = window->add<DesktopProgressBar>({"", {0, 0, 200, 20}});
    // 50 is half of the initial maximum of 100, and 4 of 8 thousand million is the same half, so
    // the pictures must agree. Both large numbers exceed a 32-bit int, which ends at
    // 2,147,483,647.
    bar->SetValue(50);
    const QImage half = screenshot(bar);
    bar->SetMaximumValue(8'000'000'000);
    EXPECT_NE(screenshot(bar), half);
    bar->SetValue(4'000'000'000);
    EXPECT_EQ(screenshot(bar), half);
}

// A short text is painted from a kept picture: any change of what it shows must still be painted.
TEST_F(Controls, AShortLabelShowsEveryChangeOfTextColourAndState)
{
    const auto label = window->add<DesktopLabel>({"label", {10, 10, 60, 24}, Lock::LT, "OK"});
    label->SetTextColor(Qt::black);
    const QImage black = screenshot(label);
    label->SetTextColor(Qt::red);
    const QImage red = screenshot(label);
    EXPECT_NE(black, red);
    const auto reddish = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.red() > 150 && c.green() < 100 && c.blue() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(reddish(red));
    EXPECT_FALSE(reddish(black));
    label->SetText("NO");
    EXPECT_NE(screenshot(label), red);
    label->SetText("OK");
    EXPECT_EQ(screenshot(label), red);
    label->SetEnabled(false);
    EXPECT_NE(screenshot(label), red);
    label->SetEnabled(true);
    // Both emoji are surrogate pairs, D83D DE48 and D83D DE4A, alike in their first unit. A kept
    // picture looked up by that unit alone would show the old one here.
    label->SetText("\U0001F648");
    const QImage masked = screenshot(label);
    label->SetText("\U0001F64A");
    EXPECT_NE(screenshot(label), masked);
}
