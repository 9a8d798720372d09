/*
 * Runs one HTTP request at a time over Qt's network classes, either waiting in a local event loop
 * or reporting through the owner's events. Both ways begin in start, which drops the request
 * before it, and pass the reply through takeAnswer, which decides whether it counts as an answer.
 * A request with a file writes its bytes to disk as they arrive; otherwise they stay in the reply
 * until the end. Status and response headers outlive the reply and last until the next start,
 * while request headers and content carry over to later requests.
 */
#include "platform/system/url_connection.h"

#include "platform/base/files/streams.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/base/timer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

struct URLConnection::State {
    explicit State(URLConnection& owner) : owner(owner) {}

    QNetworkReply& start(const QString& method, const QString& url, int timeoutSeconds);
    void startLater(const QString& method, const QString& url, const FolderItem& file, int timeoutSeconds);
    void takeData();
    void takeAnswer();
    void finish(const QString& url, const FolderItem& file);
    void drop();

    URLConnection& owner;
    // Deleted later, since a handler of one of its replies may be destroying the connection.
    std::unique_ptr<QNetworkAccessManager, QScopedPointerDeleteLater> network{new QNetworkAccessManager};
    TextMap<QString> requestHeaders;
    QByteArray requestContent;

    QPointer<QNetworkReply> reply;
    // The Error event of a request that could not start, waiting for the event loop; drop cancels
    // it.
    PendingCall refusal;
    std::unique_ptr<OutputStream> output;
    // A failed write, kept until takeAnswer can throw it outside the reply's readyRead signal.
    std::exception_ptr writeFailure;

    int status = 0;
    TextMap<QString> responseHeaders;
};

QNetworkReply& URLConnection::State::start(const QString& method, const QString& url, int timeoutSeconds)
{
    drop();
    status = 0;
    responseHeaders.clear();

    const QUrl address(url.trimmed());
    if (!address.isValid() || !text::isOneOf(address.scheme(), {"http", "https"}))
        throw NetworkException(QString("\"%1\" is not an http or https address.").arg(url));
    // "\z" rather than "$", which would let "GET" with a line break after it pass into the request
    // line.
    if (!method.contains(QRegularExpression("\\A[A-Za-z]+\\z")))
        throw NetworkException(QString("\"%1\" is not an HTTP method.").arg(method));

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // In milliseconds, and counted while no bytes move, so a long download that keeps flowing is
    // not cut off.
    request.setTransferTimeout(timeoutSeconds * 1000);
    for (const auto& [name, value] : requestHeaders)
        request.setRawHeader(name.toUtf8(), value.toUtf8());

    // Qt waits for no body only if it knows that the method is HEAD, and follows redirects properly only for GET.
    if (text::same(method, "HEAD"))
        reply = network->head(request);
    else if (text::same(method, "GET") && requestContent.isEmpty())
        reply = network->get(request);
    else
        reply = network->sendCustomRequest(request, method.toUpper().toLatin1(), requestContent);
    return *reply;
}

// Throws none of start's refusals to the caller: they arrive as an Error event once control is
// back in the event loop. The file is opened only after start, whose drop would close it again,
// and so a refused address leaves it untouched.
void URLConnection::State::startLater(const QString& method, const QString& url, const FolderItem& file,
                                      int timeoutSeconds)
{
    try {
        start(method, url, timeoutSeconds);
        if (file)
            output = std::make_unique<OutputStream>(file);
    } catch (const RuntimeException& error) {
        drop();
        refusal = callLater(0, [this, message = error.Message] { owner.Error(NetworkException(message)); });
        return;
    }
    // The reply is also the receiver of these connections, which lets drop cut them all at once.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { takeData(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64 total) {
        guarded([&] { owner.ReceivingProgressed(received, total); });
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [=, this] { guarded([=, this] { finish(QString(url), FolderItem(file)); }); });
}

