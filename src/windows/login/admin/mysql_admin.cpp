/*
 * Lists the databases that a MySQL login can use and creates new ones, with a driver that is
 * opened for one operation and closed at its end. Listing comes first: it records whether the
 * login administers the server and, if it failed, why, and creating reads both before it opens a
 * session. Whoever gets true from connect() has to close the driver again.
 */
#include "windows/login/admin/mysql_admin.h"

#include "controls/dialogs/input_dialogs.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/ui/ui.h"
#include "windows/login/connection_form.h"
#include "windows/login/database_list.h"
#include "windows/login/login_window.h"

namespace {

QString descriptionOf(const imDBProperties& settings, const QString& database)
{
    return "MySQL · " + settings.Host + " · " + database;
}

} // namespace

imDBA_MySQL::imDBA_MySQL(Ref<imDBProperties> settings) : m_settings(std::move(settings)) {}

bool imDBA_MySQL::connect()
{
    // Nil settings end here, before the driver is asked, with a text that sends the user back to
    // the form.
    if (!m_settings) {
        m_problem = imStrings::imDBUICheckConnectionSettings();
        return false;
    }
    if (m_driver.OpenSession(m_settings))
        return true;
    m_problem = m_driver.ErrorMessage();
    return false;
}

void imDBA_MySQL::imListExistingDatabases(const QString& preselect, imListboxConnections& list)
{
    // What the previous listing learnt goes first, so that a failed connection leaves neither an
    // old administrator's right nor old rows behind.
    m_serverAdministrator = false;
    m_administered.clear();
    m_problem.clear();
    list.startOver({}, "*");
    if (!connect())
        return;
    const auto rows = m_driver.AccessibleLoginDatabases(m_serverAdministrator, m_administered);
    if (!rows) {
        // Taken before Close(), so that the text does not depend on what closing does to the
        // driver.
        m_problem = m_driver.ErrorMessage();
        m_driver.Close();
        return;
    }
    for (const RowSet& row : *rows) {
        const QString name = row.Column("SCHEMA_NAME").StringValue();
        list.addDatabase({name}, {.DBDatabaseName = name,
                                  .DBHost = m_settings->Host,
                                  .DBPort = QString::number(m_settings->Port),
                                  .DBType = imStrings::imDBMySQLCommunityServer(),
                                  .msg = descriptionOf(*m_settings, name)});
    }
    m_driver.Close();
    // Database names are exact: one that differs in case is another database.
    if (!list.imSearchList([&](const DBA_RowTag& row) { return row.DBDatabaseName == preselect; }) &&
        list.RowCount() > 0)
        list.SetSelectedRowIndex(0);
}

void imDBA_MySQL::imListChanged(WindowLoginClass& window, const DBA_RowTag& database)
{
    window.imCONN->imTF_DatabaseName->SetText(database.DBDatabaseName);
    window.imTADescription->SetText(database.msg);
}

void imDBA_MySQL::imDatabaseNew(WindowLoginClass& window, bool interactive)
{
    if (!m_serverAdministrator) {
        // A server that could not be asked says why; only one that answered has refused the right.
        MessageBox(m_problem.isEmpty() ? imStrings::imDBUINewDatabaseNeedsAdmin() : m_problem);
        return;
    }
    QString name = window.imCONN->imTF_DatabaseName->Text().trimmed();
    if (interactive) {
        const auto sheet = makeWindow<WindowInputSheet>();
        sheet->LegalCharsOnly = true;
        sheet->Prompt(arbStrings::Name_for_new_server_data(), arbStrings::Enter_a_new_name());
        sheet->ShowModal();
        name = sheet->ReturnString.trimmed();
    }
    // Reached with an empty name after a cancelled sheet or, without one, from a blank field; no
    // session has been opened yet.
    if (name.isEmpty())
        return;
    if (!connect()) {
        MessageBox(m_problem);
        return;
    }
    const bool created = m_driver.CreateEmptyDatabase(name);
    // Kept for the same reason as in the listing: the session is closed before the result is
    // looked at.
    const QString message = m_driver.ErrorMessage();
    m_driver.Close();
    if (!created) {
        MessageBox(message);
        return;
    }
    window.imCONN->imTF_DatabaseName->SetText(name);
    window.imListExistingDatabaseFiles(name);
}
