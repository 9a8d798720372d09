#include "platform/ui/app/toolkit.h"
#include "platform/base/free_memory.h"
#include "platform/base/loaded_library.h"

#include "platform/ui/app/application.h"
#include "platform/ui/drag/drag_session.h"
#include "platform/ui/input/key_router.h"
#include "platform/ui/input/mouse_router.h"
#include "platform/ui/menus/menu_view.h"

#include <QDBusConnection>
#include <QtWidgets>
#include <fontconfig/fontconfig.h>

#include <csignal>

namespace {

bool g_painting = false;
bool g_handlingMouse = false;
QPoint g_mousePosition;

class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const KeyRouter::InTurn inTurn(receiver, event);
        const auto pass = [&] { return guarded([&] { return QApplication::notify(receiver, event); }); };
        if (event->type() == QEvent::Paint) {
            const ScopedValue painting(g_painting, true);
            return pass();
        }
        if (event->isSinglePointEvent() && receiver->isWindowType()) {
            g_mousePosition = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
            const ScopedValue handling(g_handlingMouse, true);
            return pass();
        }
        return pass();
    }
};

// Fixed windows and users' screens are laid out in pixels, so the font cannot follow the desktop's.
QFont applicationFont()
{
    constexpr int kPixelSize = 13;
    QFont font;
    font.setFamilies({"Liberation Sans", QApplication::font().family()});
    font.setPixelSize(kPixelSize);
    return font;
}

// The toolkit asks every picture format of its own whether it can read a picture before it reads one of the formats
// that it knows itself. Loading them all takes some milliseconds; they are shared by all threads.
void loadPictureFormats()
{
    QBuffer nothing;
    QImageReader(&nothing, "png").canRead();
}

void translateQtDialogs(QApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
}

} // namespace

bool DesktopToolkit::settleEnvironment()
{
    // Wayland tells a program neither where its windows are nor where the pointer is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    return !qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID");
}

DesktopToolkit::DesktopToolkit(int& argc, char** argv)
{
    // A document of some tens of megabytes that is closed leaves its memory to the next one. The allocator would give
    // it back to the system at once and have it faulted in again page by page when the next one is read; it keeps as
    // much as it settles on by itself once it has seen large blocks come and go, from the start.
    freeMemory::keepForReuse();
    // A write that would take a file past the size that the system allows this process (a limit of the login or of
    // the disk's quota) ends the process at once by default, in the middle of a save or a filing. It fails as a
    // write instead, which the database reports and undoes as on a full disk. The signal is caught rather than
    // ignored: an ignored one would be handed on to every program started from here, by whichever way, where a
    // caught one is the system's default again in it.
    struct sigaction fileTooLarge {};
    fileTooLarge.sa_handler = [](int) {};
    fileTooLarge.sa_flags = SA_RESTART;
    sigemptyset(&fileTooLarge.sa_mask);
    sigaction(SIGXFSZ, &fileTooLarge, nullptr);
    // The first window would wait for these; each takes some milliseconds. The system's font configuration is read
    // while the toolkit starts, if the environment that it reads stays as it is meanwhile.
    const auto readFontConfiguration = [] { return std::async(std::launch::async, [] { FcInit(); }); };
    if (settleEnvironment())
        m_fontConfiguration = readFontConfiguration();
    {
        // With the libraries of the display loaded, a thread beside the start loads its own without holding it up.
        const ScopeExit started(loaderTurns::toolkitHasStarted);
        m_application = std::make_unique<Application>(argc, argv);
    }
    if (!m_fontConfiguration.valid())
        m_fontConfiguration = readFontConfiguration();
    m_pictureFormats = std::async(std::launch::async, loadPictureFormats);
    // The first turn of the event loop connects to the desktop's bus for the accessibility bridge and waits for it:
    // some milliseconds, more where the bus has to be looked for. The connection is made once for the process.
    m_desktopBus = std::async(std::launch::async, [] { QDBusConnection::sessionBus(); });
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(toolkit::makeStyle());
    QApplication::setFont(applicationFont());
    translateQtDialogs(*m_application);
    m_application->installEventFilter(new MouseRouter(m_application.get()));
    m_application->installEventFilter(new KeyRouter(m_application.get()));
    menus::watchInput(*m_application);
    drags::startReceiving();
}

DesktopToolkit::~DesktopToolkit()
{
    finishStarting();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DesktopToolkit::finishStarting() const
{
    m_fontConfiguration.wait();
    m_pictureFormats.wait();
    m_desktopBus.wait();
}

namespace toolkit {

bool isPainting()
{
    return g_painting;
}

QPoint lastMousePosition()
{
    return g_mousePosition;
}

void setLastMousePosition(QPoint screenPoint)
{
    g_mousePosition = screenPoint;
}

bool isHandlingMouseEvent()
{
    return g_handlingMouse;
}

void keepUntilIdle(std::shared_ptr<const void> object)
{
    struct Keeper : QObject {
        std::shared_ptr<const void> object;
    };
    auto* keeper = new Keeper;
    keeper->object = std::move(object);
    keeper->deleteLater();
}

} // namespace toolkit
