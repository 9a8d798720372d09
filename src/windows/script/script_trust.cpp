#include "windows/script/script_trust.h"

#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/sql/row_set.h"
#include "platform/ui/dialogs/message_dialog.h"

namespace scriptTrust {

namespace {

QString databaseName()
{
    const imDBProperties& connection = *imDB::imDBProps;
    if (connection.DatabaseType == imDB::isType::SQLite && connection.imDBFile)
        return connection.imDBFile.NameWithoutExtension();
    return connection.DatabaseName;
}

QString origin()
{
    const imDBProperties& connection = *imDB::imDBProps;
    if (connection.DatabaseType == imDB::isType::SQLite) {
        // An imported file is named by where it was copied from, not by its copy in the data folder.
        const QString path = connection.imDBFile.NativePath();
        const QString copiedFrom = imDB::SUPRT->scriptTrust.originOf(path);
        return imStrings::imScriptsFromFile().replace("{path}", copiedFrom.isEmpty() ? path : copiedFrom);
    }
    const QString server = connection.Host + (connection.Port > 0 ? ":" + QString::number(connection.Port) : QString());
    return imStrings::imScriptsFromServer().replace("{kind}", connection.DBTypeName).replace("{server}", server);
}

QString countText(qint64 count)
{
    if (count < 0)
        return imStrings::imScriptsCountUnknown();
    return count == 1 ? imStrings::imScriptsCountOne()
                      : imStrings::imScriptsCount().replace("{count}", QString::number(count));
}

void keep(std::optional<bool> runs)
{
    imDB::SUPRT->scriptTrust.setAnswer(imDB::scriptTrustKey(), runs);
    imDB::SUPRT->SaveSetting("ScriptTrust");
}

// "Don't run scripts" is the default; nothing when the question was closed.
std::optional<bool> question(const QString& explanation)
{
    MessageDialog question;
    question.IconType = MessageDialog::IconTypes::Caution;
    question.Message = imStrings::imScriptsQuestion().replace("{name}", databaseName());
    question.Explanation = explanation;
    question.ActionButton = {.Caption = imStrings::imScriptsDontRun(), .Visible = true, .Default = true};
    question.AlternateActionButton = {.Caption = imStrings::imScriptsRun(), .Visible = true};
    switch (question.ShowModal()) {
    case MessageDialog::Result::Action: return false;
    case MessageDialog::Result::Alternate: return true;
    case MessageDialog::Result::Cancel:
    case MessageDialog::Result::Dismissed: break;
    }
    return std::nullopt;
}

} // namespace

bool storedScriptsRun()
{
    return imDB::StoredScriptsRun;
}

QString offMessage(const QString& name)
{
    return imStrings::imScriptsOff().replace("{name}", name);
}

qint64 storedScriptCount()
{
    try {
        const auto rows = imDB::imDatabase->SelectChecked("SELECT COUNT(*) FROM " + imDB::prefix() +
                                                          "scripts WHERE TRIM(COALESCE(ScriptCode, '')) <> ''");
        return rows->AfterLastRow() ? 0 : rows->ColumnAt(0).IntegerValue();
    } catch (const DatabaseException& error) {
        // A database whose scripts cannot be counted is asked about, as one that holds some.
        im::logError("[scriptTrust.storedScriptCount] " + error.Message);
        return -1;
    }
}

std::optional<bool> ask()
{
    const std::optional<bool> runs = question(imStrings::imScriptsQuestionExplanation()
                                                  .replace("{origin}", origin())
                                                  .replace("{scripts}", countText(storedScriptCount())));
    if (!runs)
        return std::nullopt;
    keep(runs);
    imDB::StoredScriptsRun = *runs;
    if (*runs)
        imDB::imCopyScriptsToDataFolder();
    im::logError(QString("[scriptTrust.ask] The scripts of %1 (%2) %3.")
                     .arg(databaseName(), imDB::imGlobalPrefs->DB_GUID, *runs ? "now run" : "are switched off"));
    return runs;
}

std::optional<bool> askAboutLayoutFile(const QString& path, qint64 count)
{
    return question(
        imStrings::imScriptsOfLayoutExplanation().replace("{path}", path).replace("{scripts}", countText(count)));
}

bool mustAskAtLogin()
{
    return !storedScriptsRun() && !imDB::SUPRT->scriptTrust.answerFor(imDB::scriptTrustKey()) &&
           storedScriptCount() != 0;
}

} // namespace scriptTrust
