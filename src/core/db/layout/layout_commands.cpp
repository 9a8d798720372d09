#include "core/db/layout/layout_commands.h"

#include "core/app/app.h"
#include "core/app/app_windows.h"
#include "core/app/file_types.h"
#include "core/db/backend.h"
#include "core/db/layout/layout_file.h"
#include "core/db/layout/layout_import.h"
#include "core/db/layout/layout_store.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "core/util/logging.h"
#include "platform/sql/sqlite_database.h"
#include "platform/system/desktop.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/graphics/mouse_cursor.h"

namespace imDB {
namespace {

FolderItem chooseExportTarget(const QString& baseName)
{
    SaveFileDialog dialog;
    dialog.InitialFolder = SpecialFolder::Desktop();
    dialog.SuggestedFileName = im::GetNewFileName(dialog.InitialFolder, baseName, ".rsd");
    dialog.PromptText = imStringsLogin::dlgFileSaveEnterFilename();
    dialog.Title = imStringsLogin::dlgFileSaveTitle();
    dialog.Filter = {FileTypes1::Rsd};
    return dialog.ShowModal();
}

void exportLayout(const QString& operation, std::optional<imModul> module)
{
    const FolderItem target = chooseExportTarget(module ? "screenfields-" + moduleInfo(*module).code : "screenfields");
    if (!target)
        return;
    const bool replacing = target.Exists();
    try {
        const QStringList leftOut = writeLayoutFile(target, module);
        // What was left out is read first: the file manager, or the notice that none answered, would cover it.
        if (!leftOut.isEmpty())
            MessageBox(imStrings::imExportLeftOutFiles().replace("{names}", leftOut.join(", ")));
        desktop::revealAside(target, [path = target.NativePath()] {
            MessageBox(imStrings::imFileSavedWhereNotShown().replace("{path}", path));
        });
    } catch (const LayoutExportFailure& failure) {
        if (!failure.logged.isEmpty())
            im::logError(failure.logged);
        MessageBox(failure.Message);
    } catch (const IOException& error) {
        im::logError("[imDB." + operation + "] ERROR creating file : " + target.NativePath());
        MessageBox((replacing ? arbStrings::Unable_to_replace_alread() : arbStrings::ERROR_Could_not_export()) +
                   im::nl2() + error.Message);
    } catch (const RuntimeException& error) {
        MessageBox(arbStrings::ERROR_An_unkown_error() + im::nl2() + error.Message);
    }
}

// Without `initialFolder` the dialog opens where the platform chooses.
FolderItem chooseImportSource(bool initialFolder)
{
    OpenFileDialog dialog;
    dialog.Title = imStrings::imMenuMainAdminImportSelectDB();
    dialog.Filter = {FileTypes1::Rsd};
    if (initialFolder) {
        const FolderItem ownDocuments = SpecialFolder::Documents().Child(App().kAppName);
        dialog.InitialFolder = ownDocuments.Exists() ? ownDocuments : SpecialFolder::Documents();
    }
    return dialog.ShowModal();
}

bool confirm(const QString& question, const QString& explanation, const QString& action)
{
    MessageDialog dialog;
    dialog.Message = question;
    dialog.Explanation = explanation;
    dialog.ActionButton = {.Caption = action, .Visible = true};
    dialog.CancelButton = {.Caption = arbStrings::Cancel(), .Visible = true, .Default = true, .Cancel = true};
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

bool imConfirmFullLayoutImport()
{
    return confirm(imStrings::imImportReplacePrompt(), imStrings::imImportFullExplanation(),
                   imStrings::imImportAction());
}

// The two line ends are those of the platform, not a paragraph break. The translations live in the screen fields that
// the reset replaces, so they go with them; the question says so.
bool confirmReset()
{
    return im::imMessageBox(arbStrings::Do_you_want_to_reset_scr() + "\n\n" +
                                imStrings::imMenuMainAdminImportScreenDatabaseRESETTranslations() + "\n\n" +
                                arbStrings::WARNING_You_may_loose(),
                            im::kYesNo + im::kCautionIcon + im::kNoDefault) == im::kYes;
}

// A layout file may come from anywhere, as a database may, and its scripts are code. Where it brings scripts that are
// new or changed while this database's scripts run here, its user is asked first, as about a database from elsewhere.
// On a server the answer is kept before the import begins, so that an import cut off leaves none of the file's scripts
// trusted; unless the import stores them, what was kept before comes back. A file is trusted for what it holds: what
// the import stores is allowed with it only once it is stored, and what a cut-off import left is asked about.
class ScriptsOfFile {
public:
    // Without `source` the file's scripts could not be read, and are asked about all the same.
    ScriptsOfFile(const FolderItem& file, Database* source) : m_path(file.NativePath())
    {
        if (!StoredScriptsRun)
            return;
        qint64 count = -1;
        if (source) {
            try {
                count = scriptsNewOrChanged(*source);
                m_brought = storedCodeFingerprints(*source, {});
            } catch (const DatabaseException& error) {
                im::logError("[imDB.ScriptsOfFile] The scripts of " + file.NativePath() +
                             " could not be compared with those of the database: " + error.Message);
                count = -1;
            }
        }
        if (count == 0) {
            m_allowed = true;
            return;
        }
        const std::optional<bool> runs = App().windows().askWhetherScriptsOfFileRun(file, count);
        if (runs.value_or(false)) {
            im::logError("[imDB.ScriptsOfFile] The scripts that " + file.NativePath() + " brings may run.");
            m_allowed = true;
            return;
        }
        im::logError("[imDB.ScriptsOfFile] The scripts that " + file.NativePath() + " brings are switched off" +
                     (runs ? "." : " until the next login asks."));
        m_refused = runs.has_value();
        StoredScriptsRun = false;
        m_changed = true;
        if (isFile())
            return;
        m_guid = scriptTrustKey();
        m_before = SUPRT->scriptTrust.answerFor(m_guid);
        keep(runs);
    }
    ScriptsOfFile(const ScriptsOfFile&) = delete;
    ScriptsOfFile& operator=(const ScriptsOfFile&) = delete;

    ~ScriptsOfFile()
    {
        if (!m_changed)
            return;
        if (!isFile())
            keep(m_before);
        StoredScriptsRun = !isFile() ? m_before.value_or(false) : true;
    }

    // The file's scripts are stored: the answer stays.
    void imported()
    {
        m_changed = false;
        if (!isFile())
            return;
        try {
            if (m_allowed)
                noteOwnStoredCode(m_brought);
            else if (m_refused)
                keepStoredCodeAnswer(false);
            else
                noteBroughtUnanswered();
        } catch (const DatabaseException& error) {
            im::logError("[imDB.ScriptsOfFile] Whose scripts run could not be kept: " + error.Message);
        }
    }

private:
    static bool isFile() { return imDBProps && imDBProps->DatabaseType == isType::SQLite; }

    // The question was closed: the login asks it again, as about what this file brought.
    void noteBroughtUnanswered() const
    {
        SUPRT->scriptTrust.noteBroughtByLayout(scriptTrustKey(), m_brought, m_path);
        if (!SUPRT->SaveSetting("ScriptTrust"))
            im::logError("[imDB.ScriptsOfFile] Whose scripts run could not be saved.");
    }

    void keep(std::optional<bool> runs) const
    {
        SUPRT->scriptTrust.setAnswer(m_guid, runs);
        if (!SUPRT->SaveSetting("ScriptTrust"))
            im::logError("[imDB.ScriptsOfFile] Whose scripts run could not be saved.");
    }

    QString m_path;
    QString m_guid;
    std::optional<bool> m_before;
    bool m_changed = false;
    bool m_allowed = false;
    bool m_refused = false;
    // The fingerprints of what the file brings.
    QStringList m_brought;
};

// Opens, asks, backs up and imports; the program restarts after a success. A file that is missing ends it silently.
void importLocally(const FolderItem& file, LayoutImport kind)
{
    if (!file || !file.Exists())
        return;
    const QString log = layoutImportLogSource(kind);
    im::logEvent(log + " : Initializing configuration import from : " + file.NativePath());
    SQLiteDatabase source;
    if (QString problem; !imOpenLayoutImportSource(source, file, problem)) {
        source.Close();
        return MessageBox(arbStrings::Import_Failed() + im::nl2() + problem);
    }
    if (!(kind == LayoutImport::Reset ? confirmReset() : imConfirmFullLayoutImport())) {
        if (kind == LayoutImport::Reset)
            im::logError(log + " :  Configuration import canceled by user");
        return source.Close();
    }
    // The default layout is the program's own, and so are its scripts once it has stored them.
    std::optional<ScriptsOfFile> scripts;
    QStringList programsOwn;
    if (kind == LayoutImport::ChosenFile) {
        scripts.emplace(file, &source);
    } else {
        try {
            programsOwn = storedCodeFingerprints(source, {});
        } catch (const DatabaseException& error) {
            im::logError(log + " : The scripts of the default layout could not be read: " + error.Message);
        }
    }

    QString problem;
    QString done;
    {
        const WaitCursor waiting;
        // The copy of the whole file takes seconds at a million records, while the wheel turns and the windows paint.
        bool backedUp = false;
        App().windows().runBehindWheel(arbStrings::Creating_Backup_of_Datab() + " ...",
                                       [&] { backedUp = imDatabase->imBackup(); });
        if (!backedUp) {
            im::logError(log + " : Layout Import : " + arbStrings::Database_Backup_could_no_2());
            problem = arbStrings::Import_Failed() + im::nl2() + arbStrings::Database_Backup_could_no() + im::nl2() +
                      imDatabase->imLastMessage();
        } else {
            im::logEvent(log + " : Layout Import : Backup is done!");
            try {
                done = importLayout(source, kind);
            } catch (const DatabaseException& error) {
                problem = error.Message;
            }
        }
    }
    source.Close();
    if (!problem.isEmpty())
        return MessageBox(problem);
    if (scripts)
        scripts->imported();
    noteOwnStoredCode(programsOwn);
    im::restartAnnounced(done);
}

void ImportDriverLayout(IDBLayoutMigration& backend, bool restoreDefaults)
{
    if (!imUserMeetsMinimumPermission(imPermissions::level::dbadmin))
        return;
    const FolderItem file = restoreDefaults ? FolderItem() : chooseImportSource(false);
    if (!restoreDefaults && !file)
        return;
    const QString question =
        restoreDefaults ? imStrings::imImportRestorePrompt() : imStrings::imImportModulePrompt().remove("{module}");
    const QString explanation = restoreDefaults ? imStrings::imMenuMainAdminImportScreenDatabaseRESETTranslations() +
                                                      ' ' + imStrings::imImportMigrationExplanation()
                                                : imStrings::imImportMigrationExplanation();
    if (!confirm(question, explanation, imStrings::imImportContinue()))
        return;
    std::optional<ScriptsOfFile> scripts;
    // The backend reads the file on its own. One that is no database at all brings no script; one whose scripts
    // cannot be read here is asked about all the same.
    if (SQLiteDatabase source; !restoreDefaults) {
        QString problem;
        const bool readable = imOpenLayoutImportSource(source, file, problem) ||
                              (source.IsConnected() && imValidateLayoutImportSource(source, problem, false));
        if (source.IsConnected())
            scripts.emplace(file, readable ? &source : nullptr);
        source.Close();
    }
    if (!backend.ImportLayout(file, restoreDefaults, {}, {}))
        return MessageBox(imDatabase->ErrorMessage());
    if (scripts)
        scripts->imported();
    im::restartAnnounced();
}

} // namespace

void imExportScreenSettingsDatabase()
{
    exportLayout("imExportScreenSettingsDatabaseRows", std::nullopt);
}

void imExportScreenSettingsDatabaseForModul(imModul module)
{
    exportLayout("imExportScreenSettingsDatabaseForModulRows", module);
}

void imImportScreenFieldDefaultsToDB()
{
    if (const auto backend = imDatabase.as<IDBLayoutMigration>())
        ImportDriverLayout(*backend, false);
    else
        importLocally(chooseImportSource(true), LayoutImport::ChosenFile);
}

void imImportScreenFieldDefaultsToDBAfterRESET()
{
    if (const auto backend = imDatabase.as<IDBLayoutMigration>())
        ImportDriverLayout(*backend, true);
    else
        importLocally(imGetScreenFields_RSD(), LayoutImport::Reset);
}

} // namespace imDB
