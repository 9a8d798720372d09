// Reads a connection link file (".kvadblink"), which imDBProperties::SaveAsLinkFile writes.
#pragma once

#include <QString>

class FolderItem;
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

    // Throws a RuntimeException whose message is for the user and names the file.
    static LinkFile read(const FolderItem& file);

    // Makes it the last connection, which the login window takes up.
    void copyTo(imSupport& settings) const;
};
