/*
 * Compares the program's ways of sending mail with a plain libcurl loop, and the opening of the
 * compose window with that of an empty one. For sending, a local test server first takes 200 equal
 * messages from the plain loop, then 200 from the transport or the compose window, and the ratio
 * of the two times is reported. Each timed pass ends by emptying the server's folder, so both
 * sides bear that cost and the next pass finds no older mail.
 */
#include "bench/support/figures.h"
#include "controls/fields/text_fields.h"
#include "core/mail/email_upload.h"
#include "core/util/file_helpers.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/popup_menu.h"
#include "support/base/paths.h"
#include "support/base/smtp_server.h"
#include "support/screen_fixture.h"
#include "windows/mail/send_mail_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QThread>

#include <curl/curl.h>

namespace {

// Both sides of each sending ratio use this count, so their total times can be divided without
// working out a time per message.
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

// The message text and how far libcurl has read it; `sent` runs from 0 to the size of `data`.
// libcurl keeps only the address of this object, so it must outlive the transfer.
struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

// libcurl calls this until it returns 0, which ends the upload. Each call copies what fits the
// buffer or what is left, whichever is less: 150,000 bytes through a buffer of 65,536 go as
// 65,536, 65,536, 18,928 and then 0.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto& upload = *static_cast<Upload*>(user);
    const size_t n = std::min<size_t>(size * count, size_t(upload.data.size() - upload.sent));
    memcpy(buffer, upload.data.constData() + upload.sent, n);
    upload.sent += qsizetype(n);
    return n;
}

// One mebibyte of bytes that are the same on every run. The pattern repeats after 251 bytes; byte
// 2, for example, is 262 % 251 = 11. The array may start uninitialised because the loop writes
// every byte.
QByteArray sampleAttachment()
{
    QByteArray attachment(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < attachment.size(); ++i)
        attachment[i] = char(i * 131 % 251);
    return attachment;
}

// Sends the message 200 times with libcurl alone, as the fastest possible loop would.
double bareLibcurlLoop(const support::SMTPServer& server, const MailMessage& prepared)
{
    const QByteArray url = "smtp://" + server.host.toUtf8() + ':' + QByteArray::number(server.startTLSPort) + '/';
    const QByteArray from = '<' + prepared.FromEmail().toUtf8() + '>';
    const QByteArray caInfo = qgetenv("SSL_CERT_FILE");
    return bench::seconds(
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                // A new handle for each message means that no connection is reused: every message
                // pays for its own connect, TLS handshake and login.
                CURL* curl = curl_easy_init();
                curl_slist* recipients = curl_slist_append(nullptr, "<registered@example.org>");
                // The MIME text is built anew for each message, so that encoding the attachment
                // counts in this time too.
                Upload upload{prepared.mimeText()};
                curl_easy_setopt(curl, CURLOPT_URL, url.constData());
                // With CURLUSESSL_ALL the transfer fails if the server offers no TLS, rather than
                // going on in plain text.
                curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
                curl_easy_setopt(curl, CURLOPT_CAINFO, caInfo.constData());
                // The temporary behind qPrintable ends with this statement, which is fine because
                // libcurl copies string options. It does not copy the recipient list, which is
                // therefore freed only after the transfer.
                curl_easy_setopt(curl, CURLOPT_USERNAME, qPrintable(server.user));
                curl_easy_setopt(curl, CURLOPT_PASSWORD, qPrintable(server.password));
                curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
                curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
                curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
                curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
                // curl_easy_setopt is variadic and converts nothing, so the cast must give exactly
                // the type that the option expects, as the long values do above.
                curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
                EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
                curl_slist_free_all(recipients);
                curl_easy_cleanup(curl);
            }
            forgetDelivered(server);
        },
        1);
}

} // namespace

