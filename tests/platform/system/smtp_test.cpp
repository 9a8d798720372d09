/*
 * Builds mail messages and checks both their MIME text and their delivery. MailMessage collects
 * addresses, subject, text and attachments and refuses what would break a header; mimeText()
 * renders it, and Python's mail parsers or the support helpers read the result back. SMTPTransfer
 * takes a message through SetupEmail(), then its options, and sends it with Perform(), which gives
 * 0 on success. Tests that look at delivered mail take the server's list beforehand, so that mails
 * already there do not count.
 */
#include "platform/base/exception.h"
#include "platform/system/smtp.h"
#include "support/base/smtp_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Soft line breaks go first, as they too begin with =. Then each =XX becomes one byte, =C3=BC the
// two bytes of ü, and an = without two characters after it stays as it is. The result is raw
// UTF-8, not yet text.
QByteArray fromQuotedPrintable(QByteArray text)
{
    text.replace("=\r\n", "");
    QByteArray result;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '=' && i + 2 < text.size()) {
            result += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            result += text[i];
        }
    return result;
}

// Puts the awkward cases into one message: a comma in a display name, letters beyond ASCII, a
// recipient in Bcc, three kinds of line end and a line that starts with a dot, which SMTP uses to
// mark the end of the text.
MailMessage sample()
{
    MailMessage message;
    message.SetFrom("organiser@example.org", "Zoë Organiser");
    message.AddTo("first@example.org", "Ann, Smith");
    message.AddCC("second@example.org");
    message.AddBCC("hidden@example.org", "Hidden One");
    message.SetSubject("Anmeldung für Kurs — 2026");
    message.SetPlainText("Line one\nLine two\r\n.starts with a dot\rlast ünïcode line");
    return message;
}

int send(MailMessage& message, const support::SMTPServer& server, bool implicitTLS)
{
    SMTPTransfer transfer;
    // The login is written into the caller's message, so a message sent twice takes the login of
    // the server passed last.
    message.SMTPUsername = server.user;
    message.SMTPPassword = server.password;
    EXPECT_TRUE(transfer.SetupEmail(message));
    // smtps speaks TLS from the first byte, so only the smtp address asks for the upgrade by
    // STARTTLS.
    transfer.OptionURL(QString(implicitTLS ? "smtps://" : "smtp://") + server.host + '/');
    transfer.OptionPort(implicitTLS ? server.tlsPort : server.startTLSPort);
    transfer.OptionUseSSL(implicitTLS ? 0 : 3);
    transfer.UseSystemCertificates();
    return transfer.Perform();
}

