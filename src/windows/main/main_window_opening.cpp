// Turns the bare main window into that of the session which has just been connected.
#include "controls/containers/splitter_canvas.h"
#include "controls/containers/status_bar.h"
#include "controls/screens/detail_screens.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/host.h"
#include "platform/ui/app/application.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/control_set.h"
#include "windows/folders/folder_dialog.h"
#include "windows/links/link.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"
#include "windows/records/module_controller.h"
#include "windows/script/manager_window/script_manager_window.h"
#include "windows/script/script.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/aspect_settings.h"
#include "windows/state/view_state.h"

#include "windows/update/update_checker.h"
#include <map>

namespace {

constexpr int kUpdateCheckDelayMs = 2500;

bool isLocalDatabase()
{
    return imDB::imDBProps->DatabaseType == imDB::isType::SQLite;
}

void setMinimumSize(WindowMainClass& window)
{
    using namespace imUI;
    window.SetMinimumWidth(2 * imSplitterWidth + imDataBoxMinWidth);
    window.SetMinimumHeight(imToolbarHeight() + imSplitterHeight + imDataBoxMinHeight + imStatusBarHeight);
    imWindowMainMinWidth = window.MinimumWidth();
    imWindowMainMinHeight = window.MinimumHeight();
}

// The menu bar outlives the session, so nothing of the previous user's may stay.
void offerMenus(WindowMainClass& window)
{
    const auto admin = itemOf(*window.MenuBar(), MenuItem::AdminMenu);
    admin->SetVisible(imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin));
    admin->SetEnabled(admin->Visible());
    window.imShowMenusWhileLayouting(true);
}

// A record or a registration being edited or made, a script manager's changes, the preferences' changes, a tag's name
// typed in its dialog.
bool whatIsTypedIsOnScreen()
{
    return imUI::isEditingRecordOrLink() || WindowScriptClass::anyHoldsUnsavedChanges() ||
           WindowSettings::anyHoldsUnsavedChanges() || WindowKeyword::anyHoldsATypedName();
}

// The session ends as a lost connection does where the server's name can no longer be found, or the server has been
// found silent (Database::StoppedAnswering: its sessions were cut off by the watch over their waits), as where a
// statement whose failure is only logged met it. Not while a window is shown modally: the message of what failed
// would stay open beneath that of the lost connection, which comes once it is closed, from whoever showed it or from
// the next tick. Nor while what was typed is on screen, not saved yet (whatIsTypedIsOnScreen): each save tells whether
// the server is back and stores it once it is, and a cancel lets the session end. The name is looked up in the
// background, one look-up at a time, so that a slow resolver does not freeze the window.
void watchServer(WindowMainClass& window)
{
    const auto mayEndTheSession = [](const Ref<WindowMainClass>& window) {
        return window && window->TimerConnection.RunMode() != Timer::RunModes::Off &&
               !DesktopApplication::ModalWindowIsShown() && !whatIsTypedIsOnScreen();
    };
    window.TimerConnection.Action.connect(
        [weak = weakRefTo(&window), busy = std::make_shared<bool>(false), mayEndTheSession] {
            if (!mayEndTheSession(weak.lock()))
                return;
            if (imDB::imDatabase && imDB::connection().StoppedAnswering())
                return imDB::imQuitIfNotConnected();
            if (std::exchange(*busy, true))
                return;
            host::lookupIPAddressLater(imDB::SUPRT->DBHost, [weak, busy, mayEndTheSession](const QString& address) {
                *busy = false;
                if (address.isEmpty() && mayEndTheSession(weak.lock()))
                    imDB::imQuitIfNotConnected();
            });
        });
    window.TimerConnection.SetRunMode(Timer::RunModes::Multiple);
    // Nor does a read that met the lost server end the session while it is so.
    imDB::setTypedWorkOnScreen(whatIsTypedIsOnScreen);
}

void scheduleUpdateCheck(WindowMainClass& window)
{
    callLater(kUpdateCheckDelayMs, &window, [&window] {
        if (window.isClosed() || std::exchange(window.imAutomaticUpdateCheckIsDone, true))
            return;
        const auto checker = makeRef<imUpdateChecker>();
        checker->TimerPeriod = 0;
        checker->Run();
    });
}

// The main lists' columns that the session shows, by module.
std::map<QString, QString> shownListColumns()
{
    std::map<QString, QString> shown;
    imDB::imTempTables->ForEachRow(
        "SELECT Modul, ListBoxName, GUID, ColIndex FROM listcolumns ORDER BY ColIndex, id", {}, [&](const RowSet& row) {
            shown[row.StringAt(0).toLower()] += row.StringAt(1) + '|' + row.StringAt(2) + '|' + row.StringAt(3) + ';';
        });
    return shown;
}