void URLConnection::State::takeData()
{
    if (!output || writeFailure)
        return;
    try {
        output->Write(reply->readAll());
    } catch (const IOException&) {
        writeFailure = std::current_exception();
        // Queued, because abort emits finished at once and finish would then drop the reply while
        // this call is still using it.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

// Throws unless the server has answered in full. A status that reports an error is an answer too.
void URLConnection::State::takeAnswer()
{
    // Comes first, since the abort after a failed write would otherwise be reported as a timeout.
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    const auto error = reply->error();
    status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::OperationCanceledError)
        throw NetworkException("The server did not answer in time.", QNetworkReply::TimeoutError);
    // Qt reports 404 as an error above the proxy range, and with a status of at least 400 it
    // passes as an answer. A broken protocol without any status leaves 0 and throws.
    const bool transportFailed = error <= QNetworkReply::UnknownProxyError || status < 400;
    if (error != QNetworkReply::NoError && transportFailed)
        throw NetworkException(reply->errorString(), error);
    for (const auto& [name, value] : reply->rawHeaderPairs())
        responseHeaders[name] = value;
}

void URLConnection::State::finish(const QString& url, const FolderItem& file)
{
    QByteArray content;
    try {
        // Fetches the last bytes before takeAnswer looks for a write failure. With a file this
        // empties the reply, so the content below stays empty.
        takeData();
        takeAnswer();
        content = reply->readAll();
        // Only 200 to 299 counts as a received file; a 404 becomes an Error with 404 as its code.
        // Without a file the same answer goes to ContentReceived.
        if (output && status / 100 != 2)
            throw NetworkException(QString("The server answered with status %1.").arg(status), status);
        if (output)
            output->Close();
    } catch (const RuntimeException& error) {
        drop();
        return owner.Error(error);
    }
    // Dropped before the event is raised, so that a handler can send the next request without
    // losing it here. Nothing of this object is used after the event, as the handler may destroy
    // the connection.
    drop();
    if (file)
        owner.FileReceived(url, status, file);
    else
        owner.ContentReceived(url, status, content);
}

void URLConnection::State::drop()
{
    refusal.cancel();
    output.reset();
    writeFailure = nullptr;
    // The member is emptied before abort, which emits finished. The handlers on the reply are
    // already cut, but the loop in SendSync is not, so it ends and finds no reply.
    if (QNetworkReply* dropped = std::exchange(reply, nullptr)) {
        QObject::disconnect(dropped, nullptr, dropped, nullptr);
        dropped->abort();
        dropped->deleteLater();
    }
}

URLConnection::URLConnection() : m_state(std::make_unique<State>(*this)) {}

URLConnection::~URLConnection()
{
    Disconnect();
}

void URLConnection::SetRequestHeader(const QString& name, const QString& value)
{
    // A colon or space in the name, or a line break in the value, would change where the header
    // ends.
    if (name.contains(QRegularExpression("[:\\s]")) || value.contains('\r') || value.contains('\n'))
        throw InvalidArgumentException(QString("\"%1\" cannot be sent as a header.").arg(name));
    m_state->requestHeaders[name] = value;
}

void URLConnection::ClearRequestHeaders()
{
    m_state->requestHeaders.clear();
}

void URLConnection::SetRequestContent(const QByteArray& content, const QString& mimeType)
{
    SetRequestHeader("Content-Type", mimeType);
    m_state->requestContent = content;
}

QByteArray URLConnection::SendSync(const QString& method, const QString& url, int timeoutSeconds)
{
    QNetworkReply& reply = m_state->start(method, url, timeoutSeconds);
    // Runs after the returned bytes have been read, and on every throw below.
    const ScopeExit drop([this] { Disconnect(); });
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Other events are still handled while this waits, so a handler may call Disconnect meanwhile;
    // the check below turns that into an exception.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!m_state->reply || !reply.isFinished())
        throw NetworkException("The request was interrupted.");
    m_state->takeAnswer();
    return reply.readAll();
}

void URLConnection::Send(const QString& method, const QString& url, int timeoutSeconds)
{
    m_state->startLater(method, url, {}, timeoutSeconds);
}

void URLConnection::Send(const QString& method, const QString& url, const FolderItem& file, int timeoutSeconds)
{
    m_state->startLater(method, url, file, timeoutSeconds);
}

void URLConnection::Disconnect()
{
    m_state->drop();
}

int URLConnection::HTTPStatusCode() const
{
    return m_state->status;
}

QString URLConnection::ResponseHeader(const QString& name) const
{
    return lookup(m_state->responseHeaders, name);
}
