#include "journey.h"

#include "core/app/app.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "platform/ui/controls/text/text_controls.h"
#include "windows/preferences/preferences_fixture.h"

#include <QDirIterator>

namespace {

class Encryption : public Journey {
protected:
    // A new database Members under the key, with Anna Meierhofer in it, and the login window in front again.
    void startEncryptedDatabase(const QString& key)
    {
        answerWindow([key] {
            type("tfEncryption", key);
            type("TextField1", "Members");
            click("PushButtonOK");
        });
        answerWindow([key] {
            type("TextField1", key);
            click("PushButtonOK");
        });
        command(Qt::Key_N);
        ASSERT_TRUE(App().imSessionReady);
        addPerson("Anna", "Meierhofer");
        command(Qt::Key_O);
    }
};

TEST_F(Encryption, AnEncryptedDatabaseGivesItsRecordsOnlyForItsKey)
{
    ASSERT_NO_FATAL_FAILURE(startEncryptedDatabase("open sésame"));
    ASSERT_FALSE(App().imSessionReady);
    const FolderItem file = dataFolder().Child("Members.kvadb");
    const QByteArray stored = file.readAll();
    type("imTF_Password", "open sesame\n");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("verify your encryption key")));
    EXPECT_FALSE(App().imSessionReady);
    EXPECT_TRUE(file.readAll() == stored);

    type("imTF_Password", "open sésame\n");
    ASSERT_TRUE(App().imSessionReady);
    search("meier");
    EXPECT_THAT(lists::column(list()), ElementsAre("Meierhofer"));

    // Backups, settings and logs included.
    stop();
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    while (files.hasNext()) {
        const QByteArray bytes = FolderItem(files.next()).readAll();
        EXPECT_FALSE(bytes.contains("Meierhofer") || bytes.contains("open sésame")) << qPrintable(files.filePath());
    }
}

// A file decrypted in the preferences opens without its old key, whether the login window still offers that key or a
// login remembered it from before.
TEST_F(Encryption, AKeyThatTheFileNoLongerHasDoesNotStandInTheWay)
{
    ASSERT_NO_FATAL_FAILURE(startEncryptedDatabase("k1key"));
    type("imTF_Password", "k1key\n");
    ASSERT_TRUE(App().imSessionReady);
    const FolderItem file = imDB::imDBProps->imDBFile;

    openPreferences(WindowSettings::kAdminPage);
    click("PushButtonEncrypt");
    ASSERT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(file.readAll().startsWith(QByteArray("SQLite format 3", 16)));
    press(Qt::Key_Escape);
    command(Qt::Key_O);
    EXPECT_EQ(find<DesktopTextField>("imTF_Password")->Text(), "");

    // Typed again out of habit, and remembered by a login before the decryption, as the automatic login takes it.
    type("imTF_Password", "k1key\n");
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().imSessionReady);
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "");
    EXPECT_EQ(imDB::SUPRT->DBPassword, "");
    imDB::SUPRT->DBPassword = "k1key";
    ASSERT_TRUE(imDB::SUPRT->Save());
    restart();
    EXPECT_THAT(messages(), IsEmpty());
    ASSERT_TRUE(App().imSessionReady);
    EXPECT_EQ(imDB::imDBProps->imDBFile, file);
    search("meier");
    EXPECT_THAT(lists::column(list()), ElementsAre("Meierhofer"));
}

} // namespace
