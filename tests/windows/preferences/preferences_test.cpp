// The frame of the preferences window and the settings it loads and saves, on a local database.
#include "preferences_fixture.h"

#include "controls/chrome/drawn_toolbar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/app/web_addresses.h"
#include "core/db/session/connection_properties.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/accessibility/announcement.h"
#include "platform/ui/accessibility/event_gate.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/graphics/graphics.h"
#include "support/another_programs_write.h"
#include "support/failing_statement.h"
#include "support/personal_commit.h"
#include "support/ui/accessibility_events.h"
#include "windows/state/view_state.h"

#include <QAccessible>
#include <QImage>
#include <algorithm>
#include <functional>

namespace {

using Level = imPermissions::level;

class Preferences : public PreferencesTest {};

TEST_F(Preferences, OffersItsPagesByTheUsersLevelAndOpensOnThePageAsked)
{
    const std::pair<Level, std::vector<std::string>> levels[] = {
        {Level::admin, {"DISPLAY", "USER", "ADMIN"}}, {Level::dbadmin, {"DISPLAY", "USER", "ADMIN"}},
        {Level::superuser, {"DISPLAY", "USER"}},      {Level::user, {"DISPLAY", "USER"}},
        {Level::guest, {"DISPLAY", "USER"}},
    };
    for (const auto& [level, expected] : levels) {
        SCOPED_TRACE(imPermissions::imGetStringFromlevel(level).toStdString());
        become(level);
        openOn(imMenuToolbarActions::kUserPreferences);
        ASSERT_TRUE(shown());
        EXPECT_EQ(tabs(), expected);
        EXPECT_EQ(shown()->PagePanel1->SelectedPanelIndex(), WindowSettings::kUserPage);
        EXPECT_EQ(shown()->Title(), "Kalvora Pro Preferences");
        // The same command again closes it.
        openOn(imMenuToolbarActions::kUserPreferences);
        EXPECT_FALSE(shown());
        // Without an ADMIN page the window opens on a page that it offers.
        if (expected.size() == 2) {
            openOn(imMenuToolbarActions::kAdminPreferences);
            ASSERT_TRUE(shown());
            EXPECT_EQ(tabs(), expected);
            EXPECT_LT(shown()->PagePanel1->SelectedPanelIndex(), WindowSettings::kAdminPage);
            openOn(imMenuToolbarActions::kAdminPreferences);
        }
    }
    choose("EditOptions");
    EXPECT_EQ(shown()->PagePanel1->SelectedPanelIndex(), WindowSettings::kUserPage);
    press(Qt::Key_Escape);

    become(Level::admin);
    choose("AdminEnableModules");
    EXPECT_EQ(shown()->PagePanel1->SelectedPanelIndex(), WindowSettings::kAdminPage);
    EXPECT_TRUE(shown()->imPushButtonSave->isShown());
    EXPECT_FALSE(shown()->imPushButtonClose->isShown());
    // Vacuum comes with a click on the tab.
    EXPECT_FALSE(shown()->pbVacuum->isShown());
    clickTab("ADMIN");
    EXPECT_TRUE(shown()->pbVacuum->isShown());
    EXPECT_TRUE(shown()->pbVacuum->Enabled());
    rightClick(shown()->imTabBar1, shown()->imTabBar1->tabBounds(0).center());
    EXPECT_EQ(shown()->PagePanel1->SelectedPanelIndex(), WindowSettings::kDisplayPage);
    EXPECT_FALSE(shown()->pbVacuum->isShown());
    press(Qt::Key_Escape);
    EXPECT_FALSE(shown());
}

// A screen reader reads a check box's help as what the box does: each tells its own, where "Show all child records of
// selected tag" carried that of the box above it, on linking records by drag and drop.
TEST_F(Preferences, EachCheckBoxHasAHelpOfItsOwn)
{
    const auto window = openOn(WindowSettings::kUserPage);
    std::map<QString, QString> boxByHelp;
    const std::function<void(const DesktopControl&)> look = [&](const DesktopControl& control) {
        for (const DesktopControl* child : control.children()) {
            if (dynamic_cast<const DesktopCheckBox*>(child) && !child->Tooltip().isEmpty()) {
                const auto [kept, isNew] = boxByHelp.emplace(child->Tooltip(), child->Name());
                EXPECT_TRUE(isNew) << child->Name().toStdString() << " has the help of " << kept->second.toStdString();
            }
            look(*child);
        }
    };
    look(*window);
    EXPECT_GT(boxByHelp.size(), 10u);
}

// A copy without an update server shows the stored check held, says why, and leaves the setting for a copy with one.
// A switch that is off takes no focus, so the reason also stands beside it, whole, for a user without a mouse.
TEST_F(Preferences, TheUpdateCheckCanBeSwitchedOnlyInACopyThatHasAnUpdateServer)
{
    for (const bool stored : {false, true}) {
        imDB::SUPRT->DoAutoCheckForUpdates = stored;
        const ScopedValue<WebAddresses> none(webAddresses(), {});
        const auto box = openOn(WindowSettings::kUserPage)->imCB_AutoCheckForUpdates;
        EXPECT_EQ(box->Value(), stored);
        EXPECT_FALSE(box->Enabled());
        EXPECT_EQ(box->Tooltip(), "This copy of the program has no update server to ask.");
        const auto reason = find<DesktopLabel>("LabelNoUpdateCheck");
        EXPECT_TRUE(reason->isShown());
        EXPECT_EQ(reason->Text(), box->Tooltip());
        // Measured in each control's own font; the switch's box and the gap after it take less than 24 points.
        QImage canvas(10, 10, QImage::Format_RGB32);
        Graphics g(canvas);
        g.SetFontName(reason->FontName());
        g.SetFontSize(reason->FontSize());
        EXPECT_TRUE(reason->Multiline());
        EXPECT_LE(g.TextHeight(reason->Text(), reason->Width()), reason->Height()) << "the reason is cut";
        g.SetFontName(box->FontName());
        g.SetFontSize(box->FontSize());
        EXPECT_LE(g.TextWidth(box->Caption()) + 24, box->Width()) << "the switch's caption is cut";
        EXPECT_FALSE(box->Bounds().intersects(reason->Bounds()));
        EXPECT_LE(reason->Left() + reason->Width(), find("gbMail")->Left());
        EXPECT_LE(reason->Top() + reason->Height(), find("imCB_DoLog")->Top());
        press(Qt::Key_Return);
        ASSERT_FALSE(shown());
        EXPECT_EQ(imDB::SUPRT->DoAutoCheckForUpdates, stored);
    }
    const ScopedValue<WebAddresses> offered(webAddresses(),
                                            {.updateServer = "updates.example.org", .updateKeyring = "publisher.gpg"});
    const auto box = openOn(WindowSettings::kUserPage)->imCB_AutoCheckForUpdates;
    EXPECT_TRUE(box->Value());
    EXPECT_TRUE(box->Enabled());
    EXPECT_FALSE(find("LabelNoUpdateCheck")->isShown());
    click(box);
    press(Qt::Key_Return);
    ASSERT_FALSE(shown());
    EXPECT_FALSE(imDB::SUPRT->DoAutoCheckForUpdates);
}

// The personal file's commit waits for the disk, seconds on a busy machine: the window goes on with its events
// meanwhile, Save does nothing a second time, and the window closes once the file holds the settings; a commit that
// fails says so and leaves the window open with the entries.
TEST_F(Preferences, TheSaveWritesThePersonalFileBesideTheWindowsEventsAndClosesOnceItIsStored)
{
    const auto window = openOn(WindowSettings::kUserPage);
    const bool quickSort = imDB::SUPRT->DoQuickSort;
    const std::string storedBefore = WhileThePersonalSettingsAreCommitted::stored("DoQuickSort");
    Driver::click("imCB_DoQuickSort");
    bool openMeanwhile = false;
    {
        const WhileThePersonalSettingsAreCommitted commit([&] {
            openMeanwhile = shown() && !window->imPushButtonSave->Enabled();
            Driver::press(Qt::Key_Return);
        });
        Driver::press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return bool(commit.answered); }));
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        EXPECT_TRUE(commit.answeredInTime) << "the window's thread waited for the commit";
        EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
        EXPECT_EQ(commit.writes().count("DELETE FROM settings"), 1);
        EXPECT_NE(WhileThePersonalSettingsAreCommitted::stored("DoQuickSort"), storedBefore);
    }
    settle();
    EXPECT_TRUE(openMeanwhile);
    EXPECT_FALSE(shown());
    EXPECT_THAT(messages(), IsEmpty());

    openOn(WindowSettings::kUserPage);
    Driver::click("imCB_DoQuickSort");
    const FailingStatement failure(WhileThePersonalSettingsAreCommitted::personal(), 1, "DELETE FROM settings");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("disk I/O error"), "GeneralPreferences could not be saved",
                                        HasSubstr("The window will remain open")));
    ASSERT_TRUE(shown());
    EXPECT_TRUE(shown()->imPushButtonSave->Enabled());
    EXPECT_EQ(shown()->imCB_DoQuickSort->Value(), quickSort);
}

