// Opening the login window, and keeping its navigation, tabs, forms and buttons in step.
#include "windows/login/login_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/helpers/field_labels.h"
#include "core/app/app.h"
#include "core/app/link_file.h"
#include "core/app/main_windows.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/formats/numbers.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/ui.h"
#include "windows/login/connection_form.h"
#include "windows/login/credentials_form.h"
#include "windows/login/database_list.h"
#include "windows/login/session/session_start.h"

using imDB::isType;

namespace {

// The rows of the navigation tree, and the pages that they and the tabs show.
enum NavigationRow { kLocalRow, kServerRow, kIntroductionRow };
enum LoginPage { kConnectPage, kIntroductionPage };
enum ConnectionsPage { kListPage, kDetailsPage };

// The design's least width; a screen narrower than that, as a small one at double size, makes the window narrower
// still: see arrangeForWidth().
constexpr int kLeastWidth = 800;
constexpr int kNarrowestWidth = 620;

} // namespace

WindowLoginClass::WindowLoginClass()
    : DesktopWindow({.title = KalvoraApp::kAppName + " - Login",
                     .size = {800, 450},
                     .resizeable = true,
                     .minimumSize = {kLeastWidth, 450},
                     .hasCloseButton = false,
                     .name = "WindowLogin",
                     .minimumWidthGivesWay = true,
                     .narrowestWidth = kNarrowestWidth})
{
    SetBackgroundColor(imUI::imWindowLoginBackgroundColor);
    addNavigation();
    addPages();
    addDatabaseList();
    addTabBar();
    addButtons();
    AddMenuHandlers();
    imUI::tieLabelsToFields(*this);
    Resized.connect([this] { arrangeForWidth(); });
    arrangeForWidth();
}

Ref<WindowLoginClass> WindowLoginClass::create()
{
    if (const auto previous = Main::WindowLogin)
        previous->Close();
    return Main::WindowLogin = makeWindow<WindowLoginClass>();
}

void WindowLoginClass::openForNewDatabase()
{
    const auto window = create();
    {
        const ScopedValue isNew(App().IsFileNew, true);
        const ScopedValue staysOpen(App().ForceShowLoginExpanded, true);
        window->imOpen();
    }
    window->Show();
    // Where the user backs out, the window stays on the databases there are, beside the old session, which a
    // connection from it ends first.
    window->newLocalDatabase();
}

void WindowLoginClass::openForAnotherDatabase()
{
    if (!login::endSession())
        return;
    const ScopedValue staysOpen(App().ForceShowLoginExpanded, true);
    const auto window = create();
    window->imOpen();
    window->Show();
}

void WindowLoginClass::onOpening()
{
    kindChanged();
    loginNavigation->SetFocus();
}

void WindowLoginClass::onClosing()
{
    if (Main::WindowLogin.get() == this)
        Main::WindowLogin = nullptr;
}

void WindowLoginClass::imOpen()
{
    const auto alive = refTo(this);
    im::logEvent("[WindowLoginClass.imOpen] Now in : WindowLogin.Open");
    const bool wasAskedFor = App().IsFileNew || App().IsFileOpen || App().ForceShowLoginExpanded;
    SetVisible(wasAskedFor || !imDB::SUPRT->DBSavePassword);

    imOpen_WindowLoginInitialize();
    if (isClosed())
        return;
    const QStringList recent = imDB::SUPRT->GetPreviousDBConnections();
    const bool hasRecent = std::ranges::any_of(recent, [](const QString& entry) { return !entry.trimmed().isEmpty(); });
    const bool isHandedOver = !imDB::StartupLoadDBFilePath.isEmpty();
    if (App().IsFileNew || (!hasRecent && !isHandedOver)) {
        imExpandLoginWindow();
        imCONN->selectKind(isType::SQLite);
        chooseFile({});
        App().IsFileOpen = false;
    } else if ((isHandedOver && !App().IsOpenExistingDBByDoubleClick) || App().ForceShowLoginExpanded) {
        imExpandLoginWindow();
    }
    // A link file that anybody may have changed shows where it leads before the user connects.
    if (UnsealedLink::waiting() && App().IsOpenExistingConnectionByDoubleClick)
        showTab(Tab::Details);
    if (App().IsOpenExistingDBByDoubleClick || App().IsOpenExistingConnectionByDoubleClick)
        Show();
}

