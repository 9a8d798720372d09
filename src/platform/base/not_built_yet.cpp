/*
 * Hands the message to the main thread, where the handler is chosen only when the message is
 * delivered, so one set in the meantime is already used.
 */
#include "platform/base/not_built_yet.h"

#include "platform/base/thread.h"

namespace {

std::function<void(const QString&)> g_handler;

} // namespace

bool notBuiltYet(const QString& feature)
{
    callOnMainThread([message = QString("This version does not include the feature \"%1\" yet.").arg(feature)] {
        if (g_handler)
            g_handler(message);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    });
    return false;
}

void setNotBuiltYetHandler(std::function<void(const QString&)> handler)
{
    g_handler = std::move(handler);
}
