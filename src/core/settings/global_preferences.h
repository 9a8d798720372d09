// The settings that belong to the connected database (imDB::imGlobalPrefs) and are kept in its table globalsettings,
// and the copying of its default list layouts. Settings are plain members; SaveToDB() writes them.
#pragma once

#include <QString>

#include <vector>

class Setting;

class imGlobalPreferences {
public:
    // Also sets the module switches of App(). After a failure the login must fail; SaveToDB() then refuses, so that
    // defaults never replace what could not be read. Both log their failures and show nothing.
    bool LoadFromDB();
    // Writes all settings or none, with the module switches and the data box's minimum size that are now in effect.
    // An empty DB_GUID gets a new one.
    bool SaveToDB();

    // From the database's defaults into the personal settings file.
    void DefaultColumnList_Load() const;
    void DefaultColumnWidths_Load() const;
    // The user's list columns and their widths become the database's defaults.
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

    QString MailSenderEmail;
    QString MailSenderName;
    QString MailReplyTo;
    QString MailServer;
    qint64 MailServerPort = 25;
    // "none", "tls" or "starttls"; when empty, MailServerSSL and the port decide.
    QString MailSecurityMode;
    bool MailServerSSL = false;
    QString MailUser;
    // Empty when the stored one was wrapped under another installation's key, which then stays until a new one is set.
    QString MailUserPassword;
    // What to tell the user in that case, before mail is sent; otherwise empty.
    QString mailPasswordProblem() const;

private:
    std::vector<Setting> settings();

    QString m_foreignMailPassword;
    bool m_loadFailed = false;
};
