#include "platform/ui/app/application.h"

#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/ui/app/single_instance.h"
#include "platform/ui/app/toolkit.h"
#include "platform/ui/window/window.h"

#include <QtWidgets>

namespace {

DesktopApplication* g_current = nullptr;
bool g_insideProcessEvents = false;
int g_documentHolds = 0;

constexpr int kRecheckMs = 100;

// File managers pass paths or file addresses.
QStringList documentPaths(const QStringList& commandLine)
{
    QStringList paths;
    for (const QString& argument : commandLine.mid(1))
        if (!argument.isEmpty() && !argument.startsWith('-'))
            paths << FolderItem(argument.startsWith("file:") ? QUrl(argument).toLocalFile() : argument).NativePath();
    paths.removeAll(QString());
    return paths;
}

std::vector<FolderItem> toItems(const QStringList& paths)
{
    return std::vector<FolderItem>(paths.begin(), paths.end());
}

bool isInsideHandler()
{
    return g_insideProcessEvents || QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget();
}

} // namespace

void toolkit::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    const ScopedValue inside(g_insideProcessEvents, true);
    QCoreApplication::processEvents(flags);
}

DesktopApplication::DesktopApplication()
    : m_previous(std::exchange(g_current, this)),
      m_previousHandler(setUnhandledExceptionHandler([this](const RuntimeException& error) { report(error); }))
{}

DesktopApplication::~DesktopApplication()
{
    if (g_current != this)
        return;
    g_current = m_previous;
    setUnhandledExceptionHandler(std::move(m_previousHandler));
}

DesktopApplication* DesktopApplication::current()
{
    return g_current;
}

void DesktopApplication::setIdentity(const QString& id, const QString& displayName)
{
    m_id = id;
    QGuiApplication::setDesktopFileName(id);
    // Qt would add a display name to every window's title.
    QCoreApplication::setApplicationName(displayName);
}

void DesktopApplication::beginClaiming(const QString& id)
{
    SingleInstance::beginClaiming(id);
}

void DesktopApplication::setIcon(const QIcon& icon)
{
    QApplication::setWindowIcon(icon);
}

namespace {

// A window's Show event comes after its native window is made and before it is mapped: the icon is on it when the
// desktop first sees it, as it is on every window shown later.
class IconAtFirstWindow : public QObject {
public:
    explicit IconAtFirstWindow(std::function<QIcon()> make) : QObject(qApp), m_make(std::move(make)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
            m_make) {
            qApp->removeEventFilter(this);
            QApplication::setWindowIcon(std::exchange(m_make, {})());
            deleteLater();
        }
        return false;
    }

private:
    std::function<QIcon()> m_make;
};

} // namespace

void DesktopApplication::setIcon(std::function<QIcon()> make)
{
    qApp->installEventFilter(new IconAtFirstWindow(std::move(make)));
}

int DesktopApplication::Run()
{
    const QStringList paths = documentPaths(CommandLine());
    if (!m_id.isEmpty()) {
        m_instance = std::make_unique<SingleInstance>(m_id);
        const auto received = [self = weakRefTo(this)](const QStringList& handed) {
            bringToFront();
            self->documentsHandedOver(handed);
        };
        if (!m_instance->claim(received)) {
            if (m_instance->handOver(paths))
                return 0;
            // The holder may have ended while it was asked: its lock is then free, and this start takes its place.
            if (!m_instance->claim(received))
                qWarning().noquote() << "Another instance of the program holds" << m_id
                                     << "but does not answer; this start runs on its own.";
        }
    }
    callLater(0, this, [this, paths] { start(toItems(paths)); });
    const ScopedValue running(m_running, true);
    return QApplication::exec();
}

void DesktopApplication::start(const std::vector<FolderItem>& documents)
{
    guarded([this] { onOpening(); });
    if (documents.empty() && !m_ended)
        guarded([this] { onDocumentCreated(); });
    openDocuments(documents);
}

void DesktopApplication::openDocuments(const std::vector<FolderItem>& documents)
{
    for (const FolderItem& document : documents)
        if (!m_ended)
            guarded([&] { onDocumentOpened(document); });
}

void DesktopApplication::documentsHandedOver(const QStringList& paths)
{
    m_handedOver << paths;
    openHandedOverDocuments();
}

// A document may replace what a waiting handler works on, and its question would then be answered for another thing.
void DesktopApplication::openHandedOverDocuments()
{
    if (m_handedOver.isEmpty())
        return;
    if (!isInsideHandler() && g_documentHolds == 0) {
        openDocuments(toItems(std::exchange(m_handedOver, {})));
        return;
    }
    std::vector<FolderItem> now;
    while (!m_handedOver.isEmpty() && opensWhileBusy(FolderItem(m_handedOver.first())))
        now.emplace_back(m_handedOver.takeFirst());
    openDocuments(now);
    if (!m_handedOver.isEmpty())
        callLater(kRecheckMs, this, [this] { openHandedOverDocuments(); });
}

