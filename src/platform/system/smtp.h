// Mail over SMTP: a message with its envelope, headers, plain text and attachments, and one transfer of it on a
// libcurl handle. The transfer reports the protocol lines and the upload as they happen, on the thread that performs.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct MailAddress {
    QString address;
    QString name;
    // "address", or "name <address>" when there is a name.
    QString text() const;
};

struct MailAttachment {
    QByteArray data;
    QString name;
    QString mimeType;
};

class MailMessage {
public:
    // Each throws InvalidArgumentException for an address that is not one bare address, or for a control character in
    // the address or the name, since either would add headers or commands to what goes on the wire.
    void SetFrom(const QString& address, const QString& name = {});
    void AddReplyTo(const QString& address, const QString& name = {});
    void AddTo(const QString& address, const QString& name = {});
    void AddCC(const QString& address, const QString& name = {});
    // Only in the envelope, never in a header.
    void AddBCC(const QString& address, const QString& name = {});
    // Throws InvalidArgumentException for a control character.
    void SetSubject(const QString& subject);
    // Line ends of any kind become CRLF on the wire.
    void SetPlainText(const QString& text) { m_text = text; }
    void AddAttachment(const QByteArray& data, const QString& name, const QString& mimeType = {});

    QString FromEmail() const { return m_from.address; }
    // Copies, one text per recipient.
    QStringList TOs() const { return texts(m_to); }
    QStringList CCs() const { return texts(m_cc); }
    QStringList BCCs() const { return texts(m_bcc); }
    QString Subject() const { return m_subject; }
    QString PlainText() const { return m_text; }
    const std::vector<MailAttachment>& Attachments() const { return m_attachments; }
    // The addresses of the envelope: To, Cc and Bcc.
    QStringList envelopeRecipients() const;

    QString SMTPServer;
    QString SMTPUsername;
    QString SMTPPassword;
    bool UseSSL = false;

    // The message as it goes after DATA, with CRLF line ends, a Date of `now` and a new Message-ID.
    QByteArray mimeText(const QDateTime& now = QDateTime::currentDateTime()) const;

    // Whether the text holds a character below 32 or DEL.
    static bool hasControlCharacter(const QString& text);
    // Whether the text, trimmed, is one bare address, as every header and the envelope take it.
    static bool isAddress(const QString& address);

private:
    static MailAddress checked(const QString& address, const QString& name);
    static QStringList texts(const std::vector<MailAddress>& list);

    MailAddress m_from;
    std::vector<MailAddress> m_replyTo, m_to, m_cc, m_bcc;
    QString m_subject;
    QString m_text;
    std::vector<MailAttachment> m_attachments;
};

// One libcurl easy handle. Each setter returns libcurl's result, which LastError() keeps until the next one.
class SMTPTransfer {
public:
    SMTPTransfer();
    ~SMTPTransfer();
    SMTPTransfer(const SMTPTransfer&) = delete;
    SMTPTransfer& operator=(const SMTPTransfer&) = delete;

    // Envelope, credentials (only with a user name) and the upload of the message; false when a setting failed or the
    // message has no sender or no recipient.
    bool SetupEmail(const MailMessage& message);

    int OptionURL(const QString& url);
    int OptionPort(int port);
    // libcurl's levels: 0 none, 3 required for the whole session.
    int OptionUseSSL(int level);
    // Trusts the authorities of SSL_CERT_FILE when it is set, else libcurl's own store of the system's.
    void UseSystemCertificates();
    int OptionSSLVerifyHost(int value);
    int OptionSSLVerifyPeer(int value);
    int OptionVerbose(bool on);
    int OptionNoBody(bool on);
    int OptionCustomRequest(const QString& request);
    int OptionConnectionTimeout(int seconds);
    int OptionTimeOut(int seconds);
    // Ends the transfer with libcurl's timeout when the server takes longer to answer a command, or when not one byte
    // goes either way for so long.
    int OptionStallTimeout(int seconds);
    int LastError() const { return m_lastError; }
    int OptionSSLVerifyHost() const { return m_verifyHost; }
    int OptionSSLVerifyPeer() const { return m_verifyPeer; }

    // libcurl's result code, 0 for success.
    int Perform();
    // The last SMTP reply code, 0 when none came.
    int ResponseCode() const;

    // Raised during Perform on its thread: libcurl's info type (0 text, 1 header in, 2 header out, 3 to 6 data) and
    // the raw bytes. Exceptions must not leave it.
    std::function<void(int type, const char* data, size_t size)> DebugMessage;
    // Raised during Perform; true cancels. `uploadTotal` is 0 while unknown.
    std::function<bool(qint64 uploadTotal, qint64 uploadNow)> Progress;

private:
    struct State;
    std::unique_ptr<State> m_state;
    int m_lastError = 0;
    int m_verifyHost = 2;
    int m_verifyPeer = 1;
};
