// What the whole program shares about this run, as plain members of App(). Nothing here is saved. Main thread only.
#pragma once

#include "platform/base/files/folder_item.h"
#include "platform/base/ref.h"

class imColorPanel;

struct AppState {
    // The data folder did not exist when the program started.
    bool IsFirstStart = false;
    // This run began as a restart (only until start-up is over), or a restart is under way.
    bool IsRestart = false;
    bool imQuitHasBeenCalled = false;
    // A quit has stopped a job, and goes on once the code that ran the job has finished: that code tells the user
    // nothing more.
    bool imQuitFollowsJob = false;
    // The quit under way is the program's own, for a restart or for an update's installer, and waits for nobody: what
    // it would tell goes to the log.
    bool imQuitUnattended = false;

    // How the login window is to open, and whether closing the main window leads to it in place of quitting.
    bool ForceShowLoginExpanded = false;
    bool GoToLoginWindow = false;
    bool IsFileNew = false;
    bool IsFileOpen = false;
    bool IsOpenExistingConnectionByDoubleClick = false;
    bool IsOpenExistingDBByDoubleClick = false;

    // Set by the login: it is connecting; the main window of a session is shown; the first-steps window is open.
    bool imLoginInProgress = false;
    bool imSessionReady = false;
    bool imAwaitingFirstSteps = false;
    // Files that were handed to the program wait to be attached to a record.
    bool IsOpenImportFile = false;
    // While set, layout changes touch only the tables of this module.
    QString import_modul_name;

    // The program's data folder, and the sub-folders of the connected database's own folder in it; nil without a
    // session.
    FolderItem vFolderData;
    FolderItem vFolderScript;
    FolderItem vFolderTemplate;
    FolderItem vFolderDownload;
    FolderItem vFolderBackup;
    FolderItem vFolderTemp;

    // Which modules the connected database offers. Addresses are always on.
    bool vMODUL_ADDRESS = true;
    bool vMODUL_EVENT = true;
    bool vMODUL_INFO = true;
    bool vMODUL_ITEM = true;
    bool vMODUL_FINANCE = true;
    bool vMODUL_LOCATION = true;
    // Whether the menus offer the web bookings.
    bool vHasWeb = false;

    // The page that describes the newest update, once the update check has learned it.
    QString vVersionInfoURL;
    Ref<imColorPanel> colPanel;
};
