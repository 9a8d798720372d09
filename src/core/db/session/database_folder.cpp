/*
 * Decides which folder a database works in and keeps the note that says so. Databases are
 * identified by place strings, which are compared as plain text, so each place must be built by
 * localPlace or serverPlace. databasesWorkingIn reads a folder's places, databaseFolderNameFor
 * uses them to pick a name without writing anything, and noteDatabaseWorkingIn records the choice
 * afterwards.
 */
#include "core/db/session/database_folder.h"

#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/base/text.h"

namespace imDB {
namespace {

constexpr char kNoteName[] = "databases.txt";
constexpr int kMostFolders = 100;

QString localPlace(const QString& path)
{
    return "file:" + path;
}

QString serverPlace(const QString& kind, const QString& host, const QString& database)
{
    return kind + ":" + host + "/" + database;
}

// The value of a "Key : value" line of an older note, or nothing.
std::optional<QString> valueOf(const QString& line, const QString& key)
{
    // Only blanks may stand between key and colon, so a longer key with the same beginning does
    // not match. The first colon ends the key: "DBHost : db:3306" gives "db:3306".
    if (!line.startsWith(key))
        return std::nullopt;
    const qsizetype colon = line.indexOf(':', key.size());
    if (colon < 0 || !line.sliced(key.size(), colon - key.size()).trimmed().isEmpty())
        return std::nullopt;
    return line.sliced(colon + 1).trimmed();
}

// The note of the connection that first logged in there, which older versions left in each database's folder.
QString placeOfFirstLogin(const FolderItem& note)
{
    QString kind, name, host, path;
    for (const QString& line : note.readText().split('\n')) {
        if (const auto value = valueOf(line, "DBType"))
            kind = *value;
        else if (const auto value = valueOf(line, "DBName"))
            name = *value;
        else if (const auto value = valueOf(line, "DBHost"))
            host = *value;
        else if (const auto value = valueOf(line, "Info"))
            path = *value;
    }
    // Text files without a DBType line are no login notes and count for nothing.
    if (kind.isEmpty())
        return {};
    return text::same(kind, "SQLiteDatabase") ? (path.isEmpty() ? QString() : localPlace(path))
                                              : serverPlace(kind, host, name);
}

void writeNote(const FolderItem& folder, const QStringList& places)
{
    // The final line break adds no empty place, because reading skips empty parts.
    folder.Child(kNoteName).writeText(places.join('\n') + '\n');
}

} // namespace

QString databasePlace(const imDBProperties& connection)
{
    if (connection.DatabaseType == isType::SQLite)
        return localPlace(connection.imDBFile.NativePath());
    return serverPlace(connection.DBTypeName, connection.Host, connection.DatabaseName);
}

QStringList databasesWorkingIn(const FolderItem& folder)
{
    // Once this note exists it alone counts, and the older text files are no longer looked at.
    if (const FolderItem note = folder.Child(kNoteName); note.Exists())
        return note.readText().split('\n', Qt::SkipEmptyParts);
    QStringList places;
    for (const FolderItem& item : folder.Children()) {
        if (item.IsFolder() || !text::same(item.Extension(), "txt"))
            continue;
        try {
            if (const QString place = placeOfFirstLogin(item); !place.isEmpty() && !places.contains(place))
                places << place;
        } catch (const IOException&) {
            // A note that cannot be read names nobody.
        }
    }
    return places;
}

QString databaseFolderNameFor(const FolderItem& dataFolder, const QString& identifier, const QString& place)
{
    for (int number = 1; number <= kMostFolders; ++number) {
        const QString name = number == 1 ? identifier : identifier + "-" + QString::number(number);
        // With the identifier "shop" the names tried are "shop", "shop-2" and so on up to
        // "shop-100". If another database holds "shop" and "shop-2" does not exist yet, "shop-2"
        // is returned.
        const FolderItem folder = dataFolder.Child(name);
        // A file in its place is the login's to report.
        if (!folder.IsFolder())
            return name;
        const QStringList working = databasesWorkingIn(folder);
        if (working.isEmpty() || working.contains(place))
            return name;
    }
    return {};
}

void noteDatabaseWorkingIn(const FolderItem& folder, const QString& place)
{
    // Asked before the list is read, because the places may come from older notes. In that case
    // the note is written even if `place` is already among them, and the others are carried over,
    // since from then on the new note hides the older ones.
    const bool hasNote = folder.Child(kNoteName).Exists();
    QStringList places = databasesWorkingIn(folder);
    if (hasNote && places.contains(place))
        return;
    if (!places.contains(place))
        places << place;
    writeNote(folder, places);
}

void noteDatabaseFileMoved(const FolderItem& dataFolder, const FolderItem& moved, const FolderItem& file)
{
    const QString from = localPlace(moved.NativePath());
    const QString to = localPlace(file.NativePath());
    // Goes through all folders without stopping at a match, as more than one may name the moved
    // file. A folder that had only older notes gets its databases.txt here.
    for (const FolderItem& folder : dataFolder.Children()) {
        if (!folder.IsFolder())
            continue;
        QStringList places = databasesWorkingIn(folder);
        if (const qsizetype index = places.indexOf(from); index >= 0) {
            places[index] = to;
            writeNote(folder, places);
        }
    }
}

} // namespace imDB
