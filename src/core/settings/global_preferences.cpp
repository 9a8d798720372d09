#include "core/settings/global_preferences.h"

#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/setting.h"
#include "core/util/im.h"
#include "platform/sql/transaction.h"

#include <optional>

namespace {

QString settingsTable()
{
    return imDB::prefix() + "globalsettings";
}

constexpr char kSource[] = "[imGlobalPreferences.SaveOrCreateSettingRows] ";

// Other parts of the program keep keys of their own in the table, so it is never emptied. A failure is logged with its
// statement and thrown on.
void SaveOrCreateSetting(const QString& key, const QString& value)
{
    imDBInterface& database = *imDB::imDatabase;
    const QString ofKey = " WHERE lower(keyname) = lower(?)";
    QString sql = "SELECT count(keyname) AS numrec FROM " + settingsTable() + ofKey;
    try {
        if (database.SelectChecked(sql, {key})->Column("numrec").IntegerValue() > 0) {
            sql = "UPDATE " + settingsTable() + " SET setting = ?" + ofKey;
            database.ExecuteChecked(sql, {value, key});
        } else {
            sql = "INSERT INTO " + settingsTable() + " (keyname, setting) VALUES (?, ?)";
            database.ExecuteChecked(sql, {key, value});
        }
    } catch (const DatabaseException& error) {
        im::logError(QString(kSource) + "imDatabase.ErrorMessage: " + error.Message + ", SQL : " + sql);
        throw;
    }
}

// The first keys, from the data box's size to DB_GUID, belong to the database itself: a failure to write one of them is
// logged with its key as well.
constexpr std::size_t kKeysLoggedWhenNotSaved = 9;

} // namespace

std::vector<Setting> imGlobalPreferences::settings()
{
    return withMailSettings({
        Setting::positive("DataBoxMinHeight", DataBoxMinHeight),
        Setting::positive("DataBoxMinWidth", DataBoxMinWidth),
        Setting::trueUnlessFalse("HasMODUL_EVENT", App().vMODUL_EVENT),
        Setting::trueUnlessFalse("HasMODUL_FINANCE", App().vMODUL_FINANCE),
        Setting::trueUnlessFalse("HasMODUL_INFO", App().vMODUL_INFO),
        Setting::trueUnlessFalse("HasMODUL_ITEM", App().vMODUL_ITEM),
        Setting::trueUnlessFalse("HasMODUL_LOCATION", App().vMODUL_LOCATION),
        {"CanDeleteModuleRecord", AllowDeleteRecord},
        {"DB_GUID", DB_GUID},
        {"LayoutGuidesWindowLinkHorizontal", LayoutGuidesWindowLinkHorizontal},
        {"LayoutGuidesWindowLinkVertical", LayoutGuidesWindowLinkVertical},
        {"LayoutGuidesWindowMainHorizontal", LayoutGuidesWindowMainHorizontal},
        {"LayoutGuidesWindowMainVertical", LayoutGuidesWindowMainVertical},
        Setting::trueUnlessFalse("MailServerSSL", MailServerSSL),
    });
}

bool imGlobalPreferences::LoadFromDB()
{
    const QString query = "SELECT keyname, setting from " + settingsTable();
    m_loadFailed = true;
    Ref<RowSet> rows;
    try {
        rows = imDB::imDatabase->SelectChecked(query);
    } catch (const DatabaseException& error) {
        im::logError("[imGlobalPreferences.LoadFromDBRows] imDatabase.ErrorMessage: " + error.Message +
                     ", SQL : " + query);
        return false;
    }
    try {
        MailSecurityMode.clear();
        Setting::loadAll(settings(), *rows);
    } catch (const DatabaseException& error) {
        im::logError("[imGlobalPreferences.LoadFromDBRows] " + error.Message);
        return false;
    }
    m_loadFailed = false;
    return true;
}

bool imGlobalPreferences::SaveToDB(std::optional<DatabaseException>* failure)
{
    if (m_loadFailed) {
        im::logError("[imGlobalPreferences.SaveToDB] global settings not saved, because they could not be loaded");
        return false;
    }
    DataBoxMinHeight = imUI::imDataBoxMinHeight;
    DataBoxMinWidth = imUI::imDataBoxMinWidth;
    if (DB_GUID.isEmpty())
        DB_GUID = im::GetGUID();

    const std::vector<Setting> keys = settings();
    std::optional<std::size_t> writing;
    std::optional<Transaction> transaction;
    bool saved = false;
    try {
        transaction.emplace(imDB::connection());
        for (std::size_t index = 0; index < keys.size(); ++index) {
            writing = index;
            if (const auto value = keys[index].storedText())
                SaveOrCreateSetting(keys[index].key(), *value);
        }
        writing.reset();
        transaction->commit();
        saved = true;
    } catch (const DatabaseException& error) {
        if (!writing)
            im::logError(QString(kSource) + error.Message);
        else if (*writing < kKeysLoggedWhenNotSaved)
            im::logError("[imGlobalPreferences.SaveToDB] global setting not saved: " + keys[*writing].key());
        if (failure)
            *failure = error;
    }
    if (transaction && !transaction->rollback())
        im::logError(QString(kSource) + transaction->rollbackError());
    return saved;
}

QString imGlobalPreferences::mailPasswordProblem() const
{
    if (m_foreignMailPassword.isEmpty() || !MailUserPassword.isEmpty())
        return {};
    return im::foreignKeyMessage("The mail password that is stored in this database");
}
