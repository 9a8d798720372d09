/*
 * Opens a MySQL session for a login and brings the database into the state the program needs
 * before handing the session over. The prefix is checked first, then the connection is opened, an
 * empty database is filled after the user agrees, and an existing one may have its account
 * commands switched. Questions and notices hide the splash while they are up and show it again
 * afterwards. From the opening on, any exception closes the backend, so the caller gets either a
 * prepared session or none.
 */
#include "windows/login/session/server_preparation.h"

#include "core/app/app.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "core/util/messages.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/session_preparation.h"

#include <QScopeGuard>

namespace login {

namespace {

bool confirmNewSchema(const imDBProperties& properties, const QString& prefix, LoginSplash& splash)
{
    splash.imShowSplash(false);
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    dialog.Message = imStrings::imLoginCreateTablesPrompt().replace("{database}", properties.DatabaseName);
    dialog.Explanation = properties.Host + " · " + prefix + "\n" + imStrings::imLoginCreatedTablesMayRemain();
    dialog.ActionButton.Caption = arbStrings::Create_tables();
    dialog.CancelButton.Visible = true;
    const bool agreed = dialog.ShowModal() == MessageDialog::Result::Action;
    splash.imShowSplash(true);
    return agreed;
}

// A database made before its admin group had account commands of its own, or whose commands another version of the
// program made: a server administrator may switch it.
void offerAccountProcedures(imDB_MySQL& backend, const QString& database, LoginSplash& splash)
{
    // The cheap way out for most logins: only an admin whose database has outdated commands is
    // asked.
    if (backend.imPermissionLevel() != imPermissions::level::admin || !backend.AccountProceduresOutdated())
        return;
    splash.imShowSplash(false);
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Caution;
    // Without the right on the whole server the group cannot reach other accounts: its commands only need making again.
    const bool serverWide = backend.AdminGroupServerWide();
    // Where the commands run as they should, only the rights that the admin group does without are left to take.
    const bool onlyRights = !serverWide && backend.AccountProceduresRun();
    // The first case that fits wins, so a group with rights on the whole server gets the general
    // offer even if its commands run. Without those rights, commands that run lead to the offer
    // about rights alone, and commands that do not run lead to the update or the renewal.
    const QString offer = serverWide   ? imStrings::imMySQLUIAccountProceduresOffer()
                          : onlyRights ? imStrings::imMySQLUIAccountProceduresRightsOffer()
                          : backend.AccountProceduresOfAnotherVersion()
                              ? imStrings::imMySQLUIAccountProceduresUpdateOffer()
                              : imStrings::imMySQLUIAccountProceduresRenewOffer();
    dialog.Message = QString(offer).replace("{database}", database);
    dialog.Explanation = serverWide   ? imStrings::imMySQLUIAccountProceduresChanges()
                         : onlyRights ? imStrings::imMySQLUIAccountProceduresRightsChanges()
                                      : imStrings::imMySQLUIAccountProceduresRenewChanges();
    // Left out when only rights are at stake, as the explanation chosen above is then already
    // about them.
    if (!onlyRights && backend.AdminGroupHoldsForgoneRights())
        dialog.Explanation += u' ' + imStrings::imMySQLUIAccountProceduresRightsLost();
    dialog.ActionButton.Caption = imStrings::imMySQLUIAccountProceduresSwitch();
    dialog.CancelButton.Visible = true;
    dialog.CancelButton.Caption = imStrings::imMySQLUIAccountProceduresLater();
    // The switch is tried only after the user agrees. A failure is told but does not end the
    // login.
    if (dialog.ShowModal() == MessageDialog::Result::Action && !backend.SwitchAccountProcedures())
        im::imMessageBox(backend.ErrorMessage());
    splash.imShowSplash(true);
}

} // namespace

Ref<imDB_MySQL> prepareServerSession(const Ref<imDBProperties>& properties, const QString& prefix, LoginSplash& splash,
                                     bool& madeTables)
{
    madeTables = false;
    if (!properties)
        throw LoginFailure(imStrings::imLoginCheckMySQLSettings());
    // Checked before a connection is opened. SetPrefix is called for the message that its
    // exception carries; a valid prefix is not set here.
    if (!imDB::isValidPrefix(prefix)) {
        try {
            imDB::SetPrefix(prefix);
        } catch (const InvalidArgumentException& error) {
            throw LoginFailure(error.Message);
        }
    }
    auto backend = makeRef<imDB_MySQL>();
    if (!backend->OpenSession(properties))
        throw LoginFailure(backend->ErrorMessage());
    // Covers each way out by an exception, including the one imShowSplashMsg throws when the
    // program is to end. It is dismissed only when nothing is left that can fail.
    auto closeUnlessPrepared = qScopeGuard([&] { backend->Close(); });
    try {
        // MySQL lists views here as well as tables, so a database with a single view does not
        // count as empty and no tables are offered for it.
        const bool isEmpty = properties->myDB->SelectSQL("SHOW FULL TABLES")->RowCount() == 0;
        backend->TablePrefix = prefix;
        if (isEmpty && !confirmNewSchema(*properties, prefix, splash))
            throw LoginFailure();
        splash.imShowSplashMsg(arbStrings::Checking_Tables());
        if (!backend->PrepareLogin(isEmpty))
            throw LoginFailure(backend->ErrorMessage());
        // Set only after PrepareLogin has succeeded, so a declined or failed creation leaves it
        // false.
        madeTables = isEmpty;
        if (const QString notice = backend->FinishCutOffLayoutChange(); !notice.isEmpty()) {
            splash.imShowSplash(false);
            im::imMessageBox(notice);
            splash.imShowSplash(true);
        }
        if (!isEmpty)
            offerAccountProcedures(*backend, properties->DatabaseName, splash);
        // After the layout and the scripts are as this login leaves them.
        backend->KeepOwnTriggers();
    } catch (const DatabaseException& error) {
        throw LoginFailure(error.Message);
    }
    closeUnlessPrepared.dismiss();
    return backend;
}

} // namespace login