// The main lists showed the default columns as the write began; they are read again from the file once it has ended,
// and only a list whose columns the file does not hold so (after a failure) is filled again. A linked list read
// meanwhile found none of its own in the file, and reads them now. Nothing of it once the session that asked has
// ended, as while the message of a lost connection is shown, or another has begun: the file holds the columns for the
// next login all the same.
void showAdoptedColumns(const WeakRef<WindowMainClass>& window, const std::function<bool()>& sessionStillOn)
{
    const auto main = window.lock();
    if (!main || main != Main::WindowMain || main->isClosed() || !sessionStillOn())
        return;
    const std::map<QString, QString> before = shownListColumns();
    if (!imDB::imCopyListcolumnsToDBMemory())
        return;
    const std::map<QString, QString> after = shownListColumns();
    for (const ModuleInfo& info : modules()) {
        const QString name = info.word.toLower();
        const auto columnsOf = [&](const std::map<QString, QString>& shown) {
            const auto found = shown.find(name);
            return found == shown.end() ? QString() : found->second;
        };
        if (const auto& controller = imDB::moduleControllers[info.module];
            controller && columnsOf(before) != columnsOf(after))
            controller->ReloadListColumns();
    }
    // An empty linked list keeps the columns that it was last set up with for its pair of modules, which were none
    // while the file held none of this database's: it is set up again for the columns that the file holds now, and
    // the shown one is read again. The tabs' marks and the folders of the selection, which the user may have made
    // meanwhile and whose views have followed it, do not depend on the columns, and are not read again.
    bool shownSetUpAgain = false;
    for (const ModuleInfo& info : modules()) {
        imListboxLinkData& linked = *main->imLinkedDataBox1->lists[info.module];
        if (!linked.hasRows() && !linked.isFilling()) {
            linked.keepLinkTags(nullptr);
            shownSetUpAgain = shownSetUpAgain || main->imLinkedDataBox1->imGetActiveListbox().get() == &linked;
        }
    }
    if (shownSetUpAgain)
        imLink::imReadLinkedListAgain(main->imDataBox1->imGetActiveModul());
}

// A user who is new to the database starts with its default columns. The widths that the file does not hold yet are
// read from the database's defaults, which are those that it is given.
void adoptDefaultColumns(WindowMainClass& window)
{
    if (!imDB::SUPRT->HasColumnWidths())
        imDB::imGlobalPrefs->DefaultColumnWidths_Load();
    if (!imDB::SUPRT->HasColumnList())
        imDB::imGlobalPrefs->DefaultColumnList_Load(
            [main = weakRefTo(&window), sessionStillOn = imDB::imSessionStillOn()] {
                showAdoptedColumns(main, sessionStillOn);
            });
}

QString connectionText()
{
    const imSupport& settings = *imDB::SUPRT;
    const QString server = isLocalDatabase() ? QString() : settings.DBHost + ":";
    const QString readOnly = imDB::mayOnlyBeRead() ? " " + imStrings::imStatusMayOnlyBeRead() : QString();
    return settings.DBType + " [" + server + settings.DBDatabaseName + "]" + readOnly;
}

void emptyTemporaryFolder()
{
    if (const FolderItem& folder = App().vFolderTemp; folder && folder.Exists())
        im::EmptyEntireFolder(folder, true);
}

} // namespace

void WindowMainClass::imMainOpen()
{
    imUI::imAspectSettings1 = makeRef<imUI::imAspectSettings>();
    OSXMainToolbar = makeRef<MainToolbar>();
    OSXMainToolbar->attachTo(refTo(this));
    SetToolbarBandHeight(imUI::imToolbarHeight());
    imUI::imToolbarColorChange();
    imUI::imDetailScreens().imCreateDetailScreen();
    setMinimumSize(*this);
    for (auto* canvas :
         {&imSplitterCanvasHLeft, &imSplitterCanvasHRight, &imSplitterCanvasVLeft, &imSplitterCanvasVRight})
        *canvas = imSplitterCanvas1->create();
    offerMenus(*this);

    imDB::imServerIsConnected = true;
    if (!isLocalDatabase())
        watchServer(*this);
    if (imDB::SUPRT->DoAutoCheckForUpdates)
        scheduleUpdateCheck(*this);

    imUI::imSetOSXToolbar();
    imUI::imClearData(false);
    imLink::imLinkBox_ItemsRestore();
    adoptDefaultColumns(*this);
    App().IsFileNew = App().IsFileOpen = false;
    imStatusBar1->SetText1(connectionText());
    imAction->imAspectSettingsLoad(0);

    emptyTemporaryFolder();
    im::logEvent("[WindowMainClass.imMainOpen] CURRENT LANGUAGE : " + App().CurrentLanguage());
    imStartupScript = makeRef<imScript>("ApplicationStartup", "WindowMain");
    OSXMainToolbar->FocusSearchField();
    imUI::imLinkedListSort::imLoadSortSettings();
}
