// A connection as it is remembered: seven fields, each followed by a comma, and then the wrapped password, if any.
// Always read such a text with parse(), because the file path may itself hold commas.
#pragma once

#include <QString>

struct RecentConnection {
    QString databaseName;
    QString host;
    QString port;
    QString typeName;
    QString prefix;
    QString dataSource;
    QString filePath;
    // For im::pwDecrypt.
    QString wrappedPassword;

    static RecentConnection parse(const QString& text);
    QString toText() const;

    // Passwords play no part. Paths are compared exactly and all else ignoring case.
    bool isSameAs(const RecentConnection& other) const;
};
