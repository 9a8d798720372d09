// The delivery report of one send, kept from the protocol lines as they pass, and the mail log it is written to.
#include "core/mail/email_upload.h"

#include "core/util/file_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <QDateTime>
#include <QSaveFile>

namespace {

// These bounds keep a long session from growing the report without end. Reaching one marks the
// report incomplete. maxLine counts bytes, as lines are gathered before they are decoded.
constexpr int maxEvents = 2000, maxRecipients = 2000, maxCommands = 4096, maxLine = 4096;

QString now()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

} // namespace

// Starts a new report; call it before the transfer, as lines captured earlier are lost or ignored.
// CaptureProtocol takes nothing in until mReportActive is set at the end, when the fields are
// reset and the recipients are known. Without a message the report still has its server, port and
// mode, but no recipients, sender or password to look for.
void imEmailUploadCURL::PrepareDeliveryReport(const MailMessage* message, const QString& server, int port,
                                              const QString& mode, bool copyRequested, const QString& senderAddress)
{
    mReportActive = false;
    mReportEvents.clear();
    mReportKeys.clear();
    mReportRoles.clear();
    mReportCommands.clear();
    mReportAccepted.clear();
    mReportRejected.clear();
    mReportTextBuffer.clear();
    mReportInBuffer.clear();
    mReportOutBuffer.clear();
    mReportDropText = mReportDropIn = mReportDropOut = false;
    mReportIncomplete = mReportDesynced = mReportData = mReportMessageAccepted = false;
    // Moves on to "not observed" if the message has a user name, to "started" when AUTH is sent,
    // and to the outcome when the server answers it.
    mReportAuth = "not requested";
    mReportAuthMethod = mReportTLS = "not observed";
    mReportStartTLS = false;
    mReportUploaded = mReportTotal = 0;
    mReportSecret.clear();
    mReportSecretEncoded.clear();
    mReportSender.clear();

    mReportHost = ServerHost(server);
    mReportPort = port;
    mReportMode = mode;
    mReportCopyRequested = copyRequested;
    mReportStart = now();
    mReportCopyKey = MailboxKey(senderAddress);
    if (message) {
        // Kept only so that SafeReportValue can recognise the password, plain or in Base64, and
        // withhold a value that contains it.
        mReportSecret = message->SMTPPassword;
        if (!mReportSecret.isEmpty())
            mReportSecretEncoded = QString::fromLatin1(mReportSecret.toUtf8().toBase64());
        mReportSender = MailboxKey(message->FromEmail());
        if (!message->SMTPUsername.isEmpty())
            mReportAuth = "not observed";
        // The order To, Cc, Bcc matters. AddReportRecipient looks for the role inside the text
        // already stored, ignoring case, and "Bcc" contains "cc": with Bcc added first, a later Cc
        // for the same mailbox would not be noted.
        for (const QString& address : message->TOs())
            AddReportRecipient(address, "To");
        for (const QString& address : message->CCs())
            AddReportRecipient(address, "Cc");
        for (const QString& address : message->BCCs())
            AddReportRecipient(address, "Bcc");
    }
    mReportActive = true;
    AddReportEvent("Connection requested; credentials and message content omitted.");
}

// Keeps four lists in step: keys, roles, accepted and rejected counts share one index, so an entry
// must be added to all of them together. A mailbox named twice gets one row: as To and then Cc its
// role reads "To, Cc". An address without a key gets no row and marks the report incomplete.
void imEmailUploadCURL::AddReportRecipient(const QString& address, const QString& role)
{
    const QString key = MailboxKey(address);
    if (key.isEmpty()) {
        mReportIncomplete = true;
        return;
    }
    if (const int index = ReportRecipientIndex(key); index >= 0) {
        if (!mReportRoles[index].contains(role, Qt::CaseInsensitive))
            mReportRoles[index] += ", " + role;
        return;
    }
    if (mReportKeys.size() >= maxRecipients) {
        mReportIncomplete = true;
        return;
    }
    mReportKeys << key;
    mReportRoles << role;
    mReportAccepted.push_back(0);
    mReportRejected.push_back(0);
}

// Gives -1 for an unknown mailbox. The match is exact, so pass a key made by MailboxKey, not a raw
// address.
int imEmailUploadCURL::ReportRecipientIndex(const QString& key) const
{
    return int(mReportKeys.indexOf(key));
}