DesktopApplication::DocumentsHeld::DocumentsHeld()
{
    ++g_documentHolds;
}

DesktopApplication::DocumentsHeld::~DocumentsHeld()
{
    --g_documentHolds;
}

bool DesktopApplication::ModalWindowIsShown()
{
    return QApplication::activeModalWidget() != nullptr;
}

void DesktopApplication::Quit(int exitCode)
{
    if (m_quitting || RefusesQuit)
        return;
    if (callsLaterHeld())
        callLater(0, this, [this, exitCode, asker = QPointer<QWidget>(QApplication::activeModalWidget())] {
            carryOutHeldQuit(exitCode, asker);
        });
    else
        callLater(0, this, [this, exitCode] { carryOutQuit(exitCode); });
}

// Asked while a work runs beside the events, the quit came as soon as that work had ended, in the middle of what its
// caller goes on with (a message, a progress window, the database use after them), and closed what it writes to. It
// waits until no handler runs; or, asked over a modal window, until that window's own loop runs again, where the
// window is asked first, as a progress window that stops its job and quits once its caller is done.
void DesktopApplication::carryOutHeldQuit(int exitCode, const QPointer<QWidget>& asker)
{
    const bool askersLoop = asker && QApplication::activeModalWidget() == asker && !g_insideProcessEvents;
    if (isInsideHandler() && !askersLoop)
        callLater(kRecheckMs, this, [this, exitCode, asker] { carryOutHeldQuit(exitCode, asker); });
    else
        carryOutQuit(exitCode);
}

void DesktopApplication::callAfterHandler(std::function<void()> action)
{
    const int level = QThread::currentThread()->loopLevel();
    const auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, level, action = std::move(action), weak = std::weak_ptr(attempt)] {
        if (g_insideProcessEvents || QThread::currentThread()->loopLevel() > level) {
            if (const auto again = weak.lock())
                callLater(kRecheckMs, this, [again] { (*again)(); });
            return;
        }
        action();
    };
    callLater(0, this, [attempt] { (*attempt)(); });
}

void DesktopApplication::carryOutQuit(int exitCode)
{
    if (m_quitting || m_ended)
        return;
    const ScopedValue quitting(m_quitting, true);
    // The modal windows are asked first, the one in front first, whichever window was activated last: a progress
    // window stops its job and lets the quit go on once the job has ended, before a window that is not modal ends what
    // the job works on; so too where another modal window, or a message, stands over the progress window.
    auto windows = DesktopWindow::all();
    std::ranges::stable_sort(windows, {}, [modal = QApplication::activeModalWidget()](const auto& window) {
        const QWidget* shell = window->shell();
        return shell == modal ? 0 : shell->isModal() && shell->isVisible() ? 1 : 2;
    });
    const bool refused = guarded([this] { return onCancelClosing(); }) ||
                         std::ranges::any_of(windows, [](auto& window) { return !window->tryClose(true); });
    if (refused) {
        guarded([this] { onQuitCalledOff(); });
        return;
    }
    m_ended = true;
    m_exitCode = exitCode;
    m_instance.reset();
    guarded([this] { onClosing(); });
    // exit() ends every loop of the thread, and each new one at once, until the application's own loop returns.
    // Where that loop does not run (the program driven by another), every later dialog and menu would close as it
    // opens; the windows' own loops have ended with their windows.
    if (m_running)
        QCoreApplication::exit(exitCode);
}

void DesktopApplication::quitIfNoWindowIsLeft()
{
    if (!AllowAutoQuit || !DesktopWindow::all().empty())
        return;
    if (isInsideHandler())
        callLater(kRecheckMs, this, [this] { quitIfNoWindowIsLeft(); });
    else
        carryOutQuit(0);
}

void DesktopApplication::report(const RuntimeException& error)
{
    // The handler may show a message, under which a timer fails again and again.
    if (!m_reporting) {
        const ScopedValue reporting(m_reporting, true);
        if (guarded([&] { return onUnhandledException(error); }))
            return;
    }
    qWarning().noquote() << "Unhandled" << error.className() << error.Message;
}

// Clicks and keys wait until the caller is done: a second click on Save, handled beneath the first, would store twice.
void DesktopApplication::DoEvents()
{
    if (!toolkit::isPainting())
        toolkit::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QStringList DesktopApplication::CommandLine()
{
    return QCoreApplication::arguments();
}

int DesktopApplication::WindowCount()
{
    return int(DesktopWindow::all().size());
}

Ref<DesktopWindow> DesktopApplication::WindowAt(int index)
{
    const auto windows = DesktopWindow::all();
    return at(windows, index);
}

void DesktopApplication::bringToFront()
{
    if (const auto window = DesktopWindow::front())
        window->Show();
}
