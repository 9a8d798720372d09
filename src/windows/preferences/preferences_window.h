// The preferences window: the one place where the user edits the program's settings. Four pages behind a tab bar:
// Display (sizes, fade, flat view, colour scheme, the interface colours), User (personal options, the password of the
// database login, the personal mail server, whether the database's scripts run), Admin (database facts, encryption of a
// local file, vacuum, the modules, the database's mail server, the helper, deletion) and Logins (the accounts of a
// server database).
//
//     WindowSettings::open(WindowSettings::kAdminPage);
//
// One window serves one visit, and is gone once it closes. It makes a page's controls and loads their settings when the
// page is first shown, so that opening it costs one page; Save writes what the pages that were shown hold, and leaves
// the settings of the others as they are stored. Display changes act on the main window at once; closing without a
// complete save puts the appearance back as it was when the window opened, whichever pages were shown. Save writes
// both settings stores, and restarts the program when the modules changed.
#pragma once

#include "platform/base/timer.h"
#include "platform/ui/window/window.h"

#include <QColor>

#include <array>
#include <map>
#include <memory>
#include <variant>

class DesktopButton;
class DesktopCanvas;
class DesktopCheckBox;
class DesktopGroupBox;
class DesktopLabel;
class DesktopListBox;
class DesktopPopupMenu;
class DesktopRadioButton;
class DesktopSlider;
class DesktopTextField;
class DesktopUpDownArrows;
class Graphics;
class Picture;
class Timer;
class imCheckBox;
class imComboBox;
class imLabel;
class imListbox;
class imPagePanel;
class imPushButton;
class imTabBar;
class imTextField;
class MailAccount;

class WindowSettings : public DesktopWindow {
public:
    // Page indices; the tab of a page has the same index.
    static constexpr int kDisplayPage = 0;
    static constexpr int kUserPage = 1;
    static constexpr int kAdminPage = 2;
    static constexpr int kLoginsPage = 3;
    static constexpr int kPageCount = 4;
    // The number of interface colours of the colour table.
    static constexpr int kConfigColorCount = 26;

    WindowSettings();
    ~WindowSettings() override;

    // The window of this visit, made (and loaded) if there is none.
    static Ref<WindowSettings> instance();
    // The command of the menus: closes the window if it is shown, else shows it over the main window on that page. A
    // page without a tab leaves it on the Display page.
    static void open(int page);
    // Whether the window is open with a change not saved yet, or a save under way or waiting; it never makes one.
    static bool anyHoldsUnsavedChanges();
    // Whether a control of a page differs from what the page showed once its settings were loaded, or the appearance
    // from what it was when the window opened, or a save is under way or waits.
    bool holdsChanges() const;

    // Save, Return and Enter. Does nothing during a connection test, a save, after a save, or while Save is hidden or
    // disabled. Checks the mail ports and security modes, applies, writes both stores, and closes on success.
    void imSaveSettingsAndClose();
    // Writes the database's settings once the personal ones have been written, and closes on success of both.
    void finishSave(bool personalSaved);
    // The database's own settings, of an administrator; false where they were not stored, which is shown.
    bool saveSharedSettings();
    // While a save writes the personal settings, or waits for a filing to end, a quit or the main window's close waits
    // for it: true then, and it is carried out once both stores hold the settings, or called off where the save tells
    // what it could not store.
    bool holdsUntilSaved(bool appQuitting);
    // Writes the controls of the pages that were shown into the stores in memory; true when a module switch changed.
    bool imApplySettings();
    // Puts the save off while a filing into a folder of this database runs, until it has ended, and while a connection
    // test runs that began meanwhile.
    bool waitForFilings();
    // Says so, and stores nothing, where another program's write keeps the database's settings from being written.
    bool tellsThatAnotherProgramHoldsTheDatabase();

    // The appearance snapshot: taken once per visit, at opening or before the first live change; restored when the
    // window closes unsaved.
    void imCaptureSettingsPreview();
    void imRestoreSettingsPreview();
    void imRefreshSettingsPreview();

    // The interface colour of a row of the colour table; opaque white outside it. Setting one redraws the main window.
    static QColor imGetConfigColor(int index);
    void imSetConfigColor(int index, const QColor& color);

