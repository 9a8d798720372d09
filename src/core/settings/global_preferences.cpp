#include "core/settings/global_preferences.h"

#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/settings/setting.h"
#include "core/util/im.h"
#include "platform/sql/transaction.h"

namespace {

QString settingsTable()
{
    return imDB::prefix() + "globalsettings";
}

// Other parts of the program keep keys of their own in the table, so it is never emptied.
void SaveOrCreateSetting(const QString& key, const QString& value)
{
    imDBInterface& database = *imDB::imDatabase;
    const QString ofKey = " WHERE lower(keyname) = lower(?)";
    if (database.SelectChecked("SELECT keyname FROM " + settingsTable() + ofKey, {key})->RowCount() > 0)
        database.ExecuteChecked("UPDATE " + settingsTable() + " SET setting = ?" + ofKey, {value, key});
    else
        database.ExecuteChecked("INSERT INTO " + settingsTable() + " (keyname, setting) VALUES (?, ?)", {key, value});
}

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
    try {
        const Ref<RowSet> rows = imDB::imDatabase->SelectChecked(query);
        MailSecurityMode.clear();
        Setting::loadAll(settings(), *rows);
    } catch (const DatabaseException& error) {
        im::logError("[imGlobalPreferences.LoadFromDBRows] imDatabase.ErrorMessage: " + error.Message +
                     ", SQL : " + query);
        return false;
    }
    m_loadFailed = false;
    return true;
}

bool imGlobalPreferences::SaveToDB()
{
    if (m_loadFailed) {
        im::logError("[imGlobalPreferences.SaveToDB] global settings not saved, because they could not be loaded");
        return false;
    }
    DataBoxMinHeight = imUI::imDataBoxMinHeight;
    DataBoxMinWidth = imUI::imDataBoxMinWidth;
    if (DB_GUID.isEmpty())
        DB_GUID = im::GetGUID();

    QString key;
    try {
        Transaction transaction(imDB::connection());
        for (const Setting& setting : settings()) {
            key = setting.key();
            if (const auto value = setting.storedText())
                SaveOrCreateSetting(key, *value);
        }
        key.clear();
        transaction.commit();
        return true;
    } catch (const DatabaseException& error) {
        im::logError("[imGlobalPreferences.SaveToDB] global setting not saved: " + key + ' ' + error.Message);
        return false;
    }
}

QString imGlobalPreferences::mailPasswordProblem() const
{
    if (m_foreignMailPassword.isEmpty() || !MailUserPassword.isEmpty())
        return {};
    return im::foreignKeyMessage("The mail password that is stored in this database");
}
