/*
 * Checks the four menu bars of the program (main, link window, script window, login) in two ways:
 * as fixed trees of items with names, captions and keys, and as commands that can be chosen or not
 * in a given state. The tree checks walk a bar recursively, parents before children, through
 * collectItems or describe. The state checks bring the running program into a state with search,
 * command, choose or become, and then filter a list of item names through choosable. Since
 * choosable asks about the state of that moment, the order of these steps within a test matters.
 * Values changed for a test are held by scope objects that put them back at its end.
 */
#include "command_fixture.h"

#include "core/app/app.h"
#include "core/log/log_window.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "windows/main/menus/menu_enabling.h"
#include "windows/script/script_menus.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/state/aspect_settings.h"

#include <QKeySequence>

namespace {

using testing::SizeIs;
using Names = std::vector<std::string>;

// Appends the items below the given menu depth first, a holder before its own items, so the result
// has the order in which the bar reads from top to bottom. The given menu itself is not added.
void collectItems(const DesktopMenuItem& menu, bool withSeparators, std::vector<Ref<DesktopMenuItem>>& all)
{
    for (const auto& item : menu.items()) {
        // An item without a name is not collected, since the callers look items up and report them
        // by name. Separators have names too, and are kept only on request.
        if ((withSeparators || !item->isSeparator()) && !item->Name().isEmpty())
            all.push_back(item);
        // The descent stands outside the condition, so the named items below an unnamed holder are
        // still found.
        collectItems(*item, withSeparators, all);
    }
}

// Flattens a bar into one list. The submenu holders are in it beside the commands, so a caller
// that wants commands only must test Count() == 0 itself.
std::vector<Ref<DesktopMenuItem>> itemsOf(const Ref<DesktopMenuBar>& bar, bool withSeparators = false)
{
    std::vector<Ref<DesktopMenuItem>> all;
    collectItems(*bar, withSeparators, all);
    return all;
}

// Fixture of the menu tests. It adds to CommandTest only the filter with which a whole list of
// items is checked in one comparison.
class Menus : public CommandTest {
protected:
    // Keeps the given order and any name given twice, so a result can be compared directly with an
    // ordered list. The names are taken by value because the filter erases from them.
    static Names choosable(Names names)
    {
        std::erase_if(names, [](const std::string& name) { return !canChoose(name.c_str()); });
        return names;
    }
};

// Within each menu, a marked letter chooses one item: a letter marked twice would only move between them.
void expectUniqueAccessKeys(const DesktopMenuItem& menu)
{
    // Made anew for each call, and so for each menu: "&Copy" in one menu and "&Check for Updates"
    // in another do not clash.
    TextSet keys;
    for (const auto& item : menu.items()) {
        SCOPED_TRACE(item->Text().toStdString());
        // The letter after the first "&" is the access key: "Cu&t" gives "t". A caption without a
        // mark, or with the mark as its last character, has no key and is passed over.
        if (const qsizetype mark = item->Text().indexOf('&'); mark >= 0 && mark + 1 < item->Text().size()) {
            EXPECT_TRUE(keys.insert(item->Text().at(mark + 1)).second);
        }
        // The items below this one are judged among themselves, with a fresh set.
        expectUniqueAccessKeys(*item);
    }
}

TEST_F(Menus, NoBarHasANameOrAShortcutTwice)
{
    for (const auto& bar : {MenuBarMain(), MenuBarLink(), MenuBarScript(), MenuBarLogin()}) {
        TextSet names;
        std::set<int> shortcuts;
        // Separators are included because their names have to be unique in the bar as well, like
        // "UntitledSeparator5" and "UntitledSeparator2".
        for (const auto& item : itemsOf(bar, true)) {
            SCOPED_TRACE(item->Name().toStdString());
            EXPECT_TRUE(names.insert(item->Name()).second);
            // Commands are looked up by name throughout these tests, so the lookup has to lead
            // back to the very item that the walk met, not to another one of the same name.
            EXPECT_EQ(bar->find(item->Name()), item);
            // An empty shortcut ends the condition before the insertion, so the many items without
            // a key do not count as duplicates of each other. toCombined puts key and modifiers
            // into one number, which tells Ctrl+Z from Ctrl+Shift+Z.
            EXPECT_TRUE(item->Shortcut().isEmpty() || shortcuts.insert(item->shortcutKeys().toCombined()).second);
        }
        // Every menu of the bar opens by its own key with Alt.
        TextSet accessKeys;
        for (const auto& menu : bar->items()) {
            SCOPED_TRACE(menu->Text().toStdString());
            const qsizetype mark = menu->Text().indexOf('&');
            // Unlike the items further down, a menu of the bar must have a mark. The check is an
            // ASSERT because the next line reads the character after the mark, which would lie
            // outside the text if there were none.
            ASSERT_TRUE(mark >= 0 && mark + 1 < menu->Text().size());
            EXPECT_TRUE(accessKeys.insert(menu->Text().at(mark + 1)).second);
        }
        // Goes over the menus of the bar once more, and then over the items within them, where a
        // mark may be absent.
        expectUniqueAccessKeys(*bar);
    }
}

// The letter's case and the doubled Command of Quit are part of how a shortcut is written, not of the key.
TEST_F(Menus, ShortcutsAreWrittenAsTheBarsGiveThemAndSomeItemsAreLeftToTheWindow)
{
    // The bar belongs to each row because one name can have different keys in different bars:
    // EditClearResults is "Cmd+y" in the main bar and "Cmd+Option+l" in the link bar.
    const std::tuple<Ref<DesktopMenuBar>, const char*, const char*> shortcuts[] = {
        {MenuBarMain(), "EditRegister", "Cmd+r"},
        {MenuBarMain(), "EditShowRegistrations", "Cmd+l"},
        {MenuBarMain(), "EditCancel", "Cmd+e"},
        {MenuBarMain(), "EditClearResults", "Cmd+y"},
        {MenuBarMain(), "WebBookings", "Cmd+b"},
        {MenuBarMain(), "FileQuit", "Cmd+Cmd+Q"},
        {MenuBarLink(), "FileQuit", "Cmd+Cmd+Q"},
        {MenuBarLogin(), "FileQuit", "Cmd+Cmd+Q"},
        {MenuBarLink(), "EditClearResults", "Cmd+Option+l"},
    };
    // Compares the stored text of the shortcut, not the key it stands for. "Cmd+R" instead of
    // "Cmd+r" would fail here, although the key pressed is the same.
    for (const auto& [bar, name, shortcut] : shortcuts)
        EXPECT_EQ(bar->find(QString(name))->Shortcut().toStdString(), shortcut) << name;

    const auto bar = MenuBarMain();
    // Items that are neither enabled automatically nor enabled as built: the extended search, and
    // the holder of the modul imports, to which the loop below adds the imports themselves.
    std::vector<Ref<DesktopMenuItem>> disabled = {bar->find(MenuItem::EditSearchExtended),
                                                  bar->find(MenuItem::AdminScreenFieldsImportModul)};
    for (const auto& item : bar->find(MenuItem::AdminScreenFieldsImportModul)->items())
        disabled.push_back(item);
    for (const auto& item : disabled) {
        EXPECT_FALSE(item->AutoEnabled()) << item->Name().toStdString();
        EXPECT_FALSE(item->Enabled()) << item->Name().toStdString();
    }
    // For the exports only AutoEnabled is checked. Whether they are enabled changes with the
    // user's level: a database administrator can choose ExportModulEvent, a superuser cannot.
    for (const auto& item : bar->find(MenuItem::AdminScreenFieldsExportModul)->items())
        EXPECT_FALSE(item->AutoEnabled()) << item->Name().toStdString();
}

// Lists the commands for which the main window has no handler and compares them with the known
// exceptions. A new item without a handler appears in the list by its name and fails the test.
TEST_F(Menus, EveryCommandOfTheMainBarHasAHandler)
{
    Names unanswered;
    // Only items without a submenu are commands, so holders are skipped by their count. The modul
    // imports and the editor of the script menu are left out beforehand, whether or not they have
    // a handler.
    for (const auto& item : itemsOf(MenuBarMain()))
        if (item->Count() == 0 && !item->Name().startsWith("ImportModul") && item->Name() != "ScriptMenuEdit" &&
            !Main::WindowMain->hasMenuHandler(item->Name()))
            unanswered.push_back(item->Name().toStdString());
    // The exceptions stand in the order of the bar, because itemsOf keeps it. Having no handler in
    // the window does not make an item unavailable: FileQuit is in this list and can still be
    // chosen.
    EXPECT_THAT(unanswered, ElementsAre("FileQuit", "EditUndo", "EditRedo", "EditCut", "EditCopy", "EditPaste",
                                        "EditSelectAll", "EditClear", "EditSearchExtended", "ViewScriptWindows"));
}

// Takes the same items through three states: an empty list, a selected address, and an address
// being edited.
TEST_F(Menus, ItemsFollowTheSelectionAndTheEditState)
{
    // The sample mixes items that need a selection, items that need an edit, and items that none
    // of the three states makes available, such as EditSearchExtended and ImportModulEvent. The
    // expected lists below follow this order.
    const Names items = {"FileOpen",
                         "FilePrintLabel",
                         "EditShowRegistrations",
                         "EditInsertNew",
                         "EditDelete",
                         "EditSave",
                         "EditClearResults",
                         "ViewModulEvents",
                         "ViewRestore1",
                         "AdminScreenFieldsRESET",
                         "ExportModulEvent",
                         "ImportModulEvent",
                         "AdminModifyScreenLayoutSave",
                         "EditSearchExtended"};
    EXPECT_THAT(choosable(items), ElementsAre("FileOpen", "EditInsertNew", "ViewModulEvents", "ViewRestore1",
                                              "AdminScreenFieldsRESET", "ExportModulEvent"));
    // The search leaves an address selected. That adds the four items that work on an address or
    // on results: FilePrintLabel, EditShowRegistrations, EditDelete and EditClearResults, so six
    // items become ten.
    search("meier");
    EXPECT_THAT(choosable(items), ElementsAre("FileOpen", "FilePrintLabel", "EditShowRegistrations", "EditInsertNew",
                                              "EditDelete", "EditClearResults", "ViewModulEvents", "ViewRestore1",
                                              "AdminScreenFieldsRESET", "ExportModulEvent"));
    // Ctrl+M is EditModify. During the edit, saving becomes possible and whatever would lead away
    // from the record is withdrawn; printing the label remains.
    command(Qt::Key_M);
    EXPECT_THAT(choosable(items), ElementsAre("FilePrintLabel", "EditSave"));
}

TEST_F(Menus, ItemsFollowTheUsersLevel)
{
    // Needed before the levels are compared: without a selected address EditModify and
    // EditClearResults would be unavailable at any level, and the prefixes below would not fit.
    search("meier");
    // Sorted by the level required, the lowest first, so that what a level may do is a prefix of
    // this list. A new item has to go where its level ends, and the counts below have to be raised
    // to match.
    const Names items = {"EditClearResults", "EditRegister",       "EditModify",    "ScriptManageScripts",
                         "HelpScripting",    "ExportModulAddress", "AdminSaveLists"};
    // The number is the length of the allowed prefix. A user has 3: EditClearResults, EditRegister
    // and EditModify. A guest has 1, which is EditClearResults alone.
    for (const auto& [level, allowed] :
         {std::pair{Level::dbadmin, 7}, {Level::superuser, 5}, {Level::user, 3}, {Level::guest, 1}}) {
        become(level);
        EXPECT_EQ(choosable(items), Names(items.begin(), items.begin() + allowed));
    }
}

TEST_F(Menus, TheCommandsThemselvesRefuseAGuestAlsoUnderTheLinkWindow)
{
    // The address selected here gives the commands for modifying, deleting and duplicating
    // something to act on, so that nothing but the level can hold them back.
    search("meier");
    // Managing scripts needs a superuser; a plain user is refused like a guest.
    using Actions = imMenuToolbarActions;
    // The second value is the number of script windows open after both calls: none for a user, and
    // for a superuser two, the script manager and the script help.
    for (const auto& [level, opened] : {std::pair{Level::user, 0}, {Level::superuser, 2}}) {
        become(level);
        Actions::imScriptsManageScript();
        Actions::showScriptHelp();
        EXPECT_THAT(Actions::scriptWindows(), SizeIs(opened));
        // Closes what this pass opened, so that the next count starts from zero.
        Actions::imWindowScriptsCloseAll();
    }
    become(Level::guest);
    // The functions are called directly, past the menu and its disabled items, so each one has to
    // check the level itself.
    for (const auto run : std::initializer_list<void (*)()>{
             Actions::imEditInsert, Actions::imEditModify, Actions::imEditDelete, Actions::imEditDuplicate,
             Actions::imLinkAddInfoToRecord, Actions::imScriptsManageScript, Actions::showScriptHelp,
             Actions::imModifyLayout, Actions::imAdminImportScreenSettingsDatabaseRESET,
             Actions::imFileSendDatabaseByEmail})
        run();
    // None of the calls has started an edit. Together with the next check this shows that the
    // refusal is silent: the state is unchanged and the guest gets no message.
    EXPECT_TRUE(imUI::isBrowsing());
    EXPECT_THAT(messages(), IsEmpty());

    // Only the flag is set, no link window is opened. The user is still a guest, and the script
    // items have to stay unavailable with the flag on as well. The old value returns at the end of
    // the test.
    const ScopedValue linkWindowShown(Main::WindowMain->imWindowLinkIsVisible, true);
    EXPECT_THAT(choosable({"ScriptManageScripts", "HelpScripting"}), IsEmpty());
}

// The user's own entries are built anew at each opening of the bar; a minimized window and the script help have none.
TEST_F(Menus, TheScriptMenuListsTheUsersScriptsUnlessTheWindowIsMinimized)
{
    // The row has to be there before the menu is next opened, since the entries are read from the
    // table at that time.
    imDB::imTempTables->ExecuteSQL("INSERT INTO scriptmenu (parentId, IsMenuFolder, MenuIndex, MenuName, BoxName, "
                                   "Modul, IsGlobalMenu, PermissionLevel) VALUES (0, 0, 1, 'Move to Bern', "
                                   "'MenuBarMain', 'address', 1, 3)");
    // Counts the entries by caption in the bar as it stands, without opening it. This is what lets
    // the test see that the entries are gone before an opening could build them again.
    const auto listed = [] {
        const auto items = MenuBarMain()->find(MenuItem::ScriptMenu)->items();
        return std::ranges::count_if(items, [](const auto& item) { return item->Text() == "Move to Bern"; });
    };
    EXPECT_TRUE(canChoose("Move to Bern"));
    Main::WindowMain->Minimize();
    settle();
    // An ASSERT, because the two checks that follow mean something only if the window has really
    // been minimized by the time the events are handled.
    ASSERT_TRUE(Main::WindowMain->IsMinimized());
    EXPECT_EQ(listed(), 0) << "minimizing takes the entries away at once";
    // Prepares the menus as an opening would. While the window is minimized this must not bring
    // the entries back.
    enableMainMenus(*Main::WindowMain);
    EXPECT_EQ(listed(), 0);
    Main::WindowMain->Restore();
    settle();
    EXPECT_TRUE(canChoose("Move to Bern"));

    // Each way into the script manager takes them away too, until the menu is opened again.
    for (const auto open :
         {imMenuToolbarActions::showScriptHelp, imMenuToolbarActions::imScriptsManageScript,
          imMenuToolbarActions::imScriptsManageTemplates, imMenuToolbarActions::imScriptsManageProperties}) {
        // Each pass has to build the entries again, because the window opened in the pass before
        // took them away. The ASSERT that follows makes sure that there is something to remove;
        // otherwise a count of 0 would prove nothing.
        enableMainMenus(*Main::WindowMain);
        ASSERT_EQ(listed(), 1);
        open();
        // Shows that the call has opened its window. The number is 1 in each pass only because the
        // pass ends by closing the script windows.
        ASSERT_THAT(imMenuToolbarActions::scriptWindows(), SizeIs(1));
        EXPECT_EQ(listed(), 0);
        imMenuToolbarActions::imWindowScriptsCloseAll();
    }
}

TEST_F(Menus, ShortcutsSwitchOnlyToModulesThatAreOn)
{
    // Text left in the search field, so that the check below can tell that the switch of modul has
    // cleared it.
    type("searchfield", "left over");
    // Ctrl+5 is ViewModulFinances. The switch also has to reach the search field, whose label then
    // names the modul.
    command(Qt::Key_5);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::finance);
    EXPECT_EQ(find<DesktopTextField>("searchfield")->Text(), "");
    EXPECT_EQ(toolbar()->item("searchfield")->Label(), "Find finance");

