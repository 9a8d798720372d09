/*
 * Pins down how SMTP settings are checked, how a transfer's protocol lines become a delivery
 * report, and how sending and connection tests behave. The rule tests call static functions with
 * plain values. The report tests first call ConfigureMail, which sets server, mode and recipients,
 * then push protocol lines through CaptureProtocol and read the counts, events and text gathered
 * so far, so the order of the lines matters. One test sends to a real SMTP server and is skipped
 * where there is none. The relay host list is static, so the test that sets it also empties it.
 */
#include "core/mail/email_upload.h"
#include "platform/base/exception.h"
#include "support/base/smtp_server.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using Mail = imEmailUploadCURL;

TEST(MailRules, ModesPortsAndHosts)
{
    // An empty mode is filled in from the flag and the port: with the flag set, 587 gives
    // "starttls" and port 0 gives "tls"; without it the mode is "none", even on 465. A mode that
    // is already set passes through unchecked, as "weird" shows, so validity is left to the other
    // functions.
    EXPECT_EQ(Mail::ResolveSecurity("", true, 587), "starttls");
    EXPECT_EQ(Mail::ResolveSecurity("", true, 0), "tls");
    EXPECT_EQ(Mail::ResolveSecurity("", false, 465), "none");
    EXPECT_EQ(Mail::ResolveSecurity("weird", false, 25), "weird");
    EXPECT_EQ(Mail::SecurityIndex("STARTTLS"), 1);
    // Index -1 and the name "invalid" belong together: an index past the modes reads as "invalid",
    // and looking that name up gives -1 again.
    EXPECT_EQ(Mail::SecurityIndex("invalid"), -1);
    EXPECT_EQ(Mail::SecurityAt(3), "invalid");
    EXPECT_EQ(Mail::SecurityLabel("TLS"), "SSL/TLS");
    EXPECT_EQ(Mail::SecurityLabel("x"), "Unknown security mode");

    EXPECT_EQ(Mail::SecurityProblem("none", 25), "");
    EXPECT_EQ(Mail::SecurityProblem("starttls", 465),
              "Select SSL/TLS for port 465, or use STARTTLS (required) with port 587.");
    EXPECT_EQ(Mail::SecurityProblem("tls", 2525),
              "Select STARTTLS (required) for this port, or use SSL/TLS with port 465.");
    // Both arguments are bad here, and the message is about the port, so the port is checked
    // before the mode.
    EXPECT_EQ(Mail::SecurityProblem("x", 70000), "Enter a port number from 1 to 65535.");
    EXPECT_EQ(Mail::SecurityProblem("", 587), "Select SSL/TLS or STARTTLS (required).");

    // Outer spaces, leading schemes in any letter case (even two in a row) and one final slash are
    // stripped, while the host keeps its own case. Anything still unfit gives an empty string:
    // "host//" keeps a slash after the strip, and "host:587" carries a port. The colons of "[::1]"
    // pass because of the brackets.
    const std::pair<const char*, const char*> hosts[] = {{" SMTPS://Mail.Example.org/ ", "Mail.Example.org"},
                                                         {"smtps://smtp://host", "host"},
                                                         {"host//", ""},
                                                         {"host:587", ""},
                                                         {"[::1]", "[::1]"},
                                                         {"ma il", ""},
                                                         {"mäil.org", ""},
                                                         {"   ", ""},
                                                         {"a@b", ""}};
    for (const auto& [typed, host] : hosts) {
        EXPECT_EQ(Mail::ServerHost(typed), host) << typed;
        // An empty field and a host with more around it get the one message.
        EXPECT_EQ(Mail::ServerHostProblem(typed),
                  *host ? "" : "Enter only the SMTP server name. Set the port in the Port field.")
            << typed;
    }

    // Up to five digits count, leading zeros included: "00025" is 25, but "000025" is refused for
    // its length. A number out of range is refused yet still handed back, as with 65536, while
    // malformed text hands back 0.
    const std::tuple<const char*, bool, int> ports[] = {
        {" 587 ", true, 587}, {"00025", true, 25}, {"000025", false, 0}, {"0", false, 0}, {"65536", false, 65536},
        {"25a", false, 0},    {"+25", false, 0},   {"abc", false, 0},    {"", false, 0},  {"70000", false, 70000}};
    for (const auto& [typed, accepted, value] : ports) {
        // Starts at a value that no case expects, so the check below also proves that a refused
        // text still writes the port.
        int port = -1;
        EXPECT_EQ(Mail::TryMailPort(typed, port), accepted) << typed;
        EXPECT_EQ(port, value) << typed;
    }
}

