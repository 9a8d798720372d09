/*
 * Turns stored and typed mail settings into transfer options, and a libcurl result back into a
 * text for the user. ConfigureMail leads: it prepares the report, checks mode and port, reduces
 * the server text to a host and sets up the transfer that Perform then runs. Meanwhile the
 * constructor's callbacks feed the report and the progress text, which a lock guards. An empty
 * text has two meanings: from the problem and configure methods it is success, from ServerHost,
 * SenderAddress and MailboxKey it is refusal.
 */
#include "core/mail/email_upload.h"

#include "core/texts/texts.h"
#include "platform/base/exception.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

#include <atomic>

namespace {

struct SecurityMode {
    const char* word;
    const char* label;
};
// The position in this table is the index that SecurityIndex and SecurityAt exchange, and both use
// a fixed count of 3, so a new entry needs changes there too.
constexpr SecurityMode modes[] = {
    {"tls", "SSL/TLS"}, {"starttls", "STARTTLS (required)"}, {"none", "None (unencrypted)"}};

// ResolveSecurity and SecurityProblem share this list, so a mode derived from old settings is not
// refused afterwards: old SSL with port 587 becomes "starttls", which passes.
bool isStartTLSPort(int port)
{
    return port == 25 || port == 587 || port == 2525;
}

const QString hostMessage = "Enter only the SMTP server name. Set the port in the Port field.";
const QString notReady = "Email not ready. Reopen the mail window and try again.";

// Atomic because one thread may set it while another configures a send.
std::atomic<int> stallSeconds = 60;

} // namespace

