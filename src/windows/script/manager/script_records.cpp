#include "windows/script/manager/script_records.h"

#include "core/db/backend.h"
#include "core/db/schema/record_texts.h"
#include "core/db/session/server_saves.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/db/session/stored_files.h"
#include "core/db/statement_backend.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/sql/transaction.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/input/mouse.h"
#include "windows/folders/progress.h"

namespace scriptManager {

namespace {

QString table()
{
    return imDB::prefix() + "scripts";
}

QString tagged(const char* operation)
{
    return QString("[WindowScriptClass.") + operation + "] ";
}

// The two lines that every database failure leaves in the log: the database's words, then the statement.
void logFailure(const char* operation, const QString& message, const QString& sqlLabel, const QString& sql,
                const char* messageLabel = "imDatabase.ErrorMessage: ")
{
    im::logError(tagged(operation) + messageLabel + message);
    im::logError(tagged(operation) + sqlLabel + sql);
}

void showFailure(const QString& heading, const QString& message)
{
    im::imMessageBox(heading + im::nl2() + message);
}

// A save's failure, told as a failure of the database, as the other windows tell theirs, with what follows for the code
// on screen: a session that the server dropped, as its restart does, is opened anew for the next save, or the user
// learns that the server does not answer yet.
void showSaveFailure(const DatabaseException& error)
{
    im::imMessageBox(serverSaves::failureOnTheServer(error, serverSaves::saveFailed(error.Message)));
}

// Runs one write as a change of its own. A filing into a folder of this database, or another program's long write,
// keeps it from being changed until it has ended: the write would wait a second for it, and fail.
void write(const QString& sql, const QVariantList& values)
{
    imProgress::RefuseChangesWhileTheDatabaseIsHeld();
    Transaction transaction(imDB::connection());
    imDB::imDatabase->ExecuteChecked(sql, values);
    transaction.commit();
}

// The names that a server gives the records that other clients write follow the scripts that make them.
void keepOwnTriggersAfter(const QString& guid)
{
    if (!imDB::isNamingScript(guid))
        return;
    if (const auto triggers = imDB::imDatabase.as<IDBOwnTriggers>())
        triggers->KeepOwnTriggers();
}

imScriptProperties scriptOfRow(const RowSet& row)
{
    imScriptProperties script;
    script.GUID = row.Column("GUID").StringValue();
    script.ScriptCode = row.Column("ScriptCode").StringValue();
    script.Description = row.Column("Description").StringValue();
    script.RunOn = row.Column("RunOn").IntegerValue();
    script.ControlType = row.Column("ControlType").StringValue();
    script.LastEditedBy = row.Column("LastEditedBy").StringValue();
    script.RunWindowName = row.Column("WindowName").StringValue();
    script.ControlName = row.Column("ControlName").StringValue();
    script.ScriptName = row.Column("ScriptName").StringValue();
    return script;
}

struct TriggerRow {
    QStringList controlTypes;
    QStringList triggers;
};

// The events of each control type after "on user demand"; the position of a trigger is its code less one.
const TriggerRow kTriggers[] = {
    {{"text"}, {"on key up"}},
    {{"combobox", "popup", "filebox", "listboxlinkdata", "linklist"}, {"on selection change"}},
    {{"listbox"}, {"on selection change", "on checkbox change"}},
    {{"applicationstartup"}, {"on startup"}},
};

} // namespace

imScriptProperties newScript(bool linkWindowShown)
{
    imScriptProperties script;
    script.GUID = im::GetGUID();
    script.ScriptName = kNewScriptName;
    script.ControlName = kNoControl;
    script.ControlType = kNoControl;
    script.RunOn = 0;
    script.RunWindowName = linkWindowShown ? kLinkWindowName : kMainWindowName;
    return script;
}

QString normalisedWindowName(const QString& name)
{
    for (const char* known : {kMainWindowName, kLinkWindowName})
        if (text::same(name, known))
            return known;
    return {};
}

bool isEmptyRecord(const imScriptProperties& script)
{
    return script.ControlName.isEmpty() && script.ControlType.isEmpty() && script.GUID.isEmpty() &&
           script.ScriptCode.isEmpty() && script.Description.isEmpty() && script.ScriptName.isEmpty() &&
           script.RunOn == 0;
}

std::optional<imScriptProperties> ScriptRecords::load(const QString& guid, bool* failed)
{
    if (failed)
        *failed = false;
    if (guid.isEmpty())
        return std::nullopt;
    const QString sql = "SELECT * FROM " + table() + " WHERE GUID = ?";
    try {
        const auto rows = imDB::imDatabase->SelectChecked(sql, {guid});
        if (rows->AfterLastRow())
            return std::nullopt;
        imScriptProperties script = scriptOfRow(*rows);
        // A stamp that cannot be read must not keep the script out of the editor.
        script.DateUpdated = imDB::calendarTextOrEmpty(rows->Column("DateUpdated"));
        return script;
    } catch (const DatabaseException& error) {
        logFailure("imScriptLoad", error.Message, "WindowScript.imScriptLoad : ", sql);
        showFailure(imStrings::imScriptErrorLoad(), error.Message);
    }
    if (failed)
        *failed = true;
    return std::nullopt;
}

std::optional<bool> ScriptRecords::exists(const QString& guid)
{
    if (guid.isEmpty())
        return false;
    const QString sql = "SELECT count(1) AS numrec FROM " + table() + " WHERE GUID = ?";
    try {
        const auto rows = imDB::imDatabase->SelectChecked(sql, {guid});
        return !rows->AfterLastRow() && rows->Column("numrec").IntegerValue() >= 1;
    } catch (const DatabaseException& error) {
        logFailure("imScriptExisting", error.Message, "SQL : ", sql, "imDatabase.ErrorMessage : ");
        showSaveFailure(error);
        return std::nullopt;
    }
}

SaveResult ScriptRecords::save(const imScriptProperties& script)
{
    if (script.GUID.isEmpty())
        return SaveResult::nothing;
    if (const auto away = serverSaves::serverStillAway()) {
        im::imMessageBox(*away);
        return SaveResult::failed;
    }
    const auto stored = exists(script.GUID);
    if (!stored)
        return SaveResult::failed;
    const QString code = script.ScriptCode.trimmed();
    QString sql;
    QVariantList values;
    SaveResult result;
    if (code.isEmpty()) {
        if (!*stored)
            return SaveResult::nothing;
        sql = "DELETE FROM " + table() + " WHERE GUID = ?";
        values = {script.GUID};
        result = SaveResult::deleted;
    } else if (*stored) {
        sql = "UPDATE " + table() +
              " SET ScriptCode = ?, RunOn = ?, ControlType = ?, Description = ?, LastEditedBy = ?, ControlName = ?, "
              "ScriptName = ?, WindowName = ? WHERE GUID = ?";
        values = {code,
                  script.RunOn,
                  script.ControlType,
                  script.Description,
                  imDB::imUserLogin,
                  script.ControlName,
                  script.ScriptName,
                  script.RunWindowName,
                  script.GUID};
        result = SaveResult::updated;
    } else {
        sql = "INSERT INTO " + table() +
              " (GUID, ScriptCode, RunOn, Description, ControlType, WindowName, ControlName, ScriptName, LastEditedBy) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
        values = {script.GUID,        code,
                  script.RunOn,       script.Description,
                  script.ControlType, script.RunWindowName,
                  script.ControlName, script.ScriptName,
                  imDB::imUserLogin};
        result = SaveResult::inserted;
    }
    try {
        write(sql, values);
        keepOwnTriggersAfter(script.GUID);
        // A script saved here is this installation's own: it asks nothing before it runs.
        if (result != SaveResult::deleted)
            imDB::noteOwnStoredCode(
                {imDB::scriptFingerprint(script.GUID, code, QString::number(script.RunOn), script.ControlType,
                                         script.RunWindowName, script.ControlName, script.ScriptName)});
        return result;
    } catch (const DatabaseException& error) {
        logFailure("imScriptSave", error.Message, "WindowScript.PushButtonScriptSave.Action : ", sql);
        showSaveFailure(error);
        return SaveResult::failed;
    }
}

bool ScriptRecords::confirmDeletion()
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Question;
    dialog.Title = arbStrings::Delete_Script();
    dialog.ActionButton.Caption = arbStrings::Delete();
    dialog.CancelButton.Visible = true;
    dialog.Message = arbStrings::Do_you_want_to_delete_th_4();
    dialog.Explanation = arbStrings::The_script_will_be_perma();
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

bool ScriptRecords::remove(const QString& guid)
{
    const QString sql = "DELETE FROM " + table() + " WHERE GUID = ?";
    try {
        // A session that the server dropped, as its restart does, fails every statement after it. A deletion made
        // again changes nothing that the first would not have, so it is made once more on the session opened anew;
        // one that could not be opened then, while the server was away, is opened first.
        imDB::connection().ReopenSessionLeftDropped();
        try {
            write(sql, {guid});
        } catch (const DatabaseException& error) {
            if (!reopenedAfterADrop(imDB::connection(), error))
                throw;
            write(sql, {guid});
        }
        keepOwnTriggersAfter(guid);
        return true;
    } catch (const DatabaseException& error) {
        logFailure("imScriptDelete", error.Message, "WindowScript.PushButtonScriptDelete.Action : ", sql);
        showFailure(tagged("imScriptDelete") + imStrings::imScriptError(), error.Message);
        return false;
    }
}

std::optional<std::vector<imScriptProperties>> ScriptRecords::list()
{
    const QString sql = "SELECT s.GUID AS GUID, s.ScriptCode AS ScriptCode, s.RunOn AS RunOn, "
                        "s.Description AS Description, s.DateUpdated AS DateUpdated, s.LastEditedBy AS LastEditedBy, "
                        "s.ControlName AS ControlName, s.ScriptName AS ScriptName, s.ControlType AS ControlType, "
                        "s.WindowName AS WindowName FROM " +
                        table() + " s LEFT OUTER JOIN " + imDB::prefix() +
                        "screen_fields f ON s.GUID = f.GUID ORDER BY s.ScriptName";
    try {
        std::vector<imScriptProperties> scripts;
        const auto rows = imDB::imDatabase->SelectChecked(sql);
        for (const RowSet& row : *rows) {
            scripts.push_back(scriptOfRow(row));
            scripts.back().DateUpdated = imDB::calendarTextOrEmpty(row.Column("DateUpdated"));
        }
        return scripts;
    } catch (const DatabaseException& error) {
        logFailure("imScriptNamesLoadToCombo", error.Message, {}, sql);
        System::Beep();
        return std::nullopt;
    }
}

std::optional<QStringList> ScriptRecords::controlTypeRows()
{
    const QString sql = "SELECT DISTINCT ControlType FROM " + table() + " ORDER BY ControlType";
    try {
        QStringList types = {QString()};
        const auto rows = imDB::imDatabase->SelectChecked(sql);
        for (const RowSet& row : *rows)
            types << row.ColumnAt(0).StringValue();
        return types;
    } catch (const DatabaseException& error) {
        logFailure("imScriptControlTypesLoadToCombo", error.Message, {}, sql);
        System::Beep();
        return std::nullopt;
    }
}

int ScriptRecords::indexOfGuid(const std::vector<imScriptProperties>& rows, const QString& guid)
{
    for (size_t index = 0; index < rows.size(); ++index)
        if (text::same(rows[index].GUID, guid))
            return int(index);
    return -1;
}

std::optional<std::vector<ScriptMention>> ScriptRecords::mentioning(const QString& text, const QString& caller)
{
    const QString sql = "SELECT GUID, ScriptName FROM " + table() + " WHERE ScriptCode LIKE ?";
    try {
        std::vector<ScriptMention> mentions;
        const auto rows = imDB::imDatabase->SelectChecked(sql, {"%" + text + "%"});
        for (const RowSet& row : *rows)
            mentions.push_back({row.ColumnAt(0).StringValue(), row.ColumnAt(1).StringValue()});
        return mentions;
    } catch (const DatabaseException& error) {
        im::logError("[" + caller + "] ERROR : " + error.Message + ", SQL : " + sql);
        return std::nullopt;
    }
}

QStringList runOnTriggers(const QString& controlType)
{
    QStringList rows = {"on user demand"};
    for (const TriggerRow& row : kTriggers)
        if (text::isOneOf(controlType, row.controlTypes))
            rows << row.triggers;
    return rows;
}

} // namespace scriptManager