// What the standard library's mail parsers read from a message: the strict one its subject and sender, the classic
// one, which decodes no RFC 2047 words inside a quoted parameter, the names and types of its attachments.
QJsonObject readByPython(const QByteArray& message)
{
    QProcess python;
    python.start("python3", {"-c", R"(
import email, email.policy, json, sys
data = sys.stdin.buffer.read()
message = email.message_from_bytes(data, policy=email.policy.strict)
classic = email.message_from_bytes(data, policy=email.policy.compat32)
print(json.dumps({'subject': str(message['subject']), 'from': str(message['from']),
    'files': [[part.get_filename(), part.get_content_type()] for part in classic.walk() if part.get_filename()]}))
)"});
    python.write(message);
    // The script reads its input to the end, so without this it would wait until the 30 seconds
    // are over.
    python.closeWriteChannel();
    python.waitForFinished(30000);
    // If Python is missing or prints no JSON, the object is empty, which callers must check before
    // they compare fields.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

// Each header line fits in 78 characters, and a name beyond ASCII goes as RFC 2231 asks, with the older form beside it.
TEST(MailMessage, HeadersFoldAndFileNamesReadBack)
{
    const QString longName = "Teilnehmerliste für den Töpferkurs im Frühjahr – Gruppe Nord und Süd, Stand März.pdf";
    // Long enough to be folded: up to "in the" the header line has 71 characters, and " morning,"
    // would make it 80, so the break comes before that word.
    const QString subject = "Reminder: the pottery course on Saturday starts at nine in the morning, room 4";
    MailMessage message;
    message.SetFrom("registrations@courses.example.org", "Registration Office of the Summer Academy");
    message.AddTo("first@example.org");
    message.SetSubject(subject);
    message.SetPlainText("Hello");
    message.AddAttachment("12345", longName, "application/pdf");
    message.AddAttachment("abc", "Übersicht.txt", "text/plain");
    message.AddAttachment("x", "notes.txt", "text/plain");
    const QByteArray mime = message.mimeText();

    for (const QByteArray& line : mime.split('\n'))
        EXPECT_LE(line.size(), 79) << line.constData(); // 78 and the CR
    const QByteArray head = mime.left(mime.indexOf("\r\n\r\n"));
    EXPECT_TRUE(head.contains("Subject: Reminder: the pottery course on Saturday starts at nine in the\r\n"
                              " morning, room 4"))
        << head.constData();
    const auto files = support::mailAttachments(mime);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1].first["content-disposition"], "attachment; filename*=UTF-8''%C3%9Cbersicht.txt");
    EXPECT_EQ(files[1].first["content-type"],
              "text/plain; charset=UTF-8; name=\"=?UTF-8?B?" + QString("Übersicht.txt").toUtf8().toBase64() + "?=\"");
    EXPECT_EQ(files[2].first["content-disposition"], "attachment; filename=\"notes.txt\"");

    const QJsonObject read = readByPython(mime);
    ASSERT_FALSE(read.isEmpty()) << "python3 read nothing";
    EXPECT_EQ(read["subject"].toString(), subject);
    EXPECT_EQ(read["from"].toString(), "Registration Office of the Summer Academy <registrations@courses.example.org>");
    const QJsonArray readFiles = read["files"].toArray();
    ASSERT_EQ(readFiles.size(), 3);
    EXPECT_EQ(readFiles[0].toArray()[0].toString(), longName);
    EXPECT_EQ(readFiles[0].toArray()[1].toString(), "application/pdf");
    EXPECT_EQ(readFiles[1].toArray()[0].toString(), "Übersicht.txt");
    EXPECT_EQ(readFiles[2].toArray()[0].toString(), "notes.txt");
}

// A text file says which character set its bytes are in, since a reader takes a text without a charset for US-ASCII:
// UTF-16 by its byte order mark, UTF-8 where it is that, else windows-1252 (which Latin-1 is part of) where no byte
// falls outside it. One that names its charset is sent as it came.
TEST(MailMessage, ATextAttachmentNamesTheCharacterSetOfItsBytes)
{
    struct Case {
        QByteArray data;
        QString type;
        QString charset; // as the standard library's parser reads it
    };
    // Bytes FC DF are no UTF-8 but are üß in windows-1252; C0 AF, a cut-off E2 82 and the
    // surrogate ED A0 80 look like UTF-8 and still must not pass as it. Byte 81 has no character
    // in windows-1252, and UTF-16 without a mark is not guessed at, so both stay without a
    // charset. Arrays with zero bytes give their length, as a plain literal would end at the first
    // zero. The literal before "e" is split because e is a hex digit and would join the escape.
    const Case cases[] = {
        {QString("Grüße aus Zürich\n").toUtf8(), "text/plain", "utf-8"},
        {"Name;City\nAnn;Bern\n", "text/csv", "utf-8"},
        {"Gr\xFC\xDF"
         "e",
         "text/plain", "windows-1252"},
        {"Preis 99 \x80 \x84x\x93", "text/plain", "windows-1252"},
        {"\xC0\xAF overlong", "text/plain", "windows-1252"},
        {"cut off \xE2\x82", "text/plain", "windows-1252"},
        {"\xED\xA0\x80 surrogate", "text/plain", "windows-1252"},
        {QByteArray("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0", 12), "text/plain", "utf-16"},
        {QByteArray("\xFE\xFF\0G\0r\0\xFC\0\xDF\0e", 12), "text/plain", "utf-16"},
        {QByteArray("G\0r\0\xFC\0", 6), "text/plain", ""},
        {"undefined \x81", "text/plain", ""},
        {"Gr\xFC\xDF"
         "e",
         "text/plain; charset=ISO-8859-1", "iso-8859-1"},
        {QString("Grüße").toUtf8(), "application/octet-stream", ""},
    };
    MailMessage message;
    message.SetFrom("organiser@example.org");
    message.AddTo("first@example.org");
    message.SetPlainText("Attached");
    for (size_t i = 0; i < std::size(cases); ++i)
        message.AddAttachment(cases[i].data, QString("file%1").arg(i), cases[i].type);
    const QByteArray mime = message.mimeText();

    QProcess python;
    python.start("python3", {"-c", R"(
import email, email.policy, json, sys
message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.compat32)
print(json.dumps([[part.get_content_charset() or '', part.get_payload(decode=True).hex()]
    for part in message.walk() if part.get_filename()]))
)"});
    python.write(mime);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(read.size(), qsizetype(std::size(cases))) << mime.constData();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The parser gives the charset in lower case, so the ISO-8859-1 of the case comes back as
        // iso-8859-1.
        EXPECT_EQ(read[qsizetype(i)][0].toString(), cases[i].charset) << i;
        EXPECT_EQ(read[qsizetype(i)][1].toString(), cases[i].data.toHex()) << i << ": the bytes go as they are";
    }
}

