/*
 * Checks how the MySQL backend turns the rows of its layout table into tables and columns, on a
 * scratch database of a real server. The fixture opens a session, makes kp_screen_fields and gives
 * each module one field; a test then adds rows with add() and calls imCreateTables(), which reads
 * the layout from that table and not from arguments. What came of it is read back from the server
 * through column() and tables(), or from ErrorMessage() where the layout is refused.
 */
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/connection_properties.h"
#include "core/texts/texts.h"
#include "mysql_fixture.h"
#include "platform/sql/mysql_database.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// The defaults describe a plain text field, nullable and without an index, so that a test names
// only what differs. Designated initialisers must follow the order of declaration: a member moved
// here breaks the cases below.
struct Field {
    QString name;
    QString type = "text";
    QString control = "text";
    QString defaultValue = {};
    bool indexed = false;
    bool unique = false;
    int length = 0;
    bool notNull = false;
    QString table = {};
};

// A database whose layout gives every module and link kind one text field, in a prefix of its own.
class MySQLSchema : public OnMySQLServer {
protected:
    void SetUp() override
    {
        // A skip in the base's SetUp only returns from that function, so it has to be asked for
        // here before a session is opened.
        OnMySQLServer::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(backend.OpenSession(serverSettings(server(), scratch().name())))
            << backend.ErrorMessage().toStdString();
        // Set before the first table is made: add() and the tests spell the prefix out in their
        // SQL.
        backend.TablePrefix = "kp_";
        // Makes the table that add() writes to; 0 shows that it starts without rows.
        ASSERT_EQ(backend.imCreateScreenFieldsTable_AndGetNumRecs(), 0);
        for (const QString& module : imDB_MySQL::SchemaModules())
            add(module, {.name = "Name"});
    }

    void add(const QString& module, const Field& field)
    {
        backend.AddRowChecked("kp_screen_fields", {{"Modul", module},
                                                   {"DBFieldName", field.name},
                                                   {"DBFieldType", field.type},
                                                   {"ControlType", field.control},
                                                   {"DefaultValue", field.defaultValue},
                                                   {"IsIndexed", field.indexed},
                                                   {"IsUnique", field.unique},
                                                   {"Length", field.length},
                                                   {"IsNotNull", field.notNull},
                                                   {"DBTableName", field.table},
                                                   {"TabOrder", ++m_tabOrder}});
    }

    // "type nullable default" of a column, as the server describes it.
    QString column(const QString& table, const QString& name)
    {
        // For a nullable column without a default MariaDB gives the text NULL, for a NOT NULL one
        // a real null, which ends the description in a space, as in "bigint(20) NO ". Text
        // defaults come in quotes.
        const auto rows = backend.SelectChecked(
            "SELECT COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
            "TABLE_SCHEMA=DATABASE() AND TABLE_NAME=? AND COLUMN_NAME=?",
            {table, name});
        if (rows->RowCount() == 0)
            return "missing";
        // One arg() call with all three values, so that a % in a default is not taken for a
        // placeholder.
        return QString("%1 %2 %3").arg(rows->StringAt(0), rows->StringAt(1), rows->StringAt(2));
    }

    QStringList tables()
    {
        QStringList names;
        const auto rows = backend.TablesChecked();
        for (const RowSet& row : *rows)
            names << row.StringAt(0);
        return names;
    }

    imDB_MySQL backend;
    int m_tabOrder = 0;
};

} // namespace

TEST_F(MySQLSchema, MakesEveryTableOnceFromTheLayout)
{
    // Two fields share the list countries, and Organiser points to addresses, which the address
    // module makes anyway: neither may be made twice.
    add("address", {.name = "Country", .type = "integer", .control = "combobox", .table = "countries"});
    add("event", {.name = "Kind", .type = "integer", .control = "combobox", .table = "countries"});
    add("event", {.name = "Organiser", .type = "integer", .control = "combobox", .table = "addresses"});
    // kp_screen_fields exists already, so that table alone does not satisfy the check.
    EXPECT_FALSE(backend.imCheckTableExisting());
    ASSERT_TRUE(backend.imCreateTableDbFields());
    EXPECT_TRUE(backend.imCheckTableExisting());
    ASSERT_TRUE(backend.imCreateTables()) << backend.ErrorMessage().toStdString();

    const QStringList made = tables();
    // The exact sum also catches a table too many, which the names below would not.
    EXPECT_EQ(made.size(), 2 + 27 + 12 + 1 + 15);
    for (const char* name : {"kp_addresses", "kp_link_loc_loc", "kp_keyword_fin", "kp_key_adr", "kp_countries",
                             "kp_globalsettings", "kp_modul_info", "kp_internetorders", "kp_files_pending"})
        EXPECT_TRUE(made.contains(name)) << name;
    EXPECT_EQ(column("kp_key_adr", "adr_id"), "bigint(20) YES NULL");
    EXPECT_EQ(column("kp_addresses", "LastEditedBy"), "varchar(255) YES 'system'");
    EXPECT_EQ(column("kp_screen_fields", "Visible"), "tinyint(1) YES 1");
    EXPECT_EQ(backend
                  .SelectChecked("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE "
                                 "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='kp_addresses'")
                  ->StringAt(0),
              backend.dialect().collation());

    // An existing table stays as it is.
    backend.ExecuteChecked("ALTER TABLE kp_addresses DROP COLUMN Name");
    ASSERT_TRUE(backend.imCreateTables());
    // Still missing although the layout lists Name: a second run adds no columns to a table that
    // exists.
    EXPECT_EQ(column("kp_addresses", "Name"), "missing");
    // 27 rows from SetUp and the three added above; making the tables twice wrote none.
    EXPECT_EQ(backend.imCreateScreenFieldsTable_AndGetNumRecs(), 30);
}

