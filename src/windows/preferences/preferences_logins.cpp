// The Logins page: the groups of the connected server database and their users, changed on the server at once
// through the backend's account operations.
#include "windows/preferences/preferences_window.h"

#include "controls/chrome/painting.h"
#include "controls/screens/screen_window.h"
#include "controls/state/field_look.h"
#include "core/app/main_windows.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/popup_menu.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/lists/list_box.h"
#include "windows/login/credentials_form.h"
#include "windows/login/login_window.h"
#include "windows/shell/commands/actions.h"

namespace {

imDBInterface& backend()
{
    return *imDB::imDatabase;
}

// A group of the session's database is named after it and a "_": "abc_admin" is abc's, "abcd_admin" is not.
bool isGroupOfDatabase(const QString& group, const QString& database)
{
    return database.isEmpty() || text::startsWith(group, database + "_");
}

void paintRow(Graphics& g, const DesktopListBox& list, int row)
{
    if (list.RowSelectedAt(row)) {
        imUI::imGradient(g);
        return;
    }
    g.SetDrawingColor(row % 2 == 0 ? imUI::imDataBoxListBoxRowColor : imUI::imDataBoxListBoxRowOddColor);
    g.FillRectangle(0, 0, g.Width(), g.Height());
}

} // namespace

void WindowSettings::connectLogins()
{
    Login_lbGroups->SelectionChanged.connect([this] {
        imLoginsSetButtons();
        if (const QString group = selectedGroup(); !group.isEmpty())
            imLoginsShowUsersForGroup(group);
    });
    for (const auto& list : {Login_lbGroups, Login_lbUsers}) {
        const DesktopListBox* painted = list.get();
        list->PaintCellBackground.connect([painted](Graphics& g, int row, int) {
            paintRow(g, *painted, row);
            return false;
        });
    }
    Login_lbUsers->SelectionChanged.connect([this] { imLoginsSetButtons(); });
    Login_tfNewUserName->TextChanged.connect([this] { imLoginsSetButtons(); });
    Login_tfPassword->TextChanged.connect([this] { imLoginsSetButtons(); });
    Login_popMoveToGroup->SelectionChanged.connect([this] { imLoginsSetButtons(); });
    Login_tfNewUserName->KeyDown.connect([](const QString& key) { return !im::isAnsiOrLegalCharacter(key); });
    Login_cbConfirm->ValueChanged.connect([this] { Login_cbConfirm->SetValue(false); });
    Login_pbNewUserAdd->Pressed.connect([this] { Login_pbNewUserAdd_Pressed(); });
    Login_pbNewUserRemove->Pressed.connect([this] { Login_pbNewUserRemove_Pressed(); });
    Login_pbNewUserRename->Pressed.connect([this] { Login_pbNewUserRename_Pressed(); });
    Login_pbPasswordChange->Pressed.connect([this] { Login_pbPasswordChange_Pressed(); });
    Login_pbMoveToGroupSave->Pressed.connect([this] { Login_pbMoveToGroupSave_Pressed(); });
}

void WindowSettings::imLoginsInit()
{
    imLoginsInitRows();
    // Nothing is picked yet, so no button has anything to work on.
    imLoginsSetButtons();
}

void WindowSettings::imLoginsInitRows()
{
    Login_lbGroups->RemoveAllRows();
    Login_lbUsers->RemoveAllRows();
    Login_tfNewUserName->SetText({});
    Login_tfPassword->SetText({});
    Login_popMoveToGroup->RemoveAllRows();

    const auto accounts = imDB::imDatabase.as<IDBGroupAccounts>();
    Login_lblServerWide->SetVisible(accounts && accounts->AdminGroupServerWide());

    const QString database = imDB::imDBProps->DatabaseName;
    Ref<RowSet> groups;
    QString failure;
    try {
        groups = backend().ShowGroups();
    } catch (const DatabaseException& error) {
        failure = error.Message;
    }
    if (backend().Error())
        failure = backend().ErrorMessage();
    if (!failure.isEmpty() || !groups) {
        if (!failure.isEmpty())
            im::logError("[WindowSettings.imLoginsInitRows] SQL failed : " + failure + ", SHOW GROUPS");
        return;
    }
    for (const RowSet& row : *groups) {
        const QString name = row.StringAt(0);
        if (!isGroupOfDatabase(name, database))
            continue;
        Login_lbGroups->AddRow(name);
        Login_popMoveToGroup->AddRow(name);
    }
    groups->Close();
}

void WindowSettings::imLoginsShowUsersForGroup(const QString& group)
{
    Login_lbUsers->RemoveAllRows();
    imLoginsShowUsersRows(group);
}

void WindowSettings::imLoginsShowUsersRows(const QString& group)
{
    try {
        const auto users = backend().ShowUsersInGroup(group);
        if (backend().Error()) {
            im::logError("[WindowSettings.imLoginsShowUsersRows] " + backend().ErrorMessage());
            return;
        }
        if (!users)
            return;
        const int identity = users->ColumnIndex("accountidentity");
        for (const RowSet& row : *users) {
            const QString shown = row.StringAt(0);
            Login_lbUsers->AddRow(shown);
            Login_lbUsers->SetRowTagAt(Login_lbUsers->LastAddedRowIndex(),
                                       identity < 0 ? shown : row.StringAt(identity));
        }
        users->Close();
    } catch (const DatabaseException& error) {
        im::logError("[WindowSettings.imLoginsShowUsersRows] SQL failed : " + error.Message +
                     ", SHOW USERS IN GROUP '" + group + "'");
    }
}

