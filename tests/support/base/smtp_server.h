// The mail server that tools/test starts for a run (tests/support/smtp_server.py). A test that needs it calls
// requireSMTPServer() in its set-up: without the server it fails under tools/test and CI and is skipped by hand.
//
// The test programs run at the same time and share the server, so a test that counts what was delivered holds the
// server to itself from requireSMTPServer() (or its first delivered()) until its SMTPServer is gone: another program's
// messages cannot land in between and be counted as its own.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace support {

struct DeliveredMessage {
    QByteArray data; // as the server received it after DATA
    QString from;    // the envelope's sender
    QStringList to;  // the envelope's recipients
    QString login;   // the user that logged in, empty without a login
};

struct SMTPServer {
    QString host;
    QString otherHost; // The same server under a name that its certificate does not hold.
    int startTLSPort = 0;
    int tlsPort = 0;
    QString user;
    QString password;
    QString folder;

    static std::optional<SMTPServer> fromEnvironment()
    {
        const auto variable = [](const char* name) { return qEnvironmentVariable(name); };
        SMTPServer server{variable("KALVORA_TEST_SMTP_HOST"),
                          variable("KALVORA_TEST_SMTP_OTHER_HOST"),
                          variable("KALVORA_TEST_SMTP_STARTTLS_PORT").toInt(),
                          variable("KALVORA_TEST_SMTP_TLS_PORT").toInt(),
                          variable("KALVORA_TEST_SMTP_USER"),
                          variable("KALVORA_TEST_SMTP_PASSWORD"),
                          variable("KALVORA_TEST_SMTP_FOLDER")};
        if (server.host.isEmpty() || server.startTLSPort <= 0 || server.folder.isEmpty())
            return std::nullopt;
        return server;
    }

    // What has been delivered so far; from here on, until this object and its copies are gone, no other test program
    // delivers.
    QStringList delivered() const
    {
        if (!hold)
            hold = holdDeliveries(folder);
        return QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name);
    }

    // The messages delivered after `before` (what delivered() gave earlier), waiting a little for the server's files.
    std::vector<DeliveredMessage> deliveredSince(const QStringList& before, int expected = 1) const
    {
        QElapsedTimer clock;
        clock.start();
        QStringList names;
        do {
            names = delivered();
            for (const QString& name : before)
                names.removeAll(name);
            if (names.size() >= expected)
                break;
            QThread::msleep(20);
        } while (clock.elapsed() < 5000);
        std::vector<DeliveredMessage> messages;
        for (const QString& name : names) {
            QFile envelope(folder + '/' + name), data(folder + '/' + name.chopped(5) + ".eml");
            if (!envelope.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(envelope.readAll()).object();
            DeliveredMessage message{data.readAll(), object["from"].toString(), {}, object["login"].toString()};
            for (const auto& recipient : object["to"].toArray())
                message.to << recipient.toString();
            messages.push_back(message);
        }
        return messages;
    }

    // Taken by the first delivered() (public only so that the server's fields can be given in order).
    mutable std::shared_ptr<void> hold = {};

    // One lock beside the delivered messages, taken once for the whole program however many holds it has, and let go
    // with the last of them.
    static std::shared_ptr<void> holdDeliveries(const QString& folder)
    {
        static const int lock =
            ::open(QFile::encodeName(folder + "/.deliveries.lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        static int holds = 0;
        const auto take = [](int operation) {
            while (lock >= 0 && ::flock(lock, operation) != 0 && errno == EINTR) {
            }
        };
        if (holds++ == 0)
            take(LOCK_EX);
        return {nullptr, [take](void*) {
                    if (--holds == 0)
                        take(LOCK_UN);
                }};
    }
};

// The header lines of a delivered message or of one of its parts, unfolded, by lower-case name.
inline QMap<QByteArray, QByteArray> mailHeaders(const QByteArray& message)
{
    QMap<QByteArray, QByteArray> result;
    QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    head.replace("\r\n ", " ");
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        result[line.left(colon).toLower().trimmed()] = line.mid(colon + 2).trimmed();
    }
    return result;
}

// The attachments of a multipart message: their headers and decoded bytes.
inline std::vector<std::pair<QMap<QByteArray, QByteArray>, QByteArray>> mailAttachments(const QByteArray& message)
{
    std::vector<std::pair<QMap<QByteArray, QByteArray>, QByteArray>> found;
    const QByteArray type = mailHeaders(message)["content-type"];
    if (!type.contains("boundary="))
        return found;
    const QByteArray boundary = "--" + type.split('"')[1];
    const QByteArray& joined = message;
    for (qsizetype at = joined.indexOf(boundary); at >= 0;) {
        const qsizetype next = joined.indexOf(boundary, at + boundary.size());
        if (next < 0)
            break;
        const QByteArray part = joined.mid(at + boundary.size() + 2, next - at - boundary.size() - 2);
        const auto head = mailHeaders(part);
        if (head["content-disposition"].startsWith("attachment"))
            found.emplace_back(head, QByteArray::fromBase64(part.mid(part.indexOf("\r\n\r\n") + 4)));
        at = next;
    }
    return found;
}

// Nothing when there is no server; the test then has failed or is to be skipped.
inline std::optional<SMTPServer> requireSMTPServer()
{
    auto server = SMTPServer::fromEnvironment();
    if (server) {
        server->delivered();
        return server;
    }
    const char* message = "This test needs the mail server that tools/test starts (KALVORA_TEST_SMTP_HOST and "
                          "KALVORA_TEST_SMTP_FOLDER are not set): run it through tools/test.";
    if (qEnvironmentVariableIsSet("KALVORA_TEST_SERVICES") || qEnvironmentVariable("CI") == "true")
        ADD_FAILURE() << message;
    else
        GTEST_LOG_(INFO) << message;
    return std::nullopt;
}

} // namespace support
