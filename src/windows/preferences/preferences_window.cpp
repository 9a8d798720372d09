// The frame of the preferences window: the one window of a visit, the tabs by the user's rights and the kind of
// database, the buttons below the pages, the keys, and the rules for closing.
#include "windows/preferences/preferences_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/helpers/field_labels.h"
#include "controls/screens/screen_window.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

bool isAdministrator()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin);
}

constexpr QSize kDesignSize{878, 630};

bool isLocalDatabase()
{
    return imDB::imDBProps && imDB::imDBProps->DatabaseType == imDB::isType::SQLite;
}

// What a control that takes a setting shows, as a text; nothing for one that takes none.
std::optional<QString> shownValue(const DesktopControl& control)
{
    if (const auto* text = dynamic_cast<const DesktopTextControl*>(&control))
        return text->Text();
    if (const auto* box = dynamic_cast<const DesktopCheckBox*>(&control))
        return QString::number(int(box->VisualState()));
    if (const auto* radio = dynamic_cast<const DesktopRadioButton*>(&control))
        return QString::number(radio->Value());
    if (const auto* range = dynamic_cast<const RangeControl*>(&control))
        return QString::number(range->Value());
    if (const auto* menu = dynamic_cast<const DesktopPopupMenu*>(&control))
        return QString::number(menu->SelectedRowIndex());
    return std::nullopt;
}

} // namespace

WindowSettings::WindowSettings()
    : DesktopWindow({.title = arbStrings::ARB_kalvora_pro_preferences(),
                     .size = kDesignSize,
                     .type = Types::Sheet,
                     .hasMinimizeButton = true,
                     .name = "WindowSettings"}),
      imTmMailProbe(std::make_unique<Timer>(100))
{
    SetBackgroundColor(Qt::white);
    CreateControls();
    connectFrame();
}

WindowSettings::~WindowSettings() = default;

Ref<WindowSettings> WindowSettings::instance()
{
    return implicitInstance<WindowSettings>();
}

bool WindowSettings::anyHoldsUnsavedChanges()
{
    return std::ranges::any_of(DesktopWindow::all(), [](const Ref<DesktopWindow>& window) {
        const auto settings = window.as<WindowSettings>();
        return settings && !settings->isClosed() && settings->Visible() && settings->holdsChanges();
    });
}

bool WindowSettings::holdsChanges() const
{
    if (mSettingsSaving || mSaveAfterFilings.isPending())
        return true;
    return appearanceChanged() || std::ranges::any_of(mLoadedValues, [](const auto& loaded) {
               return shownValue(*loaded.first) != loaded.second;
           });
}

void WindowSettings::noteLoadedValues()
{
    std::vector<const DesktopControl*> controls{PagePanel1.get()};
    while (!controls.empty()) {
        const DesktopControl* control = controls.back();
        controls.pop_back();
        if (const auto value = shownValue(*control))
            mLoadedValues.emplace(control, *value);
        controls.insert(controls.end(), control->children().begin(), control->children().end());
    }
}

void WindowSettings::open(int page)
{
    const auto window = instance();
    if (window->Visible()) {
        window->Close();
        return;
    }
    if (page >= 0 && page <= window->PagePanel1->PanelCount() && page < window->imTabBar1->imTabs.size()) {
        window->imTabBar1->imSetPage(page);
        window->PagePanel1->SetSelectedPanelIndex(page);
    }
    window->mPagesOnDemand = true;
    window->ensurePage(window->PagePanel1->SelectedPanelIndex());
    window->fitToScreen();
    window->Show(ScreenWindow::main());
    // A reader hears on which page the window opens, as it hears each page that the keys turn to.
    window->imTabBar1->announceTurnedPage();
}

void WindowSettings::ensurePage(int page)
{
    if (page < 0 || page >= kPageCount || mPageBuilt[page])
        return;
    mPageBuilt[page] = true;
    addPage(page);
    imUI::tieLabelsToFields(*this);
    if (mColumnsMoved)
        arrangeColumns();
    // What the controls show when they open; their handlers come after, so that none of this raises them. The
    // settings are loaded last, as they were when the window opened with every page.
    switch (page) {
    case kDisplayPage:
        openDisplayControls();
        connectDisplay();
        break;
    case kUserPage:
        connectMail(personalMail);
        PushButtonScripts->Pressed.connect([this] { PushButtonScripts_Pressed(); });
        break;
    case kAdminPage:
        openToolControls();
        connectTools();
        connectMail(sharedMail);
        break;
    case kLoginsPage: connectLogins(); break;
    }
    loadSettings(page);
    noteLoadedValues();
    if (mMailProbeRunning)
        setMailProbeButtons(true);
}

void WindowSettings::connectFrame()
{
    // Its settings belong to the session: when the session's window goes, so does this one, unsaved.
    if (const auto main = ScreenWindow::main()) {
        mMainWindow = main;
        mMainWindowClosing = main->Closing.connect(this, [this] { closeWithoutAsking(); });
    }
    imTabBar1->Opening.connect([this] { imTabBar1_Open(); });
    Moved.connect([this] {
        if (Visible() && Width() != widthOnItsScreen())
            fitToScreen();
    });
    imTabBar1->Clicked.connect([this](int, int, const QString&, int index) { imTabBar1_Clicked(index); });
    imPushButtonSave->Pressed.connect([this] { imSaveSettingsAndClose(); });
    imPushButtonCancel->Pressed.connect([this] { Close(); });
    pbVacuum->Pressed.connect([this] { pbVacuum_Pressed(); });
    PagePanel1->PanelChanged.connect([this] {
        if (mPagesOnDemand)
            ensurePage(PagePanel1->SelectedPanelIndex());
    });
    imTmMailProbe->Action.connect([this] { imTmMailProbe_Action(); });
    imPushButtonClose->Pressed.connect([this] { Close(); });
    // Close takes Save's place, for the Logins page.
    imPushButtonClose->Opening.connect([this] {
        imPushButtonClose->SetLeft(imPushButtonSave->Left());
        imPushButtonClose->SetTop(imPushButtonSave->Top());
        imPushButtonClose->SetVisible(false);
        imPushButtonClose->SetEnabled(false);
    });
}

