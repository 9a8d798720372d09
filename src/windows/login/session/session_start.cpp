/*
 * Builds the objects and windows of a session on a database that is already prepared, and takes
 * them down again. On the way up the controllers come first, then the main window, then the folder
 * trees, and the ready flag is set last. On the way down the user may still refuse while the main
 * window is being closed; after that everything is released without a question. The steps share
 * their state through the globals of imDB, imUI, Main and App, so their order matters more than
 * their arguments.
 */
#include "windows/login/session/session_start.h"

#include "controls/containers/status_bar.h"
#include "controls/dialogs/notices/first_steps.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/app/main_windows.h"
#include "core/app/ui_constants.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "model/links/link_list_sql.h"
#include "platform/ui/input/keyboard.h"
#include "windows/folders/folder_view.h"
#include "windows/link/link_window.h"
#include "windows/links/link_controller.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/session_folders.h"
#include "windows/records/module_controller.h"
#include "windows/script/script.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/shell/toolbar/tool_states.h"
#include "windows/state/aspect_settings.h"
#include "windows/state/control_enabling.h"

namespace login {

namespace {

// Keeps the order of modules(). The answer is worked out anew at each call, so it depends on the
// permissions having been loaded before.
std::vector<imModul> availableModules()
{
    std::vector<imModul> available;
    for (const ModuleInfo& info : modules())
        if (imUI::isAvailable(info.module))
            available.push_back(info.module);
    return available;
}

// Also used to replace a closed link window, so what was noted as enabled for the former window's
// controls is emptied along with it.
void makeLinkWindow()
{
    Main::WindowLink = makeWindow<WindowLinkClass>();
    imUI::imCtrlsLinkEnabled = {};
}

void createControllers()
{
    imUI::imState = makeRef<imUI::imEditState>();
    for (const imModul module : availableModules())
        imDB::moduleControllers[module] = makeRef<imUI_ToSQL>(module);
    makeLinkWindow();
    for (const LinkKind& kind : linkKinds())
        imDB::linkControllers[kind.index] = makeRef<imUI_Link_ToSQL>(kind);
    // Unlike the controllers above, a builder is made for each module, whether it is available to
    // the user or not.
    for (const ModuleInfo& info : modules())
        imDB::linkListBuilders[info.module] = makeRef<imLinkListSQL>(info.module);
}

QString repairedCyclesText(imModul module)
{
    using namespace arbStrings;
    // The entries stand in the order of PerModule, which the numbers in the names do not follow:
    // the fourth is _5 and the fifth _3. They are functions, so only the text of the module asked
    // for is fetched.
    const PerModule<QString (*)()> texts{{Circular_reference_fixed, Circular_reference_fixed_2,
                                          Circular_reference_fixed_4, Circular_reference_fixed_5,
                                          Circular_reference_fixed_3, Circular_reference_fixed_6}};
    return texts[module]();
}

void offerToRepairFolderCycles()
{
    const QString question = arbStrings::Circular_references_chec() + "\n\n" + arbStrings::Faulty_references_will_b() +
                             "\n\n" + arbStrings::Do_you_want_to_run_this();
    // Any answer but yes leaves before the log is written or a table is touched.
    if (im::imMessageBox(question, im::kYesNo + im::kQuestionIcon) != im::kYes)
        return;
    const QString heading = "========= " + KalvoraApp::kAppName + " ========= ";
    imLog::SystemMessage(imLog::kNotice, heading + "[START]");
    imLog::SystemMessage(imLog::kNotice, imDB::GetDBString());
    // The tables are checked with finance before item.
    constexpr imModul kCheckOrder[] = {imModul::address, imModul::event, imModul::info,
                                       imModul::finance, imModul::item,  imModul::location};
    for (const imModul module : kCheckOrder) {
        if (!imUI::isAvailable(module))
            continue;
        // Only available modules get here, as loadFolderTrees makes no view for the others. A
        // result of zero or less is passed over without a message.
        const qint64 repaired = imDB::folderViews[module]->KeywordTableIntegrityCheck();
        if (repaired > 0)
            im::imMessageBox(repairedCyclesText(module) + " " + QString::number(repaired));
    }
    imLog::SystemMessage(imLog::kNotice, heading + "[END]");
}

void loadFolderTrees(LoginSplash& splash)
{
    splash.imShowSplashMsg(arbStrings::Retrieving_Tags());
    // All views are made before any tree is loaded, because the check below works through them and
    // the trees should be read from the repaired tables.
    for (const imModul module : availableModules())
        imDB::folderViews[module] = makeRef<imFolderView>(module);
    // Holding Shift during the login is the way to the repair. The splash makes room for the
    // questions and is not brought back, as openWindows hides it next anyway.
    if (Keyboard::AsyncShiftKey() || Keyboard::ShiftKey()) {
        splash.imShowSplash(false);
        offerToRepairFolderCycles();
    }
    for (const imModul module : availableModules())
        imDB::folderViews[module]->Load_Tree(-1);
}

void showMainWindow()
{
    for (const imModul module : availableModules())
        imDB::moduleControllers[module]->setUpListColumns();
    imUI::imAspectSettings1->Load(1);
    imUI::imSetDetailAndListButton();
    ToolStates::current->focusSearchField();
    // The status bar names the database. A screen reader drops what it is told while it still reads the flood of the
    // new window's controls, and at a first start the first steps are in front of the window until they are closed.
    Main::face()->AnnounceOnceRead(imStrings::imAnnounceLoggedIn().replace("{database}", Main::face()->statusText()));
}

} // namespace

void openWindows(LoginSplash& splash)
{
    createControllers();
    Main::makeWindow();
    Main::face()->imMainOpen();
    // Painted behind the splash while its text is read, the window is whole at once when the splash goes; it would
    // otherwise be painted first after the login, and the desktop would wait for that before it made it active.
    Main::face()->Refresh(true);
    loadFolderTrees(splash);
    splash.imShowSplash(false);
    showMainWindow();
    for (const imModul module : availableModules())
        imDB::moduleControllers[module]->keepIndexesWhenIdle();

    // The requests that led to this login are cleared only once the windows stand; an exception
    // further up leaves them as they were.
    App().ForceShowLoginExpanded = App().GoToLoginWindow = App().IsFileNew = App().IsFileOpen = false;
    // Set last, since reopenLinkWindow takes it as the sign that there is a whole session to work
    // on.
    App().imSessionReady = true;
}

void greetUser()
{
    // The exchange clears the flag as it is read, so a second login in the same run goes to the
    // other branch. The start-up script is run neither beside the first steps nor while an import
    // file is being opened.
    if (std::exchange(App().IsFirstStart, false)) {
        App().imAwaitingFirstSteps = true;
        implicitInstance<WindowFirstSteps>()->Show();
    } else if (!App().IsOpenImportFile) {
        if (imDB::mayOnlyBeRead())
            im::imMessageBox(imStrings::imLoginFileMayOnlyBeRead().replace("{file}", imDB::imDBProps->imDBFile.Name()));
        if (const QString failure = Main::face()->runStartupScript(); !failure.isEmpty())
            im::imMessageBox(failure);
    }
}

void reopenLinkWindow()
{
    const auto main = Main::face();
    // A link window that is null was never made or has been let go with its session, and is not
    // replaced; only one that exists and is closed is.
    if (!App().imSessionReady || !main || main->isClosed() || !Main::WindowLink || !Main::WindowLink->isClosed())
        return;
    makeLinkWindow();
    // Its screens are made from the layout when it is first shown, as after the login.
    Main::WindowLink->deferScreens(true);
}

bool endSession()
{
    // Holds for the closing of the windows and the release below, and falls back to its former
    // value on either return.
    const ScopedValue staysRunning(App().GoToLoginWindow, true);
    if (!App().windows().closeMain())
        return false;
    abandonSession();
    return true;
}

void abandonSession()
{
    // Cleared before the windows close, so that reopenLinkWindow makes no new link window in the
    // meantime.
    App().imSessionReady = false;
    // Either window may be null here, when a login failed before it was made.
    for (const auto& window : {ScreenWindow::link(), ScreenWindow::main()})
        if (window)
            window->closeWithoutAsking();
    Main::WindowLink = nullptr;
    Main::WindowMain = nullptr;
    imUI::imState = nullptr;
    imDB::resetSession();
    // The next login writes this name only if its modul_info table has a row, so a name left here
    // would carry over to another database.
    App().import_modul_name.clear();
    imClearLoginFolders();
}

} // namespace login
