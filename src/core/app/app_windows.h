// All that the application object asks of the program's windows, so that the core does not reach into them from many
// places, and so that its tests can stand in for them. The windows floor implements it in windows/app_windows.cpp.
#pragma once

#include <QString>

class FolderItem;

class AppWindows {
public:
    // What the user is in the middle of.
    enum class Mode { Browse, Edit, Link, Insert, Layout };

    virtual ~AppWindows() = default;

    // What all windows share: icons, the names of the script functions, the colour panel.
    virtual void createSharedParts();
    virtual void closeSharedParts();

    virtual bool hasMain() const;
    virtual bool mainIsVisible() const;
    virtual void showMain();
    // False if the window refuses. True without one.
    virtual bool closeMain();
    virtual void stopConnectionTimer();
    virtual Mode mode() const;

    virtual bool hasLogin() const;
    virtual bool loginIsVisible() const;
    virtual void createLogin();
    // Runs the login window's set-up, which may connect at once.
    virtual void openLogin();
    virtual void showLogin();
    virtual void closeLogin();
    // On the very first start: makes a database and connects to it.
    virtual void createFirstDatabase();
    // Shows the list of existing databases with this one chosen.
    virtual void offerDatabase(const QString& name);

    // Asks the user about a record or link that is being edited. True if none is any more.
    virtual bool editsMayBeDiscarded();
    virtual void closeLink();

    // To the record that is shown.
    virtual bool attachFile(const FolderItem& file);
    virtual void editNewScript(const QString& code);
};