// A quit, or the main window closed, while the personal settings are written waits for the save: the window closes once
// both stores hold the settings, and then the program ends, with nothing more to answer, where the quit was dropped
// without a word, or the main window's close dropped the database's settings.
class QuitDuringTheSave : public PreferencesTest, public testing::WithParamInterface<const char*> {};

TEST_P(QuitDuringTheSave, EndsTheProgramOnceBothStoresHoldTheSettings)
{
    const std::string how = GetParam();
    openOn(WindowSettings::kUserPage);
    const bool quickSort = imDB::SUPRT->DoQuickSort;
    const bool allowDeletion = imDB::imGlobalPrefs->AllowDeleteRecord;
    Driver::click("imCB_DoQuickSort");
    clickTab("ADMIN");
    Driver::click("imCB_AllowDeletion");
    {
        const WhileThePersonalSettingsAreCommitted commit([&] {
            if (how == "MainWindowClosed") {
                Main::WindowMain->Close();
                return;
            }
            if (how == "QuitInTheMainWindow")
                Main::WindowMain->Show();
            Driver::press(Qt::Key_Q, Qt::ControlModifier);
        });
        Driver::press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return bool(commit.answered); }));
        ASSERT_TRUE(waitUntil([this] { return app->hasEnded(); }, 20'000)) << "the program goes on";
        EXPECT_TRUE(commit.answeredInTime);
    }
    EXPECT_THAT(messages(), IsEmpty());

    restart();
    EXPECT_EQ(imDB::SUPRT->DoQuickSort, !quickSort);
    EXPECT_EQ(imDB::imGlobalPrefs->AllowDeleteRecord, !allowDeletion);
}

