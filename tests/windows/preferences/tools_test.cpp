// The database tools of the Admin page on a local file, and the helper switch.
#include "preferences_fixture.h"

#include "controls/fields/text_fields.h"
#include "core/app/helper_link.h"
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/log/log.h"
#include "core/pictures/pictures.h"
#include "core/util/logging.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/text/text_controls.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DatabaseTools : public PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        for (int n = 0; n < 200; ++n)
            execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES (?, ?)", {"Meier", "Meier"});
        file = imDB::imDBProps->imDBFile;
        window = openOn(WindowSettings::kAdminPage);
    }

    // What the file on the disk holds, read by a connection of its own: the number of addresses, or -1 if it does not
    // open with that key.
    qint64 addressesUnder(const QString& key) const
    {
        SQLiteDatabase stored;
        stored.DatabaseFile = file;
        stored.EncryptionKey = key;
        try {
            stored.Connect();
            if (stored.SelectValue("PRAGMA integrity_check").StringValue() != "ok")
                return -1;
            return stored.SelectValue("SELECT COUNT(*) FROM im_addresses").IntegerValue();
        } catch (const DatabaseException&) {
            return -1;
        }
    }

    QString status() const { return window->LabelEncryptCubeSQL->Text(); }

    // Answers the question that takes a new key once more.
    void typeKeyAgain(const QString& key)
    {
        answerWindow([key] {
            type("TextField1", key);
            click("PushButtonOK");
        });
    }

    FolderItem file;
    Ref<WindowSettings> window;
};

TEST_F(DatabaseTools, EncryptAndDecryptTheOpenFileInPlace)
{
    EXPECT_TRUE(window->GroupBoxEncrypt->isShown());
    EXPECT_FALSE(window->LabelEncryptHelp->isShown());
    EXPECT_EQ(status(), "Database is not encrypted");
    EXPECT_EQ(window->PushButtonEncrypt->Caption(), "Encrypt");
    type("TextFieldEncryptKey", "   ");
    EXPECT_FALSE(window->PushButtonEncrypt->Enabled()) << "blanks are no key";

    // A key typed otherwise the second time encrypts nothing: one of them holds a letter that was not meant.
    type("TextFieldEncryptKey", "Sesame");
    typeKeyAgain("Sesam");
    click("PushButtonEncrypt");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The two encryption keys differ, so nothing was encrypted.")));
    EXPECT_EQ(status(), "Database is not encrypted");
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "");
    EXPECT_EQ(addressesUnder(""), 200);

    typeKeyAgain("Sesame");
    click("PushButtonEncrypt");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(status(), "Database is encrypted");
    EXPECT_EQ(window->PushButtonEncrypt->Caption(), "Decrypt");
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "Sesame");
    EXPECT_EQ(addressesUnder("Sesame"), 200);
    EXPECT_EQ(addressesUnder(""), -1);
    // The session goes on with the same connection, which writes to the file as before.
    EXPECT_EQ(count("im_addresses"), 200);
    execute("UPDATE im_addresses SET LastName = 'Meyer' WHERE id = 1");
    execute("DELETE FROM im_addresses WHERE id = 2");
    execute("INSERT INTO im_addresses (LastName) VALUES ('Maier')");
    EXPECT_EQ(addressesUnder("Sesame"), 200);

    // Any text in the field decrypts.
    type("TextFieldEncryptKey", "whatever");
    click("PushButtonEncrypt");
    EXPECT_EQ(status(), "Database is not encrypted");
    EXPECT_EQ(window->TextFieldEncryptKey->Text(), "");
    EXPECT_FALSE(window->PushButtonEncrypt->Enabled());
    EXPECT_EQ(window->PushButtonEncrypt->Caption(), "Encrypt");
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "");
    EXPECT_EQ(addressesUnder(""), 200);
    execute("INSERT INTO im_addresses (LastName) VALUES ('Huber')");
    EXPECT_EQ(addressesUnder(""), 201);

    // Opened with a key, the window shows it masked and offers to decrypt.
    type("TextFieldEncryptKey", "Sesame");
    typeKeyAgain("Sesame");
    click("PushButtonEncrypt");
    press(Qt::Key_Escape);
    const auto again = openOn(WindowSettings::kAdminPage);
    EXPECT_EQ(again->TextFieldEncryptKey->Text(), "Sesame");
    EXPECT_TRUE(again->TextFieldEncryptKey->Password());
    EXPECT_EQ(again->PushButtonEncrypt->Caption(), "Decrypt");
    EXPECT_EQ(again->LabelEncryptCubeSQL->Text(), "Database is encrypted");
}

// A failed encryption never shows the file as encrypted, and leaves it as it was.
TEST_F(DatabaseTools, AFailureLeavesTheFileAndSaysSo)
{
    imDB::imDatabase->Begin();
    type("TextFieldEncryptKey", "Sesame");
    typeKeyAgain("Sesame");
    click("PushButtonEncrypt");
    EXPECT_THAT(messages(), ElementsAre("Could not encrypt database!"));
    EXPECT_EQ(status(), "Database is not encrypted");
    EXPECT_FALSE(window->imDBIsEncrypted);
    EXPECT_EQ(imDB::imDBProps->EncryptionKey, "");

    clickTab("ADMIN");
    click("pbVacuum");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("ERROR Cannot vacuum Database \n\n")));
    imDB::imDatabase->Rollback();
    click("pbVacuum");
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(addressesUnder(""), 200);
}

