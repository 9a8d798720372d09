#include "core/app/program.h"

#include "core/app/error_report.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "platform/base/timer.h"

Program::Program(KalvoraApp::Options options) : m_options(std::move(options))
{
    AllowAutoQuit = true;
}

Program::~Program()
{
    imDB::resetSession();
    imDB::SUPRT = nullptr;
    im::setLogsEvents(false);
    resetApp();
}

void Program::onOpening()
{
    const ScopedValue busy(m_deliveries, m_deliveries + 1);
    App().Event_Opening(m_options);
}

void Program::onDocumentCreated()
{
    deliver([] { App().Event_DocumentCreated(); });
}

void Program::onDocumentOpened(const FolderItem& item)
{
    deliver([&] { App().Event_DocumentOpened(item); });
}

bool Program::opensWhileBusy(const FolderItem& item)
{
    return App().takesFileWhileBusy(item);
}

// The launch is over when the event loop turns with no document in hand. It also turns inside their dialogs.
void Program::deliver(const std::function<void()>& event)
{
    const ScopedValue busy(m_deliveries, m_deliveries + 1);
    const ScopeExit afterwards([this] {
        callLater(0, this, [this] {
            if (m_deliveries == 0 && !hasEnded())
                App().Event_Launched();
        });
    });
    event();
}

bool Program::onCancelClosing()
{
    return App().Event_CancelClosing();
}

void Program::onQuitCalledOff()
{
    App().Event_QuitCalledOff();
}

void Program::onClosing()
{
    App().Event_Closing();
}

bool Program::onUnhandledException(const RuntimeException& error)
{
    reportUnhandledException(error);
    return true;
}
