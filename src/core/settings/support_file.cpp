// The file of the personal settings: its place, its opening and its tables.
#include "core/settings/support.h"

#include "core/app/app.h"
#include "core/texts/texts.h"
#include "core/util/im.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>

namespace {

struct Table {
    const char* name;
    const char* columns;
};

constexpr Table kSettingsTable = {"settings", "(keyname text, setting text)"};

// The program can start without these.
constexpr Table kOtherTables[] = {
    {"listcolumns", "(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, ListBoxName text, LinkTableName text, "
                    "DB_GUID text, GUID text, Modul text, DBTableName text, DBFieldName text, DBFieldType text, "
                    "Caption text, ControlType text, ColIndex integer, IsLink text, TableAlias text)"},
    {"list_columnwidths", "(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE,ListBoxName text, ColumnWidths text, "
                          "ModulLinkFrom text, ModulLinkTo text, LinkTable text, DB_GUID text)"},
    {"folders", "(id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL UNIQUE, FolderID text, FolderName text, Modul text, "
                "DB_GUID text)"},
};

void logTableProblem(const QString& problem)
{
    im::logError("[imSupport.EnsureSupportTables] " + problem);
}

void createIfMissing(Database& database, const Table& table)
{
    database.ExecuteSQL(QString("CREATE TABLE IF NOT EXISTS %1 %2").arg(table.name, table.columns));
}

bool listColumnsAreOutdated(Database& database)
{
    const Ref<RowSet> columns = database.TableColumns("listcolumns");
    for (const RowSet& column : *columns) {
        if (text::same(column.Column("ColumnName").StringValue(), "DB_GUID"))
            return false;
    }
    return columns->RowCount() > 0;
}

// Its rows are copies that belong to no known database; the next login fetches that database's defaults. False when
// the table's columns cannot be read: the file is then in no state to be used.
bool dropOutdatedListColumns(Database& database)
{
    try {
        if (!listColumnsAreOutdated(database))
            return true;
    } catch (const DatabaseException& error) {
        logTableProblem(error.Message);
        return false;
    }
    try {
        const QString statement = "DROP TABLE listcolumns";
        database.ExecuteSQL(statement);
        logTableProblem("Field DB_GUID is missing in SupportDB : " + statement);
    } catch (const DatabaseException& error) {
        logTableProblem("Couldn't drop table listcolumns in support database : " + error.Message);
    }
    return true;
}

QString explanationOf(const RuntimeException& error)
{
    const QString path = imSupport::file().NativePath();
    const bool unreadable =
        dynamic_cast<const DatabaseException*>(&error) &&
        (error.ErrorNumber == SQLiteDatabase::kWrongKey || error.ErrorNumber == SQLiteDatabase::kNotADatabase);
    return unreadable ? im::foreignKeyMessage(path) : path + im::nl1() + error.Message;
}

// The commits of the settings that clicks make in passing take seconds on a busy disk, on a connection of their own
// (WriteBesideEvents): with a write-ahead log the window reads the file meanwhile as it was, where the rollback journal
// kept every reader out from the commit's first sync to its last. Each end of the program gives the file back its
// rollback journal, so each start switches it again: three syncs, made during the opening beside the toolkit's start
// where it can. A file that cannot have one is used as it is; the problem is left for the window's thread to log.
bool usesWriteAheadLog(Database& database)
{
    return text::same(database.SelectValue("PRAGMA journal_mode").StringValue(), "wal");
}

void useWriteAheadLog(Database& database)
{
    try {
        if (!usesWriteAheadLog(database))
            database.ExecuteSQL("PRAGMA journal_mode = WAL");
    } catch (const DatabaseException&) {
    }
}

std::future<Ref<SQLiteDatabase>>& opening()
{
    static std::future<Ref<SQLiteDatabase>> pending;
    return pending;
}

// The connection that beginOpening made to `path`, or nil. What failed there is met again, and reported, on this
// thread.
Ref<SQLiteDatabase> openedInAdvance(const FolderItem& path)
{
    if (!opening().valid())
        return nullptr;
    Ref<SQLiteDatabase> database = opening().get();
    return database && database->DatabaseFile == path ? database : nullptr;
}

const QString kCopyPrefix = QStringLiteral("settings-");

// The folder of a copy of the settings is locked while the store that reads it lives. The kernel lets go of the lock
// however the program ends, so a copy that a killed program left is one whose lock can be had. -1 where it cannot.
int lockedFolder(const FolderItem& folder)
{
    const int descriptor =
        ::open(QFile::encodeName(folder.NativePath()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The copies of the settings, with everything stored in them, are not left in the temporary folder by a program that
// ended without its end; those that another running program reads stay.
void removeLeftCopies(const FolderItem& temporary)
{
    for (const FolderItem& folder : temporary.Children()) {
        if (!folder.Name().startsWith(kCopyPrefix))
            continue;
        const int descriptor = lockedFolder(folder);
        if (descriptor < 0)
            continue;
        try {
            folder.RemoveFolderAndContents();
        } catch (const RuntimeException& error) {
            im::logError("[imSupport.imFolderCheck] A copy of the support database left behind stays: " +
                         error.Message);
        }
        ::close(descriptor);
    }
}

} // namespace

Ref<SQLiteDatabase> imSupport::openedFromACopy()
{
    // A program that ended without its end, as by a kill, leaves the file with its write-ahead log, whose last
    // settings are in the log alone; where the folder can no longer be written the engine cannot make the log's index
    // beside it, and opens neither. A copy of both in the user's own temporary folder gives every setting, and the
    // program stores nothing there: its writes fail as those of a file that cannot be written.
    const FolderItem log = file().Parent().Child("im.support.rsd-wal");
    if (!log.Exists())
        return nullptr;
    try {
        const FolderItem temporary = SpecialFolder::Temporary();
        removeLeftCopies(temporary);
        // The folder is locked before it takes a name that another program would look for.
        const QString name = kCopyPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
        FolderItem folder = temporary.Child('.' + name);
        folder.CreateFolder();
        m_writing.copyFolder = folder;
        folder.makePrivate();
        m_writing.copyLock = lockedFolder(folder);
        if (m_writing.copyLock < 0)
            throw IOException(QString("Could not lock the folder \"%1\"").arg(folder.NativePath()), errno);
        folder.SetName(name);
        m_writing.copyFolder = folder;
        file().CopyTo(folder.Child(file().Name()));
        log.CopyTo(folder.Child(log.Name()));
        const auto database = makeRef<SQLiteDatabase>();
        database->DatabaseFile = folder.Child(file().Name());
        database->EncryptionKey = im::CryptoKey();
        database->Connect();
        database->ExecuteSQL("PRAGMA query_only = ON");
        m_writing.writesRefused = true;
        im::logError("[imSupport.imFolderCheck] The support database and its write-ahead log cannot be written where "
                     "they are: their settings are read from a copy, and none is stored.");
        return database;
    } catch (const RuntimeException& error) {
        im::logError("[imSupport.imFolderCheck] The support database could not be read from a copy: " + error.Message);
        return nullptr;
    }
}

void imSupport::beginOpening()
{
    const FolderItem path = file();
    if (opening().valid() || !path.Exists())
        return;
    opening() = std::async(std::launch::async, [path]() -> Ref<SQLiteDatabase> {
        try {
            const auto database = makeRef<SQLiteDatabase>();
            database->DatabaseFile = path;
            database->EncryptionKey = im::CryptoKey();
            database->CreateDatabase();
            useWriteAheadLog(*database);
            return database;
        } catch (...) {
            return nullptr;
        }
    });
}

void imSupport::endOpening()
{
    if (opening().valid())
        opening().get();
}

FolderItem imSupport::file()
{
    return im::imGetDataFolderItem().Child("im.support.rsd");
}

bool imSupport::imFolderCheck()
{
    const FolderItem folder = file().Parent();
    const bool existed = file().Exists();
    // Only the program's own writes of its settings (WriteBesideEvents) hold the file's lock, each for one commit: the
    // window's thread waits for it as for any of the program's own writers, where it gives up on another program's.
    const auto windowWaitsForCommits = [](SQLiteDatabase& database) {
        database.WindowBusyTimeoutMs = database.BusyTimeoutMs;
        database.WindowBusyTimeoutMsWhileLockKept = database.BusyTimeoutMs;
    };
    if (Ref<SQLiteDatabase> opened = openedInAdvance(file()); opened && existed) {
        SupportDB = std::move(opened);
        windowWaitsForCommits(*SupportDB);
        return true;
    }
    try {
        const auto database = makeRef<SQLiteDatabase>();
        database->DatabaseFile = file();
        database->EncryptionKey = im::CryptoKey();
        if (!folder.Exists()) {
            folder.CreateFolder();
            folder.makePrivate();
            App().IsFirstStart = true;
        }
        database->CreateDatabase();
        windowWaitsForCommits(*database);
        SupportDB = database;
        return true;
    } catch (const RuntimeException& error) {
        if (Ref<SQLiteDatabase> copy = existed ? openedFromACopy() : nullptr) {
            windowWaitsForCommits(*copy);
            SupportDB = std::move(copy);
            return true;
        }
        const QString headline =
            existed ? arbStrings::ARB_Unable_to_connect_to_Pre() : arbStrings::ARB_Unable_to_create_prefere();
        im::logError("[imSupport.imFolderCheck] " + headline + ": " + error.Message);
        im::imMessageBox(headline + im::nl2() + explanationOf(error), im::kStopIcon);
        return false;
    }
}

bool imSupport::EnsureSupportTables()
{
    try {
        createIfMissing(*SupportDB, kSettingsTable);
    } catch (const DatabaseException& error) {
        im::imMessageBox(arbStrings::Couldnt_create_table_se() + " : " + explanationOf(error));
        return false;
    }

    if (!dropOutdatedListColumns(*SupportDB))
        return false;
    for (const Table& table : kOtherTables) {
        try {
            createIfMissing(*SupportDB, table);
        } catch (const DatabaseException& error) {
            logTableProblem(
                QString("Couldn't create table %1 in support database : %2").arg(table.name, error.Message));
        }
    }
    // Switched already where the file was opened beside the start (useWriteAheadLog).
    try {
        if (!usesWriteAheadLog(*SupportDB))
            SupportDB->ExecuteSQL("PRAGMA journal_mode = WAL");
    } catch (const DatabaseException& error) {
        logTableProblem("The support database keeps its rollback journal: " + error.Message);
    }
    return true;
}
