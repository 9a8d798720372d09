// The programs that the desktop opens files with, found through their desktop entries.
#pragma once

#include <QString>

#include <map>
#include <optional>

namespace desktop {

struct Application {
    // Such as "writer.desktop".
    QString id;
    QString entryFile;
    QString name;
    // The full path of the program that the entry starts.
    QString program;
    // Of the Debian package that installed the entry; empty if no package did.
    QString version;
    // The keys of the entry's [Desktop Entry] group, without translations.
    std::map<QString, QString> keys;
};

// The desktop's default program for a MIME type, as xdg-mime names it; none if there is none, or its entry or
// program is missing.
std::optional<Application> defaultApplication(const QString& mimeType);

// Starts the program on its own, without files; whether it could be started.
bool launch(const Application& application);

} // namespace desktop