// An attachment goes in base64, which a multipart or message part may not be sent in: such a type goes as the file
// type it stands for, or as plain bytes, and a reader gets the file back whole.
TEST(MailMessage, AnAttachmentOfACompositeTypeGoesAsAFileThatKeepsItsBytes)
{
    // Left the type given, right the one a reader must see. Case and parameters make no
    // difference, as Multipart/Related shows, and the last row is no composite type, so it stays
    // as given.
    const std::pair<QString, QString> cases[] = {
        {"multipart/x-zip", "application/zip"},
        {"multipart/x-gzip", "application/gzip"},
        {"multipart/x-ustar", "application/x-tar"},
        {"message/rfc822", "application/octet-stream"},
        {"Multipart/Related; type=\"text/html\"", "application/octet-stream"},
        {"application/x-gzip", "application/x-gzip"},
    };
    MailMessage message;
    message.SetFrom("organiser@example.org");
    message.AddTo("first@example.org");
    message.SetPlainText("Attached");
    // Has a line that starts with -- as a boundary does, and a zero byte, because of which the
    // length of 17 must be given.
    const QByteArray data("PK\x03\x04\r\n--\x00\xff binary", 17);
    for (size_t i = 0; i < std::size(cases); ++i)
        message.AddAttachment(data, QString("file%1").arg(i), cases[i].first);

    QProcess python;
    python.start("python3", {"-c", R"(
import email, email.policy, json, sys
message = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.compat32)
print(json.dumps([[part.get_content_type(), (part.get_payload(decode=True) or b'').hex()]
    for part in message.walk() if part.get_filename()]))
)"});
    python.write(message.mimeText());
    python.closeWriteChannel();
    python.waitForFinished(30000);
    const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(read.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(read[qsizetype(i)][0].toString(), cases[i].second) << i;
        EXPECT_EQ(read[qsizetype(i)][1].toString(), data.toHex()) << i;
    }
}

