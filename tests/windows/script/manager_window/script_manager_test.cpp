// The script manager in the running program: opening numbered windows, editing, saving and compiling a script, and the
// question before unsaved changes are lost, whichever way the window closes.
#include "controls/chrome/picture_button.h"
#include "controls/containers/splitter.h"
#include "controls/containers/tab_bar.h"
#include "controls/dialogs/progress_windows.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/code/script_field.h"
#include "controls/fields/code/search_window.h"
#include "controls/fields/field_control.h"
#include "controls/helpers/color_panel.h"
#include "controls/helpers/record_scroller.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/viewers/html_viewer.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "support/another_programs_write.h"
#include "support/driver_lists.h"
#include "support/failing_statement.h"
#include "support/held_filing.h"
#include "support/program_fixture.h"
#include "support/ui/accessibility_events.h"
#include "windows/link/link_window.h"
#include "windows/main/main_window.h"
#include "windows/script/manager/custom_properties.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"

#include <QDir>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

constexpr auto kGuid = "6F0D8E1A-1111-4222-8333-944455556666";

class ScriptManager : public ProgramTest {
protected:
    static Ref<WindowScriptClass> open()
    {
        choose("ScriptManageScripts");
        const auto window = DesktopWindow::front().as<WindowScriptClass>();
        EXPECT_TRUE(window);
        return window;
    }

    static void storeScript(const QString& name, const QString& code, const QString& guid = kGuid)
    {
        execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, ControlName, ControlType, RunOn, WindowName, "
                "Description) VALUES (?, ?, ?, 'none', 'none', 0, 'WindowMain', '')",
                {guid, name, code});
    }

    static Ref<WindowScriptClass> openStored(const QString& name, const QString& code)
    {
        storeScript(name, code);
        const auto window = open();
        pick("coScriptName", name);
        return window;
    }

    static void typeCode(const QString& code)
    {
        click("ScriptEditor");
        type(code);
    }

    static std::string stored(const char* column, const QString& guid = kGuid)
    {
        return value(QString("SELECT %1 FROM im_scripts WHERE GUID = ?").arg(column), {guid})
            .StringValue()
            .toStdString();
    }

    static bool isOpen(const Ref<WindowScriptClass>& window) { return !window->isClosed(); }

    // A folder of the test's own for the files it exports and imports, removed at its end, failed or not.
    FolderItem files() const { return FolderItem(m_files.path()); }

private:
    const QTemporaryDir m_files{QDir::tempPath() + "/kalvora-files-XXXXXX"};
};

TEST_F(ScriptManager, OpensANumberedWindowForEachRequestAndNoneForAUser)
{
    const auto first = open();
    const auto second = open();
    EXPECT_EQ(first->Title(), "#1 - Script And Templates Manager");
    EXPECT_EQ(second->Title(), "#2 - Script And Templates Manager");
    // The Window menu lists them, and brings the one chosen to the front.
    choose("#1 - Script And Templates Manager");
    EXPECT_EQ(DesktopWindow::front(), first);
    first->DoWindowClose();
    EXPECT_EQ(open()->Title(), "#2 - Script And Templates Manager");

    become(Level::user);
    imScriptProperties record;
    EXPECT_FALSE(WindowScriptClass::open(record));
    EXPECT_EQ(imMenuToolbarActions::scriptWindows().size(), 2u);
}

TEST_F(ScriptManager, SavesTheEditedScriptAndShowsItAsStored)
{
    const auto window = open();
    const QString guid = window->tfGUID->Text();
    EXPECT_EQ(window->coScriptName->Text(), "New Script");
    // The triggers are those of the new script's control type, not the six that a new window lists.
    EXPECT_EQ(window->PopupMenuRunOn->RowCount(), 1);
    EXPECT_FALSE(window->PushButtonScriptSave->Enabled());
    EXPECT_FALSE(canChoose("FileSave"));
    typeCode("Dim total As Integer = 2\nIf total > 1 Then\nMsgBox \"big\"\nEnd If");
    type("coScriptName", "Invoice export");
    EXPECT_TRUE(window->Changed());
    EXPECT_TRUE(canChoose("FileSave"));
    click("PushButtonScriptSave");

    EXPECT_EQ(stored("ScriptName", guid), "Invoice export");
    EXPECT_EQ(stored("ScriptCode", guid), "Dim total As Integer = 2\rIf total > 1 Then\rMsgBox \"big\"\rEnd If");
    EXPECT_EQ(window->Title(), "#1 - Invoice export");
    EXPECT_FALSE(window->Changed());
    EXPECT_FALSE(window->PushButtonScriptSave->Enabled());
    EXPECT_GE(window->coScriptName->indexOfRow("Invoice export"), 0);
    // What was saved is no change: closing asks nothing.
    window->DoWindowClose();
    EXPECT_FALSE(isOpen(window));
}

// A filing into a folder keeps the database from being changed until it has committed, longer than the window waits: a
// save of a script or of the custom properties meanwhile says so at once and keeps what is to be saved, which is saved
// once the filing has ended.
TEST_F(ScriptManager, ASaveDuringAFilingSaysWhyAndKeepsTheEdit)
{
    const auto window = open();
    const QString guid = window->tfGUID->Text();
    typeCode("MsgBox \"filed\"");
    std::vector<scriptManager::PropertyRow> properties{{{"", "cFiled", "Text", "yes"}, std::nullopt}};
    HeldFiling held;
    const auto progress = held.fileHalfAMillion("1");
    ASSERT_TRUE(progress);
    activate(*window->shell());
    click("PushButtonScriptSave");
    EXPECT_FALSE(scriptManager::CustomPropertyStore::save(properties));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed"), HasSubstr("Nothing was changed")));
    EXPECT_EQ(value("SELECT COUNT(*) FROM im_scripts WHERE GUID = ?", {guid}).IntegerValue(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM im_customproperties WHERE PropertyName = 'cFiled'").IntegerValue(), 0);
    EXPECT_TRUE(window->Changed());

    held.letGo();
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    click("PushButtonScriptSave");
    EXPECT_TRUE(scriptManager::CustomPropertyStore::save(properties));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(stored("ScriptCode", guid), "MsgBox \"filed\"");
    EXPECT_EQ(value("SELECT COUNT(*) FROM im_customproperties WHERE PropertyName = 'cFiled'").IntegerValue(), 1);
    EXPECT_FALSE(window->Changed());
    progress->closeWithoutAsking();
}

// A deletion of a stored script or of a custom property during a filing cannot be made: it says so at once and asks
// nothing, where it asked its question first and then failed. No answer is queued, so that a question fails the test.
TEST_F(ScriptManager, ADeletionDuringAFilingSaysWhyAtOnceAndAsksNothing)
{
    execute("INSERT INTO im_customproperties (GUID, PropertyName, PropertyValue, PropertyType) "
            "VALUES ('kept', 'Discount', '15', 'Integer')");
    const auto window = open();
    const QString guid = window->tfGUID->Text();
    typeCode("MsgBox \"kept\"");
    click("PushButtonScriptSave");
    ASSERT_EQ(stored("ScriptCode", guid), "MsgBox \"kept\"");
    const int properties = count("im_customproperties");
    HeldFiling held;
    const auto progress = held.fileHalfAMillion("1");
    ASSERT_TRUE(progress);
    activate(*window->shell());
    click("PushButtonScriptDelete");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
    EXPECT_EQ(window->ScriptGUID(), guid);
    window->imTabBarScript->imTabBarClick(150, 10);
    lists::clickCell(window->PropertiesLB, lists::rowWith(window->PropertiesLB, "Discount"));
    click("PropertiesPBRemove");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed")));
    EXPECT_EQ(count("im_customproperties"), properties);
    EXPECT_EQ(stored("ScriptCode", guid), "MsgBox \"kept\"");

    held.letGo();
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    answer("Yes");
    click("PropertiesPBRemove");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("delete the selected property")));
    EXPECT_EQ(count("im_customproperties"), properties - 1);
    progress->closeWithoutAsking();
}

// The code editor adds the step to the captions of Undo and Redo: they keep the bar's access keys, which no other
// item of the menu marks, and get back their own captions when the code loses the focus.
TEST_F(ScriptManager, EachItemOfTheEditMenuHasAnAccessKeyOfItsOwnWhileCodeIsEdited)
{
    const auto window = open();
    typeCode("x y");
    choose("EditUndo");
    ASSERT_TRUE(canChoose("EditRedo"));
    const auto edit = window->MenuBar()->find(MenuItem::EditMenu);
    EXPECT_THAT(edit->find(MenuItem::EditRedo)->Text().toStdString(), testing::StartsWith("R&edo "));
    QString keys;
    for (const auto& item : edit->items())
        if (const qsizetype mark = item->Text().indexOf('&'); mark >= 0)
            keys += item->Text().at(mark + 1).toLower();
    for (const QChar key : keys)
        EXPECT_EQ(keys.count(key), 1) << "the key " << QString(key).toStdString() << " in " << keys.toStdString();

    click("taDescription");
    EXPECT_EQ(edit->find(MenuItem::EditRedo)->Text().toStdString(), "R&edo");
}

