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

// What is known of the code that the connected file holds now. The program's own code (imDB::isProgramsOwnCode) runs
// whatever the answer, and counts for none of it.
struct Standing {
    std::optional<bool> answer;
    // Of the code that is not the program's own: how much is new or changed since the answer, or all of it while there
    // is none; -1 where it cannot be read.
    qint64 newOrChanged = -1;
    // How much of what it holds is not the program's own; -1 where it cannot be read.
    qint64 others = -1;
    // Whether anything is kept for the file: a file of which nothing is, as one copied in from elsewhere, is asked
    // about even where all that it holds is the program's own.
    bool isKnown = false;
    // Whether its scripts were allowed once, before the change.
    bool wasAllowed = false;
    // Whether an earlier version, which kept its answers by the database's identifier alone, let them run, and nothing
    // has been kept for the file since.
    bool earlierVersionLetRun = false;
    // What it holds that is not the program's own, in one text; only where it has no answer.
    QString held;
    // The layout file whose import brought all that is new or changed, while its question was closed unanswered.
    QString broughtBy;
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

// The key under which an earlier version kept its answer for the connected file: its identifier, and the mark of a
// copy from elsewhere.
QString formerKey()
{
    const QString& guid = imDB::imGlobalPrefs->DB_GUID;
    const QString mark = imDB::SUPRT->scriptTrust.copyMark(imDB::imDBProps->imDBFile.NativePath());
    return mark.isEmpty() ? guid : QString("%1 in the copy %2").arg(guid, mark);
}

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
    QStringList others;
    for (const QString& fingerprint : fingerprints)
        if (!imDB::isProgramsOwnCode(fingerprint))
            others << fingerprint;
    standing.others = others.size();
    standing.isKnown = trust.holdsContents(key);
    standing.answer = trust.answerForContents(key, others, &standing.newOrChanged);
    if (!standing.answer) {
        standing.wasAllowed = trust.answerForContents(key, {}, nullptr) == true;
        standing.earlierVersionLetRun = !standing.isKnown && trust.answerFor(formerKey()) == true;
        standing.broughtBy = trust.layoutThatBrought(key, others);
        others.sort();
        standing.held = key + u'\n' + others.join(u',');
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

// Of a file's scripts, those that are not the program's own.
QString othersText(qint64 count)
{
    if (count < 0)
        return imStrings::imScriptsCountUnknown();
    if (count == 0)
        return imStrings::imScriptsOthersNone();
    return count == 1 ? imStrings::imScriptsOthersOne()
                      : imStrings::imScriptsOthers().replace("{count}", QString::number(count));
}

QString fileExplanation(const Standing& standing)
{
    // Where the code has an answer already, as when it is asked again from the preferences, nothing is new or changed:
    // the question then names all that the file holds.
    const qint64 count = standing.answer ? standing.others : standing.newOrChanged;
    if (standing.earlierVersionLetRun && count > 0)
        return imStrings::imScriptsAfterUpdateExplanation()
            .replace("{path}", imDB::imDBProps->imDBFile.NativePath())
            .replace("{scripts}", othersText(count));
    if (standing.wasAllowed && count > 0) {
        const QString changes = count == 1 ? imStrings::imScriptsChangedOne()
                                           : imStrings::imScriptsChanged().replace("{count}", QString::number(count));
        // Where an import brought the change, the question says so, and names no other program.
        if (!standing.answer && !standing.broughtBy.isEmpty())
            return imStrings::imScriptsBroughtExplanation()
                .replace("{origin}", origin())
                .replace("{changes}", changes)
                .replace("{path}", standing.broughtBy);
        return imStrings::imScriptsChangedExplanation().replace("{origin}", origin()).replace("{changes}", changes);
    }
    return imStrings::imScriptsQuestionExplanation()
        .replace("{origin}", origin())
        .replace("{scripts}", othersText(count));
}

// What an earlier version kept for the file's identifier has served its one file once something is kept for it, so
// that it stands for no other file that carries that identifier.
void forgetEarlierAnswer()
{
    imDB::SUPRT->scriptTrust.setAnswer(formerKey(), std::nullopt);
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
        explanation = fileExplanation(*standing);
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
        if (standing->earlierVersionLetRun)
            forgetEarlierAnswer();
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
        return !standing.answer && (standing.newOrChanged != 0 || !standing.isKnown);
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
    const bool holdsNone = !standing.isKnown && standing.fingerprints && standing.fingerprints->isEmpty();
    // The user's own database after an update from a version that did not keep what it held: all of it is the
    // program's own, which asks nothing.
    const bool isOwnAfterUpdate = standing.earlierVersionLetRun && standing.newOrChanged == 0;
    // What was allowed and is gone is forgotten, as the former forms of the scripts saved here are.
    if (!madeNow && !holdsNone && !isOwnAfterUpdate && standing.answer != true)
        return;
    try {
        if (isOwnAfterUpdate)
            forgetEarlierAnswer();
        imDB::keepStoredCodeAnswer(true);
    } catch (const DatabaseException& error) {
        im::logError("[scriptTrust.decideForFile] " + error.Message);
        return;
    }
    imDB::StoredScriptsRun = true;
}

} // namespace scriptTrust