TEST(MailMessage, RefusesWhatWouldAddHeadersOrCommands)
{
    MailMessage message;
    // The first address would put a second command on the wire; the others are empty, malformed or
    // more than one address. Each must throw before anything is stored, which the check for empty
    // lists below proves.
    for (const QString address :
         {"a@b.org\r\nRCPT TO:<x@y.org>", "", "no-at-sign", "two@@b.org", "<a@b.org>", "a@b.org, c@d.org", "a b@c.org"})
        EXPECT_THROW(message.AddTo(address), InvalidArgumentException) << address.toStdString();
    EXPECT_THROW(message.AddCC("a@b.org", "Name\nBcc: x@y.org"), InvalidArgumentException);
    EXPECT_THROW(message.SetSubject("Hello\r\nBcc: x@y.org"), InvalidArgumentException);
    EXPECT_THROW(message.SetSubject(QString("nul") + QChar(0)), InvalidArgumentException);
    EXPECT_TRUE(message.TOs().isEmpty() && message.CCs().isEmpty());
    message.AddTo(" person@example.museum ", "Person");
    EXPECT_EQ(message.TOs(), QStringList{"Person <person@example.museum>"});
    // What one header takes, every header takes.
    for (const QString address : {"o'neil@example.org", "a@b\u00fccher.de", "a@ch"}) {
        EXPECT_TRUE(MailMessage::isAddress(address)) << address.toStdString();
        EXPECT_NO_THROW(message.AddCC(address));
        EXPECT_NO_THROW(message.AddBCC(address));
    }
    // isAddress() takes a bare address only; the form with a name in front, which TOs() gives
    // back, does not pass.
    for (const QString address : {"A <a@x.ch>", "a@x.ch\nBcc: b@x.ch", "a@b.org, c@d.org"})
        EXPECT_FALSE(MailMessage::isAddress(address)) << address.toStdString();
}

TEST(MailMessage, NeedsASenderAndARecipient)
{
    SMTPTransfer transfer;
    MailMessage message;
    message.AddTo("a@b.org");
    EXPECT_FALSE(transfer.SetupEmail(message));
    MailMessage noRecipient;
    noRecipient.SetFrom("a@b.org");
    EXPECT_FALSE(transfer.SetupEmail(noRecipient));
}

TEST(SMTPTransfer, DeliversHeadersTextAndAttachmentsOverStartTLS)
{
    const auto server = support::requireSMTPServer();
    if (!server)
        GTEST_SKIP();
    MailMessage message = sample();
    // 7 and 256 share no factor, so the values run through all 256 bytes before they repeat, zero,
    // CR and LF included: i = 37 gives 259 % 256 = 3.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(i * 7 % 256);
    message.AddAttachment(binary, "Programm Übersicht.pdf", "application/pdf");
    message.AddAttachment("a\nb\r\n", "notes.txt", "text/plain");
    const QStringList before = server->delivered();

    ASSERT_EQ(send(message, *server, false), 0);

    const auto delivered = server->deliveredSince(before);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& mail = delivered[0];
    EXPECT_EQ(mail.from, "organiser@example.org");
    EXPECT_EQ(mail.to, (QStringList{"first@example.org", "second@example.org", "hidden@example.org"}));
    EXPECT_EQ(mail.login, server->user);
    EXPECT_FALSE(mail.data.contains("hidden@example.org")) << "Bcc belongs in the envelope only";
    EXPECT_FALSE(mail.data.contains(server->password.toUtf8()));

    const auto head = support::mailHeaders(mail.data);
    EXPECT_EQ(head["from"], "=?UTF-8?B?" + QString("Zoë Organiser").toUtf8().toBase64() + "?= <organiser@example.org>");
    // Unquoted, the comma would make two recipients of this name.
    EXPECT_EQ(head["to"], "\"Ann, Smith\" <first@example.org>");
    EXPECT_EQ(head["cc"], "second@example.org");
    EXPECT_FALSE(head.contains("bcc"));
    QByteArray subject;
    // A long subject goes as several encoded words with blanks between them. Each loses the 10
    // characters of =?UTF-8?B? in front and the 2 of ?= behind, and the bytes are joined before
    // they are read as UTF-8, so even a letter cut between two words would come out right.
    for (QByteArray word : head["subject"].split(' ')) {
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        subject += QByteArray::fromBase64(word.mid(10, word.size() - 12));
    }
    EXPECT_EQ(QString::fromUtf8(subject), "Anmeldung für Kurs — 2026");
    EXPECT_TRUE(head.contains("date") && head.contains("message-id") && head["mime-version"] == "1.0");
    EXPECT_TRUE(head["message-id"].endsWith("@example.org>"));

    // Every line of what went on the wire ends in CRLF, and none is longer than SMTP allows.
    for (const QByteArray& line : mail.data.split('\n').mid(0, mail.data.count('\n'))) {
        EXPECT_TRUE(line.endsWith('\r'));
        // 998 characters and the CR, since the split took away only the LF.
        EXPECT_LE(line.size(), 999);
    }

    // Inside the body the boundary from the quoted parameter has two dashes in front; searching
    // with them leaves out its mention in the header.
    const QByteArray boundary = "--" + head["content-type"].split('"')[1];
    QList<QByteArray> parts;
    // Cuts the mail at each boundary. When none is left, next is -1: the last piece runs to the
    // end of the data, and at becomes -1, which ends the loop. Four boundaries thus give five
    // pieces.
    for (qsizetype at = 0, next; at >= 0; at = next < 0 ? -1 : next + boundary.size()) {
        next = mail.data.indexOf(boundary, at);
        parts << mail.data.mid(at, next < 0 ? -1 : next - at);
    }
    ASSERT_EQ(parts.size(), 5); // before, text, two attachments, the closing "--"
    // The four characters of the blank line are skipped, and the last CRLF is cut off, as it
    // belongs to the boundary that follows.
    const QByteArray textBody = parts[1].mid(parts[1].indexOf("\r\n\r\n") + 4).chopped(2);
    // The lone LF and the lone CR have both become CRLF, and the dot arrives single though SMTP
    // doubles it on the way.
    EXPECT_EQ(fromQuotedPrintable(textBody),
              QString("Line one\r\nLine two\r\n.starts with a dot\r\nlast ünïcode line").toUtf8());
    // fromBase64 passes over the line breaks within the data. The mid(2) drops the CRLF after the
    // boundary, so that the headers start at once.
    const auto attachment = [&](int index) {
        const QByteArray& part = parts[index];
        return std::pair{QByteArray::fromBase64(part.mid(part.indexOf("\r\n\r\n") + 4)),
                         support::mailHeaders(part.mid(2))};
    };
    const auto [pdf, pdfHead] = attachment(2);
    EXPECT_EQ(pdf, binary);
    EXPECT_EQ(pdfHead["content-disposition"], "attachment; filename*=UTF-8''Programm%20%C3%9Cbersicht.pdf");
    const auto [notes, notesHead] = attachment(3);
    EXPECT_EQ(notes, "a\nb\r\n") << "attachments keep their bytes, line ends included";
    EXPECT_EQ(notesHead["content-type"], "text/plain; charset=UTF-8; name=\"notes.txt\"");
}

