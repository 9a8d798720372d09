#include "support/session_fixture.h"

#include "core/app/app.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/file_helpers.h"
#include "db/schema/schema_check.h"
#include "db/session/connection_properties.h"
#include "db/session/memory_tables.h"
#include "db/session/session.h"
#include "db/session/stored_files.h"
#include "db/sqlite/sqlite_backend.h"
#include "platform/base/encoding.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"
#include "support/driver.h"

namespace support {
namespace {

void createFileIfMissing(const FolderItem& file, const QString& key)
{
    if (file.Exists())
        return;
    SQLiteDatabase database;
    database.DatabaseFile = file;
    database.EncryptionKey = key;
    database.CreateDatabase();
}

bool connect(const SessionOptions& options)
{
    const FolderItem file(inHome(options.fileName));
    createFileIfMissing(file, options.key);
    imDB::SUPRT->DBType = "SQLiteDatabase";
    imDB::SUPRT->DBFilePath = file.NativePath();
    imDB::SUPRT->DBTablePrefix = options.prefix;

    imDB::imDBProps = makeRef<imDBProperties>();
    imDB::imDBProps->DatabaseType = imDB::isType::SQLite;
    imDB::imDBProps->imDBFile = file;
    imDB::imDBProps->EncryptionKey = options.key;
    imDB::imDatabase = makeRef<imDB_SQLITE>();
    imDB::SetPrefix(options.prefix);
    if (!imDB::imDatabase->Connect())
        return false;
    // Tests may kill a process but never the machine, so they need not wait for the disk.
    imDB::connection().ExecuteSQL("PRAGMA synchronous=OFF");
    return true;
}

bool loadDatabaseSettings()
{
    imDB::imGlobalPrefs = makeRef<imGlobalPreferences>();
    const bool hasSettings = imDB::connection().TableColumns(imDB::prefix() + "globalsettings")->RowCount() > 0;
    if (hasSettings && !imDB::imGlobalPrefs->LoadFromDB())
        return false;
    if (imDB::imGlobalPrefs->DB_GUID.isEmpty())
        imDB::imGlobalPrefs->DB_GUID = imDB::prefix() + newGuid();
    return true;
}

void createSessionFolders()
{
    const auto created = [](const QString& name) {
        const FolderItem folder = im::imGetDataFolderItem(name);
        folder.CreateFolder();
        return folder;
    };
    App().vFolderData = im::imGetDataFolderItem();
    App().vFolderScript = created("scripts");
    App().vFolderTemplate = created("templates");
    App().vFolderDownload = created("download");
    App().vFolderBackup = created("backup");
    App().vFolderTemp = created("temp");
}

} // namespace

bool openSession(const SessionOptions& options)
{
    Driver::startToolkit();
    imDB::resetSession();
    if (!imDB::SUPRT)
        imDB::SUPRT = makeRef<imSupport>();
    if (!connect(options) || !loadDatabaseSettings())
        return false;
    createSessionFolders();
    imDB::imPermit = makeRef<imPermissions>();
    imDB::imUserLogin = "tester";
    if (!imDB::Initialize_TempTables() || !imDB::CreateDBObjectsIfNotExisting())
        return false;
    imDB::imGlobalPrefs->SaveToDB();
    if (!imDB::imCreateTemporaryListcolumnsTables() || !imDB::imCreateTemporaryContextMenuTable())
        return false;
    imDB::imCopyListcolumnsToDBMemory();
    imDB::imCopyTemplatesToDataFolder();
    imDB::imCopyScriptsToDataFolder();
    imDB::imWriteLocalInfoText();
    return true;
}

void closeSession()
{
    imDB::resetSession();
    imDB::SUPRT.reset();
    resetApp();
}

void SessionQueries::execute(const QString& sql, const QVariantList& values)
{
    imDB::connection().ExecuteSQL(sql, values);
}

DatabaseColumn SessionQueries::value(const QString& sql, const QVariantList& values)
{
    return imDB::connection().SelectValue(sql, values);
}

qint64 SessionQueries::count(const QString& tableAndCondition)
{
    return value("SELECT COUNT(*) FROM " + tableAndCondition).IntegerValue();
}

QStringList SessionQueries::rows(const QString& sql, const QVariantList& values)
{
    QStringList lines;
    imDB::connection().ForEachRow(sql, values, [&lines](const RowSet& row) {
        QStringList cells;
        for (int column = 0; column < row.ColumnCount(); ++column)
            cells << row.StringAt(column);
        lines << cells.join(u'|');
    });
    return lines;
}

void SessionFixture::SetUp()
{
    ASSERT_TRUE(openSession(options)) << imDB::imLastErrorMessage.toStdString();
}

void SessionFixture::TearDown()
{
    closeSession();
}

bool SessionFixture::reopen()
{
    return openSession(options);
}

FolderItem SessionFixture::databaseFile() const
{
    return FolderItem(inHome(options.fileName));
}

} // namespace support