// The process dies at moments all through the encryption: each time the file is whole, either still plain or already
// encrypted, and holds every record. The moments grow until the encryption has had time to end three times, however
// long a loaded machine takes for it.
TEST_F(DatabaseTools, AKillDuringTheEncryptionLosesNothing)
{
    const QByteArray plain = file.readAll();
    type("TextFieldEncryptKey", "Sesame");
    int killed = 0;
    int finished = 0;
    int failed = 0;
    int encrypted = 0;
    for (qint64 delay = 0; finished < 3 && failed == 0; delay += std::max<qint64>(delay / 4, 500)) {
        SCOPED_TRACE(delay);
        const auto database = imDB::imDBProps->myDB.cast<SQLiteDatabase>();
        database->Close();
        {
            QFile restore(file.NativePath());
            ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
            restore.write(plain);
        }
        database->EncryptionKey.clear();
        imDB::imDBProps->EncryptionKey.clear();
        database->Connect();

        const pid_t child = fork();
        if (child == 0) {
            typeKeyAgain("Sesame");
            window->PushButtonEncrypt->Press();
            _exit(imDB::imDBProps->EncryptionKey == "Sesame" ? 0 : 1);
        }
        usleep(useconds_t(delay));
        kill(child, SIGKILL);
        int state = 0;
        waitpid(child, &state, 0);
        if (WIFSIGNALED(state))
            ++killed;
        else if (WIFEXITED(state) && WEXITSTATUS(state) == 0)
            ++finished;
        else
            ++failed;
        const qint64 underKey = addressesUnder("Sesame");
        const qint64 asPlain = addressesUnder("");
        ASSERT_TRUE((underKey == 200 && asPlain == -1) || (asPlain == 200 && underKey == -1));
        encrypted += underKey == 200;
    }
    EXPECT_EQ(failed, 0) << "an encryption that was left to end ended without the key";
    EXPECT_GT(killed, 5);
    EXPECT_GT(encrypted, 0);
}

TEST_F(DatabaseTools, TheStatusLightsAreThere)
{
    for (const char* name : {"ico_green_16x16", "ico_red_16"})
        EXPECT_EQ(pictures::named(name)->Width(), 16) << name;
    for (const char* name : {"ico_green_32x32", "ico_red_32"})
        EXPECT_EQ(pictures::named(name)->Width(), 32) << name;
    const QImage red = screenshot(window->CanvasEncryptedIcon);
    EXPECT_GT(qRed(red.pixel(red.width() / 2, red.height() / 2)), 150);
}

// The type, encoding and prefix of the database take no typing, and look it: the background and the text of a disabled
// field in the theme's colours, where the key that can be typed is white with black text.
TEST_F(DatabaseTools, TheFactsOfTheDatabaseLookLikeFieldsThatCannotBeEdited)
{
    const QPalette theme = QGuiApplication::palette();
    // Inside the frame and the focus ring, right of the text.
    const auto background = [](const QImage& shown) {
        return shown.pixelColor(shown.width() - int(8 * shown.devicePixelRatio()), shown.height() / 2);
    };
    const auto darkest = [](const QImage& shown) {
        int value = 255;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                value = std::min(value, shown.pixelColor(x, y).value());
        return value;
    };
    window->TextFieldEncryptKey->SetText("key");
    EXPECT_EQ(background(screenshot(window->TextFieldEncryptKey)), QColor(Qt::white));
    for (const Ref<imTextField>& fact : {window->imTF_DBtype, window->imTF_TextEncoding, window->imTF_TablePrefix}) {
        SCOPED_TRACE(fact->Name().toStdString());
        ASSERT_FALSE(fact->Text().isEmpty());
        const QImage shown = screenshot(fact);
        EXPECT_EQ(background(shown), theme.color(QPalette::Disabled, QPalette::Base));
        EXPECT_GT(darkest(shown), theme.color(QPalette::Active, QPalette::Text).value() + 40);
    }
}

TEST_F(DatabaseTools, TheHelperSwitchStopsAndStartsTheHelper)
{
    ASSERT_TRUE(hlp::LaunchHelper());
    ASSERT_GT(hlp::GetProcessID(), 0);
    EXPECT_TRUE(window->RadioButtonHelperLaunch->Value());
    const bool logged = im::logsEvents();
    im::setLogsEvents(true);
    click("RadioButtonHelperTerminate");
    im::setLogsEvents(logged);
    EXPECT_FALSE(window->RadioButtonHelperLaunch->Value());
    EXPECT_TRUE(waitUntil([] { return hlp::GetProcessID() < 0; }));
    imLog::Flush();
    EXPECT_TRUE(imLog::Files().back().readText().contains(
        "****** kalvora.pro.assist.app : WindowSettings.RadioButtonHelperTerminate.ValueChanged : "
        "LoginItemSetEnabled(hlp.BundleID, False) = True"));
    click("RadioButtonHelperLaunch");
    EXPECT_TRUE(waitUntil([] { return hlp::GetProcessID() > 0; }));
    // Opening the window neither starts nor stops it.
    press(Qt::Key_Escape);
    const qint64 helper = hlp::GetProcessID();
    openOn(WindowSettings::kAdminPage);
    EXPECT_EQ(hlp::GetProcessID(), helper);
    EXPECT_TRUE(hlp::StopHelper());
}

} // namespace
