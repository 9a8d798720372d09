#include "journey.h"

#include "core/app/app.h"

#include <QDirIterator>

namespace {

TEST_F(Journey, AnEncryptedDatabaseGivesItsRecordsOnlyForItsKey)
{
    answerWindow([] {
        type("tfEncryption", "open sésame");
        type("TextField1", "Members");
        click("PushButtonOK");
    });
    command(Qt::Key_N);
    ASSERT_TRUE(App().imSessionReady);
    addPerson("Anna", "Meierhofer");

    command(Qt::Key_O);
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

} // namespace
