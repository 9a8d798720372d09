#include "core/mail/email_upload.h"

#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/numbers.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <atomic>

namespace {

struct SecurityMode {
    const char* word;
    const char* label;
};
constexpr SecurityMode modes[] = {
    {"tls", "SSL/TLS"}, {"starttls", "STARTTLS (required)"}, {"none", "None (unencrypted)"}};

bool isStartTLSPort(int port)
{
    return port == 25 || port == 587 || port == 2525;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool beginsWith(const QString& line, const QString& pattern)
{
    return line.startsWith(pattern, Qt::CaseInsensitive);
}

QString now()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
}

const QString hostMessage = "Enter only the SMTP server name. Set the port in the Port field.";
const QString notReady = "Email not ready. Reopen the mail window and try again.";

std::atomic<int> stallSeconds = 60;

constexpr int maxEvents = 2000, maxRecipients = 2000, maxCommands = 4096, maxLine = 4096;

} // namespace

imEmailUploadCURL::imEmailUploadCURL()
{
    m_transfer.DebugMessage = [this](int type, const char* data, size_t size) {
        try {
            CaptureProtocol(type, QByteArray::fromRawData(data, qsizetype(size)));
        } catch (...) {
            mReportIncomplete = true;
        }
    };
    m_transfer.Progress = [this](qint64 total, qint64 sent) {
        mReportUploaded = sent;
        mReportTotal = total;
        if (total != 0)
            setProgressMessage(arbStrings::Uploading() + ' ' + number::format(double(sent) / double(total), "-0%") +
                               ' ' + number::format(double(sent), "#,##0") + ' ' + arbStrings::of_() + ' ' +
                               number::format(double(total), "#,##0"));
        else
            setProgressMessage(arbStrings::Uploading() + "...");
        return false;
    };
}

// ---- Settings rules ----

QString imEmailUploadCURL::ResolveSecurity(const QString& storedMode, bool oldSSL, int port)
{
    if (!storedMode.isEmpty())
        return storedMode;
    return !oldSSL ? "none" : isStartTLSPort(port) ? "starttls" : "tls";
}

int imEmailUploadCURL::SecurityIndex(const QString& mode)
{
    for (int i = 0; i < 3; ++i)
        if (same(mode, modes[i].word))
            return i;
    return -1;
}

QString imEmailUploadCURL::SecurityAt(int index)
{
    return index >= 0 && index < 3 ? modes[index].word : "invalid";
}

QString imEmailUploadCURL::SecurityLabel(const QString& mode)
{
    const int index = SecurityIndex(mode);
    return index < 0 ? "Unknown security mode" : modes[index].label;
}

bool imEmailUploadCURL::TryMailPort(const QString& text, int& port)
{
    port = 0;
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return false;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return false;
    port = digits.toInt();
    return port >= 1 && port <= 65535;
}

QString imEmailUploadCURL::SecurityProblem(const QString& mode, int port)
{
    if (port < 1 || port > 65535)
        return "Enter a port number from 1 to 65535.";
    if (SecurityIndex(mode) < 0)
        return "Select SSL/TLS or STARTTLS (required).";
    if (same(mode, "tls") && isStartTLSPort(port))
        return "Select STARTTLS (required) for this port, or use SSL/TLS with port 465.";
    if (!same(mode, "tls") && port == 465)
        return "Select SSL/TLS for port 465, or use STARTTLS (required) with port 587.";
    return {};
}

namespace {

// The server text without the spaces, scheme and closing slash that a copied address may carry.
QString bareServer(const QString& server)
{
    QString host = server.trimmed();
    if (beginsWith(host, "smtps://"))
        host = host.mid(8);
    if (beginsWith(host, "smtp://"))
        host = host.mid(7);
    if (host.endsWith('/'))
        host.chop(1);
    return host;
}

} // namespace

