/*
 * Opens the prompt, confirmation and notice windows, feeds them keys, typed text and clicks, and
 * checks the answer each one leaves behind in fields such as ReturnString, ButtonPushed and
 * HasCanceled. A window is made, given its texts through Prompt() and then answered in one of two
 * ways: show() leaves it open while the test goes on, whereas ShowModal needs its input arranged
 * beforehand with answerWindow. The confirmations also change personal settings, which the windows
 * and the fixture share through imDB::SUPRT. Further tests compare the names and descriptions that
 * assistive tools read with the texts given to Prompt().
 */
#include "controls/dialogs/choice_dialogs.h"
#include "controls/dialogs/input_dialogs.h"
#include "controls/dialogs/notices/message_sheet.h"
#include "controls/dialogs/regex_editor.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/personal_commit.h"
#include "support/ui/accessibility_events.h"

#include <QtWidgets/QWidget>

using testing::ElementsAre;
using testing::HasSubstr;

// GoogleTest constructs the fixture anew for each test, so every test starts with its own
// imSupport in the global imDB::SUPRT. The destructor empties the global again, so no settings
// object carries over into the next test.
class Prompts : public WindowTest {
protected:
    Prompts() { imDB::SUPRT = makeRef<imSupport>(); }
    ~Prompts() override { imDB::SUPRT.reset(); }

    // Shows a window without waiting for its answer, so the test can call Prompt(), type and click
    // afterwards. Tests of the modal path use makeWindow and ShowModal instead. The arguments are
    // taken by value and passed on as copies.
    template <class Window, class... Arguments>
    Ref<Window> show(Arguments... arguments)
    {
        const auto window = makeWindow<Window>(arguments...);
        window->Show();
        settle();
        return window;
    }

    // Reads a setting back from storage instead of from imDB::SUPRT, whose value in memory would
    // not prove that anything was written. The pending writes are awaited first, as a Load()
    // before them could still find the old value. The member pointer lets one helper serve each
    // bool setting.
    static bool stored(bool imSupport::*setting)
    {
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        imSupport reread;
        reread.Load();
        return reread.*setting;
    }
};

TEST_F(Prompts, ReturnGivesTheTrimmedLineAndEscapeDoesNotClose)
{
    const auto dialog = makeWindow<WindowInputDialog>();
    // The input has to be in place before ShowModal, which comes back only when the window has
    // been answered. Escape is tried first and must leave the typed text intact for Return, which
    // drops the blanks at both ends but keeps those inside.
    answerWindow([&] {
        type("  Yoga: 2-day course ");
        press(Qt::Key_Escape);
        EXPECT_FALSE(dialog->isClosed());
        press(Qt::Key_Return);
    });
    dialog->ShowModal();
    EXPECT_EQ(dialog->ReturnString, "Yoga: 2-day course");
    EXPECT_FALSE(dialog->HasCanceled);
}

TEST_F(Prompts, APromptIsUntitledUntilItIsAsked)
{
    const auto dialog = makeWindow<WindowInputDialog>();
    const auto sheet = makeWindow<WindowInputSheet>();
    const auto sms = makeWindow<WindowSms>();
    EXPECT_EQ(dialog->Title(), "Untitled");
    // The sheet is the exception among the four: its title starts empty, although its Label1
    // starts as Untitled like the labels of the others.
    EXPECT_EQ(sheet->Title(), "");
    EXPECT_EQ(makeWindow<WindowInputTextArea>()->Title(), "Untitled");
    EXPECT_EQ(sms->Title(), "Untitled");
    for (const auto& label : {dialog->Label1, sheet->Label1, sms->Label1})
        EXPECT_EQ(label->Text(), "Untitled");
    dialog->Prompt("Name of the course:", "New course");
    EXPECT_EQ(dialog->Title(), "New course");
    EXPECT_EQ(dialog->Label1->Text(), "Name of the course:");
}

TEST_F(Prompts, CancelDiscardsTheInput)
{
    const auto sheet = show<WindowInputSheet>();
    type("typed");
    click("Cancel");
    EXPECT_EQ(sheet->ReturnString, "");
    EXPECT_TRUE(sheet->HasCanceled);
}