INSTANTIATE_TEST_SUITE_P(Preferences, QuitDuringTheSave,
                         testing::Values("QuitInThePreferences", "QuitInTheMainWindow", "MainWindowClosed"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(Preferences, SavesThePersonalSettingsAndTheDatabasesAndShowsThemNextTime)
{
    const auto window = openOn(WindowSettings::kUserPage);
    EXPECT_EQ(window->GB_UserPassword->isShown(), false) << "a local file has no login password";
    click("imCB_DoQuickSort");
    click("imCB_DoNotConfirmRecordLinking");
    type("tfMailServer", "smtp.example.org");
    type("tfMailPort", " 587 ");
    type("tfMailFromEmail", "me@example.org");
    pick("imPmMailSecurity", "STARTTLS (required)");
    clickTab("ADMIN");
    EXPECT_FALSE(window->sharedMail.box->isShown()) << "a local file has no users to share a mail server";
    click("imCB_AllowDeletion");
    clickTab("DISPLAY");
    type("imTF_FadeDuration", "1.25");
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_THAT(messages(), IsEmpty());

    restart();
    const imSupport& personal = *imDB::SUPRT;
    EXPECT_TRUE(personal.DoQuickSort);
    EXPECT_FALSE(personal.DoConfirmRecordLinking);
    EXPECT_TRUE(personal.DoConfirmKeywordLinking);
    EXPECT_EQ(personal.MailServer, "smtp.example.org");
    EXPECT_EQ(personal.MailServerPort, 587);
    EXPECT_EQ(personal.MailSecurityMode, "starttls");
    EXPECT_TRUE(personal.MailServerSSL);
    EXPECT_EQ(personal.FadeDuration, "1.25");
    EXPECT_TRUE(imDB::imGlobalPrefs->AllowDeleteRecord);

    const auto again = openOn(WindowSettings::kUserPage);
    EXPECT_TRUE(again->imCB_DoQuickSort->Value());
    EXPECT_TRUE(again->imCB_DoNotConfirmRecordLinking->Value());
    EXPECT_EQ(again->personalMail.port->Text(), "587");
    EXPECT_EQ(again->personalMail.security->SelectedRowText(), "STARTTLS (required)");
    clickTab("DISPLAY");
    EXPECT_EQ(again->imTF_FadeDuration->Text(), "1.25");
    clickTab("ADMIN");
    EXPECT_TRUE(again->imCB_AllowDeletion->Value());
}

// Opening makes the controls of the page shown; each other page is made, and filled from the stores, when it is first
// shown. A save takes what the shown pages hold and leaves the settings of the others as they are stored, also those
// that their controls would have shown otherwise.
TEST_F(Preferences, MakesEachPageWhenItIsFirstShownAndSavesWhatTheShownPagesHold)
{
    imDB::SUPRT->FadeDuration = "1.5";
    imDB::SUPRT->MailSecurityMode = "";
    imDB::SUPRT->MailServerSSL = true;
    imDB::SUPRT->MailServerPort = 587;
    const auto window = openOn(WindowSettings::kDisplayPage);
    EXPECT_TRUE(window->pageBuilt(WindowSettings::kDisplayPage));
    for (const int page : {WindowSettings::kUserPage, WindowSettings::kAdminPage, WindowSettings::kLoginsPage})
        EXPECT_FALSE(window->pageBuilt(page)) << page;
    EXPECT_FALSE(exists("tfMailServer"));
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "1.5");
    type("imTF_FadeDuration", "0.75");

    imDB::SUPRT->DoQuickSort = true;
    clickTab("USER");
    EXPECT_TRUE(window->imCB_DoQuickSort->Value()) << "a page is filled when it is made";
    click("imCB_DoQuickSort");
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(window->pageBuilt(WindowSettings::kAdminPage));

    restart();
    EXPECT_EQ(imDB::SUPRT->FadeDuration, "0.75");
    EXPECT_FALSE(imDB::SUPRT->DoQuickSort);
    EXPECT_EQ(imDB::SUPRT->MailSecurityMode, "starttls") << "the User page was shown, and saved as it showed";
}

// Each of these stops the save with its own message, with the focus where the fault is, and stores nothing.
TEST_F(Preferences, BadMailSettingsStopTheSaveAndStoreNothing)
{
    struct Case {
        const char* text;
        const char* security;
        const char* message;
        const char* focus;
    };
    const Case cases[] = {
        {"abc", nullptr, "Enter a personal SMTP port between 1 and 65535.", "tfMailPort"},
        {"70000", nullptr, "Enter a personal SMTP port between 1 and 65535.", "tfMailPort"},
        {"", nullptr, "Enter a personal SMTP port between 1 and 65535.", "tfMailPort"},
        {"587", "SSL/TLS",
         "Personal mail settings: Select STARTTLS (required) for this port, or use SSL/TLS with port 465.",
         "imPmMailSecurity"},
        {"465", "None (unencrypted)",
         "Personal mail settings: Select SSL/TLS for port 465, or use STARTTLS (required) with port 587.",
         "imPmMailSecurity"},
    };
    const bool quickSort = imDB::SUPRT->DoQuickSort;
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.text);
        const auto window = openOn(WindowSettings::kUserPage);
        click("imCB_DoQuickSort");
        // Letters cannot be typed into the field, but they can be pasted.
        type("tfMailPort", "");
        Clipboard().SetText(bad.text);
        press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(window->personalMail.port->Text(), bad.text);
        if (bad.security)
            pick("imPmMailSecurity", bad.security);
        click("imPushButtonSave");
        EXPECT_THAT(messages(), ElementsAre(bad.message));
        EXPECT_TRUE(shown());
        EXPECT_EQ(window->Focus(), find(bad.focus));
        EXPECT_EQ(imDB::SUPRT->DoQuickSort, quickSort);
        press(Qt::Key_Escape);
    }
    // A line break pasted into an address would reach the message's headers.
    openOn(WindowSettings::kUserPage);
    Clipboard().SetText("me@example.org\nBcc: all@example.org");
    click("tfMailReplyTo");
    press(Qt::Key_V, Qt::ControlModifier);
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre("Personal mail settings: Reply To holds a line break or another control "
                                        "character. Remove it and save again."));
    EXPECT_EQ(shown()->Focus(), find("tfMailReplyTo"));
    press(Qt::Key_Escape);
    EXPECT_EQ(imDB::SUPRT->MailReplyTo, "");

    openOn(WindowSettings::kUserPage);
    type("tfMailPort", "2a5");
    EXPECT_EQ(shown()->personalMail.port->Text(), "25");
    press(Qt::Key_Escape);

    restart();
    EXPECT_EQ(imDB::SUPRT->DoQuickSort, quickSort);
    EXPECT_EQ(imDB::SUPRT->MailServerPort, 25);
}

