#include "windows/script/script_trust.h"

#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/exception.h"
#include "platform/sql/row_set.h"
#include "platform/ui/dialogs/message_dialog.h"

namespace scriptTrust {

namespace {

bool isFile()
{
    return imDB::imDBProps && imDB::imDBProps->DatabaseType == imDB::isType::SQLite;
}

// What is known of the code that the connected file holds now.
struct Standing {
    std::optional<bool> answer;
    // Since the answer, or all of them while there is none; -1 where they cannot be read.
    qint64 newOrChanged = -1;
    // Whether its scripts were allowed once, before the change.
    bool wasAllowed = false;
    // What it holds, in one text; only where it has no answer.
    QString held;
    // What it holds, as read; nothing where it could not be read.
    std::optional<QStringList> fingerprints;
};

// The last standing, for as long as neither the file's code nor what is kept has changed: a run reads it then at the
// cost of one look at whether the file was written to.
struct KnownStanding {
    WeakRef<imDBProperties> connection;
    QString prefix;
    quint64 revision = 0;
    QString key;
    Standing standing;
};
KnownStanding known;

Standing standingOfFile()
{
    Standing standing;
    QStringList fingerprints;
    bool readAgain = true;
    try {
        fingerprints = imDB::storedCodeFingerprints(&readAgain);
    } catch (const DatabaseException& error) {
        // A file whose code cannot be read is asked about, as one that holds some.
        im::logError("[scriptTrust.standingOfFile] " + error.Message);
        known = {};
        return standing;
    }
    const ScriptTrust& trust = imDB::SUPRT->scriptTrust;
    const bool sameSession = known.connection.lock() == imDB::imDBProps && known.prefix == imDB::prefix();
    if (sameSession && !readAgain && known.revision == trust.contentsRevision())
        return known.standing;
    const QString key = sameSession ? known.key : imDB::scriptTrustKey();
    known = {.connection = imDB::imDBProps, .prefix = imDB::prefix(), .revision = trust.contentsRevision(), .key = key};
    standing.fingerprints = fingerprints;
    standing.answer = trust.answerForContents(key, fingerprints, &standing.newOrChanged);
    if (!standing.answer) {
        standing.wasAllowed = trust.answerForContents(key, {}, nullptr) == true;
        fingerprints.sort();
        standing.held = key + u'\n' + fingerprints.join(u',');
    }
    known.standing = standing;
    return standing;
}

// The change that was asked about in this session, so that it is asked about once; and whether the question is on
// screen, when no other script runs.
QString askedAbout;
bool asking = false;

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
    QString explanation;
    std::optional<Standing> standing;
    if (isFile()) {
        standing = standingOfFile();
        askedAbout = standing->held;
        // Where the code has an answer already, as when it is asked again from the preferences, nothing is new or
        // changed: the question then names all that the file holds.
        const qint64 count = standing->answer ? storedScriptCount() : standing->newOrChanged;
        explanation =
            standing->wasAllowed && count > 0
                ? imStrings::imScriptsChangedExplanation()
                      .replace("{origin}", origin())
                      .replace("{changes}",
                               count == 1 ? imStrings::imScriptsChangedOne()
                                          : imStrings::imScriptsChanged().replace("{count}", QString::number(count)))
                : imStrings::imScriptsQuestionExplanation()
                      .replace("{origin}", origin())
                      .replace("{scripts}", countText(count));
    } else {
        explanation = imStrings::imScriptsQuestionExplanation()
                          .replace("{origin}", origin())
                          .replace("{scripts}", countText(storedScriptCount()));
    }
    const bool wasAsking = std::exchange(asking, true);
    const std::optional<bool> runs = question(explanation);
    asking = wasAsking;
    if (!runs)
        return std::nullopt;
    if (standing) {
        // For what was asked about: what came in while the question was on screen is asked about again.
        if (!standing->fingerprints) {
            im::logError("[scriptTrust.ask] The scripts of " + databaseName() + " cannot be read, and do not run.");
            imDB::StoredScriptsRun = false;
            return std::nullopt;
        }
        imDB::keepStoredCodeAnswer(*runs, *standing->fingerprints);
    } else {
        keep(runs);
    }
    imDB::StoredScriptsRun = *runs;
    if (*runs) {
        imDB::imCopyTemplatesToDataFolder();
        imDB::imCopyScriptsToDataFolder();
    }
    // An answer and a change found are no faults: logged as information, so that they do not bury the errors.
    im::logFinding(QString("[scriptTrust.ask] The scripts of %1 (%2) %3.")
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
    if (isFile()) {
        const Standing standing = standingOfFile();
        return !standing.answer && standing.newOrChanged != 0;
    }
    return !storedScriptsRun() && !imDB::SUPRT->scriptTrust.answerFor(imDB::scriptTrustKey()) &&
           storedScriptCount() != 0;
}

bool mayRunStoredScripts()
{
    if (!isFile())
        return imDB::StoredScriptsRun;
    const Standing standing = standingOfFile();
    if (standing.answer) {
        imDB::StoredScriptsRun = *standing.answer;
        return *standing.answer;
    }
    imDB::StoredScriptsRun = false;
    if (asking || standing.held == askedAbout)
        return false;
    im::logFinding("[scriptTrust.mayRunStoredScripts] " + QString::number(standing.newOrChanged) +
                   " stored scripts of " + databaseName() + " are new or changed since they were allowed.");
    return ask().value_or(false);
}

void decideForFile(bool madeNow)
{
    askedAbout.clear();
    imDB::StoredScriptsRun = false;
    const Standing standing = standingOfFile();
    const bool holdsNone = standing.newOrChanged == 0 && !standing.answer;
    // What was allowed and is gone is forgotten, as the former forms of the scripts saved here are.
    if (!madeNow && !holdsNone && standing.answer != true)
        return;
    try {
        imDB::keepStoredCodeAnswer(true);
    } catch (const DatabaseException& error) {
        im::logError("[scriptTrust.decideForFile] " + error.Message);
        return;
    }
    imDB::StoredScriptsRun = true;
}

} // namespace scriptTrust