// Callers pass fixed wording plus reply codes, a TLS version, a method name or a row number, never
// a raw protocol line. That is what keeps addresses and credentials out of the list of steps.
void imEmailUploadCURL::AddReportEvent(const QString& text)
{
    if (mReportEvents.size() < maxEvents)
        mReportEvents << now() + ' ' + text;
    else
        mReportIncomplete = true;
}

// Remembers a sent command until onReply takes it off for its reply. If one did not fit, later
// replies would be credited to the wrong commands, so the report stops listening altogether
// instead of guessing.
void imEmailUploadCURL::QueueReportCommand(const QString& tag)
{
    if (mReportCommands.size() < maxCommands) {
        mReportCommands << tag;
        return;
    }
    mReportIncomplete = mReportDesynced = true;
}

// Type 0 is libcurl's own text, 1 is what the server sent and 2 is what was sent to it; other
// types are ignored. Each has its own buffer, because a chunk may end in the middle of a line and
// the next one may be of another type.
void imEmailUploadCURL::CaptureProtocol(int type, const QByteArray& data)
{
    if (!mReportActive || mReportDesynced)
        return;
    if (type == 0)
        ConsumeReportChunk(data, mReportTextBuffer, mReportDropText, type);
    else if (type == 1)
        ConsumeReportChunk(data, mReportInBuffer, mReportDropIn, type);
    else if (type == 2)
        ConsumeReportChunk(data, mReportOutBuffer, mReportDropOut, type);
}

// Joins chunks into lines: "250 O" followed by "K\r\n" yields the single line "250 OK". What
// follows the last line feed stays in the buffer for the next chunk of the same type.
void imEmailUploadCURL::ConsumeReportChunk(const QByteArray& data, QByteArray& buffer, bool& dropping, int type)
{
    for (const char byte : data) {
        if (byte == '\n') {
            if (!dropping) {
                QString line = QString::fromUtf8(buffer);
                qsizetype start = 0, end = line.size();
                const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; };
                while (start < end && blank(line[start]))
                    ++start;
                while (end > start && blank(line[end - 1]))
                    --end;
                ConsumeReportLine(type, line.mid(start, end - start));
            }
            buffer.clear();
            dropping = false;
        } else if (!dropping) {
            // A line that outgrows the limit is thrown away whole, and dropping stays set up to
            // its line feed. Otherwise its tail would be read as a line of its own.
            if (buffer.size() < maxLine) {
                buffer += byte;
            } else {
                buffer.clear();
                dropping = true;
                mReportIncomplete = true;
            }
        }
    }
}

// The desynced flag is tested again here because an earlier line of the same chunk may have set
// it.
void imEmailUploadCURL::ConsumeReportLine(int type, const QString& line)
{
    if (line.isEmpty() || mReportDesynced)
        return;
    if (type == 0) {
        if (text::startsWith(line, "SSL connection using ")) {
            // The prefix is 21 characters long. Of what follows only a version from the list is
            // kept, so "TLSv1.3 / ..." is stored as "TLSv1.3"; with any other text the field stays
            // as it was.
            const QString rest = line.mid(21);
            for (const char* version : {"TLSv1.3", "TLSv1.2", "TLSv1.1", "TLSv1.0"})
                if (text::startsWith(rest, version)) {
                    mReportTLS = version;
                    AddReportEvent("TLS negotiated: " + mReportTLS + '.');
                    break;
                }
        } else if (text::startsWith(line, "Host ") && line.contains(" was resolved.", Qt::CaseInsensitive)) {
            AddReportEvent("DNS resolution completed.");
        } else if (text::startsWith(line, "Trying ")) {
            AddReportEvent("TCP connection attempt started.");
        } else if (text::startsWith(line, "Connected to ") || text::startsWith(line, "Established connection to ")) {
            AddReportEvent("TCP connection established.");
        }
    } else if (type == 2) {
        onSentLine(line);
    } else if (type == 1) {
        onReply(line);
    }
}