// The windows share one menu bar: one closed while its code had the focus gives the next its own Undo and Redo.
TEST_F(ScriptManager, TheNextWindowsUndoNamesOnlyItsOwnSteps)
{
    auto window = open();
    typeCode("x");
    answer("Don't Save");
    click("PushButtonScriptCancel");
    ASSERT_TRUE(window->isClosed());
    messages();

    window = open();
    const auto undo = window->MenuBar()->find(MenuItem::EditUndo);
    // As the menu shows it when it opens.
    const auto shown = [&] { return std::pair(canChoose("EditUndo"), undo->Text()); };
    click("ScriptEditor");
    EXPECT_EQ(shown(), std::pair(false, QString("&Undo")));
    type("y");
    EXPECT_EQ(shown(), std::pair(true, QString("&Undo Typing")));
    press(Qt::Key_Backspace);
    EXPECT_EQ(shown(), std::pair(true, QString("&Undo Backspace")));
    click("taDescription");
    EXPECT_EQ(undo->Text(), "&Undo");
    EXPECT_TRUE(undo->AutoEnabled());
}

// The bar is shared, the focus is each window's own: the code of a window behind keeps its focus there, and its steps
// must neither name the Undo of the window in front nor switch off that window's Edit menu.
TEST_F(ScriptManager, TheEditMenuFollowsTheWindowInFront)
{
    const auto first = open();
    typeCode("x");
    const auto undo = first->MenuBar()->find(MenuItem::EditUndo);
    const auto shown = [&] { return std::pair(canChoose("EditUndo"), undo->Text()); };
    EXPECT_EQ(shown(), std::pair(true, QString("&Undo Typing")));

    const auto second = open();
    click("taDescription");
    type("notes");
    EXPECT_EQ(shown(), std::pair(true, QString("&Undo")));

    // Back in the first, its code has kept the focus and takes the menu again; typed over and over, in and out of the
    // windows, the captions never gather steps.
    for (int round = 0; round < 3; ++round) {
        activate(*first->shell());
        EXPECT_EQ(shown(), std::pair(true, QString("&Undo Typing")));
        type("y");
        EXPECT_EQ(shown(), std::pair(true, QString("&Undo Typing")));
        activate(*second->shell());
        EXPECT_EQ(shown(), std::pair(true, QString("&Undo")));
    }
    // A question in front of the window takes its keyboard and gives it back.
    activate(*first->shell());
    answer("Cancel");
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("save changes")));
    ASSERT_TRUE(isOpen(first));
    EXPECT_EQ(shown(), std::pair(true, QString("&Undo Typing")));
    press(Qt::Key_Backspace);
    EXPECT_EQ(shown(), std::pair(true, QString("&Undo Backspace")));
}

TEST_F(ScriptManager, FindAndReplaceSearchesTheCodeAndClosesWithTheWindow)
{
    const auto window = openStored("Searched", "MsgBox \"a\"\rMsgBox \"needle\"");
    choose("EditFindReplace");
    const auto search = window->sarWindow.lock();
    ASSERT_TRUE(search);
    search->FindField->SetText("needle");
    search->DoFindText();
    EXPECT_EQ(window->ScriptEditor->getDoc()->getInsertionOffset()->paragraph, 1);
    window->DoWindowClose();
    EXPECT_TRUE(search->isClosed());
}

TEST_F(ScriptManager, APasteLeavesOutInvisibleCharactersOutsideStrings)
{
    const auto window = open();
    Clipboard().SetText(QString("MsgBox") + QChar(0x200B) + " \"a" + QChar(0x200B) + "\"");
    click("ScriptEditor");
    choose("EditPaste");
    EXPECT_EQ(window->ScriptEditor->getText(), QString("MsgBox \"a") + QChar(0x200B) + "\"");
}

// Each pasted line is coloured at once, as the lines of a script that is opened are.
TEST_F(ScriptManager, PastedLinesAreColouredAtOnce)
{
    const auto window = open();
    const auto editor = window->ScriptEditor;
    Clipboard().SetText("Private Sub Foo(n As Integer)\nSelect Case n\nCase 1\nMsgBox \"one\"\nEnd Select\nEnd Sub");
    click("ScriptEditor");
    choose("EditPaste");
    const auto firstWord = [&](qint64 index) {
        const auto paragraph = editor->getDoc()->getParagraph(index);
        for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
            if (const auto run = paragraph->getItem(i).as<RichStyleRun>(); run && run->getLength() > 0)
                return std::pair(run->getText(false), QColor(run->textColor));
        return std::pair(QString(), QColor());
    };
    ASSERT_EQ(editor->getDoc()->getParagraphCount(), 6);
    const QString keywords[] = {"Private", "Select", "Case", "", "End", "End"};
    for (qint64 line = 0; line < 6; ++line) {
        if (!keywords[line].isEmpty()) {
            EXPECT_EQ(firstWord(line), std::pair(keywords[line], QColor(editor->Keywords))) << line;
        }
    }
    EXPECT_EQ(firstWord(3).first, "MsgBox");
    EXPECT_NE(firstWord(3).second, QColor(editor->Source));
}

// Without Softwrap a long pasted line scrolls sideways, and End brings its end into view.
TEST_F(ScriptManager, ALongPastedLineScrollsSidewaysToItsEnd)
{
    const auto window = open();
    const auto editor = window->ScriptEditor;
    ASSERT_FALSE(window->SoftwrapCheckbox->Value());
    Clipboard().SetText("Dim s As String\ns = \"" + QString("abcdefghij").repeated(38) + "\"\nMsgBox s\n");
    click("ScriptEditor");
    choose("EditPaste");
    settle();
    EXPECT_TRUE(window->HScrollbar->Visible());
    EXPECT_GT(window->HScrollbar->MaximumValue(), 0);
    editor->setInsertionPoint(1, 0, true);
    press(Qt::Key_End);
    settle();
    EXPECT_GT(window->HScrollbar->Value(), 0);
    const int dense = editor->IsHiDPT ? 2 : 1;
    EXPECT_GT(editor->TIC_xCaret, 0);
    EXPECT_LT(editor->TIC_xCaret, editor->Width() * dense);

    // Back toward the start the caret stays right of the line numbers, which the code scrolls under.
    const qint64 gutter = editor->getLineNumberWidth() * dense;
    for (int step = 0; step < 250; ++step)
        press(Qt::Key_Left);
    settle();
    EXPECT_GT(window->HScrollbar->Value(), 0);
    EXPECT_GT(editor->TIC_xCaret, gutter);
    press(Qt::Key_Home);
    settle();
    EXPECT_EQ(window->HScrollbar->Value(), 0) << "the line's first letters lay under the line numbers";
    EXPECT_GT(editor->TIC_xCaret, gutter);
}

// Short lines fit at the window's least size, also on a dense screen: no sideways bar, whether the window was narrowed
// with the code in it or the code typed at that size, where a bar was left for the width the window had before.
TEST_F(ScriptManager, ShortLinesHaveNoSidewaysBarAtTheLeastSize)
{
    const QString code = "Dim a As Integer = 1\nDim b As Integer = 2\nDim c As Integer = 3\nDim d As Integer = 4\n"
                         "Dim e As Integer = 5";
    const auto window = openStored("Short", code);
    const auto leastSize = [&] {
        window->SetBounds({window->Left(), window->Top(), 1000, 712});
        settle();
    };
    leastSize();
    EXPECT_FALSE(window->HScrollbar->Visible());
    EXPECT_EQ(window->HScrollbar->MaximumValue(), 0);

    click("PushButtonScriptNew");
    window->SetBounds({window->Left(), window->Top(), 1024, 800});
    settle();
    leastSize();
    typeCode(code);
    settle();
    EXPECT_FALSE(window->HScrollbar->Visible());
    EXPECT_EQ(window->HScrollbar->MaximumValue(), 0);
    answer("Don't Save");
    window->DoWindowClose();
    messages();
}

// The font size has no field to type it into: its arrows are a stop of the round, and Up and Down step the size there.
TEST_F(ScriptManager, TheFontSizeStepsByKeysOnItsArrows)
{
    const auto window = open();
    typeCode("x");
    press(Qt::Key_Tab, Qt::ControlModifier);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus()->Name(), "UpDownFont");
    EXPECT_EQ(window->UpDownFont->accessibleName(), "Set Font Size");
    const qint64 before = window->ScriptEditor->DefaultFontSize;
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Down);
    EXPECT_EQ(window->ScriptEditor->DefaultFontSize, before + 1);
    EXPECT_EQ(window->LabelFontSze->Text(), QString::number(before + 1));
    EXPECT_EQ(window->ScriptEditor->getDoc()->getText(), "x") << "nothing was typed into the code";
}

// The line-number gutter is as wide as six digits in the code's font size, whichever way the size changes.
TEST_F(ScriptManager, TheLineNumbersFollowTheFontSize)
{
    const auto window = open();
    const auto editor = window->ScriptEditor;
    const auto arrows = window->UpDownFont;
    const auto sixDigits = [&] {
        Picture picture(1, 1);
        picture.Graphics().SetFontName(editor->DefaultFont);
        picture.Graphics().SetFontSize(double(editor->DefaultFontSize));
        return picture.Graphics().TextWidth("888888");
    };
    const qint64 at12 = editor->getLineNumberWidth();
    for (int step = 0; step < 6; ++step)
        click(arrows, {arrows->Width() / 2, arrows->Height() * 3 / 4});
    ASSERT_EQ(editor->DefaultFontSize, 6);
    EXPECT_LT(editor->getLineNumberWidth(), at12);
    EXPECT_GE(double(editor->getLineNumberWidth()), sixDigits());
    for (int step = 0; step < 14; ++step)
        click(arrows, {arrows->Width() / 2, arrows->Height() / 4});
    ASSERT_EQ(editor->DefaultFontSize, 20);
    EXPECT_GT(editor->getLineNumberWidth(), at12);
    EXPECT_GE(double(editor->getLineNumberWidth()), sixDigits());
    EXPECT_NEAR(editor->getDoc()->getLeftMargin() * 72,
                double(editor->getLineNumberWidth()) + editor->EditViewMargin * 72, 0.01);
}

