// A real HTTPS server on loopback, with a certificate of its own made by the openssl program.
#pragma once

#include "support/base/paths.h"

#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

// Answers HTTPS requests on loopback with replies that a test sets beforehand. serve() picks one
// by the ending of the path, notes the path in requests and closes the connection, unless the
// reply is to trickle. setTrusted() changes the default TLS configuration of the whole process, so
// it has to run before a client takes its settings from there.
class HttpsServer {
public:
    struct Reply {
        QByteArray body;
        int status = 200;
        QByteArray headers;
        // With a body of 299021 bytes and 1000 missing, Content-Length says 300021, so a
        // connection closed after the body counts as cut short.
        qsizetype missingBytes = 0; // announced, but not sent
        bool trickles = false;      // the missing bytes follow very slowly
    };

    HttpsServer()
    {
        // startCommand() splits its text at spaces, so neither path may contain one.
        const auto key = support::inHome("key.pem"), certificate = support::inHome("certificate.pem");
        QProcess openssl;
        openssl.startCommand("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=test "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + certificate);
        openssl.waitForFinished();
        QFile keyFile(key);
        keyFile.open(QIODevice::ReadOnly);

        auto configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
        configuration.setLocalCertificateChain(QSslCertificate::fromPath(certificate));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            auto* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QIODevice::readyRead, [this, socket] { serve(*socket); });
        });
        // Without a port given, the system picks a free one, which host() then reports.
        m_server.listen(QHostAddress::LocalHost);
    }

    void setTrusted(bool trusted)
    {
        auto configuration = QSslConfiguration::defaultConfiguration();
        // The certificate is self-signed and so its own authority; an empty list leaves no
        // authority to vouch for it.
        configuration.setCaCertificates(trusted ? m_server.sslConfiguration().localCertificateChain()
                                                : QList<QSslCertificate>());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

    QString host() const { return QString("127.0.0.1:%1").arg(m_server.serverPort()); }

    Reply versionFile; // for any .xml file
    Reply signature;   // for any .sig file
    Reply package;     // for everything else
    QStringList requests;

private:
    void serve(QTcpSocket& socket)
    {
        // Peeking leaves an incomplete request in the buffer until a later readyRead brings its
        // blank line.
        if (!socket.peek(socket.bytesAvailable()).contains("\r\n\r\n"))
            return;
        requests << socket.readAll().split(' ').value(1);
        const QString& path = requests.last();
        const auto& reply = path.endsWith(".xml") ? versionFile : path.endsWith(".sig") ? signature : package;
        // The reply's own headers are pasted in as they are, so each has to end with its line
        // break.
        socket.write("HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\nConnection: close\r\n" +
                     reply.headers + "Content-Length: " + QByteArray::number(reply.body.size() + reply.missingBytes) +
                     "\r\n\r\n" + reply.body);
        if (reply.trickles)
            trickle(socket);
        else
            socket.disconnectFromHost();
    }

    static void trickle(QTcpSocket& socket)
    {
        // One byte every 50 ms makes 1000 missing bytes last about 50 seconds. The socket as
        // context drops the timer when it is destroyed.
        QTimer::singleShot(50, &socket, [&socket] {
            if (socket.state() == QAbstractSocket::ConnectedState && socket.write("x") == 1)
                trickle(socket);
        });
    }

    QSslServer m_server;
};
