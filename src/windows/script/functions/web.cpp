// HTTP requests by handle, and web addresses. The request functions answer "OK", the body or "ERROR", and the empty
// text for a handle that the run has not opened; they never raise an error into the script.
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/text.h"
#include "platform/base/timer.h"
#include "platform/system/desktop.h"
#include "platform/system/url_connection.h"
#include "platform/ui/app/application.h"
#include "windows/script/functions/topics.h"
#include "windows/script/functions/web_connection.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

imURLConnection::imURLConnection()
{
    Error.connect([this](const RuntimeException& error) {
        if (imHeadersActive) {
            imHeadersWaiting = false;
            return;
        }
        im::imMessageBox("Error: " + error.Message + im::nl1() + "Error Code : " + QString::number(error.ErrorNumber));
    });
    ContentReceived.connect([this](const QString&, int status, const QByteArray&) {
        if (imHeadersActive) {
            imHeadersReceived = status > 0;
            imHeadersWaiting = false;
        }
    });
}

QString imURLConnection::guid()
{
    if (mguid.isEmpty())
        mguid = im::GetGUID();
    return mguid;
}

bool imURLConnection::imHasHeaders(const QString& url, int timeoutSeconds)
{
    imHeadersActive = true;
    imHeadersWaiting = true;
    imHeadersReceived = false;
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = std::max(1, timeoutSeconds) * qint64(1000);
    try {
        Send("HEAD", url, timeoutSeconds);
        while (imHeadersWaiting && waited.elapsed() < limit) {
            DesktopApplication::DoEvents();
            QThread::msleep(10);
        }
    } catch (const std::exception&) {
        imHeadersReceived = false;
    }
    Disconnect();
    imHeadersActive = false;
    return imHeadersReceived;
}

namespace script {

namespace {

constexpr char kOK[] = "OK";
constexpr char kError[] = "ERROR";

// Body runs on the connection of that handle; the empty text if there is none, "ERROR" for any failure.
template <class Body>
QString onConnection(const Call& call, const QString& handle, Body body)
{
    for (const auto& connection : call.context.imURLConnections)
        if (text::same(connection->guid(), handle)) {
            try {
                return body(*connection);
            } catch (const std::exception&) {
                return kError;
            }
        }
    return {};
}

// A line end in a header or a method would start a header of its own.
bool breaksLines(const QString& text)
{
    return text.contains('\r') || text.contains('\n');
}

QString open(const Call& call)
{
    try {
        call.context.imURLConnections.push_back(makeRef<imURLConnection>());
        return call.context.imURLConnections.back()->guid();
    } catch (const std::exception&) {
        return kError;
    }
}

QString requestHeader(const Call& call, const QString& handle, const QString& name, const QString& value)
{
    return onConnection(call, handle, [&](imURLConnection& connection) -> QString {
        if (name.trimmed().isEmpty() || breaksLines(name) || breaksLines(value) || name.contains(':'))
            return kError;
        connection.SetRequestHeader(name, value);
        return kOK;
    });
}

QString basicAuthentication(const Call& call, const QString& handle, const QString& user, const QString& password)
{
    return onConnection(call, handle, [&](imURLConnection& connection) -> QString {
        const QByteArray credentials = encoding::toBase64((user + ":" + password).toUtf8());
        connection.SetRequestHeader("Authorization", "Basic " + QString::fromLatin1(credentials));
        return kOK;
    });
}

QString requestContent(const Call& call, const QString& handle, const QString& content, const QString& mimeType)
{
    return onConnection(call, handle, [&](imURLConnection& connection) -> QString {
        if (breaksLines(mimeType))
            return kError;
        connection.SetRequestContent(content.toUtf8(), mimeType);
        return kOK;
    });
}

// The character set that a "Content-Type" names, without quotes; empty where it names none.
QString characterSetOf(const QString& contentType)
{
    for (const QString& parameter : contentType.split(';').mid(1)) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals > 0 && text::same(parameter.left(equals).trimmed(), "charset")) {
            QString name = parameter.mid(equals + 1).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name.trimmed();
        }
    }
    return {};
}

// A page whose answer names no character set may name its own, in <meta charset="…"> or in <meta
// http-equiv="Content-Type" content="…; charset=…">, within its first 1024 bytes, where a browser looks for it.
QString characterSetOfPage(const QByteArray& body)
{
    static const QRegularExpression meta(R"(<meta\s[^>]*?charset\s*=\s*["']?\s*([A-Za-z0-9._:-]+))",
                                         QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype kPrescan = 1024;
    return meta.match(QString::fromLatin1(body.left(kPrescan))).captured(1);
}

// The names that web pages give Latin-1 stand for windows-1252, as in a browser, which has the euro sign and the
// typographic quotes where Latin-1 has control characters that no text holds.
QString asBrowsersReadIt(const QString& characterSet)
{
    return text::isOneOf(characterSet, {"iso-8859-1", "iso8859-1", "latin1", "l1", "us-ascii", "ascii"})
               ? "windows-1252"
               : characterSet;
}

// A body that begins with a byte order mark in the encoding that the mark names, as a browser reads it; else in the
// character set that its answer declares, or else that which an HTML page declares itself; where none is declared, or
// one that is not known, UTF-8 where the bytes are that and otherwise one character for each byte.
QString bodyText(const QByteArray& body, const QString& contentType)
{
    if (auto marked = encoding::markedText(body))
        return *std::move(marked);
    QString characterSet = characterSetOf(contentType);
    const QString type = contentType.section(';', 0, 0).trimmed();
    if (characterSet.isEmpty() && (type.isEmpty() || text::isOneOf(type, {"text/html", "application/xhtml+xml"})))
        characterSet = characterSetOfPage(body);
    if (const auto decoded = encoding::decode(body, asBrowsersReadIt(characterSet)))
        return *decoded;
    return encoding::textOfBytes(body);
}

QString sendSync(const Call& call, const QString& handle, const QString& method, const QString& url, qint64 timeout)
{
    return onConnection(call, handle, [&](imURLConnection& connection) -> QString {
        const QUrl address(url.trimmed());
        const bool web = text::isOneOf(address.scheme(), {"http", "https"});
        if (!web || method.trimmed().isEmpty() || breaksLines(method) || method.contains(' '))
            return kError;
        const QByteArray body = connection.SendSync(method, url.trimmed(), int(std::clamp<qint64>(timeout, 0, 86400)));
        return bodyText(body, connection.ResponseHeader("Content-Type"));
    });
}

QString close(const Call& call, const QString& handle)
{
    auto& connections = call.context.imURLConnections;
    for (auto found = connections.begin(); found != connections.end(); ++found)
        if (text::same((*found)->guid(), handle)) {
            try {
                (*found)->Disconnect();
                connections.erase(found);
                return kOK;
            } catch (const std::exception&) {
                return kError;
            }
        }
    return {};
}

void showUrl(const QString& url)
{
    if (!url.isEmpty())
        desktop::GotoURLAside(url, {});
}

} // namespace

void offerWeb(WindowContext& context)
{
    context.offer("htmlConnection", open);
    context.offer("htmlRequestHeader", requestHeader);
    context.offer("htmlBasicAuthentication", basicAuthentication);
    context.offer("htmlRequestContent", requestContent);
    context.offer("htmlSendSync", sendSync);
    context.offer("htmlConnectionClose", close);
    context.bind("ShowURL", showUrl);
    context.bind("UrlEncode", encoding::toUrlComponent);
}

} // namespace script
