// A script's own queries on a database file and on a database of the test's MariaDB server: SQLSelect and
// ShowWindowSQL give the user's columns only, whatever the statement, and never the columns that the program keeps in
// the record tables for the orders of its lists, which other programs still see.
#include "controls/dialogs/table_windows.h"
#include "core/db/backend.h"
#include "platform/ui/lists/list_box.h"
#include "script_runs.h"
#include "support/server_records_fixture.h"

namespace {

using testing::ElementsAreArray;

// The columns of a table as any other program reads them, and those of them that are the user's.
QStringList storedColumns(const QString& table)
{
    return imDB::imDatabase->SelectChecked("SELECT * FROM " + table)->ColumnNames();
}

QStringList usersColumns(const QString& table)
{
    QStringList columns = storedColumns(table);
    columns.removeIf([](const QString& name) { return name.startsWith("order_", Qt::CaseInsensitive); });
    return columns;
}

// The headers of the window that ShowWindowSQL opens for the statement, which is then closed.
QStringList shownColumns(const QString& statement)
{
    EXPECT_EQ(printed("Print ShowWindowSQL(\"" + statement + "\")"), "");
    const auto viewer = DesktopWindow::front().as<WindowRecordsetViewer>();
    if (!viewer)
        return {"no window"};
    const auto list = Driver::find<DesktopListBox>("lbRecordset");
    QStringList headers;
    for (int column = 0; column < list->ColumnCount(); ++column)
        headers << list->HeaderAt(column);
    viewer->Close();
    return headers;
}

// An address and an event, each keyed as the program keys them; a kept sort's key on the events, as a long list
// adds; a table of the script's own whose column has such a name, and a view of the events. The engine of a file
// says which table a view's column comes from, a server names the view.
enum class View { ofTheTable, ofItsOwn };

template <class Fixture>
void expectTheUsersColumnsOnly(Fixture& test, const QString& textType, View view)
{
    test.execute("INSERT INTO im_addresses (LastName, FirstName, City) VALUES ('Meier', 'Anna', 'Bern')");
    test.execute("INSERT INTO im_events (Title) VALUES ('Pottery')");
    test.execute("ALTER TABLE im_events ADD COLUMN order_kept " + textType);
    test.execute("UPDATE im_events SET order_kept = 'x'");
    test.execute("CREATE TABLE notes (id INTEGER, order_kept " + textType + ")");
    test.execute("INSERT INTO notes VALUES (7, 'mine')");
    test.execute("CREATE VIEW courses AS SELECT * FROM im_events");
    imDB::imDatabase->Commit();
    ASSERT_TRUE(storedColumns("im_events").contains("order_kept")) << "other programs see the keys";
    ASSERT_TRUE(storedColumns("im_internetorders").contains("order_id"));

    const QStringList addresses = usersColumns("im_addresses");
    const QStringList events = usersColumns("im_events");
    const struct {
        QString statement;
        QStringList columns;
    } cases[] = {
        {"SELECT * FROM im_addresses", addresses},
        {"SELECT a.* FROM im_addresses AS a", addresses},
        {"SELECT * FROM im_addresses, im_events", addresses + events},
        {"SELECT e.*, a.LastName FROM im_events e JOIN im_addresses a ON a.id = e.id",
         events + QStringList{"LastName"}},
        {"SELECT * FROM courses", view == View::ofTheTable ? events : storedColumns("courses")},
        {"SELECT LastName, City FROM im_addresses", {"LastName", "City"}},
        // The key that a statement names is given, as asked for.
        {"SELECT Title, order_kept FROM im_events", {"Title", "order_kept"}},
        {"SELECT Title, e.order_kept AS k FROM im_events e", {"Title", "k"}},
        // A column of another table is the user's, whatever its name: the script's own, or the program's of the web
        // bookings.
        {"SELECT * FROM notes, im_events", QStringList{"id", "order_kept"} + events},
        {"SELECT * FROM im_internetorders", storedColumns("im_internetorders")},
    };
    for (const auto& [statement, columns] : cases)
        EXPECT_THAT(shownColumns(statement), ElementsAreArray(columns)) << statement.toStdString();

    // The rows of SQLSelect hold the same cells as those of the user's columns named one by one, in either window.
    const QString named = "SELECT " + addresses.join(", ") + " FROM im_addresses";
    const QString expected = printed("Print Join(SQLSelect(\"" + named + "\", \"|\"), \";\")");
    ASSERT_THAT(expected.toStdString(), testing::HasSubstr("Meier"));
    for (const Window window : {Window::main, Window::link})
        EXPECT_EQ(printed("Print Join(SQLSelect(\"SELECT * FROM im_addresses\", \"|\"), \";\")", window), expected);
    EXPECT_EQ(printed("Print Join(SQLSelect(\"SELECT * FROM notes\"), \";\")"), "7,mine");
}

class FileColumns : public RecordsTest {
public:
    using RecordsTest::execute;
};

// The file's own keys of the language's order, beside the kept sort's.
TEST_F(FileColumns, AScriptsQueriesGiveTheUsersColumnsOnly)
{
    ASSERT_TRUE(storedColumns("im_addresses").contains("order_LastName"));
    ASSERT_TRUE(storedColumns("im_events").contains("order_Title"));
    expectTheUsersColumnsOnly(*this, "TEXT", View::ofTheTable);
}

class ServerColumns : public support::RecordsOnTestServer {
public:
    using support::RecordsOnTestServer::execute;

protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }
};

// The server's tables have no keys of the language's order: the server orders by its own collation.
TEST_F(ServerColumns, AScriptsQueriesGiveTheUsersColumnsOnly)
{
    expectTheUsersColumnsOnly(*this, "VARCHAR(20)", View::ofItsOwn);
}

} // namespace