// The script file carries the code and nothing else, both ways.
TEST_F(ScriptManager, ExportsTheCodeToAScriptFileAndOpensOneAsANewUnsavedScript)
{
    const FolderItem folder = files();
    const FolderItem file = folder.Child("Greeting.kvadbscript");
    openStored("Greeting", "If True Then\rMsgBox \"Hi\"\rEnd If");
    answerFile(file.NativePath());
    choose("FileExport");
    EXPECT_EQ(file.readAll(), "If True Then\rMsgBox \"Hi\"\rEnd If");
    // A name without a folder lands in the program's own folder of the documents, which the login made.
    answerFile("Bare.kvadbscript");
    choose("FileExport");
    EXPECT_TRUE(SpecialFolder::Documents().Child("Kalvora Pro").Child("Bare.kvadbscript").Exists());
    // A file that cannot be written is reported, and nothing is left of it.
    const FolderItem unwritable = folder.Child("missing").Child("Greeting.kvadbscript");
    answerFile(unwritable.NativePath());
    choose("FileExport");
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_FALSE(unwritable.Exists());

    App().Event_DocumentOpened(file);
    const auto window = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Title(), "#2 - Script And Templates Manager");
    EXPECT_EQ(window->ScriptEditor->getText(), "If True Then\rMsgBox \"Hi\"\rEnd If");
    EXPECT_TRUE(window->PushButtonScriptSave->Enabled());
    EXPECT_EQ(count("im_scripts WHERE GUID = '" + window->ScriptGUID() + "'"), 0);
    answer("Don't Save");
    window->DoWindowClose();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes")));
}

// The saving window keeps the messages of its code, which is what was saved; the other window's were about the old.
TEST_F(ScriptManager, ASaveBringsAnotherUnchangedWindowOnTheScriptUpToDateAndDeleteStartsANewOne)
{
    const auto first = openStored("Shared", "MsgBox \"old\"");
    first->ErrorListbox->AddRow("an old message");
    const auto second = open();
    pick("coScriptName", "Shared");
    typeCode("Dim unused As Integer = 1\n");
    click("PushButtonDoScriptPrecompile");
    ASSERT_EQ(second->ErrorListbox->RowCount(), 1);
    const QString message = second->ErrorListbox->CellTextAt(0);
    click("PushButtonScriptSave");
    EXPECT_THAT(first->ScriptEditor->getText().toStdString(), HasSubstr("Dim unused"));
    EXPECT_FALSE(first->imContentHasChanged(true));
    EXPECT_EQ(first->ErrorListbox->RowCount(), 0);
    EXPECT_FALSE(first->Changed());
    ASSERT_EQ(second->ErrorListbox->RowCount(), 1);
    EXPECT_EQ(second->ErrorListbox->CellTextAt(0), message);

    EXPECT_EQ(second->Title(), "#2 - Shared");
    answer("Delete");
    click("PushButtonScriptDelete");
    messages();
    EXPECT_EQ(count("im_scripts WHERE GUID = '" + QString(kGuid) + "'"), 0);
    EXPECT_EQ(second->coScriptName->Text(), "New Script");
    EXPECT_NE(second->ScriptGUID(), kGuid);
    EXPECT_LT(second->coScriptName->indexOfRow("Shared"), 0);
    // The new script is none of the stored ones: neither the title nor the strip names the deleted one.
    EXPECT_EQ(second->Title(), "#2 - Script And Templates Manager");
    EXPECT_EQ(second->imScriptBrowser->displayText(), QString("0/%1").arg(count("im_scripts")));
}

// The code typed into a script that was never saved is lost with it, so Delete asks first there too; Cancel keeps it.
TEST_F(ScriptManager, DeleteAsksBeforeItDropsANewScriptAndASaveWithoutCodeCountsAsDone)
{
    const auto window = open();
    const QString first = window->ScriptGUID();
    const int scripts = count("im_scripts");
    typeCode("MsgBox \"typed\"");
    answer("Cancel");
    click("PushButtonScriptDelete");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to delete this script?")));
    EXPECT_EQ(window->ScriptEditor->getText(), "MsgBox \"typed\"");
    EXPECT_EQ(window->ScriptGUID(), first);

    answer("Delete");
    click("PushButtonScriptDelete");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to delete this script?")));
    EXPECT_NE(window->ScriptGUID(), first);
    EXPECT_EQ(window->coScriptName->Text(), "New Script");
    EXPECT_EQ(window->ScriptEditor->getText(), "");
    EXPECT_EQ(count("im_scripts"), scripts);

    typeCode("   \n  ");
    ASSERT_TRUE(window->PushButtonScriptSave->Enabled());
    click("PushButtonScriptSave");
    EXPECT_EQ(count("im_scripts"), scripts);
    EXPECT_FALSE(window->Changed());
    EXPECT_FALSE(window->PushButtonScriptSave->Enabled());
}

// Emptied code deletes the script, and the form goes on with a new one, as after Delete: nothing of the deleted script
// is stored again without its trigger, window or control.
TEST_F(ScriptManager, EmptiedCodeDeletesTheScriptAndTheFormGoesOnWithANewOne)
{
    const auto window = openStored("Field script", "MsgBox \"x\"");
    click("ScriptEditor");
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Delete);
    click("PushButtonScriptSave");
    EXPECT_EQ(count("im_scripts WHERE GUID = '" + QString(kGuid) + "'"), 0);
    EXPECT_LT(window->coScriptName->indexOfRow("Field script"), 0);
    EXPECT_NE(window->ScriptGUID(), kGuid);
    EXPECT_EQ(window->tfGUID->Text(), window->ScriptGUID());
    EXPECT_EQ(window->coScriptName->Text(), "New Script");
    EXPECT_FALSE(window->Changed());

    typeCode("MsgBox \"again\"");
    type("coScriptName", "Another script");
    click("PushButtonScriptSave");
    const QString guid = window->ScriptGUID();
    EXPECT_EQ(stored("ScriptCode", guid), "MsgBox \"again\"");
    EXPECT_EQ(stored("RunOn", guid), "0");
    EXPECT_EQ(stored("WindowName", guid), "WindowMain");
    EXPECT_EQ(stored("ControlName", guid), "none");
    EXPECT_EQ(stored("ControlType", guid), "none");
    EXPECT_EQ(count("im_scripts WHERE GUID = '" + QString(kGuid) + "'"), 0);
}

// The name box names the script on display. A name that a stored script has too, set by New or typed, chooses that
// script neither when the keyboard leaves the box nor at Return: only a pick in the list does.
TEST_F(ScriptManager, ANameThatAStoredScriptHasTooDoesNotChooseIt)
{
    constexpr auto kOther = "6F0D8E1A-1111-4222-8333-944455557777";
    storeScript("New Script", "MsgBox \"stored\"");
    storeScript("Other", "MsgBox \"other\"", kOther);
    const auto window = open();
    pick("coScriptName", "Other");
    ASSERT_EQ(window->ScriptGUID(), kOther);
    // The keyboard is in the name box, and a click on New leaves it there, with the stored script's name as its text.
    click("coScriptName");
    ASSERT_TRUE(window->coScriptName->HasFocus());
    click("PushButtonScriptNew");
    ASSERT_EQ(window->coScriptName->Text(), "New Script");
    const QString fresh = window->ScriptGUID();
    ASSERT_NE(fresh, kGuid);
    typeCode("MsgBox \"mine\"");
    EXPECT_EQ(window->ScriptGUID(), fresh);
    EXPECT_EQ(window->ScriptEditor->getText(), "MsgBox \"mine\"");
    click("PushButtonScriptSave");
    EXPECT_EQ(stored("ScriptCode"), "MsgBox \"stored\"");
    EXPECT_EQ(stored("ScriptCode", fresh), "MsgBox \"mine\"");

    // The opened list turns to the script on display, and a new one is none of its rows.
    click("PushButtonScriptNew");
    const QString newer = window->ScriptGUID();
    const auto box = window->coScriptName;
    click(box, {box->Width() - 8, box->Height() / 2});
    ASSERT_TRUE(waitUntil([&] { return box->ListTimer.RunMode() == Timer::RunModes::Off; }));
    press(Qt::Key_Escape);
    EXPECT_EQ(window->ScriptGUID(), newer);
    EXPECT_EQ(window->ScriptEditor->getText(), "");

    // Renamed to the other script's name: still the script on display, stored under its own GUID.
    typeCode("MsgBox \"newer\"");
    type("coScriptName", "Other\n");
    click("ScriptEditor");
    EXPECT_EQ(window->ScriptGUID(), newer);
    click("PushButtonScriptSave");
    EXPECT_EQ(stored("ScriptName", newer), "Other");
    EXPECT_EQ(stored("ScriptCode", kOther), "MsgBox \"other\"");
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(ScriptManager, ShowingAnIndentedStoredScriptIsNoChange)
{
    const auto window = openStored("Indented", "If True Then\r\t\tMsgBox \"x\"\rEnd If");
    EXPECT_FALSE(window->imContentHasChanged(true));
    EXPECT_FALSE(window->Changed());
    window->DoWindowClose();
    EXPECT_FALSE(isOpen(window));
}

// The list is told too, to a screen reader, whose keys stay on the button: what the compile found and the first error.
TEST_F(ScriptManager, ListsCompilerErrorsAndPutsTheCaretOnThePickedOnesLine)
{
    const auto window = open();
    typeCode("Dim a As Integer = 1\nMsgBox Str(a)\nc = 3");
    HeardEvents events;
    click("PushButtonDoScriptPrecompile");
    EXPECT_THAT(events.told(),
                ElementsAre(testing::StartsWith("Compiler messages listed under the code: 1. The first: [3:1-3:2] ")));
    int row = -1;
    for (int at = 0; at < window->ErrorListbox->RowCount() && row < 0; ++at)
        if (window->ErrorListbox->CellTextAt(at).startsWith("[3:"))
            row = at;
    EXPECT_GE(row, 0);
    EXPECT_EQ(window->ScriptEditor->getErrorLine(), 2);

    window->ScriptEditor->setInsertionPoint(0, 0, true);
    lists::clickCell(window->ErrorListbox, row);
    EXPECT_EQ(window->ScriptEditor->getDoc()->getInsertionOffset()->paragraph, 2);
    settle();
    EXPECT_TRUE(window->ScriptEditor->HasFocus()) << "the keyboard goes to the line clicked";
    EXPECT_FALSE(window->ErrorListbox->HasFocus());

    click("PushButtonListErrorsClear");
    EXPECT_EQ(window->ErrorListbox->RowCount(), 0);
    EXPECT_EQ(window->ScriptEditor->getErrorLine(), -1);
    EXPECT_THAT(messages(), IsEmpty());
    // Code that compiles is told nothing, as it shows nothing.
    window->ScriptEditor->SetFocus();
    window->ScriptEditor->selectSegment(2, 0, 2, 5);
    type("Dim c As Integer = a\nMsgBox Str(c)");
    events.take();
    click("PushButtonDoScriptPrecompile");
    EXPECT_EQ(window->ErrorListbox->RowCount(), 0);
    EXPECT_THAT(events.told(), IsEmpty());
}

// The facts that the compiler gives with a message are its child rows, and each leads to the message's line.
TEST_F(ScriptManager, AnExpandedMessageShowsItsDetailsWhichLeadToItsLine)
{
    const auto window = open();
    typeCode("Dim a As Integer = 1\nMsgBox Str(a)\nc = 3");
    click("PushButtonDoScriptPrecompile");
    const auto list = window->ErrorListbox;
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_THAT(list->CellTextAt(0).toStdString(), testing::StartsWith("[3:1-3:2] "));
    list->SetRowExpandedAt(0, true);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->CellTextAt(1), "Name: c");
    window->ScriptEditor->setInsertionPoint(0, 0, true);
    lists::clickCell(list, 1);
    EXPECT_EQ(window->ScriptEditor->getDoc()->getInsertionOffset()->paragraph, 2);
    EXPECT_EQ(window->ScriptEditor->getErrorLine(), 2);

    // A warning is listed too, but marks no line; Run lists only what its own compile found.
    window->ScriptEditor->SetFocus();
    window->ScriptEditor->selectSegment(2, 0, 2, 5);
    type("Dim c As Integer = 3");
    click("PushButtonDoScript");
    messages();
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_THAT(list->CellTextAt(0).toStdString(), HasSubstr("unused"));
    EXPECT_EQ(window->ScriptEditor->getErrorLine(), -1);
}