// The server is not asked for SMTPUTF8, so every header is 7-bit: a domain beyond ASCII in its ASCII form, a name in
// encoded words.
TEST(SMTPTransfer, ADomainBeyondASCIIGoesInItsASCIIForm)
{
    const auto server = support::requireSMTPServer();
    if (!server)
        GTEST_SKIP();
    MailMessage message;
    message.SetFrom("kurse@schüler.example", "Kurse");
    message.AddTo("anna@bücher.example", "Anna Müller");
    message.AddCC("ben@bücher.example");
    message.SetSubject("Grüße");
    message.SetPlainText("Hallo");
    const QStringList before = server->delivered();

    ASSERT_EQ(send(message, *server, false), 0);

    const auto delivered = server->deliveredSince(before);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& mail = delivered[0];
    EXPECT_EQ(mail.from, "kurse@xn--schler-5ya.example");
    EXPECT_EQ(mail.to, (QStringList{"anna@xn--bcher-kva.example", "ben@xn--bcher-kva.example"}));
    // Where char is signed, a byte from 80 hex up is negative, so this finds each one beyond
    // ASCII, and zero bytes too.
    EXPECT_TRUE(std::ranges::all_of(mail.data, [](char byte) { return byte > 0; })) << mail.data.constData();
    const auto head = support::mailHeaders(mail.data);
    EXPECT_EQ(head["to"],
              "=?UTF-8?B?" + QString("Anna Müller").toUtf8().toBase64() + "?= <anna@xn--bcher-kva.example>");
    EXPECT_EQ(head["cc"], "ben@xn--bcher-kva.example");
    EXPECT_EQ(head["from"], "Kurse <kurse@xn--schler-5ya.example>");
    EXPECT_TRUE(head["message-id"].endsWith("@xn--schler-5ya.example>")) << head["message-id"].constData();
}

