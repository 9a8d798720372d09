// The window with which every session begins: the user picks or describes a database, connects to it, and administers
// databases. It works on settings of its own until it connects, so a session that is still open is not disturbed.
//
//     WindowLoginClass::create()->imOpen();
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/base/timer.h"
#include "platform/ui/window/window.h"

#include <optional>

class DesktopButton;
class DesktopCanvas;
class DesktopPagePanel;
class DesktopProgressBar;
class DesktopTextArea;
class DesktopTreeView;
class IDBAdmin;
class imConnections;
class imDBProperties;
class imListboxConnections;
class imPassword;
class imSplitter;
class imTabBar;
struct DBA_RowTag;

namespace imDB {
enum class isType;
}

class WindowLoginClass : public DesktopWindow {
public:
    enum class Tab { Recent, Existing, Details };

    WindowLoginClass();
    // A new window in Main::WindowLogin, in place of the one that was there. That global is nil again once it closes.
    static Ref<WindowLoginClass> create();

    // The main window's commands. Its session goes on until the new database has a name; it ends before another one is
    // chosen. Either way the user is asked about an unsaved edit, and may stay.
    static void openForNewDatabase();
    static void openForAnotherDatabase();

    // Fills the forms from the last connection, and logs in at once if the user wants that and App()'s flags allow it.
    void imOpen();
    void imDoDBConnect();
    // A connection asked for waits for the end of a filing into a folder of that database.
    bool connectsLater() const { return m_connectAfterFilings.isPending(); }

    void showTab(Tab tab);
    // Shows the existing databases of the chosen kind, with the one of that name selected.
    void showExistingDatabases(const QString& preselect);
    // Asks for the name of a new local database, makes it and connects to it.
    void newLocalDatabase();
    // The same without asking, for the first start.
    void createFirstDatabase();

    // For the administration objects.
    void imListExistingDatabaseFiles(const QString& preselect);
    // New, Rename, Import and Delete.
    void imButtonsAdminDBEnable(bool enabled);
    // Encrypt for a database that can be encrypted, Decrypt for one that is.
    void imButtonsDBEncryptEnable(bool encryptable);
    // Points the form at a local database and describes it. One that is missing leaves the form without a file.
    void chooseFile(const FolderItem& file);
    FolderItem dbFile;

    Ref<DesktopCanvas> CanvasLoginBackground;
    Ref<DesktopPagePanel> PagePanelLogin;
    Ref<imPassword> imPW;
    Ref<DesktopPagePanel> PagePanelConnections;
    Ref<imListboxConnections> imListboxExistingDB;
    Ref<DesktopTextArea> imTADescription;
    Ref<imSplitter> imSplitterV;
    Ref<imConnections> imCONN;
    Ref<imTabBar> imTabBar1;
    Ref<DesktopButton> PushButtonConnect;
    Ref<DesktopButton> PushButtonCancel;
    Ref<DesktopButton> PushButtonNew;
    Ref<DesktopButton> PushButtonRename;
    Ref<DesktopButton> PushButtonImport;
    Ref<DesktopButton> PushButtonDelete;
    Ref<DesktopButton> PushButtonEncrypt;
    Ref<DesktopButton> PushButtonDecrypt;
    Ref<DesktopTreeView> loginNavigation;
    // Shows how much of an upload to a server has been sent; hidden otherwise.
    Ref<DesktopProgressBar> UDProgressBar;

private:
    void onOpening() override;
    void onClosing() override;
    bool onKeyDown(const QString& key) override;
    void onMenuBarSelected() override;

    // login_window_controls.cpp
    void addPages();
    void addDatabaseList();
    void addTabBar();
    void addButtons();
    void addNavigation();
    // In a window narrower than the design allows, as on a small screen at double size, the navigation, the login
    // form, the description beside the list and the rows of buttons give up what the window lacks.
    void arrangeForWidth();
    // The two rows of buttons at the foot, the administration's from `left`.
    void arrangeButtons(int left);
    struct Narrowing {
        int navigation = 0;
        int form = 0;
    };
    Narrowing m_narrowing;

    // login_window_menus.cpp
    void AddMenuHandlers();
    void chooseKindFromMenu(imDB::isType kind);
    void deleteHistory();
    void listRecentAgain();

    // login_window.cpp
    void imOpen_WindowLoginInitialize();
    void fillCredentials();
    void imClearLoginFields();
    // The forms as the last connection of the personal settings has them.
    void fillFromLastConnection();
    // What the forms hold, to tell whether the user has changed them since.
    QStringList formState() const;
    void imExpandLoginWindow();
    void navigationChanged();
    void kindChanged();
    void imChangeWindowLoginSettingsOnDBTypeChange();
    bool imConnectionSettingsComplete() const;
    void updateConnectButton();
    Tab activeTab() const;
    void imSetPagePanelFromActiveTab();
    void imButtonsLoginVisible(bool show);

    // login_window_list.cpp
    void imListRecentConnections();
    void imOpen_DBA_Init(const QString& preselect);
    void listSelectionChanged();
    void imListRecentChanged(const DBA_RowTag& connection);
    bool kindIsOffered(const DBA_RowTag& connection) const;
    // Leaves the kind unchosen and says that the connection's kind is not offered.
    void tellKindNotOffered(const DBA_RowTag& connection);
    void administer(void (IDBAdmin::*operation)(WindowLoginClass&));
    void newDatabase();

    // login_window_connect.cpp
    bool imDoDBConnectCore();
    // Connects once the filings into the chosen database have ended; true while it waits for that.
    bool connectsAfterFilings();
    // Connect is off and the pointer busy while the connection waits.
    void showWaitingForFilings(bool waiting);
    Ref<imDBProperties> connectionProperties() const;
    Ref<imDBProperties> imMySQLSettings(bool requireDatabaseName) const;
    void returnAfterFailure();

    // Of the kind whose databases were listed last; nil if that kind has none.
    Ref<IDBAdmin> DBA;
    bool m_listsRecent = false;
    PendingCall m_connectAfterFilings;
    // Whether the form was last of a local database, once it has had a kind: the password field holds a server's
    // password or a local database's key, and never passes one on as the other.
    std::optional<bool> m_formIsLocal;
};