TEST_F(Prompts, ANameTakesOnlyLegalCharactersTypedOrPasted)
{
    const auto sheet = show<WindowInputSheetWithEncryption>();
    sheet->LegalCharsOnly = true;
    // SetText puts the text in without keystrokes, so the illegal characters do reach the field
    // and are refused only at OK. The refusal gives one message, keeps the sheet open and leaves
    // ReturnString empty.
    sheet->TextField1->SetText("../x;y");
    click("OK");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("only the letters")));
    EXPECT_FALSE(sheet->isClosed());
    EXPECT_EQ(sheet->ReturnString, "");

    // In the name, the characters - . : ; ä and the blank are dropped as they are typed, which
    // leaves abC_9x, and the backspace takes the x. The tab moves on to the encryption field,
    // where the quotation mark is allowed and the outer blanks are trimmed. The line break
    // confirms. Both values come back as a JSON array, hence the backslash before the quotation
    // mark.
    type("TextField1", "a-b.:;ä C_9x\b\t p\"w \n");
    EXPECT_EQ(sheet->ReturnString, R"(["abC_9","p\"w"])");
}

TEST_F(Prompts, ClosingTheTextEditorCountsAsCancel)
{
    auto editor = show<WindowInputTextArea>();
    editor->Prompt(" one\n\ntwo ", "Value");
    editor->Close();
    EXPECT_TRUE(editor->HasCanceled);

    editor = show<WindowInputTextArea>();
    editor->Prompt(" one\n\ntwo ", "Value");
    // The same text confirmed with OK comes back unchanged: unlike the one-line dialog, the text
    // area trims neither the outer blanks nor the empty line.
    click("OK");
    EXPECT_FALSE(editor->HasCanceled);
    EXPECT_EQ(editor->ReturnString, " one\n\ntwo ");
}

// The tools read each field by what the window asks for beside or above it, also once the prompt is given.
TEST_F(Prompts, TheFieldsReadAsTheirPromptsAndLabels)
{
    const auto dialog = show<WindowInputDialog>();
    dialog->Prompt("Name of the course:", "New course");
    const auto sheet = show<WindowInputSheetWithEncryption>();
    sheet->Prompt("Name for new local database", "Enter a new database filename");
    const auto sms = show<WindowSms>();
    sms->Prompt("To Anna", "", "SMS", "");
    EXPECT_EQ(nameOf(*dialog->TextField1), "Name of the course:");
    // The names expected for the sheet's two fields come from the program's own text tables, not
    // from the arguments of Prompt() above.
    EXPECT_EQ(nameOf(*sheet->TextField1), imStringsLogin::fldLabelDBText2().toStdString());
    EXPECT_EQ(nameOf(*sheet->tfEncryption), imStrings::imWindowLoginEncryptKey().toStdString());
    EXPECT_EQ(readerOf(*sheet->tfEncryption)->role(), QAccessible::EditableText);
    EXPECT_EQ(nameOf(*sms->TextField1), "To Anna");
}

// The desktop's assistive tools call a window by its title, and one that shows none by what it asks or, the file
// warning, by its first paragraph; what the name leaves describes the window.
TEST_F(Prompts, TheToolsCallEachWindowByItsTitleOrWhatItAsks)
{
    const auto untitled = show<WindowInputSheet>();
    untitled->Prompt("Name for new server database", "");
    const auto titled = show<WindowInputDialog>();
    titled->Prompt("Name of the course:", "New course");
    const auto script = show<WindowInputDialog>();
    script->Prompt("Name of the course:", "");
    const auto sms = show<WindowSms>();
    sms->Prompt("To Anna", "", "", "");
    const auto decision = show<WindowDialog3Buttons>();
    decision->Prompt("Merge the\nduplicates?", "", "", "", "");
    const auto confirmation = show<WindowDialog3ButtonsHideable>();
    confirmation->Prompt("Link 2 records", "to Yoga?", "Linking records", "", "", "", "DoConfirmRecordLinking");
    const auto warning = show<WindowDialogSheet>();
    warning->Prompt("Changes are not saved!\n\nEdit the record\nbefore you open a file.");
    // A window with a title is named by it and described by its prompt; without one, the prompt
    // becomes the name and the description stays empty. Line breaks turn into blanks, as in "Merge
    // the\nduplicates?", and the confirmation joins its two texts with a blank. The warning is
    // split at its empty line: the first paragraph is the name, the rest the description.
    const struct {
        Ref<DesktopWindow> window;
        std::string name, description;
    } cases[] = {
        {untitled, "Name for new server database", ""},
        {titled, "New course", "Name of the course:"},
        {script, "Name of the course:", ""},
        {sms, "To Anna", ""},
        {decision, "Merge the duplicates?", ""},
        {confirmation, "Linking records", "Link 2 records to Yoga?"},
        {warning, "Changes are not saved!", "Edit the record before you open a file."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(test.window->shell());
        EXPECT_EQ(nameOf(*reader), test.name);
        EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), test.description);
        EXPECT_THAT(namelessIn(*test.window->shell()), testing::IsEmpty());
    }
    // All seven windows are still open here, and the warning was shown last, so its text area is
    // the one found.
    EXPECT_EQ(nameOf(*find("TextArea1")), "Message") << "the warning, in front";
}