QString imEmailUploadCURL::ServerHost(const QString& server)
{
    const QString host = bareServer(server);
    if (host.isEmpty())
        return {};
    const bool bracketed = host.startsWith('[') && host.endsWith(']');
    for (QChar c : host) {
        const ushort code = c.unicode();
        if (code < 33 || code > 126 || QStringLiteral("@/?#\\").contains(c) || (c == u':' && !bracketed))
            return {};
    }
    return host;
}

QString imEmailUploadCURL::ServerHostProblem(const QString& server)
{
    if (!ServerHost(server).isEmpty())
        return {};
    return bareServer(server).isEmpty() ? "Enter the name of the SMTP server." : hostMessage;
}

QString imEmailUploadCURL::SenderAddress(const QString& address)
{
    const QString text = address.trimmed();
    const qsizetype at = text.indexOf('@');
    if (at <= 0 || at == text.size() - 1 || text.indexOf('@', at + 1) >= 0)
        return {};
    for (QChar c : text)
        if (c.unicode() <= 32 || c.unicode() == 127 || QStringLiteral("<>,;\"").contains(c))
            return {};
    for (const QString& part : {text.left(at), text.mid(at + 1)})
        if (part.startsWith('.') || part.endsWith('.') || part.contains(".."))
            return {};
    return text;
}

QString imEmailUploadCURL::MailboxKey(const QString& address)
{
    QString text = address.trimmed();
    const qsizetype open = text.lastIndexOf('<');
    if (open >= 0 && text.endsWith('>'))
        text = text.mid(open + 1, text.size() - open - 2);
    const QString bare = SenderAddress(text);
    if (bare.isEmpty())
        return {};
    const qsizetype at = bare.indexOf('@');
    return bare.left(at + 1) + bare.mid(at + 1).toLower();
}

QString imEmailUploadCURL::FailureReason(int result)
{
    switch (result) {
    case 5:
    case 6: return "Server not found. Check the SMTP server name.";
    case 7: return "Cannot connect. Check the server, port and network.";
    case 28: return "Connection timed out. Check your network or try another secure port.";
    case 35: return "TLS failed. Try SSL/TLS with port 465 or STARTTLS with port 587.";
    case 51:
    case 60:
    case 77:
    case 83: return "Certificate check failed. Check the server name or contact your mail provider.";
    case 55:
    case 56: return "Connection lost. Check whether the email arrived before sending again.";
    case 64: return "STARTTLS failed. Try SSL/TLS with port 465 or contact your mail provider.";
    case 67: return "Login failed. Check your SMTP username and password.";
    default: return "Connection failed. Check the SMTP settings or contact your mail provider.";
    }
}

static QString reasonWithReply(int result, int reply)
{
    if ((result == 8 || result == 55) && reply >= 400)
        return "Mail server rejected this email. Check all recipient addresses, including From for your copy.";
    return imEmailUploadCURL::FailureReason(result);
}

QString imEmailUploadCURL::FailureMessage(const QString& server, int port, const QString& mode, int result, int reply)
{
    QString host = ServerHost(server);
    if (host.isEmpty())
        host = "[invalid server]";
    return "Sending failed. " + reasonWithReply(result, reply) + '\n' + host + ':' + QString::number(port) + " / " +
           SecurityLabel(mode);
}

// ---- Transport ----

QString imEmailUploadCURL::ConfigureServer(const QString& host, int port, const QString& mode)
{
    if (m_transfer.OptionURL((same(mode, "tls") ? "smtps://" : "smtp://") + host + '/') != 0)
        return "The SMTP server could not be configured. Restart the app and try again.";
    if (m_transfer.OptionPort(port) != 0)
        return "The SMTP port could not be configured. Restart the app and try again.";
    if (m_transfer.OptionUseSSL(same(mode, "starttls") ? 3 : 0) != 0)
        return "The SMTP security mode could not be configured. Restart the app and try again.";
    if (same(mode, "none"))
        return {};
    m_transfer.UseSystemCertificates();
    if (m_transfer.OptionSSLVerifyHost(2) != 0)
        return "TLS hostname verification could not be enabled. Restart the app and try again.";
    if (m_transfer.OptionSSLVerifyPeer(1) != 0)
        return "TLS certificate verification could not be enabled. Restart the app and try again.";
    return {};
}