TEST(MailRules, AddressesKeysAndFailureTexts)
{
    // None of these is a bare address. The one with a line break matters most, as an address goes
    // into an SMTP command line, where a break would begin another command.
    for (const char* bad : {"Name <a@b.org>", "@b.org", "a@", "a@b@c", ".a@b", "a.@b", "a@b..org", "a\r\n@b.org"})
        EXPECT_EQ(Mail::SenderAddress(bad), "") << bad;
    EXPECT_EQ(Mail::SenderAddress(" a@localhost "), "a@localhost");
    // The key is for comparing mailboxes: the display name goes and the domain is lower-cased, but
    // the part before the @ keeps its case, because a mail server may tell "Ann" from "ann". Text
    // after the closing bracket gives an empty key.
    EXPECT_EQ(Mail::MailboxKey("Ann <Ann@Example.ORG>"), "Ann@example.org");
    EXPECT_NE(Mail::MailboxKey("ann@example.org"), Mail::MailboxKey("Ann@example.org"));
    EXPECT_EQ(Mail::MailboxKey("Ann <a@b.org> x"), "");

    EXPECT_EQ(Mail::FailureReason(0), "Connection failed. Check the SMTP settings or contact your mail provider.");
    const QString refused =
        "Mail server rejected this email. Check all recipient addresses, including From for your copy.";
    EXPECT_EQ(Mail::FailureMessage("h", 25, "none", 55, 550),
              "Sending failed. " + refused + "\nh:25 / None (unencrypted)");
    EXPECT_TRUE(Mail::FailureMessage("h", 25, "none", 8, 0).contains("Connection failed."));
    // The transfer result (56) outweighs the response code: 554 alone would suggest a rejection,
    // but the user reads that the connection was lost.
    EXPECT_TRUE(Mail::FailureMessage("h", 25, "none", 56, 554).contains("Connection lost."));
    // "host:1" is no valid host name, so the message shows a placeholder instead of repeating what
    // was typed.
    EXPECT_EQ(Mail::FailureMessage("host:1", 2525, "starttls", 67, 535),
              "Sending failed. Login failed. Check your SMTP username and password.\n[invalid server]:2525 / STARTTLS "
              "(required)");
}

namespace {

// Stands in for the transfer's debug output. In these tests type 0 carries the transfer's own
// notes, 1 the server's lines, 2 the client's commands and 3 content that must not be read as
// protocol.
void feed(Mail& mail, int type, const QByteArray& lines)
{
    mail.CaptureProtocol(type, lines);
}

} // namespace

