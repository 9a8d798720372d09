// Loading the settings into the window, applying them to the stores in memory, and saving both stores.
#include "windows/preferences/preferences_window.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/button_fields.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/screen_window.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/app/ui_constants.h"
#include "core/app/web_addresses.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/server_saves.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/mail/email_upload.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/guard.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "windows/folders/progress.h"
#include "windows/script/script_trust.h"
#include "windows/state/view_state.h"

#include <algorithm>

namespace {

// Between the text that tells what a waiting Save waits for and the buttons beside it.
constexpr int kButtonGap = 8;

// The personal options, the setting that each shows and the page that it stands on; `negated` shows the opposite of
// the setting.
struct PersonalSwitch {
    Ref<imCheckBox> WindowSettings::*box;
    bool imSupport::*setting;
    bool negated;
    int page = WindowSettings::kUserPage;
};

bool isAdministrator()
{
    return imDB::imUserMeetsMinimumPermission(imPermissions::level::dbadmin);
}

// The module switches of the Admin page, in the order in which they are loaded and applied.
struct ModuleSwitch {
    Ref<DesktopCheckBox> WindowSettings::*box;
    bool AppState::*setting;
};
constexpr ModuleSwitch kModuleSwitches[] = {
    {&WindowSettings::CheckBoxModulEvents, &AppState::vMODUL_EVENT},
    {&WindowSettings::CheckBoxModulInfos, &AppState::vMODUL_INFO},
    {&WindowSettings::CheckBoxModulItems, &AppState::vMODUL_ITEM},
    {&WindowSettings::CheckBoxModulFinances, &AppState::vMODUL_FINANCE},
    {&WindowSettings::CheckBoxModulLocations, &AppState::vMODUL_LOCATION},
};

const PersonalSwitch kPersonalSwitches[] = {
    {&WindowSettings::imCB_LoginAutomatically, &imSupport::DBSavePassword, false},
    {&WindowSettings::imCB_AutoShowLinkedFolders, &imSupport::DoAutoShowLinkedFolders, false},
    {&WindowSettings::imCB_DoExpandTreeOnLoad, &imSupport::DoExpandTreeOnLoad, false},
    {&WindowSettings::imCB_DoQuickSort, &imSupport::DoQuickSort, false},
    {&WindowSettings::imCB_AutoCheckForUpdates, &imSupport::DoAutoCheckForUpdates, false},
    {&WindowSettings::imCB_AutoSwitchToLinkedDataPanel, &imSupport::DoAutoSwitchToLinkedDataPanel, false},
    {&WindowSettings::imCB_LockHorizontalSplitter, &imSupport::LockHorizontalSplitter, false},
    {&WindowSettings::imCB_SaveWindowLinkSize, &imSupport::DoSaveWindowLinkSize, false},
    {&WindowSettings::imCB_ShowTabs3D, &imSupport::ShowFlat, false, WindowSettings::kDisplayPage},
    {&WindowSettings::imCB_ShowVibrancy, &imSupport::osxHasVibrancy, false, WindowSettings::kDisplayPage},
    {&WindowSettings::imCB_ShowFileBoxWarning, &imSupport::ShowFileBoxWarning, false},
    {&WindowSettings::imCB_DoNotConfirmKeywordLinking, &imSupport::DoConfirmKeywordLinking, true},
    {&WindowSettings::imCB_DoNotConfirmRecordLinking, &imSupport::DoConfirmRecordLinking, true},
    {&WindowSettings::imCB_DoShowKeywordChildren, &imSupport::DoShowKeywordChildren, false},
};

bool hasControlCharacter(const QString& text)
{
    return std::ranges::any_of(text, [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

bool hasOuterBlanks(const QString& text)
{
    return text != text.trimmed();
}

} // namespace

void WindowSettings::onOpening()
{
    imCaptureSettingsPreview();
    SetBackgroundColor(imUI::imWindowMainBackgroundColor);
    showVacuumForPage();
    DesktopWindow::onOpening();
}

void WindowSettings::showUpdateCheckOffered()
{
    const QString reason = whyNoUpdateIsOffered();
    if (reason.isEmpty())
        return;
    // The switch keeps showing what is stored, for a copy that has an update server.
    imCB_AutoCheckForUpdates->SetEnabled(false);
    imCB_AutoCheckForUpdates->SetTooltip(reason);
    // A switch that is off takes no focus, so the reason is also written where it can be read without the mouse.
    imCB_AutoCheckForUpdates->SetWidth(LabelNoUpdateCheck->Left() - 8 - imCB_AutoCheckForUpdates->Left());
    LabelNoUpdateCheck->SetText(reason);
    LabelNoUpdateCheck->SetVisible(true);
}

void WindowSettings::loadSettings(int page)
{
    const imDBProperties& connection = *imDB::imDBProps;
    const imSupport& personal = *imDB::SUPRT;
    const imGlobalPreferences& shared = *imDB::imGlobalPrefs;

    for (const PersonalSwitch& option : kPersonalSwitches)
        if (option.page == page)
            (this->*option.box)->SetValue(personal.*option.setting != option.negated);
    switch (page) {
    case kDisplayPage:
        imTF_FadeDuration->SetText(personal.FadeDuration.isEmpty() ? "0.5" : personal.FadeDuration);
        break;
    case kUserPage:
        showUpdateCheckOffered();
        imCB_DoLog->SetValue(personal.DoLog());
        loadMail(personalMail, personal);
        showLoginPassword();
        showScriptTrust();
        break;
    case kAdminPage:
        imTF_DBtype->SetText(connection.DBTypeName);
        imTF_TablePrefix->SetText(imDB::prefix());
        loadMail(sharedMail, shared);
        imCB_AllowDeletion->SetValue(shared.AllowDeleteRecord);
        for (const ModuleSwitch& module : kModuleSwitches)
            (this->*module.box)->SetValue(App().*module.setting);
        showDatabaseKindParts();
        showMailPasswordProblem(shared.mailPasswordProblem());
        imRefreshTextEncoding();
        break;
    default: break;
    }
}

void WindowSettings::loadMail(const MailGroup& group, const MailAccount& account)
{
    group.fromEmail->SetText(account.MailSenderEmail);
    group.fromName->SetText(account.MailSenderName);
    group.replyTo->SetText(account.MailReplyTo);
    group.server->SetText(account.MailServer);
    group.port->SetText(QString::number(account.MailServerPort));
    const QString mode = imEmailUploadCURL::ResolveSecurity(account.MailSecurityMode, account.MailServerSSL,
                                                            int(account.MailServerPort));
    group.security->SetSelectedRowIndex(imEmailUploadCURL::SecurityIndex(mode));
    group.user->SetText(account.MailUser);
    showStoredMailPassword(group, account);
}

// The field takes a new password and never holds the stored one, which its toggle would show; its hint says whether
// one is stored.
void WindowSettings::showStoredMailPassword(const MailGroup& group, const MailAccount& account)
{
    const bool stored = !account.MailUserPassword.isEmpty();
    group.password->SetText({});
    group.password->SetHint(stored ? QString(imStrings::imMailPasswordStored()) : QString());
    group.password->SetTooltip(stored ? QString(imStrings::imMailPasswordStoredTip()) : QString());
}

void WindowSettings::showDatabaseKindParts()
{
    imDBProperties& connection = *imDB::imDBProps;
    const auto kind = connection.DatabaseType;
    const bool local = kind == imDB::isType::SQLite;
    const bool cube = kind == imDB::isType::CubeSQL;

    sharedMail.box->SetVisible(!local);
    GroupBoxEncrypt->SetVisible(local || cube);
    if (local || cube) {
        for (const Ref<DesktopControl>& control :
             {Ref<DesktopControl>(LabelEncrypt), Ref<DesktopControl>(TextFieldEncryptKey),
              Ref<DesktopControl>(PushButtonEncrypt)})
            control->SetVisible(local);
        LabelEncryptHelp->SetVisible(cube);
        if (cube) {
            imDBIsEncrypted = imCubeSQLDB_IsEncrypted(connection.DatabaseName);
            connection.EncryptionKey = imDBIsEncrypted ? "---" : "";
        }
        showEncryptionStatus();
    }
}

// The field shows such a password empty, and a save with the field empty keeps it as it is stored.
void WindowSettings::showMailPasswordProblem(const QString& problem)
{
    const bool shown = !problem.isEmpty() && sharedMail.box->Visible();
    LabelMailPasswordProblemGlobal->SetText(
        shown ? problem + " Type the password to store it anew; while the field is empty, the stored one stays." : "");
    LabelMailPasswordProblemGlobal->SetVisible(shown);
}

void WindowSettings::showLoginPassword()
{
    const imDBProperties& connection = *imDB::imDBProps;
    const bool local = connection.DatabaseType == imDB::isType::SQLite;
    GB_UserPassword->SetVisible(!local);
    if (!local)
        GB_UserPassword->SetCaption(arbStrings::User() + ": " + connection.UserName);
    // The field takes a new password and never holds the session's, which its toggle would show: while it is empty,
    // the password stays as it is.
    TF_Password->SetText({});
}

void WindowSettings::showScriptTrust()
{
    LabelScripts->SetText(scriptTrust::storedScriptsRun() ? imStrings::imScriptsRunning()
                                                          : imStrings::imScriptsSwitchedOff());
}

void WindowSettings::PushButtonScripts_Pressed()
{
    scriptTrust::ask();
    showScriptTrust();
}

// The database's mail server only where the user can see and change it: not below the Admin page, and not for a local
// file, whose group is hidden. A value there that the user cannot reach must not stop every save.
bool WindowSettings::sharedMailEditable() const
{
    return isAdministrator() && imDB::imDBProps->DatabaseType != imDB::isType::SQLite;
}

// Only the pages that were shown are checked, as only they are saved.
bool WindowSettings::checkMailSettings()
{
    const bool personal = pageBuilt(kUserPage);
    const bool shared = sharedMailEditable() && pageBuilt(kAdminPage);
    int personalPort = 0;
    int sharedPort = 0;
    const auto refuse = [](const Ref<DesktopControl>& control, const QString& message) {
        im::imMessageBox(message);
        control->SetFocus();
        return false;
    };
    if (personal && !imEmailUploadCURL::TryMailPort(personalMail.port->Text(), personalPort))
        return refuse(personalMail.port, imStrings::imSettingsPersonalSMTPPort());
    if (shared && !imEmailUploadCURL::TryMailPort(sharedMail.port->Text(), sharedPort))
        return refuse(sharedMail.port, imStrings::imSettingsGlobalSMTPPort());
    if (personal) {
        const QString personalProblem = imEmailUploadCURL::SecurityProblem(
            imEmailUploadCURL::SecurityAt(personalMail.security->SelectedRowIndex()), personalPort);
        if (!personalProblem.isEmpty())
            return refuse(personalMail.security, "Personal mail settings: " + personalProblem);
    }
    if (shared) {
        const QString sharedProblem = imEmailUploadCURL::SecurityProblem(
            imEmailUploadCURL::SecurityAt(sharedMail.security->SelectedRowIndex()), sharedPort);
        if (!sharedProblem.isEmpty())
            return refuse(sharedMail.security, "Global mail settings: " + sharedProblem);
    }
    // What reaches the headers and commands of a message may not break a line there; the mail code would refuse it
    // only when sending.
    for (const bool isShared : {false, true}) {
        if (!(isShared ? shared : personal))
            continue;
        const MailGroup& group = isShared ? sharedMail : personalMail;
        const std::pair<Ref<DesktopTextField>, QString> fields[] = {
            {group.server, arbStrings::Server()},
            {group.user, arbStrings::Username()},
            {group.fromEmail, arbStrings::Sender_Email_2()},
            {group.fromName, arbStrings::Sender_Name()},
            {group.replyTo, arbStrings::Reply_To()},
        };
        for (const auto& [field, caption] : fields) {
            if (hasControlCharacter(field->Text())) {
                QString label = caption.trimmed();
                if (label.endsWith(':'))
                    label.chop(1);
                return refuse(field,
                              (isShared ? "Global mail settings: " : "Personal mail settings: ") +
                                  QString(imStrings::imSettingsMailControlCharacter()).replace("{field}", label));
            }
        }
    }
    // A new password is taken as it was typed, so blanks at its ends would be part of it without the user seeing them.
    if (personal && GB_UserPassword->Visible() && hasOuterBlanks(TF_Password->Text()))
        return refuse(TF_Password, imStrings::imSettingsPasswordBlanks());
    return true;
}

void WindowSettings::applyMail(const MailGroup& group, MailAccount& account)
{
    account.MailSenderEmail = group.fromEmail->Text();
    account.MailSenderName = group.fromName->Text();
    account.MailServer = group.server->Text();
    account.MailUser = group.user->Text();
    // A typed password replaces the stored one, and an empty field keeps it; without a user name no password is sent,
    // so emptying the user name removes it.
    if (const QString typed = group.password->Text(); !typed.isEmpty())
        account.MailUserPassword = typed;
    else if (account.MailUser.isEmpty())
        account.MailUserPassword.clear();
    showStoredMailPassword(group, account);
    account.MailReplyTo = group.replyTo->Text();
    if (const QString port = group.port->Text().trimmed(); !port.isEmpty())
        account.MailServerPort = port.toLongLong();
    account.MailSecurityMode = imEmailUploadCURL::SecurityAt(group.security->SelectedRowIndex());
    account.MailServerSSL = account.MailSecurityMode != "none";
}

bool WindowSettings::imApplySettings()
{
    imSupport& personal = *imDB::SUPRT;

    ScreenWindow& main = *ScreenWindow::main();
    main.SetMinimumWidth(2 * imUI::imSplitterWidth + imUI::imDataBoxMinWidth);
    main.SetMinimumHeight(imUI::imToolbarHeight() + imUI::imSplitterHeight + imUI::imDataBoxMinHeight);
    imUI::imWindowMainMinWidth = main.MinimumWidth();
    imUI::imWindowMainMinHeight = main.MinimumHeight();

    // A page that was never shown holds what is stored, which stays so.
    if (pageBuilt(kDisplayPage)) {
        imUI::SetimFadeTransitionDuration(number::val(imTF_FadeDuration->Text()));
        personal.FadeDuration = imTF_FadeDuration->Text();
    }
    const bool checksForUpdates = personal.DoAutoCheckForUpdates;
    for (const PersonalSwitch& option : kPersonalSwitches)
        if (pageBuilt(option.page))
            personal.*option.setting = (this->*option.box)->Value() != option.negated;
    // A copy without an update server shows the switch held, and leaves the setting for a copy that has one.
    if (!whyNoUpdateIsOffered().isEmpty())
        personal.DoAutoCheckForUpdates = checksForUpdates;

    if (pageBuilt(kUserPage))
        applyUserPage();
    if (!personal.DBSavePassword)
        personal.DBPassword.clear();

    // Below the Admin page the database's settings are the administrators' and stay as they are.
    if (!isAdministrator() || !pageBuilt(kAdminPage))
        return false;
    if (sharedMailEditable())
        applyMail(sharedMail, *imDB::imGlobalPrefs);
    imDB::imGlobalPrefs->AllowDeleteRecord = imCB_AllowDeletion->Value();
    bool changed = false;
    for (const ModuleSwitch& module : kModuleSwitches) {
        const bool wanted = (this->*module.box)->Value();
        if (App().*module.setting != wanted) {
            App().*module.setting = wanted;
            changed = true;
        }
    }
    return changed;
}

void WindowSettings::applyUserPage()
{
    imSupport& personal = *imDB::SUPRT;
    imDBProperties& connection = *imDB::imDBProps;
    personal.SetDoLog(imCB_DoLog->Value());

    // Only a password that the user has typed is sent, and only if it differs from the session's exactly. The field is
    // emptied once it is applied, so that it holds no password, and a second save changes nothing.
    const QString typed = TF_Password->Text();
    TF_Password->SetText({});
    if (connection.DatabaseType != imDB::isType::SQLite && GB_UserPassword->Visible() && !typed.isEmpty() &&
        typed != connection.Password) {
        if (imDB::imDatabase->imSetPassword(typed)) {
            connection.Password = typed;
            personal.DBPassword = typed;
        } else {
            QString message = imStrings::imSettingsPasswordFailed();
            if (const QString reason = imDB::imDatabase->ErrorMessage(); !reason.isEmpty())
                message += im::nl2() + reason;
            im::imMessageBox(message + im::nl2() + imStrings::imSettingsKeepPassword());
        }
    }
    applyMail(personalMail, personal);
}

// A filing holds the writes of its database until it has committed, and the window waits no more than a second for
// them: the database's settings would not be stored. The save waits for the filing, whose end the user sees in its
// window, with Save off, a busy pointer and a line beside the buttons that tells what it waits for, and what then
// follows where a quit waits for it too; the entries stay as they are until then, and may still be changed, and a
// connection test of the mail settings may run meanwhile, which the save then waits for too. A quit or the close of
// the session asked meanwhile waits for the save as for one under way (holdsUntilSaved); Cancel drops it.
bool WindowSettings::waitForFilings()
{
    if (!isAdministrator() || !imDB::imDBProps || !imProgress::IsFilingUnderWayIn(*imDB::imDBProps))
        return false;
    SetMouseCursor(MouseCursor::Wait);
    imPushButtonSave->SetEnabled(false);
    saveOnceTheWaitHasEnded();
    tellWhatTheSaveWaitsFor();
    return true;
}

void WindowSettings::saveOnceTheWaitHasEnded()
{
    mSaveAfterFilings = callLater(100, this, [this] {
        if (isClosed())
            return;
        if (mMailProbeRunning)
            return saveOnceTheWaitHasEnded();
        SetMouseCursor(MouseCursor::None);
        imPushButtonSave->SetEnabled(true);
        imSaveSettingsAndClose();
        // A save that did not begin has told why, as where the mail settings were changed into bad ones meanwhile:
        // the quit or close that waited for it is called off, and the window stays with the entries.
        if (!mSettingsSaving && !mSettingsSaved && !mSaveAfterFilings.isPending())
            forgetWhatFollowsTheSave();
        tellWhatTheSaveWaitsFor();
    });
}

void WindowSettings::tellWhatTheSaveWaitsFor()
{
    if (!LabelSaveWaits)
        return;
    if (isClosed() || !mSaveAfterFilings.isPending()) {
        LabelSaveWaits->SetVisible(false);
        return;
    }
    QString text = imStrings::imPrefsSaveWaitsForFiling();
    if (mAfterSave == AfterSave::Quit)
        text += u' ' + imStrings::imPrefsQuitWaitsForFiling();
    else if (mAfterSave == AfterSave::CloseMainWindow)
        text += u' ' + imStrings::imPrefsCloseWaitsForFiling();
    // It ends before the buttons of the row, the Logins page's Close among them, also where the window is narrowed.
    int end = imPushButtonCancel->Left();
    if (imPushButtonClose->Visible())
        end = std::min(end, imPushButtonClose->Left());
    LabelSaveWaits->SetWidth(std::max(0, end - kButtonGap - LabelSaveWaits->Left()));
    const bool toldAlready = LabelSaveWaits->Visible() && LabelSaveWaits->Text() == text;
    LabelSaveWaits->SetText(text);
    LabelSaveWaits->SetVisible(true);
    if (!toldAlready)
        Announce(text);
}

void WindowSettings::forgetWhatFollowsTheSave()
{
    mAfterSave = AfterSave::Nothing;
    mAfterSaveRestarts = false;
    mAfterSaveUnattended = false;
}

// Another program's write to the file, or its read of it, may hold it for as long as it likes, and nothing tells when
// it ends: the database's settings would wait a second and fail, after the personal ones were stored. The save says so
// at once and stores nothing; the entries stay, to be saved again once that program has finished.
bool WindowSettings::tellsThatAnotherProgramHoldsTheDatabase()
{
    if (!isAdministrator())
        return false;
    const QString held = imProgress::WhyAnotherProgramKeepsTheSaveOut();
    if (held.isEmpty())
        return false;
    im::imMessageBox(held);
    return true;
}

void WindowSettings::imSaveSettingsAndClose()
{
    if (mMailProbeRunning || mSettingsSaving || mSettingsSaved || !imPushButtonSave->Visible() ||
        !imPushButtonSave->Enabled())
        return;
    if (!checkMailSettings() || waitForFilings() || tellsThatAnotherProgramHoldsTheDatabase())
        return;

    mSettingsSaving = true;
    imCaptureSettingsPreview();
    mSettingsRestartPending = imApplySettings() || mSettingsRestartPending;
    // The personal file's commit waits for the disk, seconds on a busy machine: it is written on the settings' own
    // thread, after the settings asked for before, while the windows paint and answer. The window stays, with Save
    // off, until it has ended, and goes on from there.
    imPushButtonSave->SetEnabled(false);
    SetMouseCursor(MouseCursor::Wait);
    const auto ended = [window = weakRefTo(this)](bool personalSaved) {
        if (const auto self = window.lock())
            self->finishSave(personalSaved);
    };
    if (!imDB::SUPRT->SaveBesideEvents([ended] { ended(false); }, [ended] { ended(true); }))
        ended(false);
}

// A session that the server dropped, as its restart does, is opened anew for the next save, which stores what is still
// on screen, and the user is told so, or that the server does not answer yet.
bool WindowSettings::saveSharedSettings()
{
    if (const auto away = serverSaves::serverStillAway()) {
        im::imMessageBox(*away);
        return false;
    }
    std::optional<DatabaseException> failure;
    if (imDB::imGlobalPrefs->SaveToDB(&failure))
        return true;
    const QString text = imStrings::imSettingsGlobalSaveFailed();
    im::imMessageBox(failure ? serverSaves::failureOnTheServer(*failure, text) : text);
    return false;
}

void WindowSettings::finishSave(bool personalSaved)
{
    if (isClosed())
        return;
    bool sharedSaved = true;
    {
        const ScopeExit saved([this] { mSettingsSaving = false; });
        SetMouseCursor(MouseCursor::None);
        imPushButtonSave->SetEnabled(true);
        if (!personalSaved)
            im::imMessageBox(imStrings::imError_PrefsNotSaved());
        if (isAdministrator())
            sharedSaved = saveSharedSettings();
        if (!personalSaved || !sharedSaved)
            im::imMessageBox(imStrings::imSettingsPartialSave());
    }
    const AfterSave after = mAfterSave;
    const bool restarts = mAfterSaveRestarts;
    const bool unattended = mAfterSaveUnattended;
    forgetWhatFollowsTheSave();
    if (!personalSaved || !sharedSaved)
        return;

    mSettingsSaved = true;
    const auto alive = refTo(this);
    if (mSettingsRestartPending) {
        im::imMessageBox(App().kAppName + " " + arbStrings::must_restart() + im::nl2() +
                         arbStrings::Available_modules_have_c_2());
        Close();
        if (const auto main = ScreenWindow::main())
            main->Close();
        im::restart(false);
        return;
    }
    Close();
    if (const auto main = ScreenWindow::main())
        main->Announce(imStrings::imAnnouncePreferencesSaved());
    DesktopApplication* application = DesktopApplication::current();
    if (after == AfterSave::Nothing || !application)
        return;
    application->callAfterHandler([after, restarts, unattended] {
        if (after == AfterSave::Quit)
            App().resumeQuit(restarts, unattended);
        else if (const auto main = ScreenWindow::main())
            main->Close();
    });
}