QString imEmailUploadCURL::ConfigureMail(MailMessage* message, const QString& server, int port, const QString& mode,
                                         bool copyToSender, const QString& senderAddress)
{
    PrepareDeliveryReport(message, server, port, mode, copyToSender, senderAddress);
    if (QString problem = SecurityProblem(mode, port); !problem.isEmpty())
        return problem;
    const QString host = ServerHost(server);
    if (host.isEmpty())
        return ServerHostProblem(server);
    if (!message)
        return notReady;
    message->SMTPServer = host;
    message->UseSSL = same(mode, "tls");
    if (!m_transfer.SetupEmail(*message))
        return "Mail setup failed. Reopen the mail window and try again.";
    if (QString failed = ConfigureServer(host, port, mode); !failed.isEmpty())
        return failed;
    if (m_transfer.OptionConnectionTimeout(30) != 0 || m_transfer.OptionStallTimeout(stallSeconds) != 0)
        return "The connection timeout could not be configured. Restart the app and try again.";
    if (m_transfer.OptionVerbose(true) != 0)
        return "Safe SMTP diagnostics could not be configured. Restart the app and try again.";
    return {};
}

void imEmailUploadCURL::setStallSeconds(int seconds)
{
    stallSeconds = seconds;
}

QString imEmailUploadCURL::EnsureSenderCopy(MailMessage* message, const QString& senderAddress,
                                            const QString& senderName, bool copyWanted)
{
    if (!copyWanted)
        return {};
    const QString address = SenderAddress(senderAddress);
    if (address.isEmpty())
        return "Enter a valid From email address to receive a copy.";
    if (!message)
        return notReady;
    const QString failed = "Your copy could not be added. Check the From address and try again.";
    try {
        const QString key = MailboxKey(address);
        for (const QString& recipient : message->TOs() + message->CCs() + message->BCCs())
            if (MailboxKey(recipient) == key)
                return {};
        message->AddBCC(address, senderName);
        for (const QString& recipient : message->BCCs())
            if (MailboxKey(recipient) == key)
                return {};
    } catch (const RuntimeException&) {
    }
    return failed;
}

int imEmailUploadCURL::Perform()
{
    return m_transfer.Perform();
}

QString imEmailUploadCURL::takeProgressMessage()
{
    std::lock_guard lock(m_progressLock);
    return std::exchange(m_progressMessage, QString());
}

void imEmailUploadCURL::setProgressMessage(const QString& text)
{
    std::lock_guard lock(m_progressLock);
    m_progressMessage = text;
}

// ---- Delivery report: capture ----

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
        mReportSecret = message->SMTPPassword;
        if (!mReportSecret.isEmpty())
            mReportSecretEncoded = QString::fromLatin1(mReportSecret.toUtf8().toBase64());
        mReportSender = MailboxKey(message->FromEmail());
        if (!message->SMTPUsername.isEmpty())
            mReportAuth = "not observed";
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

int imEmailUploadCURL::ReportRecipientIndex(const QString& key) const
{
    return int(mReportKeys.indexOf(key));
}

void imEmailUploadCURL::AddReportEvent(const QString& text)
{
    if (mReportEvents.size() < maxEvents)
        mReportEvents << now() + ' ' + text;
    else
        mReportIncomplete = true;
}

void imEmailUploadCURL::QueueReportCommand(const QString& tag)
{
    if (mReportCommands.size() < maxCommands) {
        mReportCommands << tag;
        return;
    }
    mReportIncomplete = mReportDesynced = true;
}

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