TEST(DeliveryReport, KeepsStepsAndCodesButNoSecretsOrServerText)
{
    MailMessage message;
    message.SetFrom("me@example.org");
    message.AddTo("one@example.org");
    message.AddTo("two@example.org");
    // The same mailbox as the first To, since the domain's case does not count. The two merge into
    // one recipient with the roles "To, Bcc", leaving three recipients for the four added.
    message.AddBCC("one@EXAMPLE.org");
    // The address contains the password set below, so the report has to print "[redacted]" in its
    // place.
    message.AddCC("secretpw@example.org");
    message.SMTPUsername = "user";
    message.SMTPPassword = "secretpw";
    Mail mail;
    ASSERT_EQ(mail.ConfigureMail(&message, "host", 587, "starttls", true, "one@example.org"), "");
    EXPECT_EQ(mail.reportRoles(), (QStringList{"To, Bcc", "To", "Cc"}));

    feed(mail, 0, "Trying 10.1.2.3:587...\nConnected to host (10.1.2.3) port 587\n");
    feed(mail, 1, "220 host ESMTP hello secret-banner\n");
    feed(mail, 2, "ehlo client\r\n");
    feed(mail, 1, "250-host\r\n250 AUTH LOGIN\r\n");
    feed(mail, 2, "STARTTLS\r\n");
    feed(mail, 1, "220 go\r\n");
    feed(mail, 0, "SSL connection using TLSv1.3 / TLS_AES_256_GCM_SHA384\n");
    feed(mail, 2, "AUTH LOGIN\r\n");
    feed(mail, 1, "334 VXNlcm5hbWU6\r\n");
    feed(mail, 2, "dXNlcg==\r\n");
    feed(mail, 1, "334 UGFzc3dvcmQ6\r\n");
    feed(mail, 2, "c2VjcmV0cHc=\r\n");
    // One reply is the login's result. The line without a code and "2350", whose fourth character
    // is another digit, must not replace the 235.
    feed(mail, 1, "235 ok\r\nignored\r\n2350 no\r\n");
    // Three commands go out at once, so replies are matched by order: the first 250 answers MAIL
    // FROM, the second accepts recipient 1, and 550 rejects recipient 2. Recipient 3 gets no RCPT
    // and stays at zero in both lists.
    feed(mail, 2, "MAIL FROM:<me@example.org>\r\nRCPT TO:<one@example.org>\r\nRCPT TO:<two@example.org>\r\n");
    feed(mail, 1, "250 ok\r\n250 ok\r\n550 no such user\r\n");
    feed(mail, 2, "DATA\r\n");
    feed(mail, 1, "354 go ahead\r\n");
    // Looks like a reply and a command but arrives as content, so it must change neither the
    // counts nor the events.
    feed(mail, 3, "250 fake\r\nRCPT TO:<x@y>\r\n");
    // A reply may arrive in pieces. "25" has to wait for the rest of its line, which makes it the
    // 250 that accepts the message.
    feed(mail, 1, "25");
    feed(mail, 1, "0 accepted\r\n");
    feed(mail, 2, "QUIT\r\n"); // its reply never comes

    EXPECT_EQ(mail.reportAuth(), "successful (235)");
    EXPECT_EQ(mail.reportAuthMethod(), "LOGIN");
    EXPECT_EQ(mail.reportTLS(), "TLSv1.3");
    EXPECT_EQ(mail.reportAccepted(), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(mail.reportRejected(), (std::vector<int>{0, 1, 0}));

    const QString report = mail.DeliveryReport(0, 250);
    for (const char* line :
         {"Server: host:587", "Security: STARTTLS (required)", "STARTTLS: requested; response listed below.",
          "Certificate and hostname verification: passed.", "Authentication: successful (235); method LOGIN.",
          "SMTP greeting received (220).", "STARTTLS response: 220.",
          "Authentication challenge received (334); details omitted.", "Recipient #2 response: 550.",
          "Message accepted by SMTP server (250).", "#1 To, Bcc; sender copy one@example.org: accepted=1, rejected=0",
          "#3 Cc [redacted]: not confirmed / not attempted", "Sender copy: envelope accepted for one@example.org.",
          "Report incomplete or bounded", "Result: email accepted by SMTP server.",
          "Final message acceptance: observed in SMTP response."})
        EXPECT_TRUE(report.contains(line)) << line << "\n" << report.toStdString();
    for (const char* secret : {"secretpw", "c2VjcmV0cHc=", "dXNlcg==", "10.1.2.3", "secret-banner", "no such user"})
        EXPECT_FALSE(report.contains(secret)) << secret;
    // One for each 334 above; the challenge text itself stays out.
    EXPECT_EQ(report.count("Authentication challenge"), 2);
    EXPECT_TRUE(report.endsWith("cannot be confirmed by this report.\n"));
}

TEST(DeliveryReport, BoundsLinesAndStopsOnOverflow)
{
    Mail mail;
    mail.ConfigureMail(nullptr, "host", 25, "none", false, "");
    // Overlong input marks the report incomplete, but reading picks up again at the next line
    // break, so the DATA after it is still recorded.
    feed(mail, 2, QByteArray(4096, 'x') + "\n" + QByteArray(4097, 'y') + "\nDATA\n");
    EXPECT_TRUE(mail.reportIncomplete());
    EXPECT_TRUE(mail.reportEvents().last().endsWith("Message transfer requested (DATA); content omitted."));
    Mail full;
    full.ConfigureMail(nullptr, "host", 25, "none", false, "");
    QByteArray many;
    // 8194 commands fill the event list. One more DATA, which normally adds an event, must then
    // leave its size unchanged.
    for (int i = 0; i < 4097; ++i)
        many += "NOOP\r\nDATA\r\n";
    feed(full, 2, many);
    const auto events = full.reportEvents().size();
    feed(full, 2, "DATA\r\n");
    EXPECT_EQ(full.reportEvents().size(), events);
}

TEST(DeliveryReport, RefusedConfigurationStillWritesTheLog)
{
    Mail mail;
    // Port, host and message are all unusable, and the port is reported first. With a valid port
    // and host, the next call gets as far as the null message.
    EXPECT_EQ(mail.ConfigureMail(nullptr, "", 0, "tls", false, ""), "Enter a port number from 1 to 65535.");
    EXPECT_EQ(mail.ConfigureMail(nullptr, "h", 465, "tls", false, ""),
              "Email not ready. Reopen the mail window and try again.");
    // The log names h:465, so the values kept from ConfigureMail win over the arguments given
    // here, even though that call was refused. Result -1 stands for a transfer that never began,
    // and response code 0 leaves out the final response line.
    mail.WriteDiagnostic("ignored", 1, "none", -1, 0);
    const FolderItem log = Mail::MailLogFile();
    EXPECT_TRUE(log.NativePath().contains(QString("kalvora-%1").arg(::getuid()))) << "the user's own folder";
    QFile file(log.NativePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Server: h:465\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Result: preparation failed; no transfer attempted.\nFinal message acceptance: not "
                              "confirmed."));
    EXPECT_FALSE(text.contains("Final SMTP response"));
}

