// Sending one e-mail over SMTP: the rules for the mail settings and the texts of a failed send, the delivery report
// that is kept from the protocol lines (never credentials, content or the server's own words), the mail log, the
// transfer's progress text, and the connection test that proposes a secure port. One object carries one send or one
// test; the rules are static and may run on any thread.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/system/smtp.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

class imEmailUploadCURL {
public:
    imEmailUploadCURL();
    virtual ~imEmailUploadCURL() = default;

    // The settings rules.
    static QString ResolveSecurity(const QString& storedMode, bool oldSSL, int port);
    static int SecurityIndex(const QString& mode);
    static QString SecurityAt(int index);
    static QString SecurityLabel(const QString& mode);
    static QString SecurityProblem(const QString& mode, int port);
    // A port as typed: one to five digits after trimming, from 1 to 65535. `port` gets the value read, 0 if none.
    static bool TryMailPort(const QString& text, int& port);
    static QString ServerHost(const QString& server);
    // Why the server text gives no host: empty when it gives one, else one message for an empty text and for a host
    // with a port, path or address around it alike.
    static QString ServerHostProblem(const QString& server);
    static QString SenderAddress(const QString& address);
    static QString MailboxKey(const QString& address);
    static QString FailureReason(int result);
    static QString FailureMessage(const QString& server, int port, const QString& mode, int result, int reply);

    // Empty when the handle is ready to perform, else the message to show. Prepares the delivery report first.
    virtual QString ConfigureMail(MailMessage* message, const QString& server, int port, const QString& mode,
                                  bool copyToSender, const QString& senderAddress);
    // A send that moves no byte either way for so long ends as timed out, so that a server that stops answering cannot
    // hold the window that waits for it; 60 seconds unless set. Safe from any thread.
    static void setStallSeconds(int seconds);
    // Adds the sender as a hidden recipient unless it receives the message already.
    static QString EnsureSenderCopy(MailMessage* message, const QString& senderAddress, const QString& senderName,
                                    bool copyWanted);
    // libcurl's result; the last SMTP reply code after it.
    int Perform();
    int GetInfoResponseCode() const { return m_transfer.ResponseCode(); }

    // Replaces the mail log with the report of this attempt; a log that cannot be written is skipped.
    virtual void WriteDiagnostic(const QString& server, int port, const QString& mode, int result, int reply);
    virtual QString DeliveryReport(int result, int reply) const;
    // Where the mail log goes: "email.log" in the database's "temp" folder, else in the user's own temporary folder.
    static FolderItem MailLogFile();

    // The connection test.
    static QStringList ConnectionCandidates(const QString& server, int port, const QString& mode);
    virtual QString ConfigureConnection(const QString& server, int port, const QString& mode);
    virtual int CheckConnection(const QString& server, int port, const QString& mode);
    virtual QString TestConnections(const QString& server, int port, const QString& mode);
    // How long the test gives each port to connect and greet, and to answer in all: 4 and 8 seconds unless set, so that
    // a server that says nothing cannot keep the test waiting. Safe from any thread.
    static void setConnectionTestSeconds(int connecting, int answering);
    // The hosts of an outside sending service that also takes STARTTLS on port 2525, which the test then tries too.
    // The personal settings set them (none by default). Safe from any thread.
    static void setRelayHosts2525(const QStringList& hosts);
    static QStringList relayHosts2525();

    // One libcurl debug message, for the report.
    virtual void CaptureProtocol(int type, const QByteArray& data);

    // The latest status for the window; taking it empties it. Safe from any thread.
    QString takeProgressMessage();
    void setProgressMessage(const QString& text);

    SMTPTransfer& transfer() { return m_transfer; }

    // The report state, for what shows it.
    bool reportIncomplete() const { return mReportIncomplete; }
    const QStringList& reportEvents() const { return mReportEvents; }
    const QStringList& reportRoles() const { return mReportRoles; }
    const std::vector<int>& reportAccepted() const { return mReportAccepted; }
    const std::vector<int>& reportRejected() const { return mReportRejected; }
    const QString& reportAuth() const { return mReportAuth; }
    const QString& reportAuthMethod() const { return mReportAuthMethod; }
    const QString& reportTLS() const { return mReportTLS; }

private:
    // FailureReason, or the recipients' refusal where the transfer failed on a refusing reply of the server.
    static QString FailureReasonWithReply(int result, int reply);
    void PrepareDeliveryReport(const MailMessage* message, const QString& server, int port, const QString& mode,
                               bool copyRequested, const QString& senderAddress);
    void ConsumeReportChunk(const QByteArray& data, QByteArray& buffer, bool& dropping, int type);
    void ConsumeReportLine(int type, const QString& line);
    void QueueReportCommand(const QString& tag);
    void AddReportEvent(const QString& text);
    void AddReportRecipient(const QString& address, const QString& role);
    int ReportRecipientIndex(const QString& key) const;
    QString SafeReportValue(const QString& value) const;
    // URL, port, security level and, unless unencrypted, the certificate checks; the message of the failed step.
    QString ConfigureServer(const QString& host, int port, const QString& mode);
    void onSentLine(const QString& line);
    void onReply(const QString& line);

    SMTPTransfer m_transfer;
    std::mutex m_progressLock;
    QString m_progressMessage;

    bool mReportActive = false;
    QStringList mReportEvents, mReportKeys, mReportRoles, mReportCommands;
    std::vector<int> mReportAccepted, mReportRejected;
    QByteArray mReportTextBuffer, mReportInBuffer, mReportOutBuffer;
    bool mReportDropText = false, mReportDropIn = false, mReportDropOut = false;
    QString mReportAuth, mReportAuthMethod, mReportTLS;
    QString mReportSecret, mReportSecretEncoded, mReportSender, mReportHost, mReportMode, mReportStart, mReportCopyKey;
    int mReportPort = 0;
    bool mReportCopyRequested = false;
    qint64 mReportUploaded = 0, mReportTotal = 0;
    bool mReportIncomplete = false, mReportDesynced = false, mReportData = false, mReportMessageAccepted = false;
    bool mReportStartTLS = false;
};