TEST_F(Prompts, TheSmsSenderHasElevenCharacters)
{
    const auto sms = show<WindowSms>();
    sms->Prompt("To Anna", "", "SMS", " See you\nsoon ");
    // The typed sender has 15 characters, of which the first 11 remain: seven letters, the blank
    // and "Cou". The message loses its outer blanks but keeps the line break inside.
    type("TextField1", "Kalvora Courses");
    click("Send");
    EXPECT_EQ(sms->ReturnSender, "Kalvora Cou");
    EXPECT_EQ(sms->ReturnMessage, "See you\nsoon");
}

TEST_F(Prompts, TheRegexEditorTellsAChangeOfCaseFromNoChange)
{
    const QString stored = R"({"RegExSearchPattern":"[a-z]","RegExFailMessage":"Letters"})";
    // Each case gives the typed pattern, the expected rValue and whether it counts as a change.
    // The second differs from the stored pattern only in case, so a comparison that ignores case
    // would miss it. A pattern of blanks empties the whole value, the fail message included.
    const std::tuple<QString, QString, bool> cases[] = {
        {"[a-z]", stored, false}, {"[A-Z]", QString(stored).replace("a-z", "A-Z"), true}, {"  ", "", true}};
    for (const auto& [pattern, expected, changed] : cases) {
        const auto editor = show<WindowEditRegex>(stored);
        type("TextAreaValue", pattern);
        click("OK");
        EXPECT_EQ(editor->rValue, expected);
        EXPECT_EQ(editor->SettingsChanged, changed);
    }

    // A value that is not JSON must survive the editor: Escape closes it and hands back the
    // original text, although something was typed.
    const auto editor = show<WindowEditRegex>("no JSON");
    type("TextAreaValue", "x");
    press(Qt::Key_Escape);
    EXPECT_TRUE(editor->isClosed());
    EXPECT_EQ(editor->rValue, "no JSON");
}

TEST_F(Prompts, EachOfThreeButtonsGivesItsWord)
{
    const std::pair<const char*, QString> cases[] = {
        {"Keep", "ButtonOK"}, {"Merge", "ButtonAlternative"}, {"Cancel", "ButtonCancel"}};
    for (const auto& [caption, word] : cases) {
        const auto question = show<WindowDialog3Buttons>();
        question->Prompt("What now?", "Duplicate", "Keep", "Merge", "");
        // Escape comes before each click to show that it does not answer the question; otherwise
        // ButtonPushed could not hold the word of the button clicked next. The last caption is
        // passed empty, and that button still answers to Cancel.
        press(Qt::Key_Escape);
        click(caption);
        EXPECT_EQ(question->ButtonPushed, word);
        EXPECT_EQ(question->HasCanceled, word == "ButtonCancel");
    }
}

TEST_F(Prompts, LongCaptionsWidenTheWindow)
{
    const auto question = makeWindow<WindowDialog3Buttons>();
    const QString caption = "A caption of considerable length";
    question->Prompt("", "", caption, caption, caption);
    // All three buttons share one width w, with margins of 20 at the sides and gaps of 10 between
    // them: 20 + w + 10 + w + 10 + w + 20 makes 3w + 60. From the left they stand as cancel,
    // alternative and OK, so the alternative starts at 20 + w + 10.
    const int width = question->PushButtonOK->Width();
    EXPECT_EQ(question->Width(), 3 * width + 60);
    EXPECT_EQ(question->PushButtonCancel->Left(), 20);
    EXPECT_EQ(question->PushButtonAlternative->Left(), 30 + width);
    EXPECT_EQ(question->Label1->Width(), question->Width() - 40);
}

