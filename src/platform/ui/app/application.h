// The application object: start, documents handed to the program, and the end.
//
//     int main(int argc, char** argv)
//     {
//         const DesktopToolkit toolkit(argc, argv);
//         return MyApplication().Run();
//     }
#pragma once

#include "platform/base/event.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/guard.h"
#include "platform/ui/graphics/mouse_cursor.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <future>
#include <memory>

class DesktopMenuBar;
class DesktopWindow;
class QApplication;
class QWidget;
class QIcon;
class SingleInstance;

// Connects to the display. It must exist before any window, picture or timer, and outlive them.
class DesktopToolkit {
public:
    DesktopToolkit(int& argc, char** argv);
    ~DesktopToolkit();

    // Puts into the environment what the toolkit needs there. False if the toolkit will still change the environment
    // while it starts (it takes out the start-up id that a launcher gives): until then no other thread may read it.
    static bool settleEnvironment();
    // Waits for what the start goes on with on threads of its own: the fonts, the picture formats, the desktop's bus.
    // Those threads use static objects of the toolkit's libraries, which the exit of the process destroys; the end of
    // the toolkit waits for them, and so must a process that keeps the toolkit to its exit.
    void finishStarting() const;

private:
    std::unique_ptr<QApplication> m_application;
    std::future<void> m_fontConfiguration;
    std::future<void> m_pictureFormats;
    std::future<void> m_desktopBus;
};

class DesktopApplication : public Object {
public:
    // From now on, exceptions that escape a handler arrive in UnhandledException.
    DesktopApplication();
    DesktopApplication(const DesktopApplication&) = delete;
    ~DesktopApplication() override;

    // The newest application object, or null.
    static DesktopApplication* current();

    // `id` names the desktop entry and the socket on which a second start finds the first; without one every start is
    // a program of its own.
    void setIdentity(const QString& id, const QString& displayName);
    // Begins taking the lock of that identity on another thread, for Run() to find taken (or not): the lock file is
    // written through to the disk, which can take some milliseconds. Only where no other thread changes the
    // environment (DesktopToolkit::settleEnvironment).
    static void beginClaiming(const QString& id);
    static void setIcon(const QIcon& icon);
    // The icon is made when the first window is about to be shown, so that what it takes can go on beside the start.
    static void setIcon(std::function<QIcon()> make);

    // Runs the program to its end. If it is running already, hands it the documents of the command line instead.
    int Run();
    // What Run() does first, for tests that turn the event loop themselves.
    void start(const std::vector<FolderItem>& documents = {});
    // A request, carried out from the event loop: CancelClosing, then each window is asked and closed, then Closing.
    void Quit(int exitCode = 0);
    // Runs `action` from the event loop once the handler running now has returned: not from a loop or a DoEvents
    // beneath it, where the handler's work is still half done (a quit there would close what it writes to).
    void callAfterHandler(std::function<void()> action);
    bool hasEnded() const { return m_ended; }
    // What Run() returns once the program has ended: the code of the quit that ended it.
    int exitCode() const { return m_exitCode; }
    // Quits once the last window, hidden ones included, has closed and the handler that closed it has returned.
    bool AllowAutoQuit = false;
    // While set, a quit asked is refused, as the close of a modal window whose work cannot be interrupted is: held
    // until that work had ended, it would be carried out in the middle of what the work's caller goes on with.
    static inline bool RefusesQuit = false;

    // The files of a second start, opened now or, while a dialog is shown, a handler runs or a DocumentsHeld exists,
    // once that has ended.
    void documentsHandedOver(const QStringList& paths);
    // While one exists, the files of a second start wait as they do during a dialog: for work that goes on between
    // the events behind a window that is not modal, on what such a file would close or replace.
    class DocumentsHeld {
    public:
        DocumentsHeld();
        DocumentsHeld(const DocumentsHeld&) = delete;
        DocumentsHeld& operator=(const DocumentsHeld&) = delete;
        ~DocumentsHeld();
    };

    // Handles the events that are waiting, except the user's input.
    static void DoEvents();
    static QStringList CommandLine();

    // From front to back, hidden ones too.
    static int WindowCount();
    static Ref<DesktopWindow> WindowAt(int index);
    // Raises and activates the foremost visible window.
    static void bringToFront();

    static MouseCursor Cursor() { return Cursors::applicationCursor(); }
    static void SetMouseCursor(MouseCursor cursor) { Cursors::setApplicationCursor(cursor); }

    // Opening comes first; then DocumentOpened for each file of the command line, or else DocumentCreated.
    Event<void()> Opening;
    Event<void()> DocumentCreated;
    // Also for the files of a second start, which wait while a dialog is shown or a handler is running.
    Event<void(const FolderItem& item)> DocumentOpened;
    // True keeps the program running.
    Event<bool()> CancelClosing;
    Event<void()> Closing;
    // The program goes on either way; false has the exception printed.
    Event<bool(const RuntimeException& error)> UnhandledException;

    virtual void onOpening() { Opening(); }
    virtual void onDocumentCreated() { DocumentCreated(); }
    virtual void onDocumentOpened(const FolderItem& item) { DocumentOpened(item); }
    virtual bool onCancelClosing() { return CancelClosing(); }
    // A quit that CancelClosing or one of the windows refused; the program goes on as before the request.
    virtual void onQuitCalledOff() {}
    virtual void onClosing() { Closing(); }
    virtual bool onUnhandledException(const RuntimeException& error) { return UnhandledException(error); }
    // Whether a file of a second start may be opened while a dialog is shown or a handler runs, because what it
    // goes into is open for it then. Such files are opened at once, in order, until one must wait.
    virtual bool opensWhileBusy(const FolderItem&) { return false; }
    // Whether a window is shown modally, which takes the input of all others.
    static bool ModalWindowIsShown();

private:
    friend class DesktopWindow;

    void openDocuments(const std::vector<FolderItem>& documents);
    void openHandedOverDocuments();
    void carryOutQuit(int exitCode);
    void carryOutHeldQuit(int exitCode, const QPointer<QWidget>& asker);
    void quitIfNoWindowIsLeft();
    void report(const RuntimeException& error);

    DesktopApplication* m_previous;
    UnhandledExceptionHandler m_previousHandler;
    std::unique_ptr<SingleInstance> m_instance;
    QString m_id;
    QStringList m_handedOver;
    bool m_running = false;
    bool m_quitting = false;
    bool m_ended = false;
    int m_exitCode = 0;
    bool m_reporting = false;
};
