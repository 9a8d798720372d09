#include "fixture.h"
#include "platform/sql/transaction.h"

#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

ON_BOTH_ENGINES(Files);

namespace {

void addBallast(Database& database)
{
    database.ExecuteSQL("CREATE TABLE ballast AS SELECT randomblob(400000) AS bytes");
}

} // namespace

TEST_P(Files, ABadFileOrKeyFailsInConnectAndIsLeftAsItWas)
{
    addBallast(*db);
    const QByteArray whole = file.readAll();
    const struct {
        QByteArray content;
        QString key;
        int error;
    } cases[] = {
        {whole, "wrong", SQLiteDatabase::kWrongKey},
        {whole, key.isEmpty() ? "needless" : "", SQLiteDatabase::kWrongKey},
        {QByteArray("Dear Anna, ").repeated(300), key, SQLiteDatabase::kNotADatabase},
        {whole.left(16384), key, SQLiteDatabase::kCorrupt},
    };
    const FolderItem bad = fileInHome("bad.db");
    for (const auto& test : cases) {
        bad.writeAll(test.content);
        EXPECT_EQ(errorOf([&] { connectTo(bad, test.key); }), test.error);
        EXPECT_TRUE(bad.readAll() == test.content);
    }
}

TEST_P(Files, OnlyCreateDatabaseMakesAFileAndTheKeyHoldsFromTheStart)
{
    const FolderItem fresh = fileInHome("fresh.db");
    EXPECT_EQ(errorOf([&] { connectTo(fresh, key); }), SQLiteDatabase::kCannotOpen);
    EXPECT_THROW(db->AttachDatabase(fresh, "other"), DatabaseException);
    EXPECT_FALSE(fresh.Exists());

    databaseFor(fresh, key)->CreateDatabase();
    EXPECT_EQ(errorOf([&] { connectTo(fresh, "other"); }), SQLiteDatabase::kWrongKey);
}

TEST_P(Files, ALockedFileGivesBusy)
{
    const auto other = connectTo(file, key);
    db->ExecuteSQL("BEGIN EXCLUSIVE");
    EXPECT_EQ(errorOf([&] { addPerson(*other, "Bert"); }), SQLiteDatabase::kBusy);
    EXPECT_EQ(errorOf([&] { connectTo(file, key); }), SQLiteDatabase::kBusy);
}

TEST_P(Files, AFileThatHasBeenMovedSaysSoAndTakesChangesOnceItIsBack)
{
    const QString path = file.NativePath();
    ASSERT_TRUE(QFile::rename(path, path + ".moved"));
    try {
        addPerson(*db, "Bert");
        ADD_FAILURE() << "the change went into a file that the next start will not open";
    } catch (const DatabaseException& error) {
        EXPECT_TRUE(error.Message.contains("has been moved")) << error.Message.toStdString();
    }
    ASSERT_TRUE(QFile::rename(path + ".moved", path));
    EXPECT_NO_THROW(addPerson(*db, "Bert"));
}

TEST_P(Files, AReadOnlyFileCanBeReadButNeitherWrittenNorReplaced)
{
    db->Close();
    QFile::setPermissions(file.NativePath(), QFile::ReadOwner | QFile::ReadOther);
    const auto asOrdinaryUser = [this] {
        // Without its capabilities even root has to respect a file's permissions.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        syscall(SYS_capset, &header, none);
        db->Connect();
        const bool refused = errorOf([&] { addPerson(*db, "Bert"); }) == SQLiteDatabase::kReadOnly &&
                             errorOf([&] { db->Encrypt("new"); }) == SQLiteDatabase::kReadOnly;
        _exit(refused && namesIn(*db) == "Anna" ? 0 : 1);
    };
    EXPECT_EXIT(asOrdinaryUser(), testing::ExitedWithCode(0), "");
}