void WindowSettings::imLoginsSetButtons()
{
    const bool group = Login_lbGroups->SelectedRowIndex() >= 0;
    const bool user = Login_lbUsers->SelectedRowIndex() >= 0;
    Login_pbNewUserAdd->SetEnabled(group && !Login_tfNewUserName->Text().isEmpty());
    Login_pbNewUserRemove->SetEnabled(user);
    Login_pbNewUserRename->SetEnabled(user);
    Login_pbPasswordChange->SetEnabled(user);
    Login_pbMoveToGroupSave->SetEnabled(user && Login_popMoveToGroup->SelectedRowIndex() >= 0 &&
                                        !Login_popMoveToGroup->SelectedRowText().isEmpty());
}

QString WindowSettings::selectedGroup() const
{
    const int row = Login_lbGroups->SelectedRowIndex();
    return row < 0 ? QString() : Login_lbGroups->CellTextAt(row);
}

QString WindowSettings::selectedAccount() const
{
    const int row = Login_lbUsers->SelectedRowIndex();
    return row < 0 ? QString() : Login_lbUsers->RowTagAt(row).toString();
}

void WindowSettings::reselectGroup(const QString& group)
{
    imLoginsInit();
    for (int row = 0; row < Login_lbGroups->RowCount(); ++row) {
        if (text::same(Login_lbGroups->CellTextAt(row), group)) {
            Login_lbGroups->SetSelectedRowIndex(row);
            return;
        }
    }
}

void WindowSettings::Login_pbNewUserAdd_Pressed()
{
    const QString group = selectedGroup();
    const QString name = Login_tfNewUserName->Text().trimmed();
    const QString password = Login_tfPassword->Text().trimmed();
    if (group.isEmpty() || name.isEmpty())
        return;
    // The server would let anyone log in to an account without a password, as a member of the group.
    if (password.isEmpty()) {
        im::imMessageBox(QString(imStrings::imSettingsNewLoginNeedsPassword()).replace("{user}", name));
        Login_tfPassword->SetFocus();
        return;
    }
    // Where the backend can, the account is made in its group as one step, so that none is left outside every group.
    const auto accounts = imDB::imDatabase.as<IDBGroupAccounts>();
    const QString reason = accounts ? accounts->UserCreateInGroup(name, password, group)
                                    : backend().UserCreateWithPassword(name, password);
    if (!reason.isEmpty()) {
        im::imMessageBox(name + " " + arbStrings::could_not_be_added() + im::nl2() + reason);
        return;
    }
    if (!accounts && !backend().UserAddToGroup(name, group)) {
        // The account exists now, outside every group of the database: the user must know, and see it so.
        QString message =
            QString(imStrings::imSettingsUserNotInGroup()).replace("{user}", name).replace("{group}", group);
        if (const QString error = backend().ErrorMessage(); !error.isEmpty())
            message += im::nl2() + error;
        im::imMessageBox(message);
    }
    reselectGroup(group);
}

void WindowSettings::Login_pbNewUserRemove_Pressed()
{
    const QString account = selectedAccount();
    if (account.isEmpty())
        return;
    const QString group = selectedGroup();
    if (!backend().UserDrop(account)) {
        im::imMessageBox(arbStrings::Username_could_not_be_re());
        return;
    }
    reselectGroup(group);
}

void WindowSettings::Login_pbNewUserRename_Pressed()
{
    const QString account = selectedAccount();
    const QString newName = Login_tfNewUserName->Text().trimmed();
    if (account.isEmpty() || newName.isEmpty())
        return;
    const QString group = selectedGroup();
    imDBProperties& connection = *imDB::imDBProps;
    const QString before = connection.UserName;
    if (const QString reason = backend().UserRename(account, newName); !reason.isEmpty()) {
        im::imMessageBox(account + " " + arbStrings::could_not_be_renamed() + im::nl2() + reason);
        return;
    }
    if (connection.UserName == before) {
        reselectGroup(group);
        return;
    }

    // The session's own account: its login no longer holds, so the user logs in again under the new name.
    im::imMessageBox(imStrings::imSettingsUsernameChanged());
    const QString renamed = connection.UserName;
    const auto alive = refTo(this);
    Close();
    if (!ScreenWindow::main())
        return;
    imMenuToolbarActions::imFileOpen();
    if (const auto login = Main::WindowLogin; login && login->imPW) {
        login->imPW->imTF_UserName->SetText(renamed);
        login->imPW->imTF_Password->SetText({});
        login->imPW->imTF_Password->SetFocus();
    }
}

void WindowSettings::Login_pbPasswordChange_Pressed()
{
    const QString account = selectedAccount();
    const QString password = Login_tfPassword->Text().trimmed();
    if (account.isEmpty() || password.isEmpty())
        return;
    const QString group = selectedGroup();
    imDBProperties& connection = *imDB::imDBProps;
    const QString before = connection.Password;
    if (!backend().UserSetPassword(password, account)) {
        im::imMessageBox(arbStrings::ERROR_Password_could_no() + " : " + account);
        return;
    }
    if (connection.Password != before) {
        imSupport& personal = *imDB::SUPRT;
        personal.DBPassword = personal.DBSavePassword ? connection.Password : QString();
        // A password typed on the User page before is dropped: the one just set holds.
        if (pageBuilt(kUserPage))
            TF_Password->SetText({});
    }
    reselectGroup(group);
}

void WindowSettings::Login_pbMoveToGroupSave_Pressed()
{
    const QString account = selectedAccount();
    const QString target = Login_popMoveToGroup->SelectedRowText();
    if (account.isEmpty() || target.isEmpty())
        return;
    if (!backend().UserMoveToGroup(account, target)) {
        QString message = account + " " + arbStrings::could_not_be_moved_to_gr() + " : " + target;
        if (const QString error = backend().ErrorMessage(); !error.isEmpty())
            message += "\n" + error;
        im::imMessageBox(message);
        return;
    }
    reselectGroup(target);
}
