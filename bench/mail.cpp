#include "bench/support/figures.h"
#include "core/mail/email_upload.h"
#include "support/base/smtp_server.h"

#include <gtest/gtest.h>

#include <QDir>

#include <curl/curl.h>

namespace {

constexpr int kMessages = 200;

MailMessage message(const support::SMTPServer& server, const QByteArray& attachment)
{
    MailMessage mail;
    mail.SetFrom(server.user + "@localhost", "Organiser");
    mail.AddTo("registered@example.org", "Registered Person");
    mail.SetSubject("Programme of the course");
    mail.SetPlainText("Dear participant,\nthe programme is attached.\n");
    mail.AddAttachment(attachment, "programme.pdf", "application/pdf");
    mail.SMTPUsername = server.user;
    mail.SMTPPassword = server.password;
    return mail;
}

void forgetDelivered(const support::SMTPServer& server)
{
    for (const QString& name : QDir(server.folder).entryList(QDir::Files))
        QFile::remove(server.folder + '/' + name);
}

struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto& upload = *static_cast<Upload*>(user);
    const size_t n = std::min<size_t>(size * count, size_t(upload.data.size() - upload.sent));
    memcpy(buffer, upload.data.constData() + upload.sent, n);
    upload.sent += qsizetype(n);
    return n;
}

} // namespace

// Sending through the transport, with its report and mail log, against libcurl alone sending the same message.
TEST(Mail, SendingCostsLittleMoreThanABareLibcurlLoop)
{
    const auto server = support::requireSMTPServer();
    ASSERT_TRUE(server) << "tools/bench starts the mail server";
    QByteArray attachment(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < attachment.size(); ++i)
        attachment[i] = char(i * 131 % 251);
    const MailMessage prepared = message(*server, attachment);
    const QByteArray url = "smtp://" + server->host.toUtf8() + ':' + QByteArray::number(server->startTLSPort) + '/';
    const QByteArray from = '<' + prepared.FromEmail().toUtf8() + '>';
    const QByteArray caInfo = qgetenv("SSL_CERT_FILE");

    const double bare = bench::seconds(
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                CURL* curl = curl_easy_init();
                curl_slist* recipients = curl_slist_append(nullptr, "<registered@example.org>");
                Upload upload{prepared.mimeText()};
                curl_easy_setopt(curl, CURLOPT_URL, url.constData());
                curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
                curl_easy_setopt(curl, CURLOPT_CAINFO, caInfo.constData());
                curl_easy_setopt(curl, CURLOPT_USERNAME, qPrintable(server->user));
                curl_easy_setopt(curl, CURLOPT_PASSWORD, qPrintable(server->password));
                curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
                curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
                curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
                curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
                curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
                EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
                curl_slist_free_all(recipients);
                curl_easy_cleanup(curl);
            }
            forgetDelivered(*server);
        },
        1);

    const double transport = bench::seconds(
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                MailMessage mail = prepared;
                imEmailUploadCURL upload;
                EXPECT_EQ(upload.ConfigureMail(&mail, server->host, server->startTLSPort, "starttls", false, ""), "");
                const int result = upload.Perform();
                upload.WriteDiagnostic(server->host, server->startTLSPort, "starttls", result,
                                       upload.GetInfoResponseCode());
                EXPECT_EQ(result, 0);
            }
            forgetDelivered(*server);
        },
        1);
    bench::report("mail_send_vs_bare_libcurl", transport / bare, 1.5);
}