TEST(MailTransport, SendsAndTestsAgainstTheServer)
{
    const auto server = support::requireSMTPServer();
    if (!server)
        GTEST_SKIP();
    MailMessage message;
    message.SetFrom(server->user + "@localhost");
    message.AddTo("someone@example.org");
    message.AddTo("refuse@example.org");
    message.SetSubject("Hello");
    message.SMTPUsername = server->user;
    message.SMTPPassword = server->password;
    EXPECT_EQ(Mail::EnsureSenderCopy(&message, message.FromEmail(), "Me", true), "");
    EXPECT_EQ(message.BCCs(), QStringList{"Me <kalvora_test@localhost>"});

    // One refused recipient stops the whole send: nothing goes half, and the user is told to check the addresses.
    Mail refused;
    ASSERT_EQ(
        refused.ConfigureMail(&message, server->host, server->startTLSPort, "starttls", true, message.FromEmail()), "");
    // Taken before Perform, because deliveredSince compares against this list to find what the
    // send added.
    QStringList before = server->delivered();
    const int result = refused.Perform();
    EXPECT_EQ(result, 55);
    EXPECT_EQ(refused.GetInfoResponseCode(), 550);
    EXPECT_TRUE(Mail::FailureMessage(server->host, server->startTLSPort, "starttls", result, 550)
                    .contains("Mail server rejected this email."));
    EXPECT_TRUE(server->deliveredSince(before, 0).empty());
    QString report = refused.DeliveryReport(result, 550);
    EXPECT_TRUE(report.contains("#2 To refuse@example.org: accepted=0, rejected=1")) << report.toStdString();
    EXPECT_TRUE(report.contains("Final message acceptance: not confirmed."));

    MailMessage good;
    good.SetFrom(message.FromEmail());
    good.AddTo("someone@example.org");
    // The leading dot is doubled on the wire, so more bytes leave than the message holds. The
    // progress figures checked below must still end with equal numbers.
    good.SetPlainText(".a line that the transfer sends with a second dot");
    good.SMTPUsername = server->user;
    good.SMTPPassword = server->password;
    EXPECT_EQ(Mail::EnsureSenderCopy(&good, good.FromEmail(), "Me", true), "");
    Mail mail;
    ASSERT_EQ(mail.ConfigureMail(&good, server->host, server->tlsPort, "tls", true, good.FromEmail()), "");
    before = server->delivered();
    EXPECT_EQ(mail.Perform(), 0);
    EXPECT_EQ(server->deliveredSince(before)[0].to, (QStringList{"someone@example.org", server->user + "@localhost"}));
    report = mail.DeliveryReport(0, mail.GetInfoResponseCode());
    EXPECT_TRUE(report.contains("Sender copy: envelope accepted for kalvora_test@localhost.")) << report.toStdString();
    EXPECT_TRUE(report.contains("Certificate and hostname verification: passed."));
    EXPECT_TRUE(report.contains("TLS version: TLSv1."));
    EXPECT_FALSE(report.contains(server->password));
    const QString progress = mail.takeProgressMessage();
    const auto figures = QRegularExpression("^Uploading 100% ([0-9,]+) of ([0-9,]+)$").match(progress);
    ASSERT_TRUE(figures.hasMatch()) << progress.toStdString();
    EXPECT_EQ(figures.captured(1), figures.captured(2)) << "no more sent than the message holds";
    // Taking the message clears it, so a second call without new progress gives an empty string.
    EXPECT_EQ(mail.takeProgressMessage(), "");

    // The selected pair works, so only the success sentence; a pair that fails gets a line of its own.
    EXPECT_TRUE(Mail().TestConnections(server->host, server->tlsPort, "tls").startsWith("Connection successful."));
    // An unencrypted choice is not tried at all; the secure candidates are tested in its place,
    // and each failure adds its line.
    const QString failed = Mail().TestConnections(server->host, server->startTLSPort, "none");
    EXPECT_TRUE(failed.contains("The selected unencrypted connection was skipped.\n587 / STARTTLS (required): "));
    EXPECT_TRUE(failed.endsWith("If this continues, ask your mail provider for the SMTP settings."));
}