imEmailUploadCURL::imEmailUploadCURL()
{
    m_transfer.DebugMessage = [this](int type, const char* data, size_t size) {
        try {
            // fromRawData does not copy, so these bytes are valid only during this call; whatever
            // is to be kept must be copied.
            CaptureProtocol(type, QByteArray::fromRawData(data, qsizetype(size)));
        } catch (...) {
            // An exception must not unwind through the transfer that calls back. The report is
            // marked as incomplete instead, and the send goes on.
            mReportIncomplete = true;
        }
    };
    m_transfer.Progress = [this](qint64 total, qint64 sent) {
        mReportUploaded = sent;
        mReportTotal = total;
        // A total of 0 would be divided by below, so that case shows the plain text. With 512 of
        // 2048 bytes sent the ratio is 0.25.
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
    // A stored word wins even if it is unknown; SecurityProblem refuses it later. The old SSL
    // switch counts only where no word is stored: on with port 465 gives "tls", off gives "none"
    // for any port.
    if (!storedMode.isEmpty())
        return storedMode;
    return !oldSSL ? "none" : isStartTLSPort(port) ? "starttls" : "tls";
}

int imEmailUploadCURL::SecurityIndex(const QString& mode)
{
    for (int i = 0; i < 3; ++i)
        if (text::same(mode, modes[i].word))
            return i;
    return -1;
}

QString imEmailUploadCURL::SecurityAt(int index)
{
    // "invalid" is deliberately no word of the table: SecurityIndex gives -1 for it, so
    // SecurityProblem reports a missing selection.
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
    // Five digits at most keep toInt from overflowing. "00025" is read as 25, while "70000" gives
    // false but leaves 70000 in port.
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
    // An unknown mode must be caught before the comparisons below, which would treat it like a
    // mode without TLS.
    if (SecurityIndex(mode) < 0)
        return "Select SSL/TLS or STARTTLS (required).";
    if (text::same(mode, "tls") && isStartTLSPort(port))
        return "Select STARTTLS (required) for this port, or use SSL/TLS with port 465.";
    // This refuses "none" on port 465 as well as "starttls". Ports outside 465 and the STARTTLS
    // list pass with any known mode.
    if (!text::same(mode, "tls") && port == 465)
        return "Select SSL/TLS for port 465, or use STARTTLS (required) with port 587.";
    return {};
}

namespace {

// The server text without the spaces, scheme and closing slash that a copied address may carry.
QString bareServer(const QString& server)
{
    QString host = server.trimmed();
    if (text::startsWith(host, "smtps://"))
        host = host.mid(8);
    if (text::startsWith(host, "smtp://"))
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
        // Only printable ASCII without address separators passes. "mail.example.org:587" is
        // refused for its colon, "[::1]" is accepted because the brackets mark an IPv6 address.
        if (code < 33 || code > 126 || QStringLiteral("@/?#\\").contains(c) || (c == u':' && !bracketed))
            return {};
    }
    return host;
}

QString imEmailUploadCURL::ServerHostProblem(const QString& server)
{
    // An empty field gets the same word as a host with a port or a path: the field takes the server's name alone.
    return ServerHost(server).isEmpty() ? hostMessage : QString();
}

QString imEmailUploadCURL::SenderAddress(const QString& address)
{
    const QString text = address.trimmed();
    const qsizetype at = text.indexOf('@');
    // Exactly one @ with text on both sides. The domain needs no dot, so "ann@localhost" passes.
    if (at <= 0 || at == text.size() - 1 || text.indexOf('@', at + 1) >= 0)
        return {};
    // Line breaks, spaces and list separators would let one address read as several, or as more
    // than an address, in a mail header.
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
    // The numbers are libcurl result codes. 0, its success, would also reach the default text, so
    // ask only after a failure.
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

QString imEmailUploadCURL::FailureReasonWithReply(int result, int reply)
{
    // libcurl may report a refused recipient as 8 or 55, so the reply decides: 55 with reply 550
    // is a rejection, 55 with 250 stays a lost connection.
    if ((result == 8 || result == 55) && reply >= 400)
        return "Mail server rejected this email. Check all recipient addresses, including From for your copy.";
    return imEmailUploadCURL::FailureReason(result);
}

QString imEmailUploadCURL::FailureMessage(const QString& server, int port, const QString& mode, int result, int reply)
{
    QString host = ServerHost(server);
    // A text that is no host is not repeated in the message, for it may hold a user name or more.
    if (host.isEmpty())
        host = "[invalid server]";
    return "Sending failed. " + FailureReasonWithReply(result, reply) + '\n' + host + ':' + QString::number(port) +
           " / " + SecurityLabel(mode);
}

// ---- Transport ----

QString imEmailUploadCURL::ConfigureServer(const QString& host, int port, const QString& mode)
{
    if (m_transfer.OptionURL((text::same(mode, "tls") ? "smtps://" : "smtp://") + host + '/') != 0)
        return "The SMTP server could not be configured. Restart the app and try again.";
    if (m_transfer.OptionPort(port) != 0)
        return "The SMTP port could not be configured. Restart the app and try again.";
    // 3 is libcurl's level that demands TLS: without STARTTLS the transfer fails instead of going
    // on unencrypted. "tls" needs no level here, as its scheme asks for TLS already.
    if (m_transfer.OptionUseSSL(text::same(mode, "starttls") ? 3 : 0) != 0)
        return "The SMTP security mode could not be configured. Restart the app and try again.";
    if (text::same(mode, "none"))
        return {};
    m_transfer.UseSystemCertificates();
    // 2 makes libcurl compare the certificate's name with the host; the peer check below verifies
    // the chain of issuers.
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
    // The caller's message is changed: it keeps the reduced host. UseSSL cannot tell "starttls"
    // from "none", so ConfigureServer sets the exact mode after SetupEmail.
    message->SMTPServer = host;
    message->UseSSL = text::same(mode, "tls");
    if (!m_transfer.SetupEmail(*message))
        return "Mail setup failed. Reopen the mail window and try again.";
    if (QString failed = ConfigureServer(host, port, mode); !failed.isEmpty())
        return failed;
    if (m_transfer.OptionConnectionTimeout(30) != 0 || m_transfer.OptionStallTimeout(stallSeconds) != 0)
        return "The connection timeout could not be configured. Restart the app and try again.";
    // libcurl hands out its debug messages only in verbose mode; without it the report would get
    // no protocol lines.
    if (m_transfer.OptionVerbose(true) != 0)
        return "Safe SMTP diagnostics could not be configured. Restart the app and try again.";
    return {};
}

void imEmailUploadCURL::setStallSeconds(int seconds)
{
    // Read when ConfigureMail runs, so a transfer configured earlier keeps its old limit.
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
        // The list is read again, so that success is reported only if the copy is really among the
        // recipients.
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
    // Reading and emptying under one lock loses no text set in between. Of several texts set
    // before a call, only the latest is seen.
    return std::exchange(m_progressMessage, QString());
}

void imEmailUploadCURL::setProgressMessage(const QString& text)
{
    std::lock_guard lock(m_progressLock);
    m_progressMessage = text;
}

// ---- Delivery report: capture ----