TEST(SMTPTransfer, DeliversOverImplicitTLSAndRefusesAWrongLogin)
{
    const auto server = support::requireSMTPServer();
    if (!server)
        GTEST_SKIP();
    MailMessage message = sample();
    QStringList before = server->delivered();
    ASSERT_EQ(send(message, *server, true), 0);
    EXPECT_EQ(server->deliveredSince(before).size(), 1u);

    // A copy, so that the real server's login stays as it was. send() then writes the wrong
    // password over the one left in the message.
    auto wrong = *server;
    wrong.password = "not the password";
    before = server->delivered();
    EXPECT_EQ(send(message, wrong, true), 67); // login denied
    EXPECT_TRUE(server->deliveredSince(before, 0).empty());
}

TEST(SMTPTransfer, ReportsProtocolLinesAndProgressAndRefusesAStrangeCertificate)
{
    const auto server = support::requireSMTPServer();
    if (!server)
        GTEST_SKIP();
    MailMessage message = sample();
    message.AddAttachment(QByteArray(300000, 'x'), "big.bin");
    SMTPTransfer transfer;
    QByteArray sent, received;
    qint64 lastTotal = 0, lastNow = 0;
    // Type 2 is what goes to the server and type 1 what comes back; other types are dropped. The
    // data comes with its length and need not end in a zero, so the size is passed on.
    transfer.DebugMessage = [&](int type, const char* data, size_t size) {
        if (type == 2)
            sent += QByteArray(data, qsizetype(size));
        else if (type == 1)
            received += QByteArray(data, qsizetype(size));
    };
    transfer.Progress = [&](qint64 total, qint64 now) {
        lastTotal = total;
        lastNow = now;
        return false;
    };
    ASSERT_TRUE(transfer.SetupEmail(message));
    transfer.OptionURL("smtp://" + server->host + '/');
    transfer.OptionPort(server->startTLSPort);
    transfer.OptionUseSSL(3);
    transfer.UseSystemCertificates();
    // libcurl reports protocol lines only when verbose, so without this both buffers would stay
    // empty.
    transfer.OptionVerbose(true);
    ASSERT_EQ(transfer.Perform(), 0);
    EXPECT_TRUE(sent.contains("STARTTLS\r\n") && sent.contains("RCPT TO:<hidden@example.org>"));
    EXPECT_TRUE(received.startsWith("220 "));
    EXPECT_EQ(transfer.ResponseCode(), 250);
    // Base64 makes four characters of three bytes, so the attachment alone comes to 400000.
    EXPECT_GT(lastTotal, 300000);
    // libcurl counts the dot that it doubles at the start of a line, which is no byte of the message.
    EXPECT_EQ(lastNow, lastTotal);

    // Without the tests' own authority the server's certificate is a stranger's.
    SMTPTransfer untrusted;
    ASSERT_TRUE(untrusted.SetupEmail(message));
    untrusted.OptionURL("smtps://" + server->host + '/');
    untrusted.OptionPort(server->tlsPort);
    // The certificate file is taken from the environment while UseSystemCertificates() runs, so
    // the variable is changed for that one call and put back before Perform(). Left changed, it
    // would make the next transfer fail for the wrong reason, with the same 60.
    qputenv("SSL_CERT_FILE_SAVED", qgetenv("SSL_CERT_FILE"));
    qputenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt");
    untrusted.UseSystemCertificates();
    qputenv("SSL_CERT_FILE", qgetenv("SSL_CERT_FILE_SAVED"));
    EXPECT_EQ(untrusted.Perform(), 60);

    SMTPTransfer otherName;
    ASSERT_TRUE(otherName.SetupEmail(message));
    otherName.OptionURL("smtps://" + server->otherHost + '/');
    otherName.OptionPort(server->tlsPort);
    otherName.UseSystemCertificates();
    // This transfer trusts the tests' authority again, so the host name alone is what fails.
    EXPECT_EQ(otherName.Perform(), 60) << "the certificate names localhost and 127.0.0.1 only";
}