// Another program's long write keeps the database's settings from being written for as long as it likes: a save says
// so at once and stores nothing, the personal settings neither; the entries stay, and are saved once it has finished.
TEST_F(Preferences, ASaveWhileAnotherProgramWritesSaysSoAndKeepsTheEntries)
{
    const auto window = openOn(WindowSettings::kAdminPage);
    const bool allowed = window->imCB_AllowDeletion->Value();
    const bool quickSort = imDB::SUPRT->DoQuickSort;
    click("imCB_AllowDeletion");
    clickTab("USER");
    click("imCB_DoQuickSort");
    const QStringList before = rows("SELECT keyname, setting FROM im_globalsettings ORDER BY keyname");
    AnotherProgramsWrite other;
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("Another program is writing to the database"),
                                              HasSubstr("Your changes are still on screen"))));
    EXPECT_TRUE(shown());
    EXPECT_EQ(imDB::SUPRT->DoQuickSort, quickSort) << "the personal settings wait for the database's";
    EXPECT_EQ(window->imCB_AllowDeletion->Value(), !allowed);

    other.letGo();
    EXPECT_EQ(rows("SELECT keyname, setting FROM im_globalsettings ORDER BY keyname"), before);
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(shown());
    EXPECT_EQ(imDB::SUPRT->DoQuickSort, !quickSort);
    EXPECT_EQ(rows("SELECT setting FROM im_globalsettings WHERE keyname = 'CanDeleteModuleRecord'"),
              QStringList{allowed ? "FALSE" : "TRUE"});
}

// Below the Admin page the database's settings are neither checked nor written: a user cannot be stopped by a shared
// port that an administrator stored, nor write back what an administrator has changed since the login.
TEST_F(Preferences, UsersWithoutTheAdminPageLeaveTheDatabasesSettingsAlone)
{
    execute("UPDATE im_globalsettings SET setting = '0' WHERE keyname = 'MailServerPort'");
    imDB::imGlobalPrefs->MailServerPort = 0;
    execute("UPDATE im_globalsettings SET setting = 'newer.example.org' WHERE keyname = 'MailServer'");
    const QStringList before = rows("SELECT keyname, setting FROM im_globalsettings ORDER BY keyname");
    for (const Level level : {Level::guest, Level::user, Level::superuser}) {
        become(level);
        openOn(WindowSettings::kUserPage);
        click("imCB_DoQuickSort");
        press(Qt::Key_Return);
        EXPECT_FALSE(shown());
        EXPECT_THAT(messages(), IsEmpty());
    }
    EXPECT_EQ(rows("SELECT keyname, setting FROM im_globalsettings ORDER BY keyname"), before);

    // An administrator of a local file does not see the database's mail server either, so it cannot stop the save.
    become(Level::admin);
    openOn(WindowSettings::kUserPage);
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(shown());
    EXPECT_EQ(rows("SELECT setting FROM im_globalsettings WHERE keyname = 'MailServerPort'"), QStringList{"0"});
}

TEST_F(Preferences, OnlyAReturnPressedInTheWindowSaves)
{
    const auto window = openOn(WindowSettings::kUserPage);
    click("imCB_DoQuickSort");
    // As when the Return that closed a message box is let go over this window.
    keyUp(Qt::Key_Return);
    EXPECT_TRUE(shown());
    EXPECT_FALSE(window->mSettingsSaved);
    press(Qt::Key_Enter);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(window->mSettingsSaved);
}

TEST_F(Preferences, ChangedModulesAreStoredAndRestartTheProgram)
{
    const FolderItem database = imDB::imDBProps->imDBFile;
    openOn(WindowSettings::kAdminPage);
    click("CheckBoxModulAddresses");
    EXPECT_TRUE(shown()->CheckBoxModulAddresses->Value()) << "the addresses cannot be switched off";
    click("CheckBoxModulItems");
    click("CheckBoxModulLocations");
    // Switched back before saving: no change.
    click("CheckBoxModulInfos");
    click("CheckBoxModulInfos");
    press(Qt::Key_Return);
    EXPECT_THAT(messages(), ElementsAre("Kalvora.pro must restart!\n\nAvailable modules have changed."));
    EXPECT_TRUE(App().IsRestart);
    EXPECT_FALSE(App().vMODUL_ITEM);
    EXPECT_FALSE(App().vMODUL_LOCATION);
    EXPECT_TRUE(App().vMODUL_INFO);
    EXPECT_FALSE(Main::WindowMain);
    SQLiteDatabase stored;
    stored.DatabaseFile = database;
    stored.Connect();
    QStringList switches;
    const auto found =
        stored.SelectSQL("SELECT keyname, setting FROM im_globalsettings WHERE keyname LIKE 'HasMODUL%' ORDER BY 1");
    for (const RowSet& row : *found)
        switches << row.StringAt(0) + '|' + row.StringAt(1);
    EXPECT_EQ(switches, (QStringList{"HasMODUL_EVENT|TRUE", "HasMODUL_FINANCE|TRUE", "HasMODUL_INFO|TRUE",
                                     "HasMODUL_ITEM|FALSE", "HasMODUL_LOCATION|FALSE"}));
}