// The code compiles with the functions of the window that the form names, saved or not: only main-window scripts
// have GetCurrentID.
TEST_F(ScriptManager, CompilesWithTheFunctionsOfTheWindowThatTheFormNames)
{
    const auto window = open();
    typeCode("MsgBox Str(GetCurrentID)");
    const auto errors = [&] {
        int count = 0;
        for (int row = 0; row < window->ErrorListbox->RowCount(); ++row)
            count += window->ErrorListbox->CellTextAt(row).startsWith("[1:");
        return count;
    };
    for (const char* name : {"WindowLink", "WindowMain", "WindowLink"}) {
        pick("PopupMenuWindowName", name);
        click("PushButtonDoScriptPrecompile");
        EXPECT_EQ(errors(), QString(name) == "WindowLink" ? 1 : 0) << name;
    }
    // Run compiles alike: nothing runs that the link window could not.
    click("PushButtonDoScript");
    EXPECT_EQ(errors(), 1);
    EXPECT_THAT(messages(), IsEmpty());
}

// The completion list stands only beside the caret of the script it completes: Tab on selected text completes nothing,
// and a list that is shown closes as soon as the keyboard goes elsewhere, so that nothing is chosen into another
// script.
TEST_F(ScriptManager, TheCompletionListIsOnlyEverBesideTheCaretOfItsScript)
{
    const auto window = open();
    const auto editor = window->ScriptEditor;
    const auto listShown = [] { return exists("lbOption") && find("lbOption")->Window()->Visible(); };
    typeCode("MsgBox Get");
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Tab);
    EXPECT_FALSE(editor->isAutoCompleteVisible());
    EXPECT_EQ(editor->getText(), "\t");
    // The caret drawn again brings no list that was waiting for it.
    press(Qt::Key_Escape);
    click("ScriptEditor");
    EXPECT_FALSE(listShown());

    press(Qt::Key_A, Qt::ControlModifier);
    type("MsgBox Get\t");
    ASSERT_TRUE(listShown());
    // A click back into the code closes it, whoever has the keyboard then.
    activate(*window->shell());
    click("ScriptEditor");
    EXPECT_FALSE(listShown());
    EXPECT_EQ(editor->getText(), "MsgBox Get");
    // So does another window that takes the keyboard, such as Find.
    editor->setInsertionPoint(0, 10, true);
    type("\t");
    ASSERT_TRUE(listShown());
    activate(*window->shell());
    choose("EditFindReplace");
    EXPECT_FALSE(listShown());
    window->sarWindow.lock()->Close();
    activate(*window->shell());
    editor->SetFocus();
    editor->setInsertionPoint(0, 10, true);
    type("\t");
    ASSERT_TRUE(listShown());
    answer("Discard");
    click("PushButtonScriptNew");
    EXPECT_FALSE(listShown());
    EXPECT_FALSE(editor->isAutoCompleteVisible());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes")));
    click("ScriptEditor");
    EXPECT_FALSE(listShown());
    EXPECT_EQ(editor->getText(), "");
}

// A progress window that a script leaves open stays on the screen above the manager, which keeps the keyboard, also
// after a message of the script was answered by Return: what is typed next goes into the code, and Run runs it.
TEST_F(ScriptManager, AProgressWindowLeftOpenByTheScriptLeavesTheKeyboardWithTheCode)
{
    const auto window = open();
    typeCode("Dim bar As Integer = ProgressDialogShow(200, \"x\")\nProgressDialogSetText(bar, 30)\nMsgBox(\"done\")");
    answerMessageWith([] { press(Qt::Key_Return); });
    click("PushButtonDoScript");
    EXPECT_THAT(messages(), ElementsAre("done"));
    const auto progress = existingWindow<WindowProgress>();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->Visible());
    EXPECT_TRUE(progress->isKeptAbove(*window));
    EXPECT_EQ(progress->lblCounter->Text(), "200 | 30");
    EXPECT_EQ(DesktopWindow::front(), window);
    EXPECT_TRUE(window->isActiveWindow());

    type("\nMsgBox(\"again\")");
    EXPECT_THAT(window->ScriptEditor->getText().toStdString(), testing::EndsWith("\rMsgBox(\"again\")"));
    click("PushButtonDoScript");
    EXPECT_THAT(messages(), ElementsAre("done", "again"));
}

// Ctrl+Tab leaves the code for the next stop of the round, and Tab goes on through the bar below the pages and the
// script's own fields back into the code; Ctrl+Shift+Tab leaves it for the stop before.
TEST_F(ScriptManager, TabGoesRoundEveryControlOfTheScriptPage)
{
    const auto window = open();
    typeCode("\tMsgBox \"x\"");
    press(Qt::Key_Tab, Qt::ControlModifier);
    std::vector<std::string> round{window->Focus()->Name().toStdString()};
    for (int presses = 0; presses < 30 && round.back() != "ScriptEditor"; ++presses) {
        press(Qt::Key_Tab);
        round.push_back(window->Focus()->Name().toStdString());
    }
    EXPECT_THAT(round, ElementsAre("LineNumberCheckbox", "SoftwrapCheckbox", "UpDownFont", "PushButtonDoScript",
                                   "PushButtonDoScriptPrecompile", "PushButtonListErrorsClear", "tfColorPicker",
                                   "PushButtonScriptNew", "PushButtonScriptDelete", "PushButtonScriptSave",
                                   "PushButtonScriptCancel", "coScriptName", "PopupMenuRunOn", "tfControlName",
                                   "coControlType", "taDescription", "PopupMenuWindowName", "tfGUID", "tfLastEdited",
                                   "tfEditedBy", "ErrorListbox", "ScriptEditor"));
    EXPECT_EQ(window->ScriptEditor->getDoc()->getText(), "\tMsgBox \"x\"") << "no Tab of the round was typed";
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->Focus()->Name(), "ErrorListbox");
    // Out of the code the two keys step the round as well, as the hint in the code says they do.
    for (const auto& [forwards, to] : {std::pair{false, "tfEditedBy"},
                                       {true, "ErrorListbox"},
                                       {true, "ScriptEditor"},
                                       {true, "LineNumberCheckbox"},
                                       {false, "ScriptEditor"}}) {
        press(Qt::Key_Tab, forwards ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window->Focus()->Name().toStdString(), to) << (forwards ? "Ctrl+Tab" : "Ctrl+Shift+Tab");
    }
    EXPECT_EQ(window->ScriptEditor->getDoc()->getText(), "\tMsgBox \"x\"");
}

