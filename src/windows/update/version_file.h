// The file in which the update server announces the newest version. It looks like XML, but is read by searching for its
// tags, so that a description may hold any text.
#pragma once

#include <QString>

struct VersionFile {
    static VersionFile parse(const QString& content);

    // Why `version` cannot be compared, for the user; empty if it can.
    QString versionError() const;
    // Only the third field of the version counts.
    bool isNewerThan(int build) const;

    QString version;
    QString description;
    QString changes;
    QString historyUrl;
    QString downloadUrl;
    bool isFree = false;
};

// The name under which the package at this address is stored. Empty unless it is an https address of a .deb file.
QString packageFileName(const QString& url);
