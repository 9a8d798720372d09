// The settings that belong to the connected database (imDB::imGlobalPrefs) and are kept in its table globalsettings,
// and the copying of its default list layouts. Settings are plain members; SaveToDB() writes them.
#pragma once

#include "core/settings/mail_account.h"
#include "platform/base/exception.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Setting;

class imGlobalPreferences : public MailAccount {
public:
    // Also sets the module switches of App(). After a failure the login must fail; SaveToDB() then refuses, so that
    // defaults never replace what could not be read. Both log their failures and show nothing.
    bool LoadFromDB();
    // Writes all settings or none, with the module switches and the data box's minimum size that are now in effect.
    // An empty DB_GUID gets a new one. Where the database failed the write, `failure`, if given, receives why.
    bool SaveToDB(std::optional<DatabaseException>* failure = nullptr);

    // From the database's defaults into the personal settings file. The defaults are read at once; the file is written
    // on the settings' own thread, after the writes asked for before, as its commit waits for the disk, and a failure
    // is shown once it has ended. `written` follows a write that was made, on the window's thread, to read back what
    // the file now holds. The session shows the main lists' columns at once, as they are being written.
    void DefaultColumnList_Load(std::function<void()> written = {}) const;
    void DefaultColumnWidths_Load(std::function<void()> written = {}) const;
    // The user's list columns and their widths become the database's defaults, as the file holds them once the writes
    // asked for before have been made.
    void DefaultColumnList_Save() const;

    QString DB_GUID;
    // Whether a record that still has linked records may be deleted.
    bool AllowDeleteRecord = false;
    // 0 when the database has none.
    qint64 DataBoxMinHeight = 0;
    qint64 DataBoxMinWidth = 0;

    // Positions, separated by commas.
    QString LayoutGuidesWindowLinkHorizontal;
    QString LayoutGuidesWindowLinkVertical;
    QString LayoutGuidesWindowMainHorizontal;
    QString LayoutGuidesWindowMainVertical;

    // What to tell the user before mail is sent, if the password is under another installation's key; otherwise empty.
    QString mailPasswordProblem() const;

private:
    std::vector<Setting> settings();

    bool m_loadFailed = false;
};