// While a screen reader listens, its bridge hands each key on after the reader has heard it, by when Ctrl may have
// been let go: Ctrl+Tab and Ctrl+Shift+Tab still leave the code, typing nothing, and Ctrl+Page Down turns the page.
TEST_F(ScriptManager, CtrlKeysHandedOnByAScreenReaderKeepTheirCtrl)
{
    const auto window = open();
    typeCode("a");
    pressSentOn(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->Focus()->Name(), "LineNumberCheckbox");
    window->ScriptEditor->SetFocus();
    pressSentOn(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->Focus()->Name(), "ErrorListbox");
    EXPECT_EQ(window->ScriptEditor->getDoc()->getText(), "a");
    pressSentOn(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::properties);
}

// The code editor comes last in the order of the page, after the error list; who comes into it by Tab is told how to
// get out again, and who clicks into it is not.
TEST_F(ScriptManager, TabIntoTheCodeTellsThatCtrlTabLeavesIt)
{
    const auto window = open();
    window->ErrorListbox->SetFocus();
    Tooltips::Hide();
    press(Qt::Key_Tab);
    ASSERT_EQ(window->Focus()->Name(), "ScriptEditor");
    EXPECT_THAT(Tooltips::shown().toStdString(), HasSubstr("Ctrl+Tab"));
    const QRect code(window->ScriptEditor->originOnScreen(), window->ScriptEditor->Bounds().size());
    EXPECT_TRUE(code.contains(Tooltips::shownBounds().topLeft())) << "beside the code";
    EXPECT_EQ(window->ScriptEditor->getDoc()->getText(), "") << "the Tab that came in wrote nothing";

    window->PushButtonScriptCancel->SetFocus();
    Tooltips::Hide();
    click("ScriptEditor");
    EXPECT_EQ(window->Focus()->Name(), "ScriptEditor");
    EXPECT_EQ(Tooltips::shown(), "");
}

// The colour field is called by what it holds, not by its hint, which names a click, and Alt+Down shows the colour
// panel to the keyboard; the colour picked there is written into the field.
TEST_F(ScriptManager, TheColourFieldIsNamedAndItsPanelOpensByKeys)
{
    const auto window = open();
    ASSERT_TRUE(App().colPanel);
    const auto& field = window->tfColorPicker;
    EXPECT_EQ(field->accessibleName(), "Color");
    EXPECT_THAT(field->accessibleDescription().toStdString(), HasSubstr("Alt+Down"));
    field->SetFocus();
    for (const auto modifiers :
         {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ControlModifier | Qt::AltModifier}}) {
        press(Qt::Key_Down, modifiers);
        EXPECT_FALSE(App().colPanel->Visible()) << modifiers;
    }
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(App().colPanel->Visible());
    // As the panel reports a colour that the user picks.
    App().colPanel->SetColor(QColor(255, 0, 0));
    App().colPanel->ColorChanged();
    EXPECT_EQ(field->Text(), "&cFF000000");
    App().colPanel->Hide();
}

TEST_F(ScriptManager, RunsTheCodeAndShowsWhatItSaysOrWhyItFailed)
{
    open();
    typeCode("MsgBox \"Hello from the manager\"");
    click("PushButtonDoScript");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Hello from the manager")));

    open();
    typeCode("Dim numbers(2) As Integer\nnumbers(5) = 1");
    click("PushButtonDoScript");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Script Error")));

    // Blank code runs nothing and says nothing.
    open();
    typeCode("   \n  ");
    click("PushButtonDoScript");
    EXPECT_THAT(messages(), IsEmpty());
}

// Each way of closing a window with an unsaved edit, and each answer.
TEST_F(ScriptManager, AsksBeforeUnsavedEditsAreLostWhicheverWayItCloses)
{
    const std::function<void(const Ref<WindowScriptClass>&)> ways[] = {
        [](const auto& window) { window->DoWindowClose(); },
        [](const auto& window) { window->Close(); },
        [](const auto&) { choose("ViewWindowCloseAll"); },
    };
    for (const auto& close : ways) {
        for (const QString answerGiven : {"Cancel", "Don't Save", "Save"}) {
            execute("DELETE FROM im_scripts WHERE GUID = ?", {kGuid});
            const auto window = openStored("Asked", "MsgBox \"a\"");
            typeCode("' more\n");
            answer(answerGiven);
            close(window);
            EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes to this script")));
            EXPECT_EQ(isOpen(window), answerGiven == "Cancel") << answerGiven.toStdString();
            EXPECT_EQ(QString::fromStdString(stored("ScriptCode")).contains("more"), answerGiven == "Save");
            if (isOpen(window))
                window->closeWithoutAsking();
        }
    }
}

// The session ends only once the script managers have closed: one that the user keeps open keeps it.
TEST_F(ScriptManager, LoggingOffOrQuittingAsksAboutAnUnsavedScriptFirst)
{
    const auto manager = openStored("Kept", "MsgBox \"a\"");
    typeCode("' edited\n");
    const std::function<void()> waysOut[] = {[] { Main::WindowMain->Close(); }, [] { App().imQuit(); },
                                             [] {
                                                 Main::WindowMain->showAtOnce();
                                                 App().imQuit();
                                             }};
    for (const auto& leave : waysOut) {
        answer("Cancel");
        leave();
        wait(10);
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes to this script")));
        ASSERT_FALSE(app->hasEnded());
        ASSERT_TRUE(isOpen(manager) && Main::WindowMain && !Main::WindowMain->isClosed());
        ASSERT_TRUE(imDB::imServerIsConnected);
    }
    answer("Save");
    App().imQuit();
    EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes to this script")));
    restart();
    EXPECT_THAT(stored("ScriptCode"), HasSubstr("edited"));
}

// A quit or restart that the question called off is over: the session still links records, the next close of the main
// window asks about the record being edited again, instead of dropping it as a quit under way does, and then ends the
// program without a restart.
TEST_F(ScriptManager, AQuitOrRestartCalledOffIsOver)
{
    const std::pair<const char*, std::function<void()>> requests[] = {{"quit", [] { App().imQuit(); }},
                                                                      {"restart", [] { im::restart(false); }}};
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        const auto manager = openStored(name, "MsgBox \"a\"");
        typeCode("' edited\n");
        answer("Cancel");
        request();
        wait(10);
        ASSERT_TRUE(isOpen(manager) && !app->hasEnded());

        Main::WindowMain->showAtOnce();
        // The session goes on whole: it still links records.
        choose("EditRegister");
        ASSERT_TRUE(Main::WindowLink && Main::WindowLink->Visible());
        Main::WindowLink->imLinkHide();

        press(Qt::Key_I, Qt::ControlModifier);
        type("imTF_adr_LastName", "Unsaved");
        answer("Continue Editing");
        Main::WindowMain->Close();
        ASSERT_TRUE(imUI::isEditingRecord() && !Main::WindowMain->isClosed());

        answer("Discard");
        answer("Don't Save");
        Main::WindowMain->Close();
        EXPECT_TRUE(waitUntil([&] { return app->hasEnded(); }));
        EXPECT_FALSE(App().IsRestart);
        const auto question = HasSubstr("Do you want to save changes to this script");
        const auto discard = HasSubstr("Discard changes to this record?");
        EXPECT_THAT(messages(), ElementsAre(question, discard, discard, question));
        restart();
        execute("DELETE FROM im_scripts");
    }
}

// The link window, shown after the manager and hidden again, is asked before it: the quit closes the link window, and
// once the manager has called the quit off, the session must still link records.
TEST_F(ScriptManager, AQuitCalledOffAfterTheLinkWindowHadClosedStillLinks)
{
    const auto manager = openStored("Kept", "MsgBox \"a\"");
    typeCode("' edited\n");
    Main::WindowMain->showAtOnce();
    choose("EditRegister");
    ASSERT_TRUE(Main::WindowLink && Main::WindowLink->Visible());
    Main::WindowLink->imLinkHide();

    answer("Cancel");
    App().imQuit();
    wait(10);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes to this script")));
    ASSERT_TRUE(isOpen(manager) && !app->hasEnded());
    choose("EditRegister");
    ASSERT_TRUE(Main::WindowLink && Main::WindowLink->Visible());
    EXPECT_FALSE(Main::WindowLink->fields().empty()) << "The link window shows no screen.";
    manager->closeWithoutAsking();
}

TEST_F(ScriptManager, AFailedSaveInTheQuestionKeepsTheWindowAndTheEdits)
{
    const auto window = openStored("Kept", "MsgBox \"a\"");
    typeCode("' edited\n");
    {
        const FailingStatement failure(imDB::connection(), 1, "UPDATE");
        answer("Save");
        window->DoWindowClose();
        EXPECT_TRUE(failure.happened());
    }
    messages();
    ASSERT_TRUE(isOpen(window));
    EXPECT_TRUE(window->imContentHasChanged(true));
    EXPECT_TRUE(window->PushButtonScriptSave->Enabled());
    EXPECT_EQ(stored("ScriptCode"), "MsgBox \"a\"");
}

TEST_F(ScriptManager, AFailedSaveBeforeAnotherScriptIsPickedKeepsTheScriptAndItsEdits)
{
    storeScript("Second", "MsgBox \"2\"", "6F0D8E1A-2222-4222-8333-944455556666");
    const auto window = openStored("First", "MsgBox \"1\"");
    typeCode("' edited\n");
    {
        const FailingStatement failure(imDB::connection(), 1, "UPDATE");
        answer("Save");
        pick("coScriptName", "Second");
        EXPECT_TRUE(failure.happened());
    }
    messages();
    EXPECT_EQ(window->ScriptName(), "First");
    EXPECT_EQ(window->coScriptName->Text(), "First");
    EXPECT_TRUE(window->imContentHasChanged(true));
    EXPECT_THAT(window->ScriptEditor->getDoc()->getText().toStdString(), HasSubstr("edited"));
    EXPECT_EQ(stored("ScriptCode"), "MsgBox \"1\"");
}