// The stored mail password never reaches its field, whose toggle would show it: the field says that one is stored, a
// save with the field empty keeps it, a typed one replaces it, and emptying the user name removes it.
TEST_F(Preferences, AStoredMailPasswordIsNeverShownAndStaysUntilReplaced)
{
    imSupport& personal = *imDB::SUPRT;
    personal.MailUser = "office";
    personal.MailUserPassword = "Stored-4711";
    ASSERT_TRUE(personal.Save());
    const auto storedNow = [] {
        imSupport stored;
        EXPECT_TRUE(stored.Load());
        return stored.MailUserPassword.toStdString();
    };

    auto window = openOn(WindowSettings::kUserPage);
    const auto field = window->personalMail.password;
    EXPECT_EQ(field->Text(), "");
    EXPECT_EQ(field->Hint(), "Stored; type to replace");
    click("LabelToggleMailPW");
    EXPECT_FALSE(field->Password());
    EXPECT_EQ(field->Text(), "") << "the toggle has nothing to show";
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_EQ(personal.MailUserPassword, "Stored-4711");
    EXPECT_EQ(storedNow(), "Stored-4711");

    window = openOn(WindowSettings::kUserPage);
    EXPECT_EQ(window->personalMail.password->Text(), "");
    type("tfMailPassword", "Typed-0815");
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_EQ(storedNow(), "Typed-0815");

    window = openOn(WindowSettings::kUserPage);
    EXPECT_EQ(window->personalMail.password->Text(), "") << "nor is the one just typed";
    window->personalMail.user->SetFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_EQ(personal.MailUser + "|" + personal.MailUserPassword, "|");
    EXPECT_EQ(storedNow(), "");
    window = openOn(WindowSettings::kUserPage);
    EXPECT_EQ(window->personalMail.password->Hint(), "") << "none is stored";
    press(Qt::Key_Escape);
}

TEST_F(Preferences, TheToggleLabelsShowAndHideTheirOwnPassword)
{
    const auto window = openOn(WindowSettings::kUserPage);
    type("tfMailPassword", "secret");
    click("LabelToggleMailPW");
    EXPECT_FALSE(window->personalMail.password->Password());
    EXPECT_EQ(window->personalMail.passwordToggle->Text(), "🙊");
    EXPECT_EQ(window->personalMail.passwordToggle->Tooltip(), "Hide Password");
    EXPECT_TRUE(window->TF_Password->Password());
    clickTab("ADMIN");
    EXPECT_TRUE(window->sharedMail.password->Password());
    clickTab("USER");
    click("LabelToggleMailPW");
    EXPECT_TRUE(window->personalMail.password->Password());
    EXPECT_EQ(window->personalMail.passwordToggle->Text(), "🙈");
    EXPECT_EQ(window->personalMail.password->Text(), "secret");
}

} // namespace

namespace {

// The 35 values of the appearance that the window takes back when it closes unsaved.
struct Appearance {
    int splitterHeight = imUI::imSplitterHeight;
    int splitterWidth = imUI::imSplitterWidth;
    int toolbarHeight = imUI::imToolbarHeight();
    int scheme = imUI::imColorSchemeIdx;
    bool flat = imDB::SUPRT->ShowFlat;
    bool vibrancy = imDB::SUPRT->osxHasVibrancy;
    Ref<Picture> pattern = Main::WindowMain->imDrawnToolbar1->Pattern;
    std::vector<QRgb> colors = [] {
        std::vector<QRgb> all;
        for (int index = 0; index < WindowSettings::kConfigColorCount; ++index)
            all.push_back(WindowSettings::imGetConfigColor(index).rgba());
        return all;
    }();

