/*
 * Finds the program that xdg-mime names as the default for a MIME type, and starts it without
 * files. The id that xdg-mime prints is looked up in the XDG application folders, and the Exec key
 * of the entry found there gives the program, which must be executable. A failure in these steps
 * gives no application, while a failed package lookup only leaves the version empty. Launching
 * splits the stored Exec line again, so the keys must stay with the application.
 */
#include "platform/system/desktop_applications.h"

#include "platform/system/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace desktop {

namespace {

// In order of precedence: the user's own folder comes first, so that an entry there hides one of
// the same name from the system.
QStringList applicationFolders()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + "/.local/share";
    QStringList folders{home + "/applications"};
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
        folders << dir + "/applications";
    return folders;
}

// An id such as "libreoffice-writer.desktop" may also stand for "libreoffice/writer.desktop".
QString entryFileOf(const QString& id)
{
    if (id.isEmpty() || id.contains('/') || id.startsWith('.'))
        return {};
    QStringList names{id};
    // One dash at a time becomes a slash: "a-b-c.desktop" also gives "a/b-c.desktop" and
    // "a-b/c.desktop".
    for (qsizetype dash = id.indexOf('-'); dash > 0; dash = id.indexOf('-', dash + 1))
        names << QString(id).replace(dash, 1, '/');
    for (const QString& folder : applicationFolders())
        for (const QString& name : names)
            if (QFile::exists(folder + '/' + name))
                return folder + '/' + name;
    return {};
}

std::map<QString, QString> readEntry(const QString& file)
{
    QFile entry(file);
    std::map<QString, QString> keys;
    if (!entry.open(QFile::ReadOnly))
        return keys;
    bool inGroup = false;
    for (const QByteArray& raw : entry.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as those of desktop actions, have a Name and an Exec of their
            // own, which must not mix with these.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        // The first equals sign divides, so "Exec=env A=1 writer" keeps "env A=1 writer" as its
        // value.
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || line.startsWith('#') || equals < 1)
            continue;
        const QString key = line.left(equals).trimmed();
        // Translations such as "Name[de]" are left out, and of a repeated key the first value
        // stays.
        if (!key.contains('[') && !keys.count(key))
            keys[key] = line.mid(equals + 1).trimmed();
    }
    return keys;
}

// The words of an Exec line, with quotes undone and field codes such as %f dropped.
QStringList commandOf(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    // Set by a quote too, so that "" counts as a word although it adds no character.
    bool inWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            word += exec[++i];
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    QStringList result;
    for (const QString& each : words) {
        if (each.size() == 2 && each[0] == '%')
            continue;
        result << QString(each).replace("%%", "%");
    }
    return result;
}

QString packageVersion(const QString& file)
{
    const auto owner = process::run("dpkg-query", {"-S", file}, 10000);
    if (!owner.finished || owner.exitCode != 0)
        return {};
    // dpkg-query answers "package: path", or "a, b: path" where several packages share the path;
    // the latter names no single owner and gives no version.
    const QString package = QString::fromUtf8(owner.output).section(':', 0, 0).trimmed();
    if (package.isEmpty() || package.contains(','))
        return {};
    const auto version = process::run("dpkg-query", {"-W", "-f=${Version}", package}, 10000);
    return version.finished && version.exitCode == 0 ? QString::fromUtf8(version.output).trimmed() : QString();
}

} // namespace

std::optional<Application> defaultApplication(const QString& mimeType)
{
    // xdg-mime would take a leading dash for an option.
    if (mimeType.isEmpty() || mimeType.startsWith('-'))
        return std::nullopt;
    const auto query = process::run("xdg-mime", {"query", "default", mimeType}, 10000);
    if (!query.finished || query.exitCode != 0)
        return std::nullopt;
    Application application;
    application.id = QString::fromUtf8(query.output).trimmed().section('\n', 0, 0).section(';', 0, 0);
    application.entryFile = entryFileOf(application.id);
    if (application.entryFile.isEmpty())
        return std::nullopt;
    application.keys = readEntry(application.entryFile);
    // A missing key is added with an empty value here, so an entry without Exec ends at the empty
    // command below.
    application.name = application.keys["Name"];
    const QStringList command = commandOf(application.keys["Exec"]);
    if (command.isEmpty())
        return std::nullopt;
    application.program =
        QDir::isAbsolutePath(command.first()) ? command.first() : QStandardPaths::findExecutable(command.first());
    if (application.program.isEmpty() || !QFileInfo(application.program).isExecutable())
        return std::nullopt;
    application.version = packageVersion(application.entryFile);
    return application;
}

bool launch(const Application& application)
{
    QStringList command = commandOf(application.keys.count("Exec") ? application.keys.at("Exec") : QString());
    if (command.isEmpty() || application.program.isEmpty())
        return false;
    // The program's resolved path stands in for the first word, and startDetached puts it in front
    // itself.
    command.removeFirst();
    return process::startDetached(application.program, command) != 0;
}

} // namespace desktop