// A click on the arrow of the name box opens its list, which soon after turns to the row of the name in the box.
TEST_F(ScriptManager, TheOpenedNameListShowsTheCurrentScriptAtItsTop)
{
    for (int number = 1; number <= 80; ++number)
        storeScript(QString("Script %1").arg(number, 2, 10, QChar('0')), "MsgBox \"x\"",
                    QString("6F0D8E1A-1111-4222-8333-9444555560%1").arg(number, 2, 10, QChar('0')));
    const auto window = open();
    pick("coScriptName", "Script 30");
    const auto box = window->coScriptName;
    const int row = box->indexOfRow("Script 30");
    const auto topRow = [box] { return shownList(box).top; };

    // The name as typed, in other letters, still finds its row.
    ASSERT_TRUE(waitUntil([&] { return box->ListTimer.RunMode() == Timer::RunModes::Off; }));
    type("coScriptName", "SCRIPT 30");
    click("coScriptName", {10, box->Height() / 2});
    EXPECT_EQ(box->ListTimer.RunMode(), Timer::RunModes::Off) << "a click on the text is no click on the arrow";
    openList(box);
    EXPECT_EQ(box->ListTimer.RunMode(), Timer::RunModes::Single);
    EXPECT_NE(topRow(), row);
    EXPECT_TRUE(waitUntil([&] { return topRow() == row; }, 2000));
    EXPECT_EQ(shownList(box).current, row);
    EXPECT_EQ(box->SelectedRowIndex(), row);
    EXPECT_EQ(box->Text(), "Script 30");
    press(Qt::Key_Escape);
    EXPECT_EQ(window->ScriptName(), "Script 30");

    // A turn that comes once the list has closed again, as after a row chosen at once, leaves the box alone: a name
    // typed since stays, and the script is not opened anew.
    openList(box);
    press(Qt::Key_Escape);
    type("coScriptName", "Script 30 renamed");
    box->ListTimerAction();
    EXPECT_EQ(box->Text(), "Script 30 renamed");
    EXPECT_EQ(box->SelectedRowIndex(), -1);
    EXPECT_TRUE(window->imContentHasChanged(true));
    EXPECT_THAT(messages(), IsEmpty());
}

// The trigger list is that of the control type in the form: a picked trigger stays where the new type offers it.
TEST_F(ScriptManager, AnotherControlTypeOffersItsOwnTriggers)
{
    const auto window = open();
    type("coControlType", "listbox");
    EXPECT_EQ(window->PopupMenuRunOn->RowCount(), 3);
    pick("PopupMenuRunOn", "on selection change");
    // As when a type is picked from the box's list.
    window->coControlType->SetText("popup");
    EXPECT_EQ(window->PopupMenuRunOn->RowCount(), 2);
    EXPECT_EQ(window->PopupMenuRunOn->SelectedRowText(), "on selection change");
    // A text field has no selection to change: the script runs on demand, not on its first event.
    window->coControlType->SetText("text");
    EXPECT_EQ(window->PopupMenuRunOn->RowCount(), 2);
    EXPECT_EQ(window->PopupMenuRunOn->SelectedRowText(), "on user demand");
}

TEST_F(ScriptManager, SavingBeforeAnotherScriptIsPickedStoresTheEditedScriptUnderItsOwnName)
{
    storeScript("Second", "MsgBox \"2\"", "6F0D8E1A-2222-4222-8333-944455556666");
    const auto window = openStored("First", "MsgBox \"1\"");
    typeCode("' edited\n");
    answer("Save");
    pick("coScriptName", "Second");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changes")));
    EXPECT_EQ(stored("ScriptName"), "First");
    EXPECT_THAT(stored("ScriptCode"), HasSubstr("edited"));
    EXPECT_EQ(stored("ScriptName", "6F0D8E1A-2222-4222-8333-944455556666"), "Second");
    EXPECT_EQ(window->ScriptName(), "Second");
    EXPECT_EQ(window->Title(), "#1 - Second");

    // Cancel keeps the script on display and its row.
    typeCode("' again\n");
    answer("Cancel");
    pick("coScriptName", "First");
    messages();
    EXPECT_EQ(window->ScriptName(), "Second");
    EXPECT_EQ(window->coScriptName->Text(), "Second");
}

// Each of these edits alone is one that Save must be able to store.
TEST_F(ScriptManager, ACaseEditATriggerOrADescriptionAloneCanBeSaved)
{
    struct Edit {
        const char* what;
        std::function<void(WindowScriptClass&)> make;
        const char* column;
        const char* expected;
    };
    const Edit edits[] = {
        {"letter case", [](auto&) { typeCode("\b\b\b\b\b\b\b\b\b\b\bmsgbox \"a\""); }, "ScriptCode", "msgbox \"a\""},
        {"description", [](auto&) { type("taDescription", "Says a"); }, "Description", "Says a"},
        {"name", [](auto&) { type("coScriptName", "Renamed"); }, "ScriptName", "Renamed"},
    };
    for (const Edit& edit : edits) {
        execute("DELETE FROM im_scripts WHERE GUID = ?", {kGuid});
        const auto window = openStored("Edited", "MsgBox \"a\"");
        edit.make(*window);
        EXPECT_TRUE(window->PushButtonScriptSave->Enabled()) << edit.what;
        EXPECT_TRUE(window->imContentHasChanged(true)) << edit.what;
        click("PushButtonScriptSave");
        EXPECT_EQ(stored(edit.column), edit.expected) << edit.what;
        window->closeWithoutAsking();
    }

    // A trigger that the control type offers, picked alone, is a change too.
    execute("UPDATE im_scripts SET ControlType = 'listbox', ScriptName = 'Edited' WHERE GUID = ?", {kGuid});
    const auto window = open();
    pick("coScriptName", "Edited");
    pick("PopupMenuRunOn", "on checkbox change");
    EXPECT_TRUE(window->imContentHasChanged(true));
    click("PushButtonScriptSave");
    EXPECT_EQ(stored("RunOn"), "2");
}

TEST_F(ScriptManager, CtrlAndThePageKeysTurnThePagesFromTheCode)
{
    const auto window = open();
    click("ScriptEditor");
    // The page turned to has the focus, on a shown control of its own: the one that had it is on the page left.
    const auto focusIsShown = [&] {
        const auto focus = window->Focus();
        if (!focus || !focus->isUsable())
            return false;
        const auto enclosing = focus->withAncestors();
        return std::ranges::any_of(enclosing,
                                   [&](const auto& one) { return one.get() == window->imPagePanelScript.get(); });
    };
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::help) << "round the start";
    EXPECT_TRUE(window->htmlViewHelp->Visible());
    EXPECT_TRUE(focusIsShown()) << "on the help";
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::script);
    EXPECT_TRUE(window->ScriptEditor->Visible());
    EXPECT_TRUE(focusIsShown()) << "on the code";
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::properties);
    EXPECT_TRUE(focusIsShown()) << "on the properties";
}

// The pairs of shown controls on the same parent that overlap, named "a + b".
std::set<std::string> overlapping(const WindowScriptClass& window)
{
    std::vector<Ref<DesktopControl>> shown;
    for (const auto& control : window.Controls())
        if (control->isShown() && !control->Bounds().isEmpty())
            shown.push_back(control);
    std::set<std::string> pairs;
    for (const auto& a : shown)
        for (const auto& b : shown)
            if (a->Name() < b->Name() && a->Parent() == b->Parent() && a->Bounds().intersects(b->Bounds()))
                pairs.insert((a->Name() + " + " + b->Name()).toStdString());
    return pairs;
}

TEST_F(ScriptManager, AtItsLeastHeightItFitsALaptopScreenAndNoPageRunsIntoItself)
{
    storeScript("Pricing", "Dim p As Integer\rp = GetPropertyInt(\"Discount\")");
    execute("INSERT INTO im_customproperties (PropertyName, PropertyValue, PropertyType) VALUES ('Discount', '15', "
            "'Integer')");
    const auto window = open();
    click("ScriptEditor");
    std::vector<std::set<std::string>> designed;
    for (int page = 0; page < 5; ++page) {
        designed.push_back(overlapping(*window));
        press(Qt::Key_PageDown, Qt::ControlModifier);
    }

    window->SetBounds({window->Left(), window->Top(), window->Width(), 0});
    // 768 points is the height of the lowest screens in common use; a window manager's frame keeps within 36 of them.
    constexpr int kLowScreen = 768, kFrame = 36;
    EXPECT_LE(window->outerBounds().height() + kFrame, kLowScreen);
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(window->imPagePanelScript->SelectedPanelIndex());
        EXPECT_EQ(overlapping(*window), designed[page]);
        press(Qt::Key_PageDown, Qt::ControlModifier);
    }
    window->imTabBarScript->imTabBarClick(150, 10);
    lists::clickCell(window->PropertiesLB, lists::rowWith(window->PropertiesLB, "Discount"));
    ASSERT_EQ(window->PropertiesLBScripts->RowCount(), 1);
    // A row's text stands in its middle, and the frame lies as far below the rows as above them.
    const auto& list = *window->PropertiesLBScripts;
    const QRect row = list.cellBounds(0, 0);
    const int textFoot =
        row.top() + (row.height() + QFontMetrics(Fonts::make(list.FontName(), list.FontSize())).height()) / 2;
    EXPECT_LE(textFoot, list.Height() - row.top()) << "the name of the script that uses the property is seen whole";
}