void imEmailUploadCURL::ConsumeReportLine(int type, const QString& line)
{
    if (line.isEmpty() || mReportDesynced)
        return;
    if (type == 0) {
        if (beginsWith(line, "SSL connection using ")) {
            const QString rest = line.mid(21);
            for (const char* version : {"TLSv1.3", "TLSv1.2", "TLSv1.1", "TLSv1.0"})
                if (beginsWith(rest, version)) {
                    mReportTLS = version;
                    AddReportEvent("TLS negotiated: " + mReportTLS + '.');
                    break;
                }
        } else if (beginsWith(line, "Host ") && line.contains(" was resolved.", Qt::CaseInsensitive)) {
            AddReportEvent("DNS resolution completed.");
        } else if (beginsWith(line, "Trying ")) {
            AddReportEvent("TCP connection attempt started.");
        } else if (beginsWith(line, "Connected to ") || beginsWith(line, "Established connection to ")) {
            AddReportEvent("TCP connection established.");
        }
    } else if (type == 2) {
        onSentLine(line);
    } else if (type == 1) {
        onReply(line);
    }
}

void imEmailUploadCURL::onSentLine(const QString& line)
{
    if (mReportData || (!mReportCommands.isEmpty() && mReportCommands.first() == "AUTH"))
        return;
    if (beginsWith(line, "EHLO ") || beginsWith(line, "HELO ")) {
        QueueReportCommand("EHLO");
        AddReportEvent("SMTP greeting sent (EHLO/HELO).");
    } else if (same(line, "STARTTLS")) {
        QueueReportCommand("STARTTLS");
        mReportStartTLS = true;
        AddReportEvent("STARTTLS requested.");
    } else if (beginsWith(line, "AUTH ") || same(line, "AUTH")) {
        QueueReportCommand("AUTH");
        mReportAuth = "started";
        const QStringList parts = line.split(' ');
        static const QStringList methods{"PLAIN", "LOGIN",    "XOAUTH2",    "OAUTHBEARER",   "GSSAPI",
                                         "NTLM",  "CRAM-MD5", "DIGEST-MD5", "SCRAM-SHA-256", "SCRAM-SHA-1"};
        if (parts.size() >= 2)
            for (const QString& method : methods)
                if (same(parts[1], method))
                    mReportAuthMethod = method;
        AddReportEvent("Authentication started (" + mReportAuthMethod + "); credentials omitted.");
    } else if (beginsWith(line, "MAIL FROM:")) {
        QueueReportCommand("MAIL");
        AddReportEvent("Sender submitted (MAIL FROM).");
    } else if (beginsWith(line, "RCPT TO:")) {
        QString address = line.mid(8).trimmed();
        const qsizetype close = address.indexOf('>', 1);
        if (address.startsWith('<') && close > 0)
            address = address.mid(1, close - 1);
        const QString key = MailboxKey(address);
        const int index = key.isEmpty() ? -1 : ReportRecipientIndex(key);
        if (index < 0)
            mReportIncomplete = true;
        QueueReportCommand("RCPT:" + QString::number(index));
        AddReportEvent("Recipient submitted (RCPT TO); details in recipient summary.");
    } else if (same(line, "DATA")) {
        QueueReportCommand("DATA");
        AddReportEvent("Message transfer requested (DATA); content omitted.");
    } else if (same(line, "QUIT")) {
        QueueReportCommand("QUIT");
        AddReportEvent("SMTP session close requested (QUIT).");
    }
}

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
    if (mReportCommands.isEmpty()) {
        if (code == 220)
            AddReportEvent("SMTP greeting received (220).");
        else if (code >= 400)
            AddReportEvent("SMTP error response (" + number + "); text omitted.");
        return;
    }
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
        mReportAuth = code == 235 ? QString("successful (235)") : "failed (" + number + ')';
        AddReportEvent("Authentication " + mReportAuth + '.');
    } else if (tag == "MAIL") {
        AddReportEvent("Sender response: " + number + '.');
    } else if (tag == "DATA") {
        if (code == 354) {
            mReportData = true;
            AddReportEvent("Message upload permitted (354); all mail data omitted.");
        } else {
            AddReportEvent("Message upload refused (" + number + ").");
        }
    } else if (tag == "QUIT") {
        AddReportEvent("SMTP session close response: " + number + '.');
    } else if (tag.startsWith("RCPT:")) {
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
    if ((!mReportSecret.isEmpty() && value.contains(mReportSecret)) ||
        (!mReportSecretEncoded.isEmpty() && value.contains(mReportSecretEncoded)))
        return "[redacted]";
    return value;
}

