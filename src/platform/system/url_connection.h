// HTTP requests: http and https only, certificates checked, and no redirect from https to http.
#pragma once

#include "platform/base/event.h"
#include "platform/base/files/folder_item.h"

class URLConnection {
public:
    URLConnection();
    ~URLConnection();

    void SetRequestHeader(const QString& name, const QString& value);
    void ClearRequestHeaders();
    void SetRequestContent(const QByteArray& content, const QString& mimeType);

    // The body, whatever the status. Throws NetworkException if no complete answer comes. A time-out counts the
    // seconds without any data; 0 is none. User input waits meanwhile.
    QByteArray SendSync(const QString& method, const QString& url, int timeoutSeconds = 60);

    // Ends in ContentReceived or Error, never before it has returned. A request still running is dropped.
    void Send(const QString& method, const QString& url, int timeoutSeconds = 60);
    // Ends in FileReceived or Error. `file` is replaced only by a complete answer with a status of 2xx.
    void Send(const QString& method, const QString& url, const FolderItem& file, int timeoutSeconds = 60);
    // Drops the running request without any event.
    void Disconnect();

    // Of the last answer.
    int HTTPStatusCode() const;
    QString ResponseHeader(const QString& name) const;

    // Handlers may destroy the connection. `total` is -1 if unknown.
    Event<void(qint64 received, qint64 total)> ReceivingProgressed;
    Event<void(const QString& url, int status, const QByteArray& content)> ContentReceived;
    Event<void(const QString& url, int status, const FolderItem& file)> FileReceived;
    Event<void(const RuntimeException& error)> Error;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