    // Turns the events modul off until the end of the test. Ctrl+2 would otherwise switch to it;
    // now the modul shown has to stay finance, and the export of the events is unavailable too.
    const ScopedValue eventsOff(App().vMODUL_EVENT, false);
    command(Qt::Key_2);
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::finance);
    EXPECT_FALSE(canChoose("ExportModulEvent"));
}

TEST_F(Menus, ArrangementsAreSavedRestoredAndReset)
{
    // Shows the infos, so that the arrangement saved as view 2 carries a modul that can be
    // recognized later.
    command(Qt::Key_3);
    choose("MainViewSettingsSave2");
    // Moves away from the infos first. Without this step the restore would pass even if it did
    // nothing.
    command(Qt::Key_1);
    choose("ViewRestore2");
    EXPECT_EQ(dataBox().imGetActiveModul(), imModul::info);
    EXPECT_TRUE(Main::WindowMain->Visible());

    // After the reset, the click on the view segment must not lead to the infos again, which is
    // how the test sees that the saved arrangement is gone.
    choose("ViewSettingsReset");
    toolbars::clickSegment("view", 1);
    EXPECT_NE(dataBox().imGetActiveModul(), imModul::info);

    // Without a settings object the load ends in an exception. The window is checked once more
    // after it, because a load that breaks off must not leave the window hidden.
    const ScopedValue<Ref<imUI::imAspectSettings>> loadingFails(imUI::imAspectSettings1, nullptr);
    EXPECT_THROW(imMenuToolbarActions::imAspectSettingsLoad(0), NilObjectException);
    EXPECT_TRUE(Main::WindowMain->Visible());
}