    // Refills the groups and users of the Logins page from the server.
    void imLoginsInit();

    // Whether a page's controls have been made; those of the others are nil.
    bool pageBuilt(int page) const { return page >= 0 && page < kPageCount && mPageBuilt[page]; }

    // The frame.
    Ref<imTabBar> imTabBar1;
    Ref<imPagePanel> PagePanel1;
    Ref<imPushButton> imPushButtonClose;
    Ref<imPushButton> imPushButtonCancel;
    Ref<imPushButton> imPushButtonSave;
    Ref<DesktopButton> pbVacuum;

    // Display.
    Ref<imTextField> imTF_FadeDuration;
    Ref<DesktopUpDownArrows> UpDownFadeDuration;
    Ref<imCheckBox> imCB_ShowTabs3D;
    Ref<imCheckBox> imCB_ShowVibrancy;
    Ref<DesktopSlider> SliderSeparatorSize;
    Ref<DesktopTextField> tfSeparatorSize;
    Ref<DesktopSlider> SliderToolbarSize;
    Ref<DesktopTextField> tfToolbarSize;
    Ref<DesktopCanvas> CanvasColorScheme;
    Ref<DesktopTextField> TextFieldColorIdx;
    Ref<DesktopUpDownArrows> UpDownArrowsColorScheme;
    Ref<imListbox> ListboxColorSettings;

    // Beside the buttons, while a Save waits for a filing to end: what it waits for, and what follows it.
    Ref<DesktopLabel> LabelSaveWaits;

    // User.
    Ref<imCheckBox> imCB_LoginAutomatically;
    Ref<imCheckBox> imCB_AutoCheckForUpdates;
    // Beside the update switch, says why it is off in a copy that has no update server; hidden otherwise.
    Ref<DesktopLabel> LabelNoUpdateCheck;
    Ref<imCheckBox> imCB_DoLog;
    Ref<imCheckBox> imCB_DoQuickSort;
    Ref<imCheckBox> imCB_DoExpandTreeOnLoad;
    Ref<imCheckBox> imCB_AutoShowLinkedFolders;
    Ref<imCheckBox> imCB_AutoSwitchToLinkedDataPanel;
    Ref<imCheckBox> imCB_LockHorizontalSplitter;
    Ref<imCheckBox> imCB_SaveWindowLinkSize;
    Ref<imCheckBox> imCB_ShowFileBoxWarning;
    Ref<imCheckBox> imCB_DoNotConfirmKeywordLinking;
    Ref<imCheckBox> imCB_DoNotConfirmRecordLinking;
    Ref<imCheckBox> imCB_DoShowKeywordChildren;
    Ref<DesktopGroupBox> GB_UserPassword;
    Ref<DesktopTextField> TF_Password;
    Ref<DesktopLabel> LabelTogglePW;
    // Whether the stored scripts of the connected database run; the button asks the question of the login.
    Ref<DesktopGroupBox> GB_Scripts;
    Ref<DesktopLabel> LabelScripts;
    Ref<DesktopButton> PushButtonScripts;

    // One group of mail server settings: the personal one on the User page, the database's on the Admin page.
    struct MailGroup {
        Ref<DesktopGroupBox> box;
        Ref<DesktopTextField> server;
        Ref<DesktopTextField> user;
        Ref<DesktopTextField> password;
        Ref<DesktopLabel> passwordToggle;
        Ref<DesktopTextField> fromEmail;
        Ref<DesktopTextField> fromName;
        Ref<DesktopTextField> replyTo;
        Ref<imTextField> port;
        Ref<DesktopPopupMenu> security;
        Ref<DesktopButton> test;
    };
    MailGroup personalMail; // gbMail, tfMailServer, ...
    MailGroup sharedMail;   // gbMailGlobal, tfMailServerGlobal, ...
    // Under the database's group: why its password field is empty when this installation cannot read the password.
    Ref<DesktopLabel> LabelMailPasswordProblemGlobal;