void WindowSettings::imTabBar1_Open()
{
    imTabBar1->SetBounds({0, 0, Width(), imTabBar1->Height()});
    imTabBar1->imTabWidth = 80;
    imTabBar1->imTabs = {imStrings::imWinPrefsTabDisplay(), imStrings::imWinPrefsTabUser()};
    if (isAdministrator()) {
        imTabBar1->imTabs.append(imStrings::imWinPrefsTabAdmin());
        if (!isLocalDatabase())
            imTabBar1->imTabs.append(imStrings::imWinPrefsTabLogins());
    }
    imTabBar1->myPagePanel = PagePanel1;
    imTabBar1->imSetPage(0);
    imTabBar1->imTabBarCaptionTextSize = 10;
    imTabBar1->imTabBarFontsColor = SystemColors::TextColor();
    imTabBar1->Refresh();
}

void WindowSettings::imTabBar1_Clicked(int index)
{
    // A plain click has switched the page already; a contextual one has not.
    imTabBar1->imSetPage(index);
    const bool logins = imTabBar1->imGetActiveTabTitle() == imStrings::imWinPrefsTabLogins();
    imPushButtonClose->SetEnabled(logins);
    imPushButtonClose->SetVisible(logins);
    imPushButtonSave->SetEnabled(!logins);
    imPushButtonSave->SetVisible(!logins);
    imPushButtonCancel->SetEnabled(!logins);
    imPushButtonCancel->SetVisible(!logins);
    if (logins)
        imLoginsInit();
    showVacuumForPage();
    imTabBar1->Refresh();
}

void WindowSettings::showVacuumForPage()
{
    if (imTabBar1->imGetActiveTabTitle() != imStrings::imWinPrefsTabAdmin()) {
        pbVacuum->SetVisible(false);
        return;
    }
    const auto kind = imDB::imDBProps->DatabaseType;
    const bool offered = kind == imDB::isType::SQLite || kind == imDB::isType::CubeSQL;
    pbVacuum->SetVisible(offered);
    pbVacuum->SetEnabled(offered);
}

bool WindowSettings::onKeyDown(const QString& key)
{
    // No control of the window types a tab: Ctrl+Tab and Ctrl+Shift+Tab turn the pages too, as in the desktop's other
    // windows with pages.
    const bool tabsAPage = key == Keys::Tab && Keyboard::ControlKey();
    const QString pageKey = tabsAPage ? (Keyboard::ShiftKey() ? Keys::PageUp : Keys::PageDown) : key;
    // A page is built as it is first turned to, and its new controls tell the tools so much that a reader would drop
    // its name among them; a page built before tells little, and its name comes right after its focus.
    const bool built = pageBuilt(imTabBar1->pageTurnedToBy(pageKey));
    if (!imTabBar1->turnPage(pageKey, built ? imTabBar::Told::atOnce : imTabBar::Told::onceRead))
        return DesktopWindow::onKeyDown(key);
    // The tab bar takes no focus, and the control that had it may be on the page left: the page turned to has it, on
    // its first field as when the window opens, so that it is where the user goes on typing and what a reader tells.
    focusFirstField();
    return true;
}

void WindowSettings::onKeyUp(const QString& key)
{
    // Only a key pressed in this window arrives here: the Return that dismisses a message box is not one.
    if (key == Keys::Return || key == Keys::Enter)
        imSaveSettingsAndClose();
    else if (key == Keys::Escape)
        Close();
    DesktopWindow::onKeyUp(key);
}

bool WindowSettings::onCancelClosing(bool appQuitting)
{
    if (mMailProbeRunning) {
        im::imMessageBox("Connection test running. Please wait before closing.");
        return true;
    }
    // Until the personal settings have been written the save is not over: the database's settings follow them, and the
    // window closes only once both are stored, or stays to show what was not. It takes as long as a commit. A save
    // that waits for a filing holds a quit as well, until the filing has ended and the save after it: Save was
    // pressed, and what it stores is stored before the program ends. Cancel, or the window's close box, drops the
    // waiting save.
    if (mSettingsSaving || (appQuitting && mSaveAfterFilings.isPending())) {
        if (appQuitting)
            holdsUntilSaved(true);
        return true;
    }
    if (DesktopWindow::onCancelClosing(appQuitting))
        return true;
    mSaveAfterFilings.cancel();
    return false;
}

bool WindowSettings::holdsUntilSaved(bool appQuitting)
{
    if ((!mSettingsSaving && !mSaveAfterFilings.isPending()) || isClosed())
        return false;
    if (appQuitting) {
        mAfterSave = AfterSave::Quit;
        // A quit that is called off forgets why it was asked.
        mAfterSaveRestarts = mAfterSaveRestarts || App().IsRestart;
        mAfterSaveUnattended = mAfterSaveUnattended || App().imQuitUnattended;
    } else if (mAfterSave == AfterSave::Nothing) {
        mAfterSave = AfterSave::CloseMainWindow;
    }
    tellWhatTheSaveWaitsFor();
    return true;
}

void WindowSettings::onClosing()
{
    imTmMailProbe->SetRunMode(Timer::RunModes::Off);
    if (const auto main = mMainWindow.lock())
        main->Closing.disconnect(mMainWindowClosing);
    if (!mSettingsSaved)
        imRestoreSettingsPreview();
    DesktopWindow::onClosing();
}
