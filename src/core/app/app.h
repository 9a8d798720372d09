// The application object App(): start-up, documents handed over by the desktop, quitting, and the state of the run.
// It always exists, so its flags can be used without starting it. Tests start it with support/running_app.h.
#pragma once

#include "core/app/app_state.h"
#include "core/modules.h"

#include <QDateTime>
#include <QStringList>

#include <deque>
#include <memory>

class AppWindows;
class PrinterSetup;

class KalvoraApp : public AppState {
public:
    // Also the name of the data folder.
    static inline const QString kAppName = QStringLiteral("Kalvora.pro");

    static constexpr int MajorVersion = 1;
    static constexpr int MinorVersion = 0;
    static constexpr int NonReleaseVersion = 1;
    // 0 development, 1 alpha, 2 beta, 3 final.
    static constexpr int StageCode = 3;
    // The looks that depend on the system's version all ask whether this is above 9.
    static constexpr int OSXVersion = 15;
    static QString Version();
    static QDateTime BuildDateTime();

    struct Options {
        QStringList arguments = {};
        // Without the helper a restart only quits, with IsRestart set.
        bool startsHelper = true;
    };

    explicit KalvoraApp(std::unique_ptr<AppWindows> windows);
    ~KalvoraApp();

    // The events of a run, in their order. CancelClosing answers true to keep the program running.
    void Event_Opening(const Options& options);
    void Event_DocumentCreated();
    void Event_DocumentOpened(const FolderItem& item);
    // Whether a file opened with the program goes where it belongs even while a dialog waits: a file to attach,
    // while a compose window is shown to take it.
    bool takesFileWhileBusy(const FolderItem& item) const;
    // The launch's own documents have all been delivered. Further calls do nothing.
    void Event_Launched();
    bool Event_CancelClosing();
    // A window kept the program running: a later close of the main window ends the session as usual, and a restart
    // that was asked for is off.
    void Event_QuitCalledOff();
    void Event_Closing();

    // Shows the main window of an open session, or else the login window.
    void AppInitGoToLogin();
    // Attaches the files that wait, if the session is ready for them.
    void imProcessPendingImports();
    // Asks for the program to end, unless the link window refuses, and RETURNS.
    void imQuit();
    // Quits so that the helper starts the program again; callers use im::restart. False if it could not be told.
    bool requestRestart();
    // As imQuit, for a program that has handed over to another, such as an update's installer.
    void quitUnattended();
    // Goes on with a quit that a job held until it had stopped, as the quit it was: a restart stays one.
    void resumeQuit(bool restart, bool unattended);

    // True when a page setup is ready. It is asked for once in a run, unless `force` is set.
    bool doPageSetup(bool force = false);
    Ref<PrinterSetup> getPrinter() const { return m_printer; }

    // The module's vMODUL_ switch.
    bool offersModule(imModul module) const;
    // The name under which screen texts in the user's language are stored: "ENGLISH", "DEUTSCH" or "FRANÇAIS".
    QString CurrentLanguage() const;
    bool imFlatView() const;

    AppWindows& windows() const { return *m_windows; }

private:
    void loadPersonalSettings();
    void setStartMode(const QString& mode);
    void quitWithoutAsking(int exitCode = 0);
    void AppInit();
    void imInitializeHelper();

    void importDatabase(const FolderItem& file);
    enum class Copy { Made, NameTaken, Declined, Failed };
    Copy copyIntoDataFolder(const FolderItem& file, const FolderItem& copy);
    void importLink(const FolderItem& file);
    void importScript(const FolderItem& file);
    void doImportFile(const FolderItem& file);
    bool canImportNow() const;
    void setLoginExpanded(bool expanded);
    bool leaveSessionFor(bool& reason);

    std::unique_ptr<AppWindows> m_windows;
    Ref<PrinterSetup> m_printer;
    std::deque<FolderItem> m_pendingImports;
    QString m_startMode = "Undefined";
    bool m_startsHelper = false;
    bool m_launched = false;
    bool m_launchedAsRestart = false;
    bool m_helperInitialized = false;
    bool m_helperInitializing = false;
    bool m_openingLogin = false;
    bool m_processingImports = false;
};

KalvoraApp& App();

// Replace App() by a new one in its initial state, for the next run in the same process.
void resetApp(std::unique_ptr<AppWindows> windows);
// With the windows that the maker gives.
void resetApp();

// The windows stand on a floor above the application object, which gets them from this maker: the windows floor sets
// it at start-up (installProgramWindows), before the first call of App().
using WindowsMaker = std::unique_ptr<AppWindows> (*)();
void setWindowsMaker(WindowsMaker maker);