    bool operator==(const Appearance&) const = default;
};

class Appearances : public PreferencesTest {};

TEST_F(Appearances, ChangesShowAtOnceAndClosingUnsavedPutsThemAllBack)
{
    imUI::imColorSchemeIdx = 3;
    imUI::imToolbarColorChange();
    const Appearance before;
    for (const auto close : {+[] { click("imPushButtonCancel"); }, +[] { press(Qt::Key_Escape); },
                             +[] { shown()->Close(); }, +[] { imMenuToolbarActions::imEditOptions(0); }}) {
        const auto window = openOn(WindowSettings::kDisplayPage);
        type("tfSeparatorSize", "5\t");
        type("tfSeparatorSize", "9\t");
        EXPECT_EQ(imUI::imSplitterHeight, 9);
        EXPECT_EQ(imUI::imSplitterWidth, 9);
        EXPECT_EQ(window->SliderSeparatorSize->Value(), 9);
        type("tfToolbarSize", "12\t");
        EXPECT_EQ(imUI::imToolbarHeight(), 12);
        click("UpDownArrowsColorScheme", {7, 4});
        EXPECT_EQ(imUI::imColorSchemeIdx, 4);
        EXPECT_EQ(window->TextFieldColorIdx->Text(), "4");
        click("imCB_ShowTabs3D");
        EXPECT_NE(imDB::SUPRT->ShowFlat, before.flat);
        window->imSetConfigColor(5, Qt::red);
        window->imSetConfigColor(17, Qt::green);
        EXPECT_EQ(imUI::imTreeViewLinkedFoldersNodeOddColor, QColor(Qt::red));
        EXPECT_FALSE(Appearance() == before);
        close();
        EXPECT_FALSE(shown());
        EXPECT_TRUE(Appearance() == before);
    }

    // Saved, the changes stay.
    openOn(WindowSettings::kDisplayPage);
    type("tfSeparatorSize", "7\t");
    shown()->imSetConfigColor(0, Qt::blue);
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_EQ(imUI::imSplitterHeight, 7);
    EXPECT_EQ(imUI::imTreeViewBackColor, QColor(Qt::blue));
}

// The session's window takes the preferences with it, unsaved.
TEST_F(Appearances, LeavingTheSessionClosesTheWindowAndPutsTheAppearanceBack)
{
    const int before = imUI::imSplitterHeight;
    openOn(WindowSettings::kDisplayPage);
    type("tfSeparatorSize", QString::number(before + 3) + "\t");
    EXPECT_EQ(imUI::imSplitterHeight, before + 3);
    imMenuToolbarActions::imFileOpen();
    settle();
    EXPECT_FALSE(Main::WindowMain);
    EXPECT_FALSE(shown());
    EXPECT_EQ(imUI::imSplitterHeight, before);
}

// What the window holds that is not saved yet, which keeps a session from ending while the server is away, is what
// differs from what its pages showed when they were made: an option, a field, the colour scheme or a colour of the
// table; once each is back as it was, the window holds nothing.
TEST_F(Appearances, TheWindowHoldsAChangeWhileSomethingDiffersFromWhatItShowedAtOpening)
{
    const auto window = openOn(WindowSettings::kDisplayPage);
    clickTab("USER");
    clickTab("ADMIN");
    EXPECT_FALSE(WindowSettings::anyHoldsUnsavedChanges());
    const QString server = window->personalMail.server->Text();
    const QColor color = WindowSettings::imGetConfigColor(5);
    const int scheme = imUI::imColorSchemeIdx;
    struct Change {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    for (const Change& change : std::initializer_list<Change>{
             {"an option", [] { click("imCB_AllowDeletion"); }, [] { click("imCB_AllowDeletion"); }},
             {"a field",
              [&] {
                  clickTab("USER");
                  type(window->personalMail.server, "smtp.example.org");
              },
              [&] { type(window->personalMail.server, server); }},
             {"a colour", [&] { window->imSetConfigColor(5, Qt::red); }, [&] { window->imSetConfigColor(5, color); }},
             {"the scheme",
              [&] {
                  clickTab("DISPLAY");
                  type("TextFieldColorIdx", QString::number(scheme % 3 + 1) + "\t");
              },
              [&] { type("TextFieldColorIdx", QString::number(scheme) + "\t"); }},
         }) {
        SCOPED_TRACE(change.what);
        change.make();
        EXPECT_TRUE(WindowSettings::anyHoldsUnsavedChanges());
        change.undo();
        EXPECT_FALSE(WindowSettings::anyHoldsUnsavedChanges());
    }
    press(Qt::Key_Escape);
    EXPECT_FALSE(shown());
}

TEST_F(Appearances, SchemesCycleAndTypedValuesEndAtTheirBounds)
{
    const auto window = openOn(WindowSettings::kDisplayPage);
    const std::pair<const char*, const char*> schemes[] = {{"15", "11"}, {"0", "1"}, {"11", "11"}, {"x", "1"}};
    for (const auto& [typed, shownAs] : schemes) {
        type("TextFieldColorIdx", QString(typed) + "\t");
        EXPECT_EQ(window->TextFieldColorIdx->Text(), shownAs) << typed;
        EXPECT_EQ(imUI::imColorSchemeIdx, QString(shownAs).toInt());
    }
    type("TextFieldColorIdx", "11\t");
    click("UpDownArrowsColorScheme", {7, 4});
    EXPECT_EQ(imUI::imColorSchemeIdx, 1) << "up from the last scheme";
    click("UpDownArrowsColorScheme", {7, 20});
    EXPECT_EQ(imUI::imColorSchemeIdx, 11) << "down from the first";
    EXPECT_EQ(window->imGetConfigColor(17), imUI::imOSXHighlightedONColor);
    EXPECT_EQ(window->imGetConfigColor(26), QColor(Qt::white));
    EXPECT_EQ(window->imGetConfigColor(-1), QColor(Qt::white));

    type("imTF_FadeDuration", "1.95");
    click("UpDownFadeDuration", {7, 4});
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "2");
    type("imTF_FadeDuration", "0");
    for (int step = 0; step < 3; ++step)
        click("UpDownFadeDuration", {7, 4});
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "0.3");
    click("UpDownFadeDuration", {7, 20});
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "0.2");
    // The keys step it as the arrows do, and are not typed into it.
    press(Qt::Key_Up);
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "0.3");
    for (int step = 0; step < 4; ++step)
        press(Qt::Key_Down);
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "0");
    type("imTF_FadeDuration", "5\t");
    EXPECT_EQ(window->imTF_FadeDuration->Text(), "2");
    // The arrows and the field change the text; the program's fade changes with the save.
    EXPECT_EQ(imUI::imFadeTransitionDuration, 0.5);
    press(Qt::Key_Return);
    EXPECT_EQ(imUI::imFadeTransitionDuration, 2);
    EXPECT_EQ(imDB::SUPRT->FadeDuration, "2");
}

} // namespace