// Narrower than its least width, as on a small screen, the window keeps each page whole across: nothing runs into what
// the design keeps it apart from, nothing is cut at the right; wide again, every control is where it was.
TEST_F(ScriptManager, NarrowEachPageStaysWholeAcrossAndWideItIsAsBefore)
{
    const auto window = open();
    click("ScriptEditor");
    const auto places = [&] {
        std::map<std::string, QRect> bounds;
        for (const auto& control : window->Controls())
            if (control->isShown())
                bounds[control->Name().toStdString()] = control->Bounds();
        return bounds;
    };
    const auto wide = places();
    std::vector<std::set<std::string>> designed;
    for (int page = 0; page < 5; ++page) {
        designed.push_back(overlapping(*window));
        press(Qt::Key_PageDown, Qt::ControlModifier);
    }

    // What the room of a small screen at double size makes of the least width: 1600 pixels, 1400, and the narrowest
    // the window goes, on a screen narrower still.
    // The GUID shows whole, in the font of its field, at the design's width and down to the window on a screen of 800
    // points, as 1600 pixels at double size give.
    // Identifiers are random and come in either case, so the widest one of their shape is measured: each of its
    // digits the widest of the sixteen in capitals.
    ASSERT_EQ(window->tfGUID->Text().size(), 36);
    const auto picture = makeRef<Picture>(1, 1);
    picture->Graphics().SetFontName(window->tfGUID->FontName());
    picture->Graphics().SetFontSize(window->tfGUID->FontSize());
    QChar widest = '0';
    for (const QChar digit : QStringLiteral("0123456789ABCDEF"))
        if (picture->Graphics().TextWidth(QString(36, digit)) > picture->Graphics().TextWidth(QString(36, widest)))
            widest = digit;
    QString widestGUID = window->tfGUID->Text();
    for (QChar& character : widestGUID)
        if (character != '-')
            character = widest;
    const auto guidFits = [&] { return picture->Graphics().TextWidth(widestGUID) + 6 <= window->tfGUID->Width(); };
    window->SetMinimumWidth(0);
    for (const int width : {1024, 1000, 784}) {
        window->SetBounds({window->Left(), window->Top(), width, window->Height()});
        EXPECT_TRUE(guidFits()) << width << ": " << window->tfGUID->Width() << " for "
                                << picture->Graphics().TextWidth(widestGUID) << " of " << widestGUID.toStdString();
    }
    for (const int width : {784, 684, 680}) {
        SCOPED_TRACE(width);
        window->SetBounds({window->Left(), window->Top(), width, window->Height()});
        for (const auto& label : {window->lblWindowName, window->lblGUID, window->lblGUID1, window->lblEditedBy}) {
            picture->Graphics().SetFontName(label->FontName());
            picture->Graphics().SetFontSize(label->FontSize());
            EXPECT_LE(picture->Graphics().TextWidth(label->Text()), label->Width()) << label->Name().toStdString();
        }
        for (int page = 0; page < 5; ++page) {
            SCOPED_TRACE(window->imPagePanelScript->SelectedPanelIndex());
            EXPECT_EQ(overlapping(*window), designed[page]);
            for (const auto& control : window->Controls()) {
                if (control->isShown() && !control->Bounds().isEmpty()) {
                    EXPECT_LE(control->Bounds().right(), window->Width()) << control->Name().toStdString();
                }
            }
            press(Qt::Key_PageDown, Qt::ControlModifier);
        }
        for (const auto& button :
             {window->PushButtonDoScript, window->PushButtonDoScriptPrecompile, window->PushButtonListErrorsClear,
              window->PushButtonScriptSave, window->PushButtonScriptCancel}) {
            EXPECT_GE(button->Width(), 80) << "room for the caption of " << button->Name().toStdString();
        }
        EXPECT_GE(window->taDescription->Width(), 80);
        EXPECT_GE(window->tfLastEdited->Width(), 115);
        const QRect lastTab = window->imTabBarScript->tabBounds(4);
        EXPECT_LE(lastTab.right(), window->imScriptBrowser->Left()) << "the HELP tab ends before the record scroller";
    }

    window->SetBounds({window->Left(), window->Top(), wide.at("imTabBarScript").width(), window->Height()});
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::script);
    EXPECT_EQ(places(), wide);
}

// Narrow, the splitter between the form and the description still goes where it is dragged, between the form's least
// width and its own place in the design, where any drag threw it to the form's least width, as the description's least
// width no longer fitted.
TEST_F(ScriptManager, NarrowTheFormsSplitterFollowsTheDrag)
{
    const auto window = open();
    window->SetMinimumWidth(0);
    window->SetBounds({window->Left(), window->Top(), 784, window->Height()});
    const auto& splitter = window->imSplitterScriptDetailsV;
    const QPoint grip(splitter->Width() / 2, splitter->Height() / 2);
    const int designed = splitter->Left();
    for (const auto& [by, to] : {std::pair{20, designed}, {-30, designed - 30}, {20, designed - 10}, {-200, 300}}) {
        drag(splitter, grip, grip + QPoint(by, 0));
        EXPECT_EQ(splitter->Left(), to) << by;
        EXPECT_EQ(window->taDescription->Left(), splitter->Left() + splitter->Width()) << by;
    }
}

TEST_F(ScriptManager, TheHelpPageShowsTheViewerAndItsArrowsInPlaceOfTheEditor)
{
    const auto window = open();
    window->imTabBarScript->imTabBarClick(450, 10);
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::help);
    EXPECT_EQ(window->htmlViewHelp->Bounds(), window->imPagePanelScript->Bounds());
    EXPECT_TRUE(window->btnNext->Visible());
    EXPECT_FALSE(window->PushButtonDoScript->Visible());
    EXPECT_FALSE(window->ScriptEditor->Visible());
    EXPECT_FALSE(canChoose("FileSave"));

    window->imTabBarScript->imTabBarClick(50, 10);
    EXPECT_EQ(window->htmlViewHelp->Width(), 1);
    EXPECT_FALSE(window->btnNext->Visible());
    EXPECT_TRUE(window->PushButtonDoScript->Visible());
    EXPECT_TRUE(window->PushButtonScriptSave->Enabled());
}

TEST_F(ScriptManager, SetTakesAPropertyOnlyWithAValueOfItsType)
{
    const auto window = open();
    window->imTabBarScript->imTabBarClick(150, 10);
    pick("PropertiesPOPType", "Integer");
    type("PropertiesTFValue", "1-5");
    type("PropertiesTFName", "Discount");
    EXPECT_FALSE(window->PropertiesPBSet->Enabled());
    type("PropertiesTFValue", "15");
    EXPECT_TRUE(window->PropertiesPBSet->Enabled());
    click("PropertiesPBSet");
    EXPECT_TRUE(window->PropertiesPBSave->Enabled());

    // A click on the page's own tab asks before the list is loaded afresh.
    answer("Yes");
    window->imTabBarScript->imTabBarClick(150, 10);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changed properties?")));
    EXPECT_EQ(value("SELECT PropertyValue FROM im_customproperties WHERE PropertyName = 'Discount'").StringValue(),
              "15");
    EXPECT_GE(lists::rowWith(window->PropertiesLB, "Discount"), 0);

    // Sorted otherwise, each row is still saved as its own property.
    window->PropertiesLB->PressHeader(0);
    window->PropertiesLB->PressHeader(0);
    ASSERT_NE(lists::rowWith(window->PropertiesLB, "Discount"), 0);
    lists::clickCell(window->PropertiesLB, lists::rowWith(window->PropertiesLB, "Discount"));
    type("PropertiesTFValue", "20");
    click("PropertiesPBSet");
    click("PropertiesPBSave");
    EXPECT_THAT(rows("SELECT PropertyName, PropertyValue FROM im_customproperties WHERE PropertyValue <> ''"),
                ElementsAre("Discount|20"));
}

// A save that fails when the page is left or loaded afresh keeps what was set, and asks again the next time.
TEST_F(ScriptManager, PropertiesThatCouldNotBeSavedStayInTheList)
{
    const auto window = open();
    window->imTabBarScript->imTabBarClick(150, 10);
    pick("PropertiesPOPType", "Integer");
    type("PropertiesTFName", "Discount");
    type("PropertiesTFValue", "15");
    click("PropertiesPBSet");
    // Its own tab, then the scripts page.
    for (const int tab : {150, 50}) {
        answer("Yes");
        {
            const FailingStatement failure(imDB::connection(), 1, "INSERT");
            window->imTabBarScript->imTabBarClick(tab, 10);
        }
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changed properties?"), HasSubstr("ERROR")));
        EXPECT_GE(lists::rowWith(window->PropertiesLB, "Discount"), 0);
        EXPECT_TRUE(window->PropertiesPBSave->Enabled());
    }
    answer("Yes");
    window->imTabBarScript->imTabBarClick(150, 10);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to save changed properties?")));
    EXPECT_EQ(value("SELECT PropertyValue FROM im_customproperties WHERE PropertyName = 'Discount'").StringValue(),
              "15");
}

TEST_F(ScriptManager, ShowOpensAScriptThatUsesThePropertyAtItsFirstMention)
{
    storeScript("Pricing", "Dim p As Integer\rp = GetPropertyInt(\"Discount\")");
    execute("INSERT INTO im_customproperties (PropertyName, PropertyValue, PropertyType) VALUES ('Discount', '15', "
            "'Integer')");
    const auto window = open();
    window->imTabBarScript->imTabBarClick(150, 10);
    EXPECT_FALSE(window->PropertiesPBShowInScript->Enabled()) << "nothing is picked that it could show";
    lists::clickCell(window->PropertiesLB, lists::rowWith(window->PropertiesLB, "Discount"));
    ASSERT_EQ(window->PropertiesLBScripts->RowCount(), 1);
    EXPECT_FALSE(window->PropertiesPBShowInScript->Enabled()) << "no script is picked yet";
    lists::clickCell(window->PropertiesLBScripts, 0);
    EXPECT_TRUE(window->PropertiesPBShowInScript->Enabled());
    click("PropertiesPBShowInScript");
    EXPECT_EQ(window->imPagePanelScript->SelectedPanelIndex(), WindowScriptClass::Page::script);
    EXPECT_EQ(window->ScriptName(), "Pricing");
    Ref<RichInsertionOffset> start, end;
    window->ScriptEditor->getDoc()->getSelectionRange(start, end);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(window->ScriptEditor->getDoc()->getText(*start, *end), "Discount");
}

