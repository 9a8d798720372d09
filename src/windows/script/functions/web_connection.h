// The connection that HTTP script functions work on: a handle of its own and a probe for an address's headers.
#pragma once

#include "platform/system/url_connection.h"

class imURLConnection : public URLConnection {
public:
    imURLConnection();

    // Made on the first reading, and the same ever after.
    QString guid();

    // Whether the address answers a HEAD request with a status within the time-out (at least a second). The event
    // loop runs meanwhile.
    bool imHasHeaders(const QString& url, int timeoutSeconds);

    bool imHeadersActive = false;
    bool imHeadersWaiting = false;
    bool imHeadersReceived = false;

private:
    QString mguid;
};
