// All that the application object asks of the program's windows, so that the core does not reach into them from many
// places, and so that its tests can stand in for them. The windows floor implements it (`ProgramWindows`, in
// windows/program_windows.h) and hands it over at start-up through setWindowsMaker.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class FolderItem;

class AppWindows {
public:
    // What the user is in the middle of.
    enum class Mode { Browse, Edit, Link, Insert, Layout };

    virtual ~AppWindows();

    // What all windows share: icons, the names of the script functions, the colour panel.
    virtual void createSharedParts() = 0;
    virtual void closeSharedParts() = 0;

    virtual bool hasMain() const = 0;
    virtual bool mainIsVisible() const = 0;
    virtual void showMain() = 0;
    // False if the window refuses. True without one.
    virtual bool closeMain() = 0;
    virtual void stopConnectionTimer() = 0;
    // Empties the detail fields of every module, unless a record or the layout is being edited.
    virtual void clearMainDetails() = 0;
    virtual Mode mode() const = 0;

    virtual bool hasLogin() const = 0;
    virtual bool loginIsVisible() const = 0;
    virtual void createLogin() = 0;
    // Runs the login window's set-up, which may connect at once.
    virtual void openLogin() = 0;
    virtual void showLogin() = 0;
    virtual void closeLogin() = 0;
    // On the very first start: makes a database and connects to it.
    virtual void createFirstDatabase() = 0;
    // Shows the list of existing databases with this one chosen.
    virtual void offerDatabase(const QString& name) = 0;

    // Asks the user about a record or link that is being edited. True if none is any more.
    virtual bool editsMayBeDiscarded() = 0;
    // Asks each open script manager about its unsaved script and closes it. True if none stays open.
    virtual bool scriptWindowsLetGo() = 0;
    virtual void closeLink() = 0;
    // After a quit that a window called off: what the quit closed of the session, while the session goes on.
    virtual void reopenAfterCalledOffQuit() = 0;

    // To the mail being composed, or else to the record that is shown.
    virtual bool attachFile(const FolderItem& file) = 0;
    // Whether a compose window is shown, which takes the files opened with the program.
    virtual bool composesMail() const = 0;
    virtual void editNewScript(const QString& code) = 0;
    // Whether the scripts that a layout file brings may run: `count` of them are new or changed (-1 when not known).
    // Nothing if the question was closed without an answer.
    virtual std::optional<bool> askWhetherScriptsOfFileRun(const FolderItem& file, qint64 count) = 0;
    // Runs `work`, a copy of the whole database file, behind the modal progress wheel with `message`: on a thread of
    // its own over the window's connection of a file, while the windows paint. Throws what the work throws.
    virtual void runBehindWheel(const QString& message, const std::function<void()>& work) = 0;
};