QString imEmailUploadCURL::DeliveryReport(int result, int reply) const
{
    QStringList lines{"Kalvora Pro SMTP delivery report", "Started: " + mReportStart, "Finished: " + now()};
    lines << "Server: " + (mReportHost.isEmpty() ? QString("[invalid server]") : SafeReportValue(mReportHost)) + ':' +
                 QString::number(mReportPort);
    lines << "Security: " + SecurityLabel(mReportMode);
    lines << "TLS version: " + mReportTLS;
    if (same(mReportMode, "starttls"))
        lines << (mReportStartTLS ? "STARTTLS: requested; response listed below."
                                  : "STARTTLS: required; request not observed.");
    if (same(mReportMode, "none"))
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
        const QString status = mReportAccepted[i] > 0 || mReportRejected[i] > 0
                                   ? QString("accepted=%1, rejected=%2").arg(mReportAccepted[i]).arg(mReportRejected[i])
                                   : QString("not confirmed / not attempted");
        lines << '#' + QString::number(i + 1) + ' ' + role + ' ' + SafeReportValue(mReportKeys[i]) + ": " + status;
    }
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
    if (mReportIncomplete || !mReportCommands.isEmpty())
        lines << "Report incomplete or bounded: unobserved recipient acceptance is not assumed.";
    lines << "Uploaded bytes (CURL counter): " + QString::number(mReportUploaded);
    if (mReportTotal > 0)
        lines << "Expected size (CURL estimate): " + QString::number(mReportTotal);
    lines << "CURL result: " + QString::number(result);
    if (reply > 0)
        lines << "Final SMTP response: " + QString::number(reply);
    lines << (result == 0    ? QString("Result: email accepted by SMTP server.")
              : result == -1 ? QString("Result: preparation failed; no transfer attempted.")
                             : "Result: " + reasonWithReply(result, reply));
    if (mReportMessageAccepted)
        lines << "Final message acceptance: observed in SMTP response.";
    else if (result != 0)
        lines << "Final message acceptance: not confirmed.";
    lines << "Inbox delivery and spam filtering cannot be confirmed by this report.";
    return lines.join('\n') + '\n';
}

FolderItem imEmailUploadCURL::MailLogFile()
{
    const FolderItem folder = im::imGetDataFolderItem("temp");
    if (folder && folder.IsFolder())
        return folder.Child("email.log");
    // The system's temporary folder is shared by every user; the user's own folder in it is not.
    return SpecialFolder::Temporary().Child("kalvora_email.log");
}

void imEmailUploadCURL::WriteDiagnostic(const QString& server, int port, const QString& mode, int result, int reply)
{
    if (!mReportActive) {
        mReportHost = ServerHost(server);
        mReportPort = port;
        mReportMode = mode;
    }
    try {
        QSaveFile file(MailLogFile().NativePath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(DeliveryReport(result, reply).toUtf8());
            file.commit();
        }
    } catch (const RuntimeException&) {
    }
}

// ---- Connection test ----

namespace {

std::mutex relayLock;
QStringList relayHosts;

} // namespace

void imEmailUploadCURL::setRelayHosts2525(const QStringList& hosts)
{
    std::lock_guard lock(relayLock);
    relayHosts.clear();
    for (const QString& host : hosts)
        if (!host.trimmed().isEmpty())
            relayHosts << host.trimmed();
}

QStringList imEmailUploadCURL::relayHosts2525()
{
    std::lock_guard lock(relayLock);
    return relayHosts;
}