TEST_F(Menus, TheLayoutIsExportedAndTheLogOpens)
{
    // The file is shown in its folder by a desktop that takes the request.
    desktop::interceptOpening([](const QString&) { return true; });
    // Takes the interception away even if an ASSERT leaves the test early, so that later tests do
    // not run with this one.
    const ScopeExit desktopBack([] { desktop::interceptOpening({}); });
    // Both exports run the same way, each into an empty folder named after its item, so that the
    // file found there can only come from that export.
    for (const QString item : {"AdminScreenFieldsExport", "ExportModulEvent"}) {
        const FolderItem folder(support::inHome(item));
        folder.CreateFolder();
        // The answer to the file dialog has to be prepared before the command that shows the
        // dialog is chosen.
        answerFile(folder.Child("layout").NativePath());
        choose(item);
        // Stops the test if there is not exactly one file, since the next line takes the first.
        // The messages of the program are printed with the failure, as they may say why nothing
        // was written.
        ASSERT_EQ(folder.Children().size(), 1u) << testing::PrintToString(messages());
        EXPECT_GT(folder.Children().front().Length(), 0);
    }
    choose("imMiLog");
    EXPECT_TRUE(DesktopWindow::front().as<WindowAdminLog>());
}

TEST_F(Menus, ClearingEmptiesTheResultsAndTheTemporaryFolder)
{
    search("meier");
    // Puts a file into the temporary folder, so that finding it empty afterwards shows that the
    // command has emptied it.
    App().vFolderTemp.Child("opened.txt").writeText("attachment");
    // Ctrl+Y is EditClearResults. Besides the list and the folder it clears the search text and
    // puts the focus back into the search field, ready for the next search.
    command(Qt::Key_Y);
    EXPECT_EQ(list()->RowCount(), 0);
    EXPECT_THAT(App().vFolderTemp.Children(), IsEmpty());
    EXPECT_EQ(find<DesktopTextField>("searchfield")->Text(), "");
    EXPECT_EQ(Main::WindowMain->Focus(), find("searchfield"));
}

} // namespace

