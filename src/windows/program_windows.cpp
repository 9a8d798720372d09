/*
 * Answers the application object's questions about the main, login and link windows and carries
 * out its requests, mostly by passing them to the window held in Main::WindowMain,
 * Main::WindowLogin or Main::WindowLink. Those references are the shared state: an empty one means
 * that there is no such window, and some methods allow for that while others need the window to
 * exist. The second half hands functions to lower layers, which can then reach windows and module
 * controllers without knowing their classes. Most of these functions look up the window or
 * controller when they are called, so they can be installed before either exists.
 */
#include "windows/program_windows.h"
#include "windows/layout_editor/editing_tools.h"
#include "windows/layout_editor/overlay_gestures.h"

#include "controls/dialogs/progress_windows.h"
#include "controls/fields/file_import.h"
#include "controls/helpers/color_panel.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "platform/ui/app/application.h"
#include "windows/folders/folder_counts.h"
#include "windows/folders/folder_dialog.h"
#include "windows/folders/folder_view.h"
#include "windows/layout_editor/sheets/field_sheets.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/login/login_window.h"
#include "windows/login/session/session_start.h"
#include "windows/mail/send_mail_window.h"
#include "windows/main/boxes/tree_box_folders.h"
#include "windows/main/commands/main_commands.h"
#include "windows/main/handlers/drag_line.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/main/window_layout.h"
#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include "windows/script/field_script_engine.h"
#include "windows/script/function_names.h"
#include "windows/script/functions/pdf_engine.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/script.h"
#include "windows/script/script_trust.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/link_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/control_enabling.h"
#include "windows/state/view_state.h"

// The colour panel lives in the application object from here until closeSharedParts drops it.
void ProgramWindows::createSharedParts()
{
    App().colPanel = makeRef<imColorPanel>();
}

void ProgramWindows::closeSharedParts()
{
    App().colPanel = nullptr;
    // A PDF document that a script left open ends with the program, and what it drew beside its file goes with it.
    imPDF::vpdf.reset();
    // Only the references are dropped here. Unlike closeMain, this asks no window whether it may
    // close, so nothing can hold it up.
    Main::WindowLink = nullptr;
    Main::WindowMain = nullptr;
    Main::WindowLogin = nullptr;
}

bool ProgramWindows::hasMain() const
{
    return bool(Main::WindowMain);
}

bool ProgramWindows::mainIsVisible() const
{
    return Main::WindowMain && Main::WindowMain->Visible();
}

// Needs a main window. The early return applies only to one that is already visible: a hidden main
// window is shown even while a modal window is up.
void ProgramWindows::showMain()
{
    // A window shown modally over it, such as a compose window that takes a file, stays in front.
    if (Main::WindowMain->Visible() && DesktopApplication::ModalWindowIsShown())
        return;
    Main::WindowMain->Show();
}

// False means that the window refused to close; the reference is then kept, so the program still
// has its main window. With no main window there is nothing to refuse, and the result is true.
bool ProgramWindows::closeMain()
{
    // The local reference keeps the window object alive through tryClose, even if closing it
    // clears Main::WindowMain.
    if (const auto window = Main::WindowMain; window && !window->tryClose(false))
        return false;
    Main::WindowMain = nullptr;
    return true;
}

// Needs a main window, as does clearMainDetails; hasMain tells whether there is one.
void ProgramWindows::stopConnectionTimer()
{
    Main::WindowMain->TimerConnection.SetRunMode(Timer::RunModes::Off);
}

void ProgramWindows::clearMainDetails()
{
    // The lists keep their rows: emptying them would ask the database, which is closed by now.
    Main::WindowMain->imDataBox1->imClearAllScreens();
}

// The first test that holds decides, so browsing wins over the states of imState. Layout has no
// test of its own: it is the answer when browsing, edit, link and insert have all been ruled out.
AppWindows::Mode ProgramWindows::mode() const
{
    if (imUI::isBrowsing())
        return Mode::Browse;
    if (imUI::imState->IsEditMode())
        return Mode::Edit;
    if (imUI::imState->IsLinkMode())
        return Mode::Link;
    return imUI::imState->IsInsertMode() ? Mode::Insert : Mode::Layout;
}

bool ProgramWindows::hasLogin() const
{
    return bool(Main::WindowLogin);
}

bool ProgramWindows::loginIsVisible() const
{
    return Main::WindowLogin && Main::WindowLogin->Visible();
}

void ProgramWindows::createLogin()
{
    WindowLoginClass::create();
}

// Needs an existing login window, whereas showLogin and closeLogin do nothing without one.
void ProgramWindows::openLogin()
{
    Main::WindowLogin->imOpen();
}

void ProgramWindows::showLogin()
{
    if (Main::WindowLogin)
        Main::WindowLogin->Show();
}

void ProgramWindows::closeLogin()
{
    if (const auto window = Main::WindowLogin)
        window->Close();
}

void ProgramWindows::createFirstDatabase()
{
    if (const auto window = Main::WindowLogin)
        window->createFirstDatabase();
}

void ProgramWindows::offerDatabase(const QString& name)
{
    if (Main::WindowLogin)
        Main::WindowLogin->showExistingDatabases(name);
}

// Asks only a main window that exists and is not closed yet. Without one there are no edits to
// lose and the answer is true; the order of the tests keeps requestDiscard from being called on a
// missing or closed window.
bool ProgramWindows::editsMayBeDiscarded()
{
    return !Main::WindowMain || Main::WindowMain->isClosed() || Main::WindowMain->requestDiscard();
}

// The answer comes from the list as it stands after the request to close, so a single script
// window that stays open makes it false.
bool ProgramWindows::scriptWindowsLetGo()
{
    imMenuToolbarActions::imWindowScriptsCloseAll();
    return imMenuToolbarActions::scriptWindows().empty();
}