void WindowLoginClass::imOpen_WindowLoginInitialize()
{
    imClearLoginFields();
    im::logEvent("[WindowLoginClass.imOpen_WindowLoginInitialize] imOpen_WindowLoginInitialize, File : " +
                 imDB::StartupLoadDBFilePath);
    fillFromLastConnection();

    const imSupport& last = *imDB::SUPRT;
    const bool suppressed = App().ForceShowLoginExpanded || Keyboard::AsyncOptionKey() || Keyboard::OptionKey();
    if (last.DBSavePassword && imConnectionSettingsComplete() && !suppressed)
        imDoDBConnect();
    else
        imPW->imTF_UserName->SetFocus();
}

void WindowLoginClass::fillFromLastConnection()
{
    const imSupport& last = *imDB::SUPRT;
    const bool isHandedOver = !imDB::StartupLoadDBFilePath.isEmpty();
    if (isHandedOver)
        imCONN->selectKind(isType::SQLite);
    else if (!last.DBType.isEmpty())
        imCONN->selectKind(last.DBType);
    if (const FolderItem file(isHandedOver ? imDB::StartupLoadDBFilePath : last.DBFilePath); file.Exists())
        chooseFile(file);
    imCONN->imTF_Host->SetText(last.DBHost);
    imCONN->imTF_Port->SetText(number::val(last.DBPort) > 0 ? last.DBPort : QString());
    imCONN->imTF_DatabaseName->SetText(last.DBDatabaseName);
    imCONN->imTF_Prefix->SetText(last.DBTablePrefix);
    fillCredentials();
    updateConnectButton();
}

QStringList WindowLoginClass::formState() const
{
    const auto kind = imCONN->kind();
    return {kind ? QString::number(int(*kind)) : QString(),
            dbFile.NativePath(),
            imCONN->imTF_Host->Text(),
            imCONN->imTF_Port->Text(),
            imCONN->imTF_DatabaseName->Text(),
            imCONN->imTF_Prefix->Text(),
            imPW->imTF_UserName->Text(),
            imPW->imTF_Password->Text(),
            imPW->CheckBoxSavePassword->Value() ? "1" : "0"};
}

void WindowLoginClass::fillCredentials()
{
    const imSupport& last = *imDB::SUPRT;
    imPW->CheckBoxSavePassword->SetValue(last.DBSavePassword);
    if (imDB::StartupLoadDBFilePath.isEmpty()) {
        imPW->imTF_Password->SetText(last.DBPassword);
        return;
    }
    // A file that was handed over gets the key and prefix that were saved with it, never those of another database.
    imCONN->imTF_Prefix->SetText({});
    imListboxExistingDB->imSearchList([this](const DBA_RowTag& row) { return FolderItem(row.DBFilePath) == dbFile; });
}

void WindowLoginClass::imClearLoginFields()
{
    imCONN->clear();
    imPW->imTF_UserName->SetText(imDB::SUPRT->DBLogin());
    imPW->imTF_Password->SetText({});
    chooseFile({});
}

// Each step that fails is logged, and the next one still runs.
void WindowLoginClass::imExpandLoginWindow()
{
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"Could not set Login Window fields!", [this] { imCONN->expand(); }},
        {"Could not execute imChangeWindowLoginSettingsOnDBTypeChange!",
         [this] {
             imCONN->layOutForKind();
             imChangeWindowLoginSettingsOnDBTypeChange();
         }},
        {"Could not execute imListRecentConnections!", [this] { imListRecentConnections(); }},
    };
    for (const auto& [failure, step] : steps) {
        try {
            step();
        } catch (...) {
            im::logError(QString("[WindowLoginClass.imExpandLoginWindow] ERROR : ") + failure);
        }
    }
}

