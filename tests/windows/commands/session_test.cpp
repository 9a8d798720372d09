// The commands that replace the session or its layout.
#include "command_fixture.h"

#include "core/app/app.h"
#include "platform/system/desktop.h"
#include "windows/login/connection_form.h"
#include "windows/login/login_window.h"
#include "windows/shell/menus/menu_bars.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using testing::Contains;

namespace {

class SessionCommands : public CommandTest {
protected:
    static void setCaption(const QString& caption)
    {
        execute("UPDATE im_screen_fields SET Caption = ? WHERE ScreenFieldName = 'imTF_adr_LastName'", {caption});
    }
    static QString caption()
    {
        return rows("SELECT Caption FROM im_screen_fields WHERE ScreenFieldName = 'imTF_adr_LastName'").join("");
    }
};

TEST_F(SessionCommands, TheLayoutIsResetAndImportedAgainAndTheRecordsStay)
{
    // The exported file is shown in its folder by a desktop that takes the request.
    desktop::interceptOpening([](const QString&) { return true; });
    const ScopeExit desktopBack([] { desktop::interceptOpening({}); });
    const QString byDefault = caption();
    const QString file = support::inHome("layout.rsd");
    setCaption("Surname");
    restart();
    answerFile(file);
    choose("AdminScreenFieldsExport");

    // The reset replaces the screen fields, which hold the translations of their texts: the question says that they
    // go too.
    const QString translated = "[{\"Record\":\"Translation\",\"Language\":\"DEUTSCH\",\"Caption\":\"Nachname\"}]";
    execute("UPDATE im_screen_fields SET JSON = ? WHERE ScreenFieldName = 'imTF_adr_LastName'", {translated});
    answer("No");
    choose("AdminScreenFieldsRESET");
    EXPECT_THAT(messages(), ElementsAre(AllOf(HasSubstr("reset screen and database definitions"),
                                              HasSubstr("translations of the screen texts are removed"))));
    EXPECT_EQ(caption(), "Surname");
    // One message tells of the end of the work and of the restart.
    const auto restartAfter = [](const char* question) {
        return ElementsAre(HasSubstr(question), AllOf(HasSubstr("was successful"), HasSubstr("will restart now")));
    };
    answer("Yes");
    choose("AdminScreenFieldsRESET");
    EXPECT_THAT(messages(), restartAfter("reset screen and database definitions"));
    restart();
    EXPECT_EQ(caption(), byDefault);
    EXPECT_THAT(rows("SELECT COUNT(*) FROM im_screen_fields WHERE JSON LIKE '%Nachname%'"), ElementsAre("0"));

    // The notice of the restart after an import only tells: closed by its window's button, it restarts the program
    // all the same.
    answerFile(file);
    const auto press = [](const char* caption) {
        return [caption] {
            for (QPushButton* button : QApplication::activeModalWidget()->findChildren<QPushButton*>())
                if (button->accessibleName() == caption)
                    return button->click();
        };
    };
    answerMessageWith(press("Import"));
    answerMessageWith([] { QApplication::activeModalWidget()->close(); });
    choose("AdminScreenFieldsImport");
    EXPECT_THAT(messages(), restartAfter("Replace"));
    EXPECT_TRUE(waitUntil([this] { return app->hasEnded(); })) << "The session goes on with the layout it had.";
    restart();
    EXPECT_EQ(caption(), "Surname");
    search("meier");
    EXPECT_EQ(list()->RowCount(), 3);
}

TEST_F(SessionCommands, OpenLeadsToTheLoginAndTheNextSessionHasItsMenus)
{
    command(Qt::Key_O);
    ASSERT_FALSE(Main::WindowMain || app->hasEnded());
    ASSERT_EQ(DesktopWindow::front().get(), Main::WindowLogin.get());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }));
    EXPECT_EQ(list()->RowCount(), 0) << "the login's Return must not search";
    EXPECT_TRUE(canChoose("AdminScreenFieldsExport"));
    search("meier");
    EXPECT_EQ(list()->RowCount(), 3);
}

TEST_F(SessionCommands, TheLoginBarOffersTheKindsOfDatabaseThatCanBeOpened)
{
    command(Qt::Key_O);
    ASSERT_EQ(DesktopWindow::front().get(), Main::WindowLogin.get());
    const QString kind = "FileChooseDatabaseType";
    std::vector<std::string> offered;
    for (const QString item : {"SQLiteDatabase", "CubeSQLServer", "MySQLServer", "ODBCMSSQLServer", "MSSQLServer",
                               "PostgreSQL", "Oracle", "DB2"})
        if (canChoose(kind + item))
            offered.push_back(item.toStdString());
    EXPECT_THAT(offered, ElementsAre("SQLiteDatabase", "CubeSQLServer", "MySQLServer"));
    for (const char* item :
         {"FileNew", "FileOpenRecent", "FileOpenExisting", "FileOpenDetails", "FileHistoryClear", "FileQuit", "About"})
        EXPECT_TRUE(canChoose(item)) << item;
    EXPECT_TRUE(MenuBarLogin()->find(MenuItem::FileNew)->Shortcut().isEmpty()) << "Ctrl+N belongs to the main bar";

    choose(kind + "MySQLServer");
    EXPECT_EQ(Main::WindowLogin->imCONN->kind(), imDB::isType::MySQL);
}

// The login window stays up beside the main window; once the user leaves it, the main window goes on.
TEST_F(SessionCommands, NewAsksForANameAndBackingOutLeavesTheWindowWorking)
{
    answerWindow([] { click("PushButtonCancel"); });
    command(Qt::Key_N);
    ASSERT_TRUE(Main::WindowLogin);
    EXPECT_TRUE(Main::WindowLogin->Visible());
    Main::WindowLogin->Close();
    search("meier");
    EXPECT_EQ(list()->RowCount(), 3);
}

} // namespace