namespace {

// One line for each item of a bar, in menu order: its name and caption (a separator shows as "-" and its name), and its
// keys; the items of a submenu are indented under their holder.
void describe(const DesktopMenuItem& menu, const QString& indent, QStringList& lines)
{
    // Writes an item before the items below it, so the lines read like the opened menu.
    for (const auto& item : menu.items()) {
        QString line = indent + (item->isSeparator() ? "- " + item->Name() : item->Name() + " " + item->Text());
        // The key is written from its parsed form in Qt's portable notation, which does not depend
        // on the system's language. "Cmd+Cmd+Q" becomes [Ctrl+Q], and "Cmd+Option+l" becomes
        // [Ctrl+Alt+L].
        if (!item->Shortcut().isEmpty())
            line += " [" + QKeySequence(item->shortcutKeys()).toString(QKeySequence::PortableText) + "]";
        lines << line;
        describe(*item, indent + "  ", lines);
    }
}

// Starts below the bar, which gets no line of its own, so its menus stand without an indent and
// their items with two blanks.
QStringList describe(const Ref<DesktopMenuBar>& bar)
{
    QStringList lines;
    describe(*bar, {}, lines);
    return lines;
}

TEST_F(Menus, EachBarHasItsItemsCaptionsAndKeysInOrder)
{
    // The keys are those a user presses here: Command is Control and Option is Alt.
    const QStringList main = {
        "FileMenu &File",
        "  FileNew New Database… [Ctrl+N]",
        "  FileOpen Open Database… [Ctrl+O]",
        "  - UntitledSeparator5",
        "  FileCreateAlias Create Alias On Desktop",
        "  - UntitledSeparator2",
        "  FilePrintLabelSetup Label Printer Setup … [Ctrl+Shift+P]",
        "  FilePrintLabel Print Label [Ctrl+P]",
        "  FileSendEmail Send Email",
        "  FileQuit Quit [Ctrl+Q]",
        "EditMenu &Edit",
        "  EditRegister Register [Ctrl+R]",
        "  EditShowRegistrations Show Registrations [Ctrl+L]",
        "  - UntitledSeparator4",
        "  EditUndo &Undo [Ctrl+Z]",
        "  EditRedo R&edo [Ctrl+Shift+Z]",
        "  - UntitledMenu1",
        "  EditCut Cu&t [Ctrl+X]",
        "  EditCopy &Copy [Ctrl+C]",
        "  EditPaste &Paste [Ctrl+V]",
        "  EditSelectAll Select &All [Ctrl+A]",
        "  EditClear Clear",
        "  - UntitledSeparator6",
        "  EditInsertNew Insert New [Ctrl+I]",
        "  EditModify Modify [Ctrl+M]",
        "  EditDelete Delete [Ctrl+D]",
        "  EditSave Save [Ctrl+S]",
        "  EditCancel Cancel [Ctrl+E]",
        "  - UntitledSeparator13",
        "  EditDuplicateRecord Duplicate Record",
        "  - UntitledMenu0",
        "  EditFind Find [Ctrl+F]",
        "  EditSearchExtended Search Extended…",
        "  EditClearResults Clear Results [Ctrl+Y]",
        "  EditOptions Preferences… [Ctrl+,]",
        "ViewMenu &View",
        "  imMiLog Show Log…",
        "  ViewModul View Modul",
        "    ViewModulAddresses Addresses [Ctrl+1]",
        "    ViewModulEvents Events [Ctrl+2]",
        "    ViewModulInfos Infos [Ctrl+3]",
        "    ViewModulItems Items [Ctrl+4]",
        "    ViewModulFinances Finances [Ctrl+5]",
        "    ViewModulLocations Locations [Ctrl+6]",
        "  - UntitledSeparator14",
        "  ViewSelectListColumns Select List Columns",
        "  ViewSelectLinkedListColumns Select Linked List Columns",
        "  - UntitledSeparator15",
        "ScriptMenu &Script",
        "  ScriptManageScripts &New Script Manager",
        "  ScriptManageTemplates New Template Manager",
        "  ScriptManageProperties New Properties Manager",
        "WebMenu We&b",
        "  WebBookings Bookings [Ctrl+B]",
        "AdminMenu &Administration",
        "  AdminModifyScreenLayoutEdit Modify Layout",
        "  AdminModifyScreenLayoutCancel Cancel Layout",
        "  AdminModifyScreenLayoutSave Save Layout",
        "  AdminModifyScreenLayoutLinkEdit Modify Layout of Registration Dialog",
        "  - UntitledSeparator8",
        "  AdminSelectAllControls Select All Controls",
        "  AdminDeleteSelected Delete Selected",
        "  AdminShowVisibleArea Show Visible Area Delimiters",
        "  - UntitledSeparator11",
        "  AdminTranslateCustomTexts Translate Custom Texts",
        "  - UntitledSeparator7",
        "  AdminScreenFieldsRESET Reset Configuration To Defaults…",
        "  AdminScreenFieldsExport Export Configuration …",
        "  AdminScreenFieldsImport Import Configuration …",
        "  AdminScreenFieldsExportModul Export Modul Configuration",
        "    ExportModulAddress ADDRESS",
        "    ExportModulEvent EVENT",
        "    ExportModulInfo INFO",
        "    ExportModulItem ITEM",
        "    ExportModulFinance FINANCE",
        "    ExportModulLocation LOCATION",
        "  AdminScreenFieldsImportModul Import Modul Configuration",
        "    ImportModulAddress ADDRESS",
        "    ImportModulEvent EVENT",
        "    ImportModulInfo INFO",
        "    ImportModulItem ITEM",
        "    ImportModulFinance FINANCE",
        "    ImportModulLocation LOCATION",
        "  - UntitledSeparator12",
        "  AdminShowFolder Show Folder",
        "    AdminUnveilDataFolder Data",
        "    - UntitledSeparator0",
        "    AdminUnveilBackupFolder Backups",
        "    AdminUnveilDownloadsFolder Downloads",
        "    AdminUnveilScriptsFolder Scripts",
        "    AdminUnveilTemplatesFolder Templates",
        "  - UntitledSeparator",
        "  AdminEnableModules Admin Preferences …",
        "  AdminSaveListcolumns Save Listcolumns As Defaults",
        "  AdminSaveLists Save Lists as Defaults",
        "WindowMenu &Window",
        "  ViewMinimize Minimize",
        "  - UntitledSeparator10",
        "  MainViewViewSettings Save Window Settings",
        "    MainViewSettingsSave1 Save to view 1",
        "    MainViewSettingsSave2 Save to view 2",
        "    MainViewSettingsSave3 Save to view 3",
        "  ViewSettingsRestore Restore Window Settings",
        "    ViewRestore1 Restore View 1",
        "    ViewRestore2 Restore View 2",
        "    ViewRestore3 Restore View 3",
        "  ViewSettingsReset Reset Views To Default",
        "  - UntitledSeparator9",
        "  ViewScriptWindows Show Script Manager",
        "  ViewWindowCloseAll Close All Scripts",
        "HelpMenu &Help",
        "  HelpFirstSteps First Steps",
        "  HelpScripting Scripts",
        "  - UntitledSeparator1",
        "  HelpHomepage &Homepage",
        "  - HelpSeparator3",
        "  HelpCheckforUpdates &Check for Updates",
        "  HelpUpdateLog Show Update History",
        "  - UntitledSeparator3",
        "  HelpAboutkalvoraPro &About Kalvora Pro",
    };
    // The link bar shares many names with the main bar but not all keys: EditModify is Alt+M here
    // and Ctrl+M there, and EditCancel is Ctrl+Alt+C instead of Ctrl+E.
    const QStringList link = {
        "FileMenu &File",
        "  FileNew New Database… [Ctrl+N]",
        "  FileOpen Open Database… [Ctrl+O]",
        "  - UntitledSeparator3",
        "  FileQuit Quit [Ctrl+Q]",
        "EditMenu &Edit",
        "  EditUndo &Undo [Ctrl+Z]",
        "  EditRedo R&edo [Ctrl+Shift+Z]",
        "  - UntitledMenu1",
        "  EditCut Cu&t [Ctrl+X]",
        "  EditCopy &Copy [Ctrl+C]",
        "  EditPaste &Paste [Ctrl+V]",
        "  EditSelectAll Select &All [Ctrl+A]",
        "  EditClear Clear",
        "  - UntitledSeparator6",
        "  EditInsertNew Insert New [Alt+N]",
        "  EditModify Modify [Alt+M]",
        "  EditDelete Delete [Alt+D]",
        "  EditSave Save [Ctrl+S]",
        "  EditCancel Cancel [Ctrl+Alt+C]",
        "  - UntitledMenu0",
        "  EditFind Find [Ctrl+F]",
        "  EditClearResults Clear Results [Ctrl+Alt+L]",
        "ScriptMenu &Script",
        "  ScriptManageScripts &New Script Manager",
        "  ScriptManageTemplates New Template Manager",
        "  ScriptManageProperties New Properties Manager",
        "AdminMenu &Administration",
        "  AdminModifyScreenLayoutEdit Modify Layout",
        "  AdminModifyScreenLayoutCancel Cancel Layout",
        "  AdminModifyScreenLayoutSave Save Layout",
        "  - UntitledSeparator8",
        "  AdminSelectAllControls Select All Controls",
        "  AdminDeleteSelected Delete Selected",
        "  - UntitledSeparator7",
        "  AdminScreenFieldsExport Export Configuration …",
        "WindowMenu &Window",
        "  ViewModul View Modul",
        "    ViewModulAddresses Addresses [Ctrl+1]",
        "    ViewModulEvents Events [Ctrl+2]",
        "    ViewModulInfos Infos [Ctrl+3]",
        "    ViewModulItems Items [Ctrl+4]",
        "    ViewModulFinances Finances [Ctrl+5]",
        "    ViewModulLocations Locations [Ctrl+6]",
        "  MainViewViewSettings Save Window Settings",
        "    MainViewSettingsSave1 Save to view 1",
        "    MainViewSettingsSave2 Save to view 2",
        "    MainViewSettingsSave3 Save to view 3",
        "  - UntitledSeparator",
        "  ViewScriptWindows Show Script Manager",
        "  ViewWindowCloseAll Close All Scripts",
        "HelpMenu &Help",
        "  HelpHomepage &Homepage",
        "  HelpCheckforUpdates &Check for Updates",
        "  - UntitledSeparator1",
        "  HelpAboutkalvoraPro &About Kalvora Pro",
    };
    // A key needs to be unique only within its bar: Ctrl+R refreshes here and registers in the
    // main bar.
    const QStringList script = {
        "FileMenu &File",
        "  FileNew New [Ctrl+N]",
        "  FileSave Save [Ctrl+S]",
        "  ScriptFilePrint Print [Ctrl+P]",
        "  FileExport Export…",
        "  - UntitledSeparator1",
        "  FileClose Close [Ctrl+W]",
        "EditMenu &Edit",
        "  EditUndo &Undo [Ctrl+Z]",
        "  EditRedo R&edo [Ctrl+Shift+Z]",
        "  - UntitledMenu1",
        "  EditCut Cu&t [Ctrl+X]",
        "  EditCopy &Copy [Ctrl+C]",
        "  EditPaste &Paste [Ctrl+V]",
        "  EditClear C&lear",
        "  - UntitledMenu0",
        "  EditFindReplace Find and Replace [Ctrl+F]",
        "  - UntitledSeparator0",
        "  EditSelectAll Select &All [Ctrl+A]",
        "  EditDeselectAll &Deselect All [Ctrl+Shift+A]",
        "  - UntitledSeparator",
        "  EditRefresh &Refresh [Ctrl+R]",
        "ScriptMenu &Script",
        "  ScriptManageScripts &New Script Manager",
        "  ScriptManageTemplates New Template Manager",
        "  ScriptManageProperties New Properties Manager",
        "WindowMenu &Window",
        "  ViewScriptWindows Show Script Manager",
        "  ViewWindowCloseAll Close All Scripts",
    };
    // The login bar has no Script menu, which is why the loop below, which removes the user's
    // scripts, leaves it out. Its help menu is named "Help", not "HelpMenu" as in the main and
    // link bars.
    const QStringList login = {
        "FileMenu &File",
        "  FileNew New Database…",
        "  FileChooseDatabaseType Choose Database Type",
        "    FileChooseDatabaseTypeSQLiteDatabase SQLiteDatabase",
        "    - FileChooseDatabaseTypeSeparator",
        "    FileChooseDatabaseTypeCubeSQLServer CubeSQLServer",
        "    FileChooseDatabaseTypeMySQLServer MySQL Server",
        "    FileChooseDatabaseTypeODBCMSSQLServer ODBC MSSQLServer",
        "    FileChooseDatabaseTypeMSSQLServer MSSQLServer",
        "    FileChooseDatabaseTypePostgreSQL PostgreSQL",
        "    FileChooseDatabaseTypeOracle Oracle",
        "    FileChooseDatabaseTypeDB2 DB2",
        "  - UntitledSeparator0",
        "  FileOpenRecent Show Recent",
        "  FileOpenExisting Show Existing",
        "  FileOpenDetails Show Details",
        "  - UntitledSeparator1",
        "  FileHistoryClear Delete History",
        "  FileQuit Quit [Ctrl+Q]",
        "EditMenu &Edit",
        "  EditUndo &Undo [Ctrl+Z]",
        "  - EditSeparator1",
        "  EditCut Cu&t [Ctrl+X]",
        "  EditCopy &Copy [Ctrl+C]",
        "  EditPaste &Paste [Ctrl+V]",
        "  EditClear C&lear",
        "  - EditSeparator2",
        "  EditSelectAll Select &All [Ctrl+A]",
        "Help &Help",
        "  - UntitledSeparator",
        "  About &About Kalvora Pro",
    };
    // The user's scripts, which a window lists after the three fixed items, are not the bar's own.
    for (const auto& bar : {MenuBarMain(), MenuBarLink(), MenuBarScript()})
        imPopUp::imMenuScript_DynamicMenusRemove(*bar);
    // The comparison covers order, indent, caption and key at once, so a change to a bar has to be
    // repeated in its list above. It relies on each call returning the same bar, the one from
    // which the scripts were just removed.
    EXPECT_EQ(describe(MenuBarMain()), main);
    EXPECT_EQ(describe(MenuBarLink()), link);
    EXPECT_EQ(describe(MenuBarScript()), script);
    EXPECT_EQ(describe(MenuBarLogin()), login);
}

TEST_F(Menus, EachItemOfTheMainBarFollowsTheStateAndTheLevel)
{
    // Whether each item can be chosen: with an empty list, with a selected address as database administrator,
    // superuser, user and guest, and during an edit. The clipboard items follow the focused control and are left out.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"FileNew", "xxxxx."},
        {"FileOpen", "xxxxx."},
        {"FileCreateAlias", "xxxxxx"},
        {"FilePrintLabelSetup", "xxxxxx"},
        {"FilePrintLabel", ".xxxxx"},
        {"FileSendEmail", ".xxxxx"},
        {"FileQuit", "xxxxxx"},
        {"EditRegister", "xxxx.."},
        {"EditShowRegistrations", ".xxx.."},
        {"EditInsertNew", "xxxx.."},
        {"EditModify", ".xxx.x"},
        {"EditDelete", ".xxx.."},
        {"EditSave", ".....x"},
        {"EditCancel", ".....x"},
        {"EditDuplicateRecord", ".xxx.."},
        {"EditFind", "xxxxx."},
        {"EditSearchExtended", "......"},
        {"EditClearResults", ".xxxx."},
        {"EditOptions", "xxxxxx"},
        {"imMiLog", "xxxxxx"},
        {"ViewModulAddresses", "xxxxx."},
        {"ViewModulEvents", "xxxxx."},
        {"ViewModulInfos", "xxxxx."},
        {"ViewModulItems", "xxxxx."},
        {"ViewModulFinances", "xxxxx."},
        {"ViewModulLocations", "xxxxx."},
        {"ViewSelectListColumns", "xxxxx."},
        {"ViewSelectLinkedListColumns", "xxxxx."},
        {"ScriptManageScripts", "xxx..x"},
        {"ScriptManageTemplates", "xxx..x"},
        {"ScriptManageProperties", "xxx..x"},
        {"WebBookings", "......"},
        {"AdminModifyScreenLayoutEdit", "xxxxx."},
        {"AdminModifyScreenLayoutCancel", "......"},
        {"AdminModifyScreenLayoutSave", "......"},
        {"AdminModifyScreenLayoutLinkEdit", "xxxxx."},
        {"AdminSelectAllControls", "......"},
        {"AdminDeleteSelected", "......"},
        {"AdminShowVisibleArea", "......"},
        {"AdminTranslateCustomTexts", "xxxxx."},
        {"AdminScreenFieldsRESET", "xxxxx."},
        {"AdminScreenFieldsExport", "xxxxx."},
        {"AdminScreenFieldsImport", "xxxxx."},
        {"ExportModulAddress", "xx...."},
        {"ExportModulEvent", "xx...."},
        {"ExportModulInfo", "xx...."},
        {"ExportModulItem", "xx...."},
        {"ExportModulFinance", "xx...."},
        {"ExportModulLocation", "xx...."},
        {"ImportModulAddress", "......"},
        {"ImportModulEvent", "......"},
        {"ImportModulInfo", "......"},
        {"ImportModulItem", "......"},
        {"ImportModulFinance", "......"},
        {"ImportModulLocation", "......"},
        {"AdminUnveilDataFolder", "xxxxx."},
        {"AdminUnveilBackupFolder", "xxxxx."},
        {"AdminUnveilDownloadsFolder", "xxxxx."},
        {"AdminUnveilScriptsFolder", "xxxxx."},
        {"AdminUnveilTemplatesFolder", "xxxxx."},
        {"AdminEnableModules", "xxxxx."},
        {"AdminSaveListcolumns", ".xxxx."},
        {"AdminSaveLists", "xx...."},
        {"ViewMinimize", "xxxxxx"},
        {"MainViewSettingsSave1", "xxxxx."},
        {"MainViewSettingsSave2", "xxxxx."},
        {"MainViewSettingsSave3", "xxxxx."},
        {"ViewRestore1", "xxxxx."},
        {"ViewRestore2", "xxxxx."},
        {"ViewRestore3", "xxxxx."},
        {"ViewSettingsReset", "xxxxx."},
        {"ViewScriptWindows", "......"},
        {"ViewWindowCloseAll", "......"},
        {"HelpFirstSteps", "xxxxxx"},
        {"HelpScripting", "xxx..x"},
        {"HelpHomepage", "xxxxxx"},
        {"HelpCheckforUpdates", "xxxxx."},
        {"HelpUpdateLog", "xxxxxx"},
        {"HelpAboutkalvoraPro", "xxxxxx"},
        {"FileNew", "xxxxx."},
    };
    // Gives the items marked in one column of the table, counted from 0. EditModify with ".xxx.x"
    // is in columns 1, 2, 3 and 5: it needs a selection and at least a user, and stays available
    // during an edit.
    const auto column = [&](int state) {
        Names items;
        for (const auto& [item, states] : expected)
            if (states[state] == 'x')
                items.push_back(item);
        return items;
    };
    // Keeps the order of the table and its repeated FileNew. Both choosable and column keep them
    // too, so the two sides still match.
    Names all;
    for (const auto& [item, states] : expected)
        all.push_back(item);

