#include "core/settings/mail_account.h"

#include "core/settings/setting.h"

std::vector<Setting> MailAccount::withMailSettings(std::vector<Setting> settings)
{
    const std::vector<Setting> mail = {
        {"MailSenderEmail", MailSenderEmail},
        {"MailSenderName", MailSenderName},
        {"MailReplyTo", MailReplyTo},
        {"MailServer", MailServer},
        {"MailServerPort", MailServerPort},
        {"MailSecurityMode", MailSecurityMode},
        {"MailUser", MailUser},
        Setting::password("MailUserPassword", MailUserPassword, m_foreignMailPassword),
    };
    settings.insert(settings.end(), mail.begin(), mail.end());
    return settings;
}