// Recognises commands by their opening words and queues a tag for each, so that onReply knows what
// an answer belongs to. Lines sent while message data is under way, or while AUTH waits for its
// outcome, are skipped unread: they may be mail content or the encoded credentials that answer a
// challenge.
void imEmailUploadCURL::onSentLine(const QString& line)
{
    if (mReportData || (!mReportCommands.isEmpty() && mReportCommands.first() == "AUTH"))
        return;
    if (text::startsWith(line, "EHLO ") || text::startsWith(line, "HELO ")) {
        QueueReportCommand("EHLO");
        AddReportEvent("SMTP greeting sent (EHLO/HELO).");
    } else if (text::same(line, "STARTTLS")) {
        QueueReportCommand("STARTTLS");
        mReportStartTLS = true;
        AddReportEvent("STARTTLS requested.");
    } else if (text::startsWith(line, "AUTH ") || text::same(line, "AUTH")) {
        QueueReportCommand("AUTH");
        mReportAuth = "started";
        const QStringList parts = line.split(' ');
        // The method is copied from this list and not from the line, because the text after AUTH
        // can carry credentials. An unlisted method leaves the field unchanged.
        static const QStringList methods{"PLAIN", "LOGIN",    "XOAUTH2",    "OAUTHBEARER",   "GSSAPI",
                                         "NTLM",  "CRAM-MD5", "DIGEST-MD5", "SCRAM-SHA-256", "SCRAM-SHA-1"};
        if (parts.size() >= 2)
            for (const QString& method : methods)
                if (text::same(parts[1], method))
                    mReportAuthMethod = method;
        AddReportEvent("Authentication started (" + mReportAuthMethod + "); credentials omitted.");
    } else if (text::startsWith(line, "MAIL FROM:")) {
        QueueReportCommand("MAIL");
        AddReportEvent("Sender submitted (MAIL FROM).");
    } else if (text::startsWith(line, "RCPT TO:")) {
        // The prefix is 8 characters long. Only the part between the angle brackets is used, so
        // parameters that follow the address do not spoil the lookup.
        QString address = line.mid(8).trimmed();
        const qsizetype close = address.indexOf('>', 1);
        if (address.startsWith('<') && close > 0)
            address = address.mid(1, close - 1);
        const QString key = MailboxKey(address);
        const int index = key.isEmpty() ? -1 : ReportRecipientIndex(key);
        if (index < 0)
            mReportIncomplete = true;
        // An unknown recipient is queued too, as "RCPT:-1", so that its reply takes its own place
        // and the replies after it still meet the right commands.
        QueueReportCommand("RCPT:" + QString::number(index));
        AddReportEvent("Recipient submitted (RCPT TO); details in recipient summary.");
    } else if (text::same(line, "DATA")) {
        QueueReportCommand("DATA");
        AddReportEvent("Message transfer requested (DATA); content omitted.");
    } else if (text::same(line, "QUIT")) {
        QueueReportCommand("QUIT");
        AddReportEvent("SMTP session close requested (QUIT).");
    }
}