TEST(ConnectionTest, CandidatesInOrderWithoutRepeats)
{
    Mail::setRelayHosts2525({"relay.example.net", " "});
    struct Case {
        const char* server;
        int port;
        const char* mode;
        QStringList candidates;
    };
    // A secure pair that fits its port comes first, then the standard pairs not yet listed. 25
    // with "none" and 587 with "tls" do not fit, so they are dropped and the list starts at 587. A
    // listed relay host, matched in any letter case, also gets 2525 at the end unless it is
    // already there.
    const Case cases[] = {
        {"smtp.example.org", 465, "tls", {"465|tls", "587|starttls"}},
        {"smtp.example.org", 587, "STARTTLS", {"587|starttls", "465|tls"}},
        {"smtp.example.org", 25, "none", {"587|starttls", "465|tls"}},
        {"smtp.example.org", 587, "tls", {"587|starttls", "465|tls"}},
        {"smtp.example.org", 2525, "starttls", {"2525|starttls", "587|starttls", "465|tls"}},
        {"Relay.Example.net", 2525, "starttls", {"2525|starttls", "587|starttls", "465|tls"}},
        {"relay.example.net", 465, "tls", {"465|tls", "587|starttls", "2525|starttls"}},
        {"host:25", 25, "starttls", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mail::ConnectionCandidates(c.server, c.port, c.mode), c.candidates) << c.server << ' ' << c.port;
    // The list is shared by the whole process, so it is emptied again. The same relay host then
    // has just the two standard candidates.
    Mail::setRelayHosts2525({});
    EXPECT_EQ(Mail::ConnectionCandidates("relay.example.net", 465, "tls").size(), 2);

    EXPECT_EQ(Mail().TestConnections("host:25", 25, "tls"),
              "Enter only the SMTP server name. Set the port in the Port field.");
    Mail probe;
    EXPECT_EQ(probe.ConfigureConnection("h", 25, "none"), "Choose SSL/TLS or STARTTLS (required) for a secure test.");
    EXPECT_EQ(probe.CheckConnection("h", 587, "tls"), -1);
}

TEST(MailTransport, SenderCopyProgressAndAFailingCapture)
{
    MailMessage message;
    message.SetFrom("me@example.org");
    message.AddCC("me@EXAMPLE.org", "Me");
    // With the last argument false no copy is wanted, so the unusable address is not even looked
    // at.
    EXPECT_EQ(Mail::EnsureSenderCopy(&message, "not an address", "", false), "");
    EXPECT_EQ(Mail::EnsureSenderCopy(&message, "me@example.org", "Me", true), "");
    EXPECT_TRUE(message.BCCs().isEmpty()) << "the sender receives it already";
    EXPECT_EQ(Mail::EnsureSenderCopy(&message, "me@", "Me", true),
              "Enter a valid From email address to receive a copy.");
    EXPECT_EQ(Mail::EnsureSenderCopy(nullptr, "me@example.org", "Me", true),
              "Email not ready. Reopen the mail window and try again.");

    // Makes the capture fail on each line, to show that DebugMessage keeps the exception to itself
    // and records the gap in the report.
    struct Throwing : Mail {
        void CaptureProtocol(int, const QByteArray&) override { throw RuntimeException("broken"); }
    } mail;
    EXPECT_EQ(mail.ConfigureMail(nullptr, "h", 25, "none", false, ""),
              "Email not ready. Reopen the mail window and try again.");
    EXPECT_FALSE(mail.reportIncomplete());
    mail.transfer().DebugMessage(0, "Trying\n", 7);
    EXPECT_TRUE(mail.reportIncomplete()) << "the transfer goes on, the report says it missed something";

    // A total of 0 means the size is not known yet, so the text has no percentage. With 12345 of
    // 27000 the share is 45.7 percent, shown rounded as 46.
    EXPECT_FALSE(mail.transfer().Progress(0, 0));
    EXPECT_EQ(mail.takeProgressMessage(), "Uploading...");
    EXPECT_FALSE(mail.transfer().Progress(27000, 12345));
    EXPECT_EQ(mail.takeProgressMessage(), "Uploading 46% 12,345 of 27,000");
}