TEST_P(Files, AttachesPlainAndEncryptedFiles)
{
    addPerson(*createPeople(fileInHome("plain.db")), "Bert");
    addPerson(*createPeople(fileInHome("secret.db"), "other key"), "Cora");
    db->AttachDatabase(fileInHome("plain.db"), "plain");
    EXPECT_EQ(errorOf([&] { db->AttachDatabase(fileInHome("secret.db"), "secret", "wrong"); }),
              SQLiteDatabase::kWrongKey);
    db->AttachDatabase(fileInHome("secret.db"), "secret", "other key");

    db->AddRow("plain.people", {{"name", "Dora"}});
    EXPECT_EQ(namesIn(*db, "plain.people"), "Anna,Bert,Dora");
    EXPECT_EQ(namesIn(*db, "secret.people"), "Anna,Cora");
    db->DetachDatabase("plain");
    EXPECT_THROW(namesIn(*db, "plain.people"), DatabaseException);
}

TEST_P(Files, EncryptingAndDecryptingKeepEverything)
{
    db->ExecuteScript("INSERT INTO people (name) VALUES ('gone'); DELETE FROM people WHERE id=2; PRAGMA user_version=7;"
                      "CREATE TRIGGER shout AFTER INSERT ON people "
                      "BEGIN UPDATE people SET name=upper(name) WHERE id=new.id; END");
    file.makePrivate();
    const auto permissions = QFile::permissions(file.NativePath());

    db->Encrypt("new 'key'");
    EXPECT_FALSE(file.readAll().contains("Anna"));
    EXPECT_EQ(errorOf([&] { connectTo(file, key); }), SQLiteDatabase::kWrongKey);
    addPerson(*db, "Bert");
    EXPECT_EQ(db->LastRowID(), 3);

    db->Decrypt();
    EXPECT_EQ(namesIn(*connectTo(file)), "Anna,BERT");
    EXPECT_EQ(db->SelectValue("PRAGMA user_version").IntegerValue(), 7);
    EXPECT_EQ(db->TableIndexes("people")->RowCount(), 1);
    EXPECT_EQ(QFile::permissions(file.NativePath()), permissions);
    EXPECT_EQ(file.Parent().Children().size(), 1U);
}

TEST(Encrypting, ASchemaTooNewForTheCipherEngineIsRefusedAndStaysUsable)
{
    const FolderItem file = fileInHome("people.db");
    const auto db = createPeople(file);
    db->ExecuteSQL("CREATE TABLE sums (a, b GENERATED ALWAYS AS (a + 1))");
    const QByteArray before = file.readAll();
    EXPECT_NE(errorOf([&] { db->Encrypt("key"); }), 0);
    EXPECT_TRUE(file.readAll() == before);
    EXPECT_EQ(namesIn(*db), "Anna");
    EXPECT_EQ(file.Parent().Children().size(), 1U);
}

TEST_P(Files, ACrashOrAFullDiskWhileEncryptingLeavesTheOldFile)
{
    addBallast(*db);
    const QByteArray before = file.readAll();
    const auto encryptWithLittleRoom = [this](sighandler_t whenFull) {
        const rlimit room{100'000, 100'000};
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_FSIZE, &room);
        setrlimit(RLIMIT_CORE, &noCore);
        signal(SIGXFSZ, whenFull);
        const bool failed = errorOf([&] { db->Encrypt("new"); }) != 0;
        _exit(failed && namesIn(*db) == "Anna" ? 0 : 1);
    };
    EXPECT_EXIT(encryptWithLittleRoom(SIG_IGN), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(encryptWithLittleRoom(SIG_DFL), testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_EQ(namesIn(*connectTo(file, key)), "Anna");
    EXPECT_TRUE(file.readAll() == before);
}

TEST_P(Files, ASnapshotHoldsWhatIsCommittedUnderTheSameKey)
{
    const FolderItem copy = fileInHome("copy.db");
    copy.writeText("older");
    db->SaveSnapshot(copy);
    EXPECT_EQ(namesIn(*connectTo(copy, key)), "Anna");

    addPerson(*db, "Bert");
    Transaction unfinished(*db);
    addPerson(*db, "Cora");
    db->SaveSnapshot(copy);
    EXPECT_EQ(namesIn(*connectTo(copy, key)), "Anna,Bert");
    EXPECT_THROW(db->SaveSnapshot(file), DatabaseException);
}