TEST_F(ScriptManager, AFieldsScriptOpensOnTheFieldsGuid)
{
    imScript script("DataBoxInsert", {});
    script.imEditScript();
    const auto window = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->tfGUID->Text(), "C05B0C75-E449-4752-AB16-65693A6A00A1");
    EXPECT_EQ(window->coScriptName->Text(), "Record insert in databox");
    typeCode("MsgBox \"inserted\"");
    click("PushButtonScriptSave");
    EXPECT_EQ(stored("ScriptName", "C05B0C75-E449-4752-AB16-65693A6A00A1"), "Record insert in databox");
}

TEST_F(ScriptManager, AFieldsScriptOpensFromLayoutModeOnTheFieldsGuid)
{
    const auto field = Main::WindowMain->find("imTF_adr_Linkbox");
    ASSERT_TRUE(field);
    field->HasScript = true;
    choose("AdminModifyScreenLayoutEdit");
    ASSERT_TRUE(waitUntil([] { return imUI::isLayouting(); }));
    settle();
    const auto overlay = field->FldProperties->ov.lock();
    ASSERT_TRUE(overlay);
    answerMenu("Edit Script");
    mouseDown(overlay, {20, 10}, Qt::RightButton);
    mouseUp(overlay, {20, 10}, Qt::RightButton);
    const auto window = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->tfGUID->Text(), field->GUID);
    EXPECT_EQ(window->tfControlName->Text(), "imTF_adr_Linkbox");
    window->closeWithoutAsking();
    choose("AdminModifyScreenLayoutCancel");
    waitUntil([] { return !imUI::isLayouting(); });
}

// A template imported again under its name replaces the stored one, and what export writes is the new one.
TEST_F(ScriptManager, AnExportAfterAReplacingImportWritesTheNewTemplate)
{
    const FolderItem folder = files();
    const FolderItem file = folder.Child("Letter.rtf");
    const FolderItem exported = folder.Child("Exported.rtf");
    file.writeAll("{\\rtf1 first}");
    choose("ScriptManageTemplates");
    const auto window = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(window);
    answerFile(file.NativePath());
    click("pbTemplateAdd");
    const auto list = find<DesktopListBox>("imListboxTemplates");
    lists::clickCell(list, lists::rowWith(list, "Letter.rtf"));

    file.writeAll("{\\rtf1 second}");
    answerFile(file.NativePath());
    answer("Import");
    click("pbTemplateAdd");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to replace?")));
    lists::clickCell(list, lists::rowWith(list, "Letter.rtf"));
    answerFile(exported.NativePath());
    click("pbTemplateExport");
    EXPECT_EQ(exported.readAll(), "{\\rtf1 second}");
    EXPECT_THAT(messages(), IsEmpty());

    // Cancel at the question keeps the stored template, and is no error.
    file.writeAll("{\\rtf1 third}");
    answerFile(file.NativePath());
    answer("Cancel");
    click("pbTemplateAdd");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to replace?")));

    // A drag out of the list carries the pressed row's file; dropped back on the list, it imports nothing.
    const QStringList dragged = drags::dragFilesOut(lists::cell(list, lists::rowWith(list, "Letter.rtf")));
    ASSERT_EQ(dragged.size(), 1);
    EXPECT_EQ(FolderItem(dragged[0]).readAll(), "{\\rtf1 second}");
    drags::dragAndDrop(lists::cell(list, 0), lists::cell(list, 0));
    EXPECT_EQ(count("im_templates"), 1);
    // A file dropped from elsewhere is imported.
    const FolderItem other = folder.Child("Invoice.rtf");
    other.writeAll("{\\rtf1 invoice}");
    drags::dropFiles(lists::cell(list, 0), {other.NativePath()});
    EXPECT_EQ(count("im_templates"), 2);
    EXPECT_THAT(messages(), IsEmpty());
}

// The templates are stored in the database too: during a filing an import, a dropped file and a removal say at once
// that nothing was changed, before a file is chosen or a question asked, where each waited a second and failed, the
// removal after its question. Once the filing has ended each is made.
TEST_F(ScriptManager, TheTemplatesChangesDuringAFilingSayWhyAtOnce)
{
    const FolderItem folder = files();
    const FolderItem letter = folder.Child("Letter.rtf");
    const FolderItem invoice = folder.Child("Invoice.rtf");
    letter.writeAll("{\\rtf1 letter}");
    invoice.writeAll("{\\rtf1 invoice}");
    const auto names = [] { return rows("SELECT DotName FROM im_templates ORDER BY DotName"); };
    choose("ScriptManageTemplates");
    const auto window = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(window);
    const auto list = find<DesktopListBox>("imListboxTemplates");
    drags::dropFiles(Target(list), {letter.NativePath()});
    ASSERT_THAT(names(), ElementsAre("Letter.rtf"));

    HeldFiling held;
    const auto progress = held.fileHalfAMillion("1");
    ASSERT_TRUE(progress);
    activate(*window->shell());
    click("pbTemplateAdd");
    drags::dropFiles(lists::cell(list, 0), {invoice.NativePath()});
    lists::clickCell(list, lists::rowWith(list, "Letter.rtf"));
    click("pbTemplateRemove");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Nothing was changed"), HasSubstr("Nothing was changed"),
                                        HasSubstr("Nothing was changed")));
    EXPECT_THAT(names(), ElementsAre("Letter.rtf"));
    EXPECT_THAT(lists::column(list), ElementsAre("Letter.rtf"));

    held.letGo();
    ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
    drags::dropFiles(lists::cell(list, 0), {invoice.NativePath()});
    EXPECT_THAT(names(), ElementsAre("Invoice.rtf", "Letter.rtf"));
    lists::clickCell(list, lists::rowWith(list, "Letter.rtf"));
    answer("Delete");
    click("pbTemplateRemove");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to remove")));
    EXPECT_THAT(names(), ElementsAre("Invoice.rtf"));
    progress->closeWithoutAsking();
}

// A filing or another program's write that begins while an import asks whether to replace a stored template keeps the
// database from being changed: the message says why the template was not imported, where it said only that it was not.
TEST_F(ScriptManager, AnImportThatAFilingOrAnotherProgramKeepsOutSaysWhy)
{
    choose("ScriptManageTemplates");
    const auto window = DesktopWindow::front().as<WindowScriptClass>();
    ASSERT_TRUE(window);
    const FolderItem letter = files().Child("Letter.rtf");
    letter.writeAll("{\\rtf1 letter}");
    answerFile(letter.NativePath());
    click("pbTemplateAdd");
    ASSERT_EQ(count("im_templates"), 1);
    letter.writeAll("{\\rtf1 second}");
    for (const char* holder : {"Records are being filed", "Another program is writing"}) {
        SCOPED_TRACE(holder);
        HeldFiling held;
        Ref<WindowProgress> progress;
        std::optional<AnotherProgramsWrite> other;
        answerFile(letter.NativePath());
        answerMessageWith([&] {
            if (std::string_view(holder).ends_with("filed"))
                progress = held.fileHalfAMillion("1");
            else
                other.emplace();
            press(Qt::Key_Return);
        });
        click("pbTemplateAdd");
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("Do you want to replace?"),
                                            AllOf(HasSubstr("Template not imported"), HasSubstr(holder),
                                                  HasSubstr("Nothing was changed"))));
        EXPECT_EQ(count("im_templates"), 1);
        held.letGo();
        other.reset();
        ASSERT_TRUE(waitUntil([] { return !imProgress::IsFilingUnderWay(); }, 60000));
        if (progress)
            progress->closeWithoutAsking();
        activate(*window->shell());
    }
}

TEST_F(ScriptManager, AnExportThatCannotBeWrittenSaysSo)
{
    const FolderItem folder = files();
    const FolderItem file = folder.Child("Letter.rtf");
    file.writeAll("{\\rtf1 letter}");
    choose("ScriptManageTemplates");
    answerFile(file.NativePath());
    click("pbTemplateAdd");
    const auto list = find<DesktopListBox>("imListboxTemplates");
    lists::clickCell(list, lists::rowWith(list, "Letter.rtf"));
    answerFile(folder.Child("missing").Child("Letter.rtf").NativePath());
    click("pbTemplateExport");
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ScriptManager, AnAppleScriptIsKeptAndShownButSaysPlainlyThatItCannotRunHere)
{
    const FolderItem folder = files();
    const FolderItem file = folder.Child("Hello.applescript");
    file.writeAll("display dialog \"Hello\"");
    const auto window = open();
    window->imTabBarScript->imTabBarClick(350, 10);
    answerFile(file.NativePath());
    click("pbAppleScriptAdd");
    const auto list = find<DesktopListBox>("imListboxAppleScripts");
    lists::clickCell(list, lists::rowWith(list, "Hello.applescript"));
    EXPECT_EQ(find<DesktopTextArea>("imTAAppleScript")->Text(), "display dialog \"Hello\"");
    click("pbAppleScriptRun");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("cannot run on this system")));
}

} // namespace