QStringList imEmailUploadCURL::ConnectionCandidates(const QString& server, int port, const QString& mode)
{
    const QString host = ServerHost(server);
    if (host.isEmpty())
        return {};
    QStringList list;
    const auto add = [&](const QString& candidate) {
        if (!list.contains(candidate, Qt::CaseInsensitive))
            list << candidate;
    };
    if ((same(mode, "tls") || same(mode, "starttls")) && SecurityProblem(mode, port).isEmpty())
        add(QString::number(port) + '|' + mode.toLower());
    add("587|starttls");
    add("465|tls");
    if (relayHosts2525().contains(host.toLower(), Qt::CaseInsensitive))
        add("2525|starttls");
    return list;
}

QString imEmailUploadCURL::ConfigureConnection(const QString& server, int port, const QString& mode)
{
    if (!same(mode, "tls") && !same(mode, "starttls"))
        return "Choose SSL/TLS or STARTTLS (required) for a secure test.";
    if (QString problem = SecurityProblem(mode, port); !problem.isEmpty())
        return problem;
    const QString host = ServerHost(server);
    if (host.isEmpty())
        return ServerHostProblem(server);
    if (QString failed = ConfigureServer(host, port, mode); !failed.isEmpty())
        return failed;
    auto& t = m_transfer;
    if (t.OptionNoBody(true) != 0)
        return "The connection-only test could not be configured. Restart the app and try again.";
    if (t.OptionCustomRequest("NOOP") != 0)
        return "The SMTP connection check could not be configured. Restart the app and try again.";
    if (t.OptionConnectionTimeout(4) != 0)
        return "The connection timeout could not be configured. Restart the app and try again.";
    if (t.OptionTimeOut(8) != 0)
        return "The test timeout could not be configured. Restart the app and try again.";
    if (t.OptionVerbose(false) != 0)
        return "Safe SMTP diagnostics could not be configured. Restart the app and try again.";
    return {};
}

int imEmailUploadCURL::CheckConnection(const QString& server, int port, const QString& mode)
{
    imEmailUploadCURL probe;
    if (!probe.ConfigureConnection(server, port, mode).isEmpty())
        return -1;
    return probe.Perform();
}

QString imEmailUploadCURL::TestConnections(const QString& server, int port, const QString& mode)
{
    const QString host = ServerHost(server);
    if (host.isEmpty())
        return ServerHostProblem(server);
    QStringList lines{"Connection test: " + host, "Login and delivery were not tested.",
                      "No email sent. No settings were changed.", ""};
    if (same(mode, "none"))
        lines << "The selected unencrypted connection was skipped.";
    else if (QString problem = SecurityProblem(mode, port); !problem.isEmpty())
        lines << "Selected settings: " + problem;
    bool found = false;
    for (const QString& candidate : ConnectionCandidates(host, port, mode)) {
        const QString portText = candidate.section('|', 0, 0), word = candidate.section('|', 1);
        const int probePort = portText.toInt();
        const QString label = portText + " / " + SecurityLabel(word);
        int result = -1;
        try {
            result = CheckConnection(host, probePort, word);
        } catch (const RuntimeException&) {
        }
        if (result == 0 && probePort == port && same(word, mode))
            return "Connection successful. Your current settings can be used to send email. Login will be checked "
                   "when sending.";
        if (result == 0) {
            lines << "A secure alternative is available: " + label + '.'
                  << "Select this port and security mode before sending. No settings were changed.";
            found = true;
            break;
        }
        if (result == 55 || result == 56)
            lines << label + ": connection lost. Check your network and test again.";
        else if (result == -1)
            lines << label + ": test failed. Try again or restart the app.";
        else
            lines << label + ": " + FailureReason(result);
    }
    if (!found)
        lines << "No secure connection found. Check the server name and network."
              << "If this continues, ask your mail provider for the SMTP settings.";
    return lines.join('\n');
}