// The link window gets no chance to ask about its contents, so any such question has to come
// before this call. A window that is closed already is not closed again; its reference is just
// dropped.
void ProgramWindows::closeLink()
{
    if (const auto window = Main::WindowLink; window && !window->isClosed())
        window->closeWithoutAsking();
    Main::WindowLink = nullptr;
}

void ProgramWindows::reopenAfterCalledOffQuit()
{
    login::reopenLinkWindow();
}

bool ProgramWindows::attachFile(const FolderItem& file)
{
    return imUI::imImportFile(file);
}

bool ProgramWindows::composesMail() const
{
    return openMail() != nullptr;
}

void ProgramWindows::editNewScript(const QString& code)
{
    WindowScriptClass::openWithCode(code);
}

std::optional<bool> ProgramWindows::askWhetherScriptsOfFileRun(const FolderItem& file, qint64 count)
{
    return scriptTrust::askAboutLayoutFile(file.NativePath(), count);
}

// The leading colons in the body select the free function of the same name. Without them the call
// would find this method and recurse without end.
void ProgramWindows::runBehindWheel(const QString& message, const std::function<void()>& work)
{
    ::runBehindWheel(message, work);
}

void installProgramWindows()
{
    setWindowsMaker([]() -> std::unique_ptr<AppWindows> { return std::make_unique<ProgramWindows>(); });
    // The first function returns the current main window, or an empty reference; the second makes
    // one and stores it where the first looks.
    Main::setFaceSource([] { return Ref<MainWindowFace>(Main::WindowMain); },
                        [] { Main::WindowMain = makeWindow<WindowMainClass>(); });
    Main::setLinkFaceSource([] { return Ref<LinkWindowFace>(Main::WindowLink); });
    WindowLinkClass::mainWindow.set([] { return Ref<ScreenWindow>(Main::WindowMain); });
    WindowLinkClass::dimMainWindow.set([](bool dimmed) {
        if (Main::WindowMain)
            Main::WindowMain->imWindowMainDimmer(dimmed);
    });
    // A module without a controller yields an empty statement, so the caller has to expect one.
    imLink::setCountStatement([](imModul module, const QString& folderIds) {
        const auto& controller = imDB::moduleControllers[module];
        return controller ? controller->msql->CountKeywordRecordsStatement(folderIds) : QString();
    });
    imLink::LinkRun::setMaker([](imLink::LinkRun::Told told) { return std::make_unique<imLink::NewLinks>(told); });
    imLinkedDataBox::setSortKeeper(imUI::imLinkedListSort::keep);
    imTreeBox::setHooks({.loadRecords = mainWindow::loadFolderRecords});
    WindowKeyword::folderDeleted.set(imLink::imLinkBox_ForgetFolder);
    imUI_ToSQL::forgetInLinkBox.set(imLink::imLinkBox_ForgetRecords);
    MainWindowCommands::install();
    // The drag line hook dereferences the main window, so it may run only while there is one.
    imLinkBox::setHooks({
        .isLinkingDrag = imLink::imDragIsLinking,
        .openRecords = imLink::openInDataBox,
        .selectFolder = [](imModul module, qint64 folderID) { imDB::folderViews[module]->Load_Tree(folderID); },
        .pointLineAtPointer = [] { mainWindow::pointDragLine(*Main::WindowMain, imLineDrawer::Box::LinkBox); },
    });
    // A docked pane counts as not open here: with isPaneOpen true and isPaneDocked true, the
    // result is false. The toolbar's pane numbers are cast straight to imUI::Pane and must match
    // its values.
    MainToolbar::setHooks({
        .popUpPrint = imPopUp::imPopupPrint,
        .popUpScripts = imPopUp::imPopupScripts,
        .isPaneOpen =
            [](int pane) { return imUI::isPaneOpen(imUI::Pane(pane)) && !imUI::isPaneDocked(imUI::Pane(pane)); },
        .togglePane = imUI::imSetPanel,
        .listSearchResult =
            [](imModul module, const QString& pattern) {
                imDB::moduleControllers[module]->FillListboxWithSearchResult(pattern);
            },
    });
    imDataBox::setHooks({
        .showView = imUI::imSetDataBoxView,
        .eventScript = [](const QString& eventName) { return makeRef<imScript>(eventName, kMainWindowName); },
        .rowShownAhead =
            [](imModul module) {
                // A missing controller gives no row, the same answer as a controller that has none
                // ahead. The stepping, detail and focus hooks below make no such test and need the
                // module's controller to exist.
                const auto& controller = imDB::moduleControllers[module];
                return controller ? controller->rowShownAhead() : std::nullopt;
            },
        .stepFromRowShownAhead = [](imModul module,
                                    int by) { imDB::moduleControllers[module]->stepFromRowShownAhead(by); },
        .fillDetail = [](imModul module, const QString& id) { imDB::moduleControllers[module]->FillDetail(id); },
        .setFirstFocus = [](imModul module) { imDB::moduleControllers[module]->SetFirstFocus(); },
        .screenCleared =
            [](imModul module) {
                // The flag is cleared before the controller is looked up, so the module's controls
                // count as not enabled even when it has no controller.
                imUI::imCtrlsEnabled[module] = false;
                if (const auto& controller = imDB::moduleControllers[module])
                    controller->forgetShownRecord();
            },
    });
    imUI::setMailAttachmentTarget(attachToOpenMail);
    installScriptEngine();
    installScriptLanguage();
    imScreenEditor::installLayoutEditing();
    imScreenEditor::installLayoutTools();
    imScreenEditor::installPropertySheets();
    installMainWindowFacts();
    installMainWindowPanes();
    installMainWindowRecords();
}
