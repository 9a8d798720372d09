#include "core/db/session/stored_files.h"

#include "core/db/backend.h"
#include "core/db/layout/layout_tables.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/im.h"
#include "core/util/logging.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"
#include "platform/sql/database.h"
#include "platform/sql/quoting.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/input/mouse.h"

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace imDB {
namespace {

FolderItem writeAttachment(const RowSet& row, const FolderItem& temp)
{
    const QString guid = row.Column("GUID").StringValue();
    const QString name = row.Column("FileName").StringValue();
    if (!FolderItem::isValidName(guid) || !FolderItem::isValidName(name))
        return {};
    const FolderItem file = temp.Child(guid).Child(name);
    // A copy that is newer than the stored file counts as edited, and is stored again with the record; one as old is
    // the stored file. An older one was written before the stored file changed, and is written again from it.
    const QDateTime modified = row.Column("FileModified").DateTimeValue();
    if (file.Exists() && !(modified.isValid() && file.ModificationDateTime() < modified))
        return file;
    const QString content = row.Column("File").StringValue();
    const bool written =
        !content.isEmpty() && im::imFileCreateFolder(file.Parent()) == 0 && im::GetFolderitemFromString(content, file);
    if (!written)
        return {};
    if (modified.isValid())
        im::imFileSetDate(file, modified, false);
    return file;
}

// A table of files that has a folder of copies.
struct FileStore {
    QString table;
    QString nameColumn;
    QString contentColumn;
    QString folder;
    QString listingSource; // the operation that lists the table and logs its failure
    QString copySource;    // the one that writes one file
    // Whether a server database's copies are written while its scripts do not run. A file's never are: its folder is
    // the one of its path, and a file put in the place of the user's own would write over the user's copies there.
    bool writtenForServerAlways;
};

// The copies of a database whose stored code is not trusted here are written once its user lets its scripts run.
bool writesCopies(const FileStore& store)
{
    if (StoredScriptsRun)
        return true;
    return store.writtenForServerAlways && imDBProps && imDBProps->DatabaseType != isType::SQLite;
}

// A stored date that cannot be read leaves the copy as it is.
bool needsWriting(const FolderItem& file, const DatabaseColumn& modified)
{
    if (!file.Exists())
        return true;
    try {
        return imFieldCalendarText(modified) > dates::sqlDateTime(file.ModificationDateTime());
    } catch (const RuntimeException& error) {
        im::logError("[imDB.imFieldCalendarText] " + file.Name() + ": " + error.Message);
        return false;
    }
}

// A table of stored code, and its columns that decide what the code does, where and when it runs; a description,
// dates and an author do not. The first is the code: a script without any runs nothing.
struct CodeTable {
    QLatin1StringView name;
    std::vector<QLatin1StringView> columns;
    bool needsCode;
};

const CodeTable kScriptTable{QLatin1StringView("scripts"),
                             {QLatin1StringView("ScriptCode"), QLatin1StringView("GUID"), QLatin1StringView("RunOn"),
                              QLatin1StringView("ControlType"), QLatin1StringView("WindowName"),
                              QLatin1StringView("ControlName"), QLatin1StringView("ScriptName")},
                             true};
// A program is written where scripts start it by its name, whatever it holds.
const CodeTable kProgramTable{
    QLatin1StringView("applescripts"), {QLatin1StringView("ScriptFile"), QLatin1StringView("ScriptName")}, false};

// Whether the table is there. The program keeps its code in tables: a view in its place, whose rows can differ from
// one reading to the next with nothing written, cannot be vouched for, and throws.
bool hasTable(Database& database, const QString& name)
{
    // The engine takes a table's name in any case.
    const auto found = database.SelectSQL(
        "SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view')", {name});
    if (found->AfterLastRow())
        return false;
    if (found->StringAt(0) != "table")
        throw DatabaseException("\"" + name + "\" is a view, whose code is not known until it is read.");
    return true;
}

// The rows read last time, in their order, with their fingerprints: a row read again as it was at its place is not
// digested again. Comparing its values costs little next to that.
using KnownRows = std::vector<std::pair<QStringList, QString>>;

void addFingerprints(Database& database, const QString& tablePrefix, const CodeTable& table, QStringList& into,
                     const KnownRows& seen, KnownRows& kept)
{
    const QString name = tablePrefix + table.name;
    if (!hasTable(database, name))
        return;
    const auto rows = database.SelectSQL("SELECT * FROM \"" + name + "\"");
    std::vector<int> columns;
    for (const QLatin1StringView column : table.columns)
        columns.push_back(rows->HasColumn(column) ? rows->ColumnIndex(column) : -1);
    if (table.needsCode && columns.front() < 0)
        return;
    for (; !rows->AfterLastRow(); rows->MoveToNextRow()) {
        QStringList values{table.name};
        for (const int column : columns)
            values << (column < 0 ? QString() : rows->StringAt(column));
        if (table.needsCode && values.at(1).trimmed().isEmpty())
            continue;
        const size_t place = kept.size();
        const QString fingerprint = place < seen.size() && seen[place].first == values
                                        ? seen[place].second
                                        : ScriptTrust::fingerprintOf(table.name, values.mid(1));
        into << fingerprint;
        kept.emplace_back(std::move(values), fingerprint);
    }
}

// What the session's own connection has written to the tables of code, counted by triggers of the connection (TEMP
// triggers, which live in the connection and never in the file) on every row that is inserted, changed or deleted
// there, whatever wrote it: a statement of the program or of a script, or a trigger of the file's that another write
// set off. With the versions of both schemas, so that a table or trigger made, dropped or altered since counts as a
// write too. Another connection's writes are told by the file's data version instead.
using CodeWrites = std::array<qint64, 3>;
constexpr auto kCodeWritesTable = "kalvora_code_writes";

// The count and the versions of both schemas, each read by a statement of its own: the engine of encrypted files is
// older than the pragmas that a query can read as tables. None where the count is not there.
std::optional<CodeWrites> countedCodeWrites(Database& database)
{
    const auto counted = database.SelectSQL("SELECT n FROM temp." + sql::identifier(kCodeWritesTable));
    if (counted->AfterLastRow())
        return std::nullopt;
    const auto version = [&database](const char* schema) {
        return database.SelectSQL(QString("PRAGMA %1.schema_version").arg(QLatin1StringView(schema)))
            ->ColumnAt(0)
            .IntegerValue();
    };
    return CodeWrites{counted->ColumnAt(0).IntegerValue(), version("main"), version("temp")};
}

// Counts from now on where it did not yet; nothing where the connection cannot, as in a transaction of its own, whose
// rollback would take the triggers away again, or on a file that it may not write.
std::optional<CodeWrites> watchCodeWrites(Database& database, const QString& tablePrefix)
{
    if (database.InTransaction())
        return std::nullopt;
    const QString counter = sql::identifier(kCodeWritesTable);
    try {
        database.ExecuteSQL("CREATE TEMP TABLE IF NOT EXISTS " + counter + " (n INTEGER NOT NULL)");
        database.ExecuteSQL("INSERT INTO temp." + counter + " (n) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM temp." +
                            counter + ")");
        for (const CodeTable* table : {&kScriptTable, &kProgramTable}) {
            const QString name = tablePrefix + table->name;
            if (!hasTable(database, name))
                continue;
            for (const char* operation : {"INSERT", "UPDATE", "DELETE"})
                database.ExecuteSQL(
                    QString("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.%3 BEGIN UPDATE %4 "
                            "SET n = n + 1; END")
                        .arg(sql::identifier(
                                 QString("%1_%2_%3").arg(kCodeWritesTable, name, QLatin1StringView(operation))),
                             QLatin1StringView(operation), sql::identifier(name), counter));
        }
        return countedCodeWrites(database);
    } catch (const DatabaseException& error) {
        static bool told = false;
        if (!std::exchange(told, true))
            im::logError("[imDB.storedCodeFingerprints] The writes to the code of the file cannot be counted, and it "
                         "is read again after each write: " +
                         error.Message);
        return std::nullopt;
    }
}

// The fingerprints of the connected file, and when they were read.
struct ReadFingerprints {
    WeakRef<imDBInterface> backend;
    QString prefix;
    std::pair<qint64, qint64> writtenMark;
    std::optional<CodeWrites> codeWrites;
    QStringList fingerprints;
    KnownRows rows;
};
ReadFingerprints lastRead;

// Whether nothing was written to the code since it was read last: no other connection wrote to the file, and what this
// one wrote, which the program knows by its count, left the code as it was. A write made while the connection's
// triggers are off (a step of the layout's upkeep) is one of the program's own statements, none of which writes code.
bool codeUnwrittenSince(Database& database, const std::pair<qint64, qint64>& mark)
{
    if (!lastRead.codeWrites || lastRead.writtenMark.first != mark.first)
        return false;
    try {
        return countedCodeWrites(database) == lastRead.codeWrites;
    } catch (const DatabaseException&) {
        // The count was taken away: the code is read again, and counted anew.
        return false;
    }
}

void reportFailure(const QString& source, const QString& message, const QString& query)
{
    im::logError("[imDB." + source + "] " + message + "\n" + query);
    System::Beep();
}

// An outdated copy stays until its replacement has been decoded and written in full.
void writeCopy(const FileStore& store, const FolderItem& file)
{
    const QString query = QString("SELECT %1, FileCreated, FileModified FROM %2 WHERE %3 = ?")
                              .arg(store.contentColumn, prefix() + store.table, store.nameColumn);
    try {
        const auto row = imDatabase->SelectChecked(query, {file.Name()});
        if (row->AfterLastRow())
            return;
        const QString content = row->StringAt(0);
        // A content that cannot be decoded is logged where it is decoded; an empty one is logged here.
        if (content.isEmpty())
            return im::logError("[imDB." + store.copySource + "] the stored file is empty: " + file.Name());
        if (!im::SaveCompressedStringAsFolderItem(content, file))
            return;
        const QDateTime created = row->Column("FileCreated").DateTimeValue();
        const QDateTime modified = row->Column("FileModified").DateTimeValue();
        if (created.isValid() && modified.isValid()) {
            im::imFileSetDate(file, created, true);
            im::imFileSetDate(file, modified, false);
        }
    } catch (const DatabaseException& error) {
        reportFailure(store.copySource, error.Message, query);
    } catch (const RuntimeException& error) {
        // A file that cannot be written must not keep the others or the login from going on.
        im::logError("[imDB." + store.copySource + "] " + file.Name() + ": " + error.Message);
    }
}

// First the list of what is missing or outdated, then the files, each read only when it is written.
void updateCopies(const FileStore& store)
{
    if (!writesCopies(store))
        return;
    const FolderItem folder = im::imGetDataFolderItem(store.folder);
    if (!folder)
        return;
    const QString query =
        QString("SELECT %1,FileModified FROM %2 ORDER BY %1").arg(store.nameColumn, prefix() + store.table);
    std::vector<FolderItem> toWrite;
    try {
        const auto stored = imDatabase->SelectChecked(query);
        for (const RowSet& row : *stored) {
            const QString name = row.StringAt(0);
            if (!isPortableFileName(name))
                continue;
            const FolderItem file = folder.Child(name);
            if (needsWriting(file, row.Column("FileModified")))
                toWrite.push_back(file);
        }
    } catch (const DatabaseException& error) {
        return reportFailure(store.listingSource, error.Message, query);
    }
    for (const FolderItem& file : toWrite)
        writeCopy(store, file);
}

QString localInfoText(const imSupport& settings, bool isLocalFile)
{
    QStringList lines{"DBType : " + settings.DBType};
    if (!isLocalFile)
        lines << "DBName : " + settings.DBDatabaseName << "DBHost : " + settings.DBHost;
    const QString dataSource = text::same(settings.DBType, "ODBC") ? settings.DBDatasource : QString();
    lines << "Prefix : " + settings.DBTablePrefix << "Info   : " + (isLocalFile ? settings.DBFilePath : dataSource)
          << "Created: " + dates::sqlDateTime(dates::now());
    return lines.join(u'\n') + u'\n';
}

} // namespace

FolderItem databaseFolder()
{
    if (!FolderItem::isValidName(DatabaseFolderName))
        return {};
    return im::imGetDataFolderItem().Child(DatabaseFolderName);
}

FolderItem imFileLoad(const QString& guid)
{
    const FolderItem temp = im::imGetDataFolderItem("temp");
    if (guid.isEmpty() || !temp.IsFolder())
        return {};
    const QString query = "SELECT GUID, FileName, FileModified, File FROM " + prefix() + "files WHERE GUID = ?";
    const auto stored = imDatabase->SelectSQL(query, {guid});
    if (!stored) {
        im::logError("[imDB.imFileLoadRows] " + imDatabase->ErrorMessage() + "\n" + query);
        return {};
    }
    for (const RowSet& row : *stored) {
        if (const FolderItem file = writeAttachment(row, temp))
            return file;
    }
    return {};
}

void imCopyTemplatesToDataFolder()
{
    updateCopies({"templates", "DotName", "DotFile", "templates", "imCopyTemplatesToDataFolderRows",
                  "imTemplateCopyRows", true});
}

void imCopyScriptsToDataFolder()
{
    updateCopies({"applescripts", "ScriptName", "ScriptFile", "scripts", "imCopyScriptsToDataFolderRows",
                  "imAppleScriptCopyRows", false});
}

QStringList storedCodeFingerprints(Database& database, const QString& tablePrefix)
{
    QStringList fingerprints;
    KnownRows kept;
    addFingerprints(database, tablePrefix, kScriptTable, fingerprints, {}, kept);
    addFingerprints(database, tablePrefix, kProgramTable, fingerprints, {}, kept);
    return fingerprints;
}

QStringList storedCodeFingerprints(bool* readAgain)
{
    Database& database = connection();
    // Within a transaction the rows written so far are not marked, and they are read each time.
    auto mark = database.WrittenMark();
    const bool sameFile = mark && lastRead.backend.lock() == imDatabase && lastRead.prefix == prefix();
    bool known = sameFile && lastRead.writtenMark == *mark;
    // After a write of the program's own, as a record saved, the code is read again only where the write reached it.
    if (sameFile && !known && codeUnwrittenSince(database, *mark)) {
        lastRead.writtenMark = *mark;
        known = true;
    }
    if (readAgain)
        *readAgain = !known;
    if (known)
        return lastRead.fingerprints;
    QStringList fingerprints;
    KnownRows kept;
    // Rows seen before count only in the same file.
    const KnownRows seen = lastRead.backend.lock() == imDatabase ? std::move(lastRead.rows) : KnownRows();
    lastRead = {};
    // Counted from before the reading, so that a write between the two reads it again next time.
    const auto codeWrites = mark ? watchCodeWrites(database, prefix()) : std::nullopt;
    if (codeWrites)
        mark = database.WrittenMark();
    addFingerprints(database, prefix(), kScriptTable, fingerprints, seen, kept);
    addFingerprints(database, prefix(), kProgramTable, fingerprints, seen, kept);
    if (mark)
        lastRead = {.backend = imDatabase,
                    .prefix = prefix(),
                    .writtenMark = *mark,
                    .codeWrites = codeWrites,
                    .fingerprints = fingerprints,
                    .rows = std::move(kept)};
    return fingerprints;
}

QString scriptFingerprint(const QString& guid, const QString& code, const QString& runOn, const QString& controlType,
                          const QString& windowName, const QString& controlName, const QString& scriptName)
{
    return ScriptTrust::fingerprintOf(kScriptTable.name,
                                      {code, guid, runOn, controlType, windowName, controlName, scriptName});
}

QString programFingerprint(const QString& name, const QString& content)
{
    return ScriptTrust::fingerprintOf(kProgramTable.name, {content, name});
}

bool isProgramsOwnCode(const QString& fingerprint)
{
    // Read once from the installation's default layout, which no database can change.
    static const std::set<QString> own = [] {
        std::set<QString> fingerprints;
        const FolderItem file = SpecialFolder::Resources().Child("screenfields.rsd");
        try {
            if (!file.Exists())
                throw DatabaseException("The file is missing.");
            SQLiteDatabase layout;
            layout.DatabaseFile = file;
            layout.Connect();
            layout.ExecuteSQL("PRAGMA query_only=ON");
            for (QString& written : storedCodeFingerprints(layout, {}))
                fingerprints.insert(std::move(written));
        } catch (const DatabaseException& error) {
            // Then every script is asked about as a stranger's would be.
            im::logError("[imDB.isProgramsOwnCode] The scripts of the default layout " + file.NativePath() +
                         " could not be read: " + error.Message);
        }
        return fingerprints;
    }();
    return own.contains(fingerprint);
}

void keepStoredCodeAnswer(bool runs)
{
    keepStoredCodeAnswer(runs, storedCodeFingerprints());
}

void keepStoredCodeAnswer(bool runs, const QStringList& fingerprints)
{
    SUPRT->scriptTrust.keepContents(scriptTrustKey(), fingerprints, runs);
    if (!SUPRT->SaveSetting("ScriptTrust"))
        im::logError("[imDB.keepStoredCodeAnswer] Whose scripts run could not be saved.");
}

void noteOwnStoredCode(const QStringList& fingerprints)
{
    if (!imDBProps || imDBProps->DatabaseType != isType::SQLite || fingerprints.isEmpty())
        return;
    const QString key = scriptTrustKey();
    if (!SUPRT->scriptTrust.holdsContents(key))
        return;
    SUPRT->scriptTrust.addOwnContents(key, fingerprints);
    if (!SUPRT->SaveSetting("ScriptTrust"))
        im::logError("[imDB.noteOwnStoredCode] Whose scripts run could not be saved.");
}

void imWriteLocalInfoText()
{
    const imSupport& settings = *SUPRT;
    const bool isLocalFile = text::same(settings.DBType, "SQLiteDatabase");
    const QString name = settings.DBType + (isLocalFile ? QString() : "-" + settings.DBDatabaseName) + ".txt";
    const FolderItem folder = databaseFolder();
    if (!folder || !FolderItem::isValidName(name) || folder.Child(name).Exists())
        return;
    // The note is a courtesy: if it cannot be written, the next login tries again.
    im::errorNumberOf([&] { folder.Child(name).writeText(localInfoText(settings, isLocalFile)); });
}

} // namespace imDB
