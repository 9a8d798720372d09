#include "support/session_fixture.h"

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "platform/sql/sqlite_database.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "windows/login/session/login_splash.h"
#include "windows/login/session/session_preparation.h"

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

imDBProperties propertiesOf(const SessionOptions& options)
{
    imDBProperties properties;
    properties.DatabaseType = imDB::isType::SQLite;
    properties.DBTypeName = "SQLiteDatabase";
    properties.UserName = "tester";
    properties.imDBFile = FolderItem(inHome(options.fileName));
    properties.EncryptionKey = options.key;
    return properties;
}

} // namespace

bool openSession(const SessionOptions& options)
{
    Driver::startToolkit();
    // A session opened again stands for the next run, which nothing has told to end yet; a login would stop at once.
    App().imQuitHasBeenCalled = false;
    imDB::resetSession();
    if (!imDB::SUPRT)
        imDB::SUPRT = makeRef<imSupport>();
    const imDBProperties properties = propertiesOf(options);
    createFileIfMissing(properties.imDBFile, options.key);
    try {
        login::connect(properties, options.prefix);
        // Tests may kill a process but never the machine, so they need not wait for the disk.
        imDB::connection().ExecuteSQL("PRAGMA synchronous=OFF");
        LoginSplash unseen;
        login::prepareSession(unseen);
    } catch (const LoginFailure& failure) {
        imDB::imLastErrorMessage += failure.Message;
        return false;
    }
    App().vMODUL_ITEM = App().vMODUL_LOCATION = true;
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
    // A script that a test stores in a file whose scripts run is its user's own, as one saved in the script manager.
    // What another program writes is written through a connection of its own.
    if (sql.contains("scripts", Qt::CaseInsensitive) && imDB::imDBProps &&
        imDB::imDBProps->DatabaseType == imDB::isType::SQLite)
        imDB::noteOwnStoredCode(imDB::storedCodeFingerprints());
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

QString SessionQueries::sessionLog()
{
    // Each flush writes one batch of lines.
    QString text;
    for (QString before;; before = text) {
        imLog::Flush();
        text = imLog::Files().back().readText();
        if (text == before)
            return text;
    }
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
