// The login window's way to a database on a server, as a user fills it in, and the local copy that downloading such a
// database leaves in the download folder.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QString>

namespace support {

// What the Details tab is filled in with.
struct ServerDetails {
    QString type; // the entry of the database type menu, "MySQL Server" or "CubeSQLServer"
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString prefix = "im_"; // empty: the field is left alone, and its hint holds
};

// Opens the login window's Details tab and types the details into it; connecting is the caller's.
void fillInServerLogin(const ServerDetails& details);

// Waits until the download folder holds one file, a local database, and gives it; the test fails and gets nothing
// when something else arrives or nothing does within a minute.
FolderItem awaitDownloadedDatabase();

} // namespace support
