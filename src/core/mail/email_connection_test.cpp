// The connection test, which tries the secure ports that a server may take and proposes one that answers.
#include "core/mail/email_upload.h"

#include "platform/base/exception.h"
#include "platform/base/text.h"

#include <atomic>
#include <mutex>

namespace {

// Guards relayHosts alone. The two timeouts are atomics, so ConfigureConnection reads them without
// taking the lock.
std::mutex relayLock;
QStringList relayHosts;
std::atomic<int> connectingSeconds = 4;
std::atomic<int> answeringSeconds = 8;

} // namespace

// Replaces the whole list. Names are stored trimmed and blank ones are dropped, so an empty list,
// or one of blanks, takes port 2525 out of the candidates.
void imEmailUploadCURL::setRelayHosts2525(const QStringList& hosts)
{
    std::lock_guard lock(relayLock);
    relayHosts.clear();
    for (const QString& host : hosts)
        if (!host.trimmed().isEmpty())
            relayHosts << host.trimmed();
}

void imEmailUploadCURL::setConnectionTestSeconds(int connecting, int answering)
{
    connectingSeconds = connecting;
    answeringSeconds = answering;
}

// The copy is made under the lock, so a caller can search it while another thread sets a new list.
QStringList imEmailUploadCURL::relayHosts2525()
{
    std::lock_guard lock(relayLock);
    return relayHosts;
}

// Builds "port|mode" entries in the order in which TestConnections tries them, the selected pair
// first. With 587 and "starttls" selected and no problem found in them, the result is
// 587|starttls, 465|tls: the fixed 587 entry is a duplicate and is left out. Mode "none" gives the
// fixed entries only, so an unencrypted connection is never probed.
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
    if ((text::same(mode, "tls") || text::same(mode, "starttls")) && SecurityProblem(mode, port).isEmpty())
        add(QString::number(port) + '|' + mode.toLower());
    add("587|starttls");
    add("465|tls");
    // Whole names are compared, so a listed domain does not cover its subdomains.
    if (relayHosts2525().contains(host.toLower(), Qt::CaseInsensitive))
        add("2525|starttls");
    return list;
}

// Prepares this object for a probe that carries no message. An empty result means ready; otherwise
// it is the text for the user. Mode, port and host are checked before any option is set.
QString imEmailUploadCURL::ConfigureConnection(const QString& server, int port, const QString& mode)
{
    if (!text::same(mode, "tls") && !text::same(mode, "starttls"))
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
    // NOOP asks the server for nothing but a reply, so a completed probe shows that the server
    // answers commands and still submits no sender or recipient.
    if (t.OptionCustomRequest("NOOP") != 0)
        return "The SMTP connection check could not be configured. Restart the app and try again.";
    if (t.OptionConnectionTimeout(connectingSeconds) != 0)
        return "The connection timeout could not be configured. Restart the app and try again.";
    // In libcurl this limit covers the whole transfer, connecting included. With the defaults of 4
    // and 8, a server that takes 3 seconds to connect has 5 left to answer.
    if (t.OptionTimeOut(answeringSeconds) != 0)
        return "The test timeout could not be configured. Restart the app and try again.";
    if (t.OptionVerbose(false) != 0)
        return "Safe SMTP diagnostics could not be configured. Restart the app and try again.";
    return {};
}

// The probe is an object of its own, so its no-body and NOOP options do not linger on one that
// sends mail. A failed preparation becomes -1 and its text is dropped; other values come from
// Perform, where 0 is success.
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
    if (text::same(mode, "none"))
        lines << "The selected unencrypted connection was skipped.";
    else if (QString problem = SecurityProblem(mode, port); !problem.isEmpty())
        lines << "Selected settings: " + problem;
    bool found = false;
    for (const QString& candidate : ConnectionCandidates(host, port, mode)) {
        const QString portText = candidate.section('|', 0, 0), word = candidate.section('|', 1);
        const int probePort = portText.toInt();
        const QString label = portText + " / " + SecurityLabel(word);
        // Stays -1 when the check throws, so an exception on one candidate is reported as a failed
        // test and the next one is still tried.
        int result = -1;
        try {
            result = CheckConnection(host, probePort, word);
        } catch (const RuntimeException&) {
        }
        // Port and mode must both match. With 465 and "starttls" selected, an answer from 465|tls
        // shares the port only and is proposed as an alternative. A match returns at once and
        // discards the lines gathered so far.
        if (result == 0 && probePort == port && text::same(word, mode))
            return "Connection successful. Your current settings can be used to send email. Login will be checked "
                   "when sending.";
        // The first alternative that answers ends the search, so the order of the candidates is
        // also the order of preference.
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