// Credits a reply to the oldest command that waits for one, since an SMTP server answers in the
// order of the commands. Only the last line of a reply counts: "250-SIZE" is passed over, while
// "250 OK" and a bare "250" are read. Lines without a code from 100 to 599 are ignored.
void imEmailUploadCURL::onReply(const QString& line)
{
    if (line.size() < 3 || (line.size() > 3 && line[3] != u' '))
        return;
    for (int i = 0; i < 3; ++i)
        if (line[i] < u'0' || line[i] > u'9')
            return;
    const int code = line.left(3).toInt();
    if (code < 100 || code > 599)
        return;
    const QString number = QString::number(code);
    // After a 354 the next reply is the verdict on the message itself. It takes nothing from the
    // queue, because the DATA entry went with the 354. Clearing the flag lets onSentLine read
    // commands again.
    if (mReportData) {
        mReportData = false;
        if (code >= 200 && code <= 299) {
            mReportMessageAccepted = true;
            AddReportEvent("Message accepted by SMTP server (" + number + ").");
        } else {
            AddReportEvent("Message transfer rejected/interrupted (" + number + ").");
        }
        return;
    }
    // With no command waiting, a 220 is the greeting that opens the session. The 220 that answers
    // STARTTLS does not come here, as its tag is still queued.
    if (mReportCommands.isEmpty()) {
        if (code == 220)
            AddReportEvent("SMTP greeting received (220).");
        else if (code >= 400)
            AddReportEvent("SMTP error response (" + number + "); text omitted.");
        return;
    }
    // A 334 asks for more and does not end the exchange. AUTH stays at the front of the queue, so
    // onSentLine keeps skipping the answers and the final code still finds its command.
    if (mReportCommands.first() == "AUTH" && code == 334) {
        AddReportEvent("Authentication challenge received (334); details omitted.");
        return;
    }
    const QString tag = mReportCommands.takeFirst();
    if (tag == "EHLO") {
        AddReportEvent("SMTP greeting response: " + number + '.');
    } else if (tag == "STARTTLS") {
        AddReportEvent("STARTTLS response: " + number + '.');
    } else if (tag == "AUTH") {
        // Only 235 counts as success; a 535, for example, is stored as "failed (535)".
        mReportAuth = code == 235 ? QString("successful (235)") : "failed (" + number + ')';
        AddReportEvent("Authentication " + mReportAuth + '.');
    } else if (tag == "MAIL") {
        AddReportEvent("Sender response: " + number + '.');
    } else if (tag == "DATA") {
        if (code == 354) {
            // From here until the next final reply, onSentLine ignores what is sent.
            mReportData = true;
            AddReportEvent("Message upload permitted (354); all mail data omitted.");
        } else {
            AddReportEvent("Message upload refused (" + number + ").");
        }
    } else if (tag == "QUIT") {
        AddReportEvent("SMTP session close response: " + number + '.');
    } else if (tag.startsWith("RCPT:")) {
        // Undoes the tag from onSentLine: "RCPT:2" gives index 2 and is shown as recipient #3,
        // while "RCPT:-1" fails the range check and is reported as unmatched.
        const int index = tag.mid(5).toInt();
        if (index >= 0 && index < mReportKeys.size()) {
            (code >= 200 && code <= 299 ? mReportAccepted : mReportRejected)[index] += 1;
            AddReportEvent("Recipient #" + QString::number(index + 1) + " response: " + number + '.');
        } else {
            AddReportEvent("Unmatched recipient response: " + number + '.');
        }
    }
}

// ---- Delivery report: text and mail log ----

QString imEmailUploadCURL::SafeReportValue(const QString& value) const
{
    // Replaces the whole value, not just the part that matches. The tests for empty are needed
    // because a string contains the empty string: without them a send with no password would have
    // these values all redacted.
    if ((!mReportSecret.isEmpty() && value.contains(mReportSecret)) ||
        (!mReportSecretEncoded.isEmpty() && value.contains(mReportSecretEncoded)))
        return "[redacted]";
    return value;
}

