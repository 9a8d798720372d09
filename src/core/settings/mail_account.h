// An account for sending mail. The personal settings hold one, and so do the settings of a database.
#pragma once

#include <QString>

#include <vector>

class Setting;

class MailAccount {
public:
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

protected:
    // Adds all but MailServerSSL, which the two stores read differently.
    std::vector<Setting> withMailSettings(std::vector<Setting> settings);

    QString m_foreignMailPassword;
};