    // Admin.
    Ref<imTextField> imTF_DBtype;
    Ref<imTextField> imTF_TextEncoding;
    Ref<imLabel> imST_TextEncodingNew;
    Ref<imComboBox> imCB_DBTextEncoding;
    Ref<imTextField> imTF_TablePrefix;
    Ref<DesktopGroupBox> GroupBoxEncrypt;
    Ref<DesktopLabel> LabelEncryptHelp;
    Ref<DesktopLabel> LabelEncrypt;
    Ref<DesktopTextField> TextFieldEncryptKey;
    Ref<DesktopCanvas> CanvasEncryptedIcon;
    Ref<DesktopLabel> LabelEncryptCubeSQL;
    Ref<DesktopButton> PushButtonEncrypt;
    Ref<DesktopGroupBox> GroupBoxModules;
    Ref<DesktopCheckBox> CheckBoxModulAddresses;
    Ref<DesktopCheckBox> CheckBoxModulItems;
    Ref<DesktopCheckBox> CheckBoxModulEvents;
    Ref<DesktopCheckBox> CheckBoxModulFinances;
    Ref<DesktopCheckBox> CheckBoxModulInfos;
    Ref<DesktopCheckBox> CheckBoxModulLocations;
    Ref<DesktopCheckBox> imCB_AllowDeletion;
    Ref<DesktopGroupBox> GroupBoxHelperService;
    Ref<DesktopRadioButton> RadioButtonHelperLaunch;
    Ref<DesktopRadioButton> RadioButtonHelperTerminate;

    // Logins.
    Ref<DesktopListBox> Login_lbGroups;
    Ref<DesktopListBox> Login_lbUsers;
    Ref<DesktopTextField> Login_tfNewUserName;
    Ref<DesktopCheckBox> Login_cbConfirm;
    Ref<DesktopButton> Login_pbNewUserAdd;
    Ref<DesktopButton> Login_pbNewUserRemove;
    Ref<DesktopButton> Login_pbNewUserRename;
    Ref<DesktopTextField> Login_tfPassword;
    Ref<DesktopLabel> Login_TogglePW;
    Ref<DesktopButton> Login_pbPasswordChange;
    Ref<DesktopPopupMenu> Login_popMoveToGroup;
    Ref<DesktopButton> Login_pbMoveToGroupSave;
    Ref<DesktopLabel> Login_lblServerWide;

    // The connection test's hand-over timer.
    std::unique_ptr<Timer> imTmMailProbe;

    // What the window believes of the connected database.
    bool imDBIsEncrypted = false;
    bool mMailProbeRunning = false;
    bool mSettingsSaved = false;
    bool mSettingsRestartPending = false;

private:
    void onOpening() override;
    bool onCancelClosing(bool appQuitting) override;
    void onClosing() override;
    bool onKeyDown(const QString& key) override;
    void onKeyUp(const QString& key) override;

    // Makes the page's controls, gives them their values and connects them, unless that has been done.
    void ensurePage(int page);
    // What the controls of the pages built so far show, for holdsChanges; those noted before are kept.
    void noteLoadedValues();
    // On a screen narrower than the window it is as narrow as that screen allows, down to the least width at which the
    // pages' right column still stands beside the left one: the column moves left, and the options beside it end
    // before it. On a screen that holds it, it is as designed. Moved onto another screen, it fits that one.
    void fitToScreen();
    int widthOnItsScreen() const;
    void arrangeColumns();

    // preferences_layout.cpp
    void CreateControls();
    void addPage(int page);
    void setTabOrder(int page);
    void addFrame();
    void addDisplayPage();
    void addUserPage();
    void addAdminPage();
    void addLoginsPage();
    MailGroup addMailGroup(bool shared);
    Ref<DesktopLabel> addPasswordToggle(const QString& name, const QRect& bounds, const Ref<DesktopControl>& parent,
                                        const Ref<DesktopTextField>& field, const QString& showTip,
                                        const QString& hideTip);

    // preferences_window.cpp
    void connectFrame();
    void imTabBar1_Open();
    void imTabBar1_Clicked(int index);
    void showVacuumForPage();

    // preferences_settings.cpp
    void loadSettings(int page);
    // Off and disabled, with the reason as its tip, in a copy that offers no update.
    void showUpdateCheckOffered();
    void showLoginPassword();
    void showScriptTrust();
    void PushButtonScripts_Pressed();
    void showDatabaseKindParts();
    bool sharedMailEditable() const;
    bool checkMailSettings();
    void applyUserPage();
    void applyMail(const MailGroup& group, MailAccount& account);
    void loadMail(const MailGroup& group, const MailAccount& account);
    void showMailPasswordProblem(const QString& problem);
    void showStoredMailPassword(const MailGroup& group, const MailAccount& account);

