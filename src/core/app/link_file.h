// Reads a connection link file (".kvadblink"), which imDBProperties::SaveAsLinkFile writes.
#pragma once

#include "platform/base/files/folder_item.h"

#include <QString>

#include <optional>

class imDBProperties;
class imSupport;

struct LinkFile {
    QString typeName;
    QString databaseName;
    QString prefix;
    QString host;
    QString port;
    QString dataSource;
    QString userName;
    QString password;
    // Of the present form, which nobody can change without the installation key. One of the first form can be
    // changed without it, a host name into another, so it only fills the login window in: the user connects.
    bool isSealed = true;

    // Throws a RuntimeException whose message is for the user and names the file.
    static LinkFile read(const FolderItem& file);

    // Makes it the last connection, which the login window takes up.
    void copyTo(imSupport& settings) const;
    // Whether a connection made with these properties and table prefix is the one that the file names.
    bool describes(const imDBProperties& connection, const QString& prefix) const;
};

// A link file of the first form, opened and waiting for the user to connect with what it holds; it is then written
// anew, sealed. Main thread only.
struct UnsealedLink {
    FolderItem file;
    LinkFile settings;

    static std::optional<UnsealedLink>& waiting();
    // After a login: writes the waiting file sealed if the login was to its connection, and forgets it.
    static void sealAfterLogin(const imDBProperties& connection, const QString& prefix);
};