// Builds the text from the state gathered so far and changes none of it. A result of 0 means
// success and -1 that preparation failed before a transfer; others are passed to
// FailureReasonWithReply. A reply of 0 or less is left out. "Finished" is the time of this call,
// so call it when the transfer has ended.
QString imEmailUploadCURL::DeliveryReport(int result, int reply) const
{
    QStringList lines{"Kalvora Pro SMTP delivery report", "Started: " + mReportStart, "Finished: " + now()};
    lines << "Server: " + (mReportHost.isEmpty() ? QString("[invalid server]") : SafeReportValue(mReportHost)) + ':' +
                 QString::number(mReportPort);
    lines << "Security: " + SecurityLabel(mReportMode);
    lines << "TLS version: " + mReportTLS;
    if (text::same(mReportMode, "starttls"))
        lines << (mReportStartTLS ? "STARTTLS: requested; response listed below."
                                  : "STARTTLS: required; request not observed.");
    // "Passed" is claimed only if the transfer succeeded and both checks read back as switched on.
    // A result that is neither a success nor one of the listed codes, such as a lost connection,
    // says nothing about the certificate and is worded that way.
    if (text::same(mReportMode, "none"))
        lines << "Certificate/hostname verification: not applicable (unencrypted).";
    else if (result == 0 && m_transfer.OptionSSLVerifyPeer() == 1 && m_transfer.OptionSSLVerifyHost() == 2)
        lines << "Certificate and hostname verification: passed.";
    else if (result == 60 || result == 51 || result == 77 || result == 83)
        lines << "Certificate/hostname verification: failed.";
    else
        lines << "Certificate/hostname verification: required; success not confirmed.";
    lines << "Authentication: " + mReportAuth + "; method " + mReportAuthMethod + '.';
    if (!mReportSender.isEmpty())
        lines << "From: " + SafeReportValue(mReportSender);
    lines << ""
          << "SMTP steps (free server text and all payloads omitted):";
    lines += mReportEvents;
    lines << ""
          << "Recipients (SMTP envelope acceptance):";
    for (int i = 0; i < mReportKeys.size(); ++i) {
        QString role = mReportRoles[i];
        if (mReportCopyRequested && mReportKeys[i] == mReportCopyKey)
            role += "; sender copy";
        // Both counts at zero mean that no reply was matched to this recipient, which is not the
        // same as a rejection. They are counts because one mailbox can be submitted more than
        // once.
        const QString status = mReportAccepted[i] > 0 || mReportRejected[i] > 0
                                   ? QString("accepted=%1, rejected=%2").arg(mReportAccepted[i]).arg(mReportRejected[i])
                                   : QString("not confirmed / not attempted");
        lines << '#' + QString::number(i + 1) + ' ' + role + ' ' + SafeReportValue(mReportKeys[i]) + ": " + status;
    }
    // May be -1, so the test for that has to stay ahead of the branches that use it as an index.
    // Rejection is tested before acceptance: one of each is reported as rejected.
    const int copy = ReportRecipientIndex(mReportCopyKey);
    if (!mReportCopyRequested)
        lines << "Sender copy: not requested.";
    else if (mReportCopyKey.isEmpty() || copy < 0)
        lines << "Sender copy: requested; recipient was not prepared/recognized.";
    else if (mReportRejected[copy] > 0)
        lines << "Sender copy: rejected by SMTP server.";
    else if (mReportAccepted[copy] > 0)
        lines << "Sender copy: envelope accepted for " + SafeReportValue(mReportCopyKey) + '.';
    else
        lines << "Sender copy: requested; acceptance not confirmed.";
    // A command still in the queue never got its reply, for example a DATA after which the
    // connection broke. That marks the report as incomplete even if no limit was reached.
    if (mReportIncomplete || !mReportCommands.isEmpty())
        lines << "Report incomplete or bounded: unobserved recipient acceptance is not assumed.";
    lines << "Uploaded bytes (CURL counter): " + QString::number(mReportUploaded);
    // Zero is the value set at the start and means that no estimate is known, so the line is left
    // out.
    if (mReportTotal > 0)
        lines << "Expected size (CURL estimate): " + QString::number(mReportTotal);
    lines << "CURL result: " + QString::number(result);
    if (reply > 0)
        lines << "Final SMTP response: " + QString::number(reply);
    lines << (result == 0    ? QString("Result: email accepted by SMTP server.")
              : result == -1 ? QString("Result: preparation failed; no transfer attempted.")
                             : "Result: " + FailureReasonWithReply(result, reply));
    // Rests on the reply that was seen, not on the result. If the server answers the message with
    // 250 and the connection then breaks, the result is a failure and yet acceptance is stated. A
    // success without an observed reply adds no line here.
    if (mReportMessageAccepted)
        lines << "Final message acceptance: observed in SMTP response.";
    else if (result != 0)
        lines << "Final message acceptance: not confirmed.";
    lines << "Inbox delivery and spam filtering cannot be confirmed by this report.";
    return lines.join('\n') + '\n';
}

// Prefers the "temp" folder among the program's data but does not create it; without it the log
// goes to the temporary folder under another name.
FolderItem imEmailUploadCURL::MailLogFile()
{
    const FolderItem folder = im::imGetDataFolderItem("temp");
    if (folder && folder.IsFolder())
        return folder.Child("email.log");
    // The system's temporary folder is shared by every user; the user's own folder in it is not.
    return SpecialFolder::Temporary().Child("kalvora_email.log");
}

// Writes the report of one send over the previous one, so the log holds the latest only. Call it
// after the transfer, with the final result and reply.
void imEmailUploadCURL::WriteDiagnostic(const QString& server, int port, const QString& mode, int result, int reply)
{
    // With no report prepared, as when a send fails early, the server, port and mode come from the
    // arguments so that the log can still name them.
    if (!mReportActive) {
        mReportHost = ServerHost(server);
        mReportPort = port;
        mReportMode = mode;
    }
    try {
        // QSaveFile writes to a temporary file and puts it in place on commit, so a write that
        // fails halfway leaves the earlier log intact. A file that cannot be opened, or a
        // RuntimeException, is passed over silently: a missing log must not change the outcome of
        // the send.
        QSaveFile file(MailLogFile().NativePath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(DeliveryReport(result, reply).toUtf8());
            file.commit();
        }
    } catch (const RuntimeException&) {
    }
}