TEST_F(Prompts, SwitchingAConfirmationOffIsSavedEvenIfItIsCancelled)
{
    const auto question = show<WindowDialog3ButtonsHideable>();
    question->Prompt("Tags", "Add 3 records?", "", "Continue", "", "Cancel", "DoConfirmKeywordLinking");
    EXPECT_FALSE(question->PushButtonAlternative->Visible());
    // QRect::right() is the last column inside the rectangle, so adding 11 means a gap of 10. A
    // button at 20 with a width of 80 has right() 99, and its neighbour starts at 110. The hidden
    // alternative button leaves no hole between the two.
    EXPECT_EQ(question->PushButtonCancel->Bounds().right() + 11, question->PushButtonOK->Left());
    {
        // Beside the window's events, as the commit waits for the disk.
        const WhileThePersonalSettingsAreCommitted commit([] {});
        // The click has to fall within the lifetime of commit, which observes the write that the
        // box starts. Its results are read only after awaitWrites().
        click("CheckBoxDoNotShowAgain");
        commit.awaitWrites();
        EXPECT_TRUE(commit.answeredInTime) << "the window's thread waited for the commit";
        EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
    }
    click("Cancel");
    // Cancel was clicked after the box, yet the setting stays off: the box saves by itself,
    // whatever the answer. The other confirmation keeps its own setting.
    EXPECT_FALSE(stored(&imSupport::DoConfirmKeywordLinking));
    EXPECT_TRUE(stored(&imSupport::DoConfirmRecordLinking));
}

// Escape answers a linking confirmation as Cancel, with two buttons or three; a script's prompt ignores it.
TEST_F(Prompts, EscapeCancelsALinkingConfirmation)
{
    // The empty caption gives the form with two buttons, the other one the form with three.
    for (const QString alternative : {"", "Show Details"}) {
        const auto question = makeWindow<WindowDialog3ButtonsHideable>();
        question->Prompt("Tags", "Add 3 records?", "", "Continue", alternative, "Cancel", "DoConfirmKeywordLinking");
        answerWindow([] { press(Qt::Key_Escape); });
        question->ShowModal();
        EXPECT_TRUE(question->isClosed());
        EXPECT_EQ(question->ButtonPushed, "ButtonCancel");
        EXPECT_TRUE(question->HasCanceled);
        EXPECT_TRUE(stored(&imSupport::DoConfirmKeywordLinking));
    }
    const auto prompt = show<WindowDialog3Buttons>();
    prompt->Prompt("What now?", "Duplicate", "Keep", "Merge", "");
    press(Qt::Key_Escape);
    EXPECT_FALSE(prompt->isClosed());
    EXPECT_EQ(prompt->ButtonPushed, "");
}

TEST_F(Prompts, AConfirmationWithAnUnknownSettingIsNotShown)
{
    const auto question = makeWindow<WindowDialog3ButtonsHideable>();
    question->Prompt("", "", "", "OK", "", "Cancel", "DoNothing");
    // No answer is arranged with answerWindow, so ShowModal has to come back by itself, leaving a
    // message and an empty ButtonPushed.
    question->ShowModal();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("no property named: DoNothing")));
    EXPECT_EQ(question->ButtonPushed, "");
}

// Another personal setting passes, keeps the box's own caption, and is not written by the box.
TEST_F(Prompts, AConfirmationWithAnotherSettingIsShownAndWritesNothing)
{
    const auto question = show<WindowDialog3ButtonsHideable>();
    question->Prompt("Tags", "Add 3 records?", "", "Continue", "", "Cancel", "DoAutoCheckForUpdates");
    EXPECT_TRUE(question->Visible());
    EXPECT_EQ(question->CheckBoxDoNotShowAgain->Caption(), "Do not ask for confirmation");
    // The box is ticked before Continue, so a write would have had its chance; both settings read
    // back below must still be on.
    click("CheckBoxDoNotShowAgain");
    click("Continue");
    EXPECT_EQ(question->ButtonPushed, "ButtonOK");
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_TRUE(stored(&imSupport::DoAutoCheckForUpdates));
    EXPECT_TRUE(stored(&imSupport::DoConfirmKeywordLinking));
}

TEST_F(Prompts, TheFileWarningSavesEveryChangeOfItsBox)
{
    const auto sheet = show<WindowDialogSheet>();
    // The box is the reverse of the setting: ticking it stores false, unticking it stores true.
    // Both are read back while the sheet is still open, so neither waits for its closing.
    click("DontShowWarning");
    EXPECT_FALSE(stored(&imSupport::ShowFileBoxWarning));
    click("DontShowWarning");
    EXPECT_TRUE(stored(&imSupport::ShowFileBoxWarning));
    press(Qt::Key_Return);
    EXPECT_EQ(sheet->ReturnString, "OK");
}