namespace {

class Keyboard : public PreferencesTest {};

// Tab reaches every option and button of a page, Space sets an option, and Return saves.
TEST_F(Keyboard, APageIsFinishedWithTheKeysAlone)
{
    const auto window = openOn(WindowSettings::kUserPage);
    std::vector<std::string> visited;
    for (int step = 0; step < 40 && (visited.empty() || visited.back() != "imCB_DoQuickSort"); ++step) {
        press(Qt::Key_Tab);
        visited.push_back(window->Focus() ? window->Focus()->Name().toStdString() : "");
    }
    EXPECT_THAT(visited, testing::IsSupersetOf({"tfMailPort", "imPmMailSecurity", "imPbTestMailConnection",
                                                "imPushButtonCancel", "imPushButtonSave", "imCB_LoginAutomatically"}));
    ASSERT_EQ(visited.back(), "imCB_DoQuickSort");
    const bool before = window->imCB_DoQuickSort->Value();
    press(Qt::Key_Space);
    EXPECT_NE(window->imCB_DoQuickSort->Value(), before);
    press(Qt::Key_Return);
    EXPECT_FALSE(shown());
    EXPECT_NE(imDB::SUPRT->DoQuickSort, before);
}

// The tab bar takes no focus: Ctrl+Page Down and Up turn the pages, round the ends, as a click on the tab does.
TEST_F(Keyboard, CtrlAndThePageKeysTurnThePages)
{
    const auto window = openOn(WindowSettings::kUserPage);
    const int count = int(window->imTabBar1->imTabs.size());
    ASSERT_GT(count, 2);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->PagePanel1->SelectedPanelIndex(), WindowSettings::kAdminPage);
    EXPECT_EQ(window->imTabBar1->imTabsActiveIndex, WindowSettings::kAdminPage);
    // The page turned to has the focus, on a control of its own: the one that had it may be on the page left.
    const auto focusIsShown = [&] {
        const auto focus = window->Focus();
        if (!focus || !focus->isUsable())
            return false;
        const auto enclosing = focus->withAncestors();
        return std::ranges::any_of(enclosing, [&](const auto& one) { return one.get() == window->PagePanel1.get(); });
    };
    EXPECT_TRUE(focusIsShown()) << "on the page turned to";
    for (int step = 0; step < count; ++step) {
        press(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_TRUE(focusIsShown()) << "on page " << window->PagePanel1->SelectedPanelIndex();
    }
    EXPECT_EQ(window->imTabBar1->imTabsActiveIndex, WindowSettings::kAdminPage) << "once round";
    press(Qt::Key_PageUp, Qt::ControlModifier);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window->PagePanel1->SelectedPanelIndex(), WindowSettings::kDisplayPage);
    press(Qt::Key_PageDown);
    EXPECT_EQ(window->imTabBar1->imTabsActiveIndex, WindowSettings::kDisplayPage) << "without Ctrl";
    // Ctrl+Tab and Ctrl+Shift+Tab turn them as well, as in the desktop's other windows with pages, where they did
    // nothing.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->imTabBar1->imTabsActiveIndex, WindowSettings::kUserPage);
    EXPECT_TRUE(focusIsShown()) << "after Ctrl+Tab";
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->imTabBar1->imTabsActiveIndex, count - 1) << "round the first";
    EXPECT_TRUE(shown());
}

// A screen reader hears on which page the window opens, as it hears each page that the keys turn to, once what the
// window that opened, or the page built as it is first shown, told before is read.
TEST_F(Keyboard, AReaderHearsThePageThatTheWindowOpensOnAndEachPageTurnedTo)
{
    HeardEvents events;
    // The name waits for the events to die down, which a loaded machine keeps from coming for as long as the window
    // waits at most: it is looked for once it waits no longer.
    const auto pagesTold = [&events](const Ref<WindowSettings>& window) {
        waitUntilEnded([&window] { return !accessibility::announcementWaits(window->widget()); });
        return events.pagesTold();
    };
    auto window = openOn(WindowSettings::kUserPage);
    EXPECT_THAT(pagesTold(window), ElementsAre("USER page")) << "as it opens";
    press(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_THAT(pagesTold(window), ElementsAre("ADMIN page"));
    press(Qt::Key_Escape);
    window = openOn(WindowSettings::kAdminPage);
    EXPECT_THAT(pagesTold(window), ElementsAre("ADMIN page")) << "opened on another page";
}

// A page is built as it is first turned to, and its new controls tell so much that its name waits until they are read;
// a page built before tells little, and its name is told right after the focus that the turn gives, where it waited a
// second and more, and a reader had moved on meanwhile.
TEST_F(Keyboard, APageTurnedToAgainIsToldAtOnce)
{
    HeardEvents events;
    openOn(WindowSettings::kUserPage);
    ASSERT_THAT(events.pagesTold(), ElementsAre("USER page"));
    const auto toldAtOnce = [&events](Qt::Key key) {
        press(key, Qt::ControlModifier);
        settle();
        std::vector<std::string> told;
        for (const auto& heard : events.take())
            if (heard.type == QAccessible::ObjectShow && heard.change.ends_with(" page"))
                told.push_back(heard.change);
        return told;
    };
    {
        // A screen reader still reads the new page's controls as the test looks, however long the turn took here.
        const accessibility::EventsHeldUnsettled reading;
        EXPECT_THAT(toldAtOnce(Qt::Key_PageDown), IsEmpty()) << "built as it is turned to";
    }
    EXPECT_THAT(events.pagesTold(), ElementsAre("ADMIN page"));
    EXPECT_THAT(toldAtOnce(Qt::Key_PageUp), ElementsAre("USER page"));
}

// The mail's security box has no label beside it: a screen reader calls it by what it sets, with the row chosen as its
// value, where it would call it by that row, as "None (unencrypted) combo box", on both pages that hold one.
TEST_F(Keyboard, AReaderHearsTheMailsSecurityBoxByWhatItSetsWithTheRowChosen)
{
    const auto window = openOn(WindowSettings::kUserPage);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    for (const auto& group : {window->personalMail, window->sharedMail}) {
        ASSERT_TRUE(group.security);
        group.security->SetSelectedRowIndex(2);
        EXPECT_EQ(nameOf(*group.security), "Security");
        EXPECT_EQ(readerOf(*group.security)->text(QAccessible::Value), "None (unencrypted)");
    }
}

} // namespace