    // The first column is for the empty list, so it has to be read before the search fills it.
    EXPECT_EQ(choosable(all), column(0));
    search("meier");
    EXPECT_EQ(choosable(all), column(1));
    // Columns 2 to 4 belong to the three levels of the loop. After it the counter stands at 5, the
    // column for the edit, which the last check uses.
    int state = 2;
    for (const auto level : {Level::superuser, Level::user, Level::guest}) {
        become(level);
        EXPECT_EQ(choosable(all), column(state++)) << int(level);
    }
    // The loop ends with a guest, who cannot choose EditModify. The level has to be raised again,
    // or Ctrl+M would start no edit.
    become(Level::dbadmin);
    command(Qt::Key_M);
    EXPECT_EQ(choosable(all), column(state));
}

TEST_F(Menus, TheLinkBarOffersOnlyWhatTheLinkWindowAnswersAndTheLevelAllows)
{
    search("meier");
    // Opens the link window. The names are collected only afterwards, because the window adds an
    // entry of its own, ScriptMenuEdit, to the Script menu.
    choose("EditRegister");
    Names all;
    // Holders such as ViewModul are collected as well. They are in none of the groups below, so
    // the test also demands that they do not count as choosable.
    for (const auto& item : itemsOf(MenuBarLink()))
        all.push_back(item->Name().toStdString());
    // Available at each of the four levels. Items such as EditInsertNew or EditSave are in no
    // group, so they must be unavailable here whatever the level.
    const Names everyone = {"FileQuit",     "EditPaste",           "EditSelectAll",
                            "HelpHomepage", "HelpCheckforUpdates", "HelpAboutkalvoraPro"};
    // The Window menu's modules, which turn to their tabs.
    const Names modules = {"ViewModulAddresses", "ViewModulEvents",   "ViewModulInfos",
                           "ViewModulItems",     "ViewModulFinances", "ViewModulLocations"};
    // With the editor of the script menus, which the window adds to the Script menu.
    const Names scripts = {"ScriptManageScripts", "ScriptManageTemplates", "ScriptManageProperties", "ScriptMenuEdit"};
    // Only a database administrator gets these two.
    const Names layout = {"AdminModifyScreenLayoutEdit", "AdminScreenFieldsExport"};
    // Joins the groups and sorts the names, because the groups do not follow the order of the bar.
    // The list found is sorted in the same way before the comparison.
    const auto offered = [&](const std::vector<Names>& groups) {
        Names names;
        for (const auto& group : groups)
            names.insert(names.end(), group.begin(), group.end());
        std::ranges::sort(names);
        return names;
    };
    // The groups add up to 18 names for a database administrator, 16 for a superuser, and 12 each
    // for a user and a guest, between whom this bar makes no difference.
    const std::vector<std::pair<Level, Names>> cases = {
        {Level::dbadmin, offered({everyone, modules, scripts, layout})},
        {Level::superuser, offered({everyone, modules, scripts})},
        {Level::user, offered({everyone, modules})},
        {Level::guest, offered({everyone, modules})},
    };
    for (const auto& [level, expected] : cases) {
        // The link window stays open while the level changes, so the same bar has to follow each
        // new level.
        become(level);
        Names names = choosable(all);
        std::ranges::sort(names);
        EXPECT_EQ(names, expected) << int(level);
    }
}

} // namespace