// The tree and the kind pop-up follow each other. Neither raises its event when it agrees already, which ends the
// round.
void WindowLoginClass::navigationChanged()
{
    const int row = loginNavigation->SelectedIndex();
    if (row < 0)
        return;
    PagePanelLogin->SetSelectedPanelIndex(row == kIntroductionRow ? kIntroductionPage : kConnectPage);
    if (row == kIntroductionRow)
        return;
    if (row == kLocalRow)
        imCONN->selectKind(isType::SQLite);
    else if (imCONN->kind() != isType::MySQL)
        imCONN->selectKind(isType::CubeSQL);
    imSetPagePanelFromActiveTab();
}

void WindowLoginClass::kindChanged()
{
    if (imCONN->kind()) {
        const bool isLocal = imCONN->isLocal();
        if (const auto wasLocal = std::exchange(m_formIsLocal, isLocal); wasLocal && *wasLocal != isLocal)
            imPW->imTF_Password->SetText({});
        loginNavigation->SetSelectedIndex(isLocal ? kLocalRow : kServerRow);
        imChangeWindowLoginSettingsOnDBTypeChange();
    }
    updateConnectButton();
}

void WindowLoginClass::imChangeWindowLoginSettingsOnDBTypeChange()
{
    imPW->setSecretCaption(imCONN->isLocal() ? imStrings::imWindowLoginEncryptKey() : arbStrings::ARB_Password());
    imButtonsLoginVisible(activeTab() != Tab::Recent);
}

bool WindowLoginClass::imConnectionSettingsComplete() const
{
    return imCONN->isComplete() && !imPW->imTF_UserName->Text().trimmed().isEmpty();
}

void WindowLoginClass::updateConnectButton()
{
    PushButtonConnect->SetEnabled(imConnectionSettingsComplete() && !connectsLater());
}

WindowLoginClass::Tab WindowLoginClass::activeTab() const
{
    return Tab(imTabBar1->imTabsActiveIndex);
}

void WindowLoginClass::showTab(Tab tab)
{
    imTabBar1->imSetTab(int(tab));
    imSetPagePanelFromActiveTab();
}

void WindowLoginClass::imSetPagePanelFromActiveTab()
{
    const Tab tab = activeTab();
    if (tab == Tab::Recent && !m_listsRecent)
        imListRecentConnections();
    else if (tab == Tab::Existing)
        imOpen_DBA_Init(imCONN->isLocal() && dbFile ? dbFile.Name() : imCONN->imTF_DatabaseName->Text().trimmed());
    PagePanelConnections->SetSelectedPanelIndex(tab == Tab::Details ? kDetailsPage : kListPage);
    imButtonsLoginVisible(tab != Tab::Recent);
}

void WindowLoginClass::imButtonsLoginVisible(bool show)
{
    PushButtonNew->SetVisible(show);
    for (const auto& button : {PushButtonImport, PushButtonRename, PushButtonDelete})
        button->SetVisible(show && imCONN->kind() != isType::MySQL);
    for (const auto& button : {PushButtonEncrypt, PushButtonDecrypt})
        button->SetVisible(show && imCONN->kind() == isType::CubeSQL);
}

bool WindowLoginClass::onKeyDown(const QString& key)
{
    // The window manager keeps Alt+Tab for itself, so Ctrl steps through the tabs as well.
    const bool stepsTabs = key == Keys::Tab && (Keyboard::OptionKey() || Keyboard::ControlKey());
    if (Keys::isReturnOrEnter(key) && PushButtonConnect->Enabled())
        imDoDBConnect();
    else if (key == Keys::Escape)
        App().imQuit();
    else if (stepsTabs) {
        showTab(activeTab() == Tab::Details ? Tab::Recent : Tab(int(activeTab()) + 1));
        imTabBar1->announceTurnedPage();
    } else
        return false;
    return true;
}