// Run on a screen of 800 x 500 points: the window is as wide as the screen allows, and each page shows whole across,
// its right column beside the left one; on a wide screen it is as designed.
TEST_F(PreferencesTest, OnASmallScreenEachPageShowsWholeAcross)
{
    auto window = openOn(WindowSettings::kUserPage);
    if (!screenIsNarrow()) {
        EXPECT_EQ(window->Width(), 878);
        EXPECT_EQ(window->personalMail.box->Left(), 509);
        GTEST_SKIP() << "the rest needs a screen narrower than the window";
    }
    EXPECT_LT(window->Width(), 878);
    expectTheShownPageWhole(*window);
    clickTab("ADMIN");
    expectTheShownPageWhole(*window);
    clickTab("DISPLAY");
    expectTheShownPageWhole(*window);
}

// On a screen smaller than the window, as one of 1280 x 800 pixels at double size, the window with its frame lies on
// the screen, and each of its buttons comes into view on it with the focus, Save and Cancel without it: the area
// scrolls under them, and keeps them at its foot and at its right.
TEST_F(PreferencesTest, OnASmallScreenTheWindowAndEveryButtonAreInReach)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const auto onScreen = [&](const DesktopControl& control) {
        return screen.contains(QRect(control.originOnScreen(), control.Bounds().size()));
    };
    // A wide button shows enough of itself to be read and clicked, as the focus reveals a large control by its start.
    const auto inReach = [&](const DesktopControl& control) {
        const QRect shown = screen & QRect(control.originOnScreen(), control.Bounds().size());
        return shown.height() == control.Height() && shown.width() >= std::min(control.Width(), 120);
    };
    for (int page = 0; page < WindowSettings::kPageCount; ++page) {
        SCOPED_TRACE(page);
        const auto window = openOn(page);
        if (!window->PagePanel1->isShown() || window->PagePanel1->SelectedPanelIndex() != page)
            continue;
        EXPECT_TRUE(screen.contains(window->outerBounds()));
        EXPECT_TRUE(onScreen(*window->imPushButtonSave));
        EXPECT_TRUE(onScreen(*window->imPushButtonCancel));
        std::vector<Ref<DesktopButton>> buttons;
        const std::function<void(const DesktopControl&)> collect = [&](const DesktopControl& parent) {
            for (DesktopControl* child : parent.children()) {
                if (!child->isShown())
                    continue;
                if (auto* button = dynamic_cast<DesktopButton*>(child); button && button->isUsable())
                    buttons.push_back(refTo(button));
                collect(*child);
            }
        };
        collect(*window);
        ASSERT_GE(buttons.size(), 2u);
        for (const auto& button : buttons) {
            button->SetFocus();
            settle();
            EXPECT_TRUE(inReach(*button)) << button->Name().toStdString();
        }
        // The eye beside a password takes no focus: it comes into view with its field, on the pages built by then.
        for (const auto& [field, eye] : {std::pair{window->personalMail.password, window->personalMail.passwordToggle},
                                         {window->sharedMail.password, window->sharedMail.passwordToggle},
                                         {window->Login_tfPassword, window->Login_TogglePW}}) {
            if (!field || !field->isShown() || !field->isUsable())
                continue;
            field->SetFocus();
            settle();
            EXPECT_TRUE(onScreen(*eye)) << eye->Name().toStdString();
        }
        press(Qt::Key_Escape);
    }
}

// On a screen narrower than the window, the tabs stay in sight while the fields at the right are, and a click on each
// turns to its page: the bar scrolled out of sight with the page, and DISPLAY lay off the left while the mail fields
// were in view.
TEST_F(PreferencesTest, OnASmallScreenEveryTabStaysInSightBesideTheFieldsAtTheRight)
{
    const QRect screen = DesktopDisplay::DisplayAt(0).Available;
    const auto window = openOn(WindowSettings::kUserPage);
    const auto bar = window->imTabBar1;
    const auto inSight = [&](const QRect& inControl, const DesktopControl& control) {
        return (screen & window->outerBounds()).contains(inControl.translated(control.originOnScreen()));
    };
    for (const auto& field : {window->personalMail.server, window->personalMail.user}) {
        field->SetFocus();
        settle();
        // The focus brings the field into view, by its start where it is wide.
        ASSERT_TRUE((screen & window->outerBounds()).contains(field->originOnScreen())) << field->Name().toStdString();
        for (int index = 0; index < bar->imTabs.size(); ++index)
            EXPECT_TRUE(inSight(bar->tabBounds(index), *bar)) << bar->imTabs[index].toStdString();
    }
    clickTab("DISPLAY");
    EXPECT_EQ(window->PagePanel1->SelectedPanelIndex(), WindowSettings::kDisplayPage);
}

// Moved while open onto a wider screen and back, the window takes the width that each allows, where it kept the width
// of the screen it opened on.
TEST_F(PreferencesTest, OnASmallScreenMovedToALargeOneAndBackItFitsEach)
{
    if (DesktopDisplay::DisplayCount() < 2 || !screenIsNarrow())
        GTEST_SKIP() << "for a narrow screen beside one that holds the window";
    auto window = openOn(WindowSettings::kUserPage);
    const int narrow = window->Width();
    ASSERT_LT(narrow, 878);
    for (const auto& [screen, width] :
         {std::pair{DesktopDisplay::DisplayAt(1).Available, 878}, {DesktopDisplay::DisplayAt(0).Available, narrow}}) {
        SCOPED_TRACE(width);
        moveByHand(*window, screen.topLeft() + QPoint(10, 40));
        EXPECT_EQ(window->Width(), width);
        if (width == 878) {
            EXPECT_EQ(window->personalMail.box->Left(), 509) << "the right column where the design has it";
        }
        expectTheShownPageWhole(*window, screen);
    }
}
