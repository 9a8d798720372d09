#include "windows/login/session/session_start.h"

#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/app/main_windows.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "db/session/session.h"
#include "features/dialogs/first_steps.h"
#include "model/screens/screen_window.h"
#include "model/state/edit_state.h"
#include "model/state/ui_constants.h"
#include "platform/ui/input/keyboard.h"
#include "script/script.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/session_folders.h"
#include "windows/main/main_window.h"

namespace login {

namespace {

std::vector<imModul> availableModules()
{
    std::vector<imModul> available;
    for (const ModuleInfo& info : modules())
        if (imUI::isAvailable(info.module))
            available.push_back(info.module);
    return available;
}

void createControllers()
{
    imUI::imState = makeRef<imUI::imEditState>();
    // PENDING(records): for (const imModul module : availableModules()) imDB::moduleControllers[module] =
    // makeRef<imUI_ToSQL>(module); PENDING(link-window): Main::WindowLink = makeWindow<WindowLinkClass>();
    // PENDING(links): one imDB::linkControllers entry for each of linkKinds(), one imDB::linkListBuilders entry for
    // each of modules().
}

QString repairedCyclesText(imModul module)
{
    using namespace arbStrings;
    const PerModule<QString (*)()> texts{{Circular_reference_fixed, Circular_reference_fixed_2,
                                          Circular_reference_fixed_4, Circular_reference_fixed_5,
                                          Circular_reference_fixed_3, Circular_reference_fixed_6}};
    return texts[module]();
}

void offerToRepairFolderCycles()
{
    const QString question = arbStrings::Circular_references_chec() + "\n\n" + arbStrings::Faulty_references_will_b() +
                             "\n\n" + arbStrings::Do_you_want_to_run_this();
    if (im::imMessageBox(question, im::kYesNo + im::kQuestionIcon) != im::kYes)
        return;
    const QString heading = "========= " + KalvoraApp::kAppName + " ========= ";
    imLog::SystemMessage(imLog::kNotice, heading + "[START]");
    imLog::SystemMessage(imLog::kNotice, imDB::GetDBString());
    for (const imModul module : availableModules()) {
        // PENDING(links): const qint64 repaired = imDB::folderViews[module]->KeywordTableIntegrityCheck();
        const qint64 repaired = 0;
        if (repaired > 0)
            im::imMessageBox(repairedCyclesText(module) + " " + QString::number(repaired));
    }
    imLog::SystemMessage(imLog::kNotice, heading + "[END]");
}

void loadFolderTrees(LoginSplash& splash)
{
    splash.imShowSplashMsg(arbStrings::Retrieving_Tags());
    // PENDING(links): for (const imModul module : availableModules()) imDB::folderViews[module] =
    // makeRef<imFolderView>(module);
    if (Keyboard::AsyncShiftKey() || Keyboard::ShiftKey()) {
        splash.imShowSplash(false);
        offerToRepairFolderCycles();
    }
    // PENDING(links): for (const imModul module : availableModules()) imDB::folderViews[module]->Load_Tree(-1);
}

void showMainWindow()
{
    // PENDING(state): imUI::imAspectSettings1->Load(1), which shows the main window; imUI::imSetDetailAndListButton();
    // PENDING(commands): focus the search field of the main window's toolbar.
}

} // namespace

void openWindows(LoginSplash& splash)
{
    createControllers();
    // PENDING(main-window): Main::WindowMain = makeWindow<WindowMainClass>(); Main::WindowMain->imMainOpen();
    loadFolderTrees(splash);
    splash.imShowSplash(false);
    showMainWindow();

    App().ForceShowLoginExpanded = App().GoToLoginWindow = App().IsFileNew = App().IsFileOpen = false;
    App().imSessionReady = true;
}

void greetUser()
{
    if (std::exchange(App().IsFirstStart, false)) {
        App().imAwaitingFirstSteps = true;
        implicitInstance<WindowFirstSteps>()->Show();
    } else if (!App().IsOpenImportFile) {
        if (const QString failure = Main::WindowMain->imStartupScript->RunStoredScript(); !failure.isEmpty())
            im::imMessageBox(failure);
    }
}

bool endSession()
{
    const ScopedValue staysRunning(App().GoToLoginWindow, true);
    if (!App().windows().closeMain())
        return false;
    abandonSession();
    return true;
}

void abandonSession()
{
    App().imSessionReady = false;
    for (const auto& window : {ScreenWindow::link(), ScreenWindow::main()})
        if (window)
            window->closeWithoutAsking();
    Main::WindowLink = nullptr;
    Main::WindowMain = nullptr;
    imUI::imState = nullptr;
    imDB::resetSession();
    App().import_modul_name.clear();
    imClearLoginFolders();
}

} // namespace login