// Sending through the transport, with its report and mail log, against libcurl alone sending the same message.
TEST(Mail, SendingCostsLittleMoreThanABareLibcurlLoop)
{
    const auto server = support::requireSMTPServer();
    ASSERT_TRUE(server) << "tools/bench starts the mail server";
    const MailMessage prepared = message(*server, sampleAttachment());
    const double bare = bareLibcurlLoop(*server, prepared);

    const double transport = bench::seconds(
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                // Each message starts from a fresh copy, so nothing that one upload does to its
                // mail carries over to the next.
                MailMessage mail = prepared;
                imEmailUploadCURL upload;
                // ConfigureMail answers with a text, and an empty one means that the upload is
                // ready.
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

class ComposeWindow : public support::ScreenFixture {};

// The compose window's whole send: the file read from disk, the message built and the transfer on its worker.
TEST_F(ComposeWindow, SendingCostsLittleMoreThanABareLibcurlLoop)
{
    const auto server = support::requireSMTPServer();
    ASSERT_TRUE(server) << "tools/bench starts the mail server";
    build();
    im::imGetDataFolderItem("temp").CreateFolder();
    const QByteArray attachment = sampleAttachment();
    const FolderItem file(support::inHome("programme.pdf"));
    file.writeAll(attachment);
    // The plain loop has the attachment in memory, so reading the file counts against the window
    // alone.
    const double bare = bareLibcurlLoop(*server, message(*server, attachment));

    const auto window = WindowSendMailClass::create();
    window->AddServerConfig(server->user, server->host, server->password);
    window->tfPort->SetText(QString::number(server->startTLSPort));
    window->imPmMailSecurity->SetSelectedRowIndex(1);
    window->AddSender(server->user + "@localhost", "Organiser");
    window->AddRecipient("registered@example.org", "Registered Person");
    window->AddData("Programme of the course", "Dear participant,\nthe programme is attached.\n");
    window->AddFile(file);
    // A copy to the sender would be mail that the plain loop does not send.
    window->cbCopyToSender->SetValue(false);
    const double composed = bench::seconds(
        [&] {
            for (int i = 0; i < kMessages; ++i) {
                window->Upload();
                // Upload() returns before the transfer is done. This wait runs no events, so
                // isSending() has to turn false without them; settle() then lets the window catch
                // up before the next send.
                while (window->isSending())
                    QThread::usleep(100);
                settle();
            }
            // The count is exact only because the plain loop has removed its own 200 messages.
            EXPECT_EQ(server->delivered().size(), kMessages);
            forgetDelivered(*server);
        },
        1);
    window->closeWithoutAsking();
    bench::report("mail_compose_send_vs_bare_libcurl", composed / bare, 1.5);
}

// The window reads no records, so a large database must not slow its opening.
TEST_F(ComposeWindow, OpensOnALargeDatabaseLikeAnEmptyWindow)
{
    ASSERT_NE(QGuiApplication::platformName(), QString("offscreen"))
        << "tools/bench runs this on a display with a window manager";
    build();
    execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO im_addresses (LastName, EmailAddress) SELECT 'Person ' || i, 'p' || i || '@example.org' FROM n");
    ASSERT_EQ(count("im_addresses"), 100000);
    constexpr int kOpenings = 20;
    // Making, showing and closing the window are all inside the time, and settling after the close
    // keeps work left by one opening out of the next.
    const auto opening = [&](const std::function<Ref<DesktopWindow>()>& make) {
        return bench::seconds([&] {
            for (int i = 0; i < kOpenings; ++i) {
                const auto window = make();
                window->showAtOnce();
                settle();
                window->closeWithoutAsking();
                settle();
            }
        });
    };
    const double empty = opening([] {
        return makeWindow<DesktopWindow>(
            DesktopWindow::Design{.size = {848, 474}, .type = DesktopWindow::Types::MovableModal});
    });
    const double compose = opening([] { return WindowSendMailClass::create(); });
    // These milliseconds are for all twenty openings together, not for one.
    RecordProperty("milliseconds", int(compose * 1000));
    RecordProperty("empty_milliseconds", int(empty * 1000));
    bench::report("mail_compose_window_open_vs_empty_window", compose / empty, 3);
}