TEST_F(MySQLSchema, GivesEachFieldItsColumn)
{
    // A length counts only with an index: Plain's 5000 still gives longtext, while Indexed,
    // without a length, gets 255. The type is read without regard to spaces or case, as " Integer
    // " shows.
    const struct {
        Field field;
        QString column;
    } cases[] = {
        {{.name = "Plain", .length = 5000}, "longtext YES NULL"},
        {{.name = "Indexed", .indexed = true}, "varchar(255) YES NULL"},
        {{.name = "Longest", .unique = true, .length = 768}, "varchar(768) YES NULL"},
        {{.name = "Count", .type = " Integer ", .notNull = true}, "bigint(20) NO "},
        {{.name = "Price", .type = "double", .defaultValue = "2.5"}, "double YES"},
        {{.name = "Paid", .type = "boolean", .defaultValue = "true"}, "tinyint(1) YES"},
        {{.name = "Day", .type = "date", .defaultValue = "CURRENT_DATE"}, "date YES curdate()"},
        {{.name = "Starts", .type = "time"}, "time YES NULL"},
        {{.name = "Notes", .defaultValue = "ä'\\b"}, "longtext YES"},
        {{.name = "Kept", .defaultValue = "TRUE"}, "longtext YES"},
        {{.name = "Choices", .control = "listbox", .defaultValue = "x"}, "longtext YES NULL"},
        {{.name = "Attachment", .type = "blob"}, "longblob YES NULL"},
    };
    for (const auto& test : cases)
        add("address", test.field);
    ASSERT_TRUE(backend.imCreateTables()) << backend.ErrorMessage().toStdString();
    // Compared by its beginning: a case that ends in YES leaves the default to the record read
    // below, one that ends in NULL demands that there is none.
    for (const auto& test : cases)
        EXPECT_TRUE(column("kp_addresses", test.field.name).startsWith(test.column))
            << test.field.name.toStdString() << ": " << column("kp_addresses", test.field.name).toStdString();

    // Defaults reach a new record as they were typed, backslash and all; keywords as what they stand for.
    backend.ExecuteChecked("INSERT INTO kp_addresses (Count) VALUES (1)");
    // Count is the only NOT NULL field and has no default, so the insert had to give it. The
    // server compares Day itself, by its own clock.
    const auto record =
        backend.SelectChecked("SELECT Price, Paid, Day = CURDATE(), Notes, Kept, Choices FROM kp_addresses");
    EXPECT_EQ(record->ColumnAt(0).DoubleValue(), 2.5);
    EXPECT_EQ(record->ColumnAt(1).IntegerValue(), 1);
    EXPECT_EQ(record->ColumnAt(2).IntegerValue(), 1);
    EXPECT_EQ(record->ColumnAt(3).StringValue(), "ä'\\b");
    // The field's type decides what a keyword means: Paid, a boolean, took "true" as 1, while this
    // text field keeps the word.
    EXPECT_EQ(record->ColumnAt(4).StringValue(), "TRUE");
    // The default "x" of a listbox is left out of the column.
    EXPECT_TRUE(record->ColumnAt(5).IsNull());
}

TEST_F(MySQLSchema, RefusesAFieldThatCannotBeAColumnBeforeMakingTheRest)
{
    // 768 characters, accepted above, are 3072 bytes in utf8mb4, the longest key that InnoDB
    // takes; 769 is one too many.
    const struct {
        Field field;
        QString message;
    } cases[] = {
        {{.name = "Big", .indexed = true, .length = 769}, imStrings::imDBUIIndexTooLong() + "`Big`"},
        {{.name = "Odd", .type = "number"}, imStrings::imDBUIFieldTypeUnknown() + "number"},
        {{.name = "Bad-Name"}, imStrings::imDBUIFieldInvalid() + "address"},
    };
    for (const auto& test : cases) {
        // Removes the field of the case before, which would otherwise be refused again in place of
        // this one.
        backend.ExecuteChecked("DELETE FROM kp_screen_fields WHERE Modul='address' AND DBFieldName<>'Name'");
        add("address", test.field);
        EXPECT_FALSE(backend.imCreateTables());
        EXPECT_EQ(backend.ErrorMessage(), test.message);
        EXPECT_EQ(backend.ErrorCode(), -1);
        EXPECT_FALSE(tables().contains("kp_addresses"));
    }
    backend.ExecuteChecked("DELETE FROM kp_screen_fields WHERE Modul='address'");
    EXPECT_FALSE(backend.imCreateTables());
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imDBUIFieldsMissing() + "address");
    // Not one of the four refusals left a table behind, of any module: the whole layout is checked
    // first.
    EXPECT_EQ(tables(), QStringList({"kp_screen_fields"}));

    // The hyphen makes every table name invalid; the message names the table without its prefix.
    backend.TablePrefix = "kp-";
    EXPECT_FALSE(backend.imCreateTableDbFields());
    EXPECT_EQ(backend.ErrorMessage(), imStrings::imDBUITableNameInvalidDetail() + "db_fields");
}