    // preferences_display.cpp
    void openDisplayControls();
    bool appearanceChanged() const;
    void connectDisplay();
    void SliderSeparatorSize_ValueChanged();
    void SliderToolbarSize_ValueChanged();
    void typedSize(const Ref<DesktopTextField>& field, const Ref<DesktopSlider>& slider);
    void stepFade(double step);
    void clampFade();
    bool fadeKey(const QString& key);
    void effectToggled(bool vibrancy);
    void stepColorScheme(int step);
    void typedColorScheme();
    void applyColorScheme();
    void paintColorSwatch(Graphics& g, int row, int column);
    bool pickColor(int row, int column);
    void redrawAfterColorChange();

    // preferences_tools.cpp
    void openToolControls();
    void connectTools();
    void imSetEncryptButton();
    void PushButtonEncrypt_Pressed();
    void showEncryptionStatus();
    void CanvasEncryptedIcon_Paint(Graphics& g);
    bool imCubeSQLDB_IsEncrypted(const QString& databaseName);
    void imCB_DBTextEncoding_Open();
    void imRefreshTextEncoding();
    void pbVacuum_Pressed();
    void RadioButtonHelperLaunch_ValueChanged();
    void RadioButtonHelperTerminate_ValueChanged();

    // preferences_logins.cpp
    void connectLogins();
    void imLoginsInitRows();
    void imLoginsShowUsersForGroup(const QString& group);
    void imLoginsShowUsersRows(const QString& group);
    void imLoginsSetButtons();
    void reselectGroup(const QString& group);
    QString selectedGroup() const;
    QString selectedAccount() const;
    void Login_pbNewUserAdd_Pressed();
    void Login_pbNewUserRemove_Pressed();
    void Login_pbNewUserRename_Pressed();
    void Login_pbPasswordChange_Pressed();
    void Login_pbMoveToGroupSave_Pressed();

    // preferences_mail.cpp
    void connectMail(const MailGroup& group);
    void imStartMailProbe(bool shared);
    void imTmMailProbe_Action();
    void setMailProbeButtons(bool running);

    // The appearance snapshot, by key: "splitterHeight" ... "color25".
    using PreviewValue = std::variant<int, bool, QColor, Ref<Picture>>;
    static void takeAppearance(std::map<QString, PreviewValue>& snapshot);
    std::map<QString, PreviewValue> mSettingsPreview;
    bool mHasPreview = false;
    bool mRestoringPreview = false;
    bool mSettingsSaving = false;
    // What was asked while the save wrote, to follow it.
    enum class AfterSave { Nothing, CloseMainWindow, Quit };
    AfterSave mAfterSave = AfterSave::Nothing;
    bool mAfterSaveRestarts = false;
    bool mAfterSaveUnattended = false;
    PendingCall mSaveAfterFilings;
    void saveOnceTheWaitHasEnded();
    void forgetWhatFollowsTheSave();
    // Shows and tells what a Save that waits for a filing waits for, and what follows it; hides it once it waits no
    // more.
    void tellWhatTheSaveWaitsFor();
    // What each valued control of a built page showed once the page's settings were loaded.
    std::map<const DesktopControl*, QString> mLoadedValues;
    std::array<bool, kPageCount> mPageBuilt{};
    // The options of the User page, which stand left of the page's right column.
    std::vector<Ref<imCheckBox>> mUserOptions;
    // Whether the right column stands left of its design's place.
    bool mColumnsMoved = false;
    // Pages are made as they are shown once the command has chosen the first one; before, the tab bar's opening
    // selects a page that may never be shown.
    bool mPagesOnDemand = false;
    // The session's main window, which takes this window with it when it closes.
    WeakRef<DesktopWindow> mMainWindow;
    int mMainWindowClosing = 0;

    // The connection test; the worker writes only the result.
    struct MailProbe;
    std::shared_ptr<MailProbe> mMailProbe;
};
