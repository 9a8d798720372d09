/*
 * Turns Qt's event loop by hand between checks of a condition, so that a test can wait without
 * entering exec().
 */
#include "support/base/event_loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace support {

void startEventLoop()
{
    // Static, as QCoreApplication keeps references to them for as long as it lives.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own statics would be gone by then.
    [[maybe_unused]] static auto* application = qApp ? qApp : new QCoreApplication(argc, argv);
}

bool eventually(const std::function<bool()>& condition, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
        QCoreApplication::processEvents();
        // processEvents() leaves out deleteLater() when no event loop is running, so those
        // deletions are delivered here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void processEventsFor(int milliseconds)
{
    std::ignore = eventually([] { return false; }, milliseconds);
}

} // namespace support
