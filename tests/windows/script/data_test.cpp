#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/log/log_entry.h"
#include "core/util/file_helpers.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "script_runs.h"
#include "support/another_process_read.h"
#include "support/another_programs_write.h"
#include "support/driver.h"
#include "support/failing_statement.h"
#include "windows/script/letter_template.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

class ScriptData : public support::SessionFixture, public Driver {};

// Searches of the addresses by two fields, as the list asks the index, against a look into every record, and the
// index's rest behind the window brought to its end.
class ScriptDataSearched : public ScriptData {
protected:
    const QStringList columns = {"LastName", "FirstName"};

    QString term(const QString& pattern) const
    {
        return imDB::imDatabase->SearchPredicateOfColumns("addresses", columns,
                                                          imDB::imDatabase->PrepareSearch(pattern));
    }
    static QStringList found(const QString& condition)
    {
        return rows("SELECT id FROM im_addresses WHERE " + condition + " ORDER BY id");
    }
    QStringList scanned(const QString& pattern) const
    {
        return found(imDB::connection().LikeAnyFunction() + "(" + sql::quote(pattern) + ", " + columns.join(", ") +
                     ")");
    }
    static void rest()
    {
        imDB::Schema schema(imDB::connection(), imDB::prefix());
        for (int tries = 0; tries < 20; ++tries) {
            if (imDB::FileTriggers(schema).catchUpBehindTheWindow("addresses") ==
                imDB::FileTriggers::BehindTheWindow::nothingLeft)
                return;
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        }
        FAIL() << "the index did not take what was noted";
    }
};

TEST_F(ScriptData, SelectGivesOneTextForEachRowOrTheError)
{
    execute("INSERT INTO im_addresses (LastName, City) VALUES ('O''Neil', 'Bern'), ('Zorn', NULL)");
    EXPECT_EQ(printed(R"(
        Dim sql As String = "SELECT LastName, City FROM " + GetPrefix + "addresses"
        Print Join(SQLSelect(sql), ";")
        Print Join(SQLSelect(sql + " WHERE LastName = '" + GetSafeSQL("O'Neil") + "'", "<>"), ";")
        Print UBound(SQLSelect(""))
        Print Join(SQLSelect("SELECT x", ""), ";"))"),
              "O'Neil,Bern;Zorn,|O'Neil<>Bern|-1|ERROR : no such column: x\r\rSELECT x");
}

// The commit of an index that the program makes behind the window keeps every reader from the file while it waits for
// the file. Where another program's read keeps that commit out, as a transaction it left open does, the commit gives up
// at once, and a script's query meanwhile reads, where it waited for the commit and then said that the file was in
// use; the index is left for later.
TEST_F(ScriptData, AQueryMeetingTheCommitOfAnIndexMadeBehindTheWindowThatAnotherProgramKeepsOutReads)
{
    execute("INSERT INTO im_addresses (LastName) VALUES ('Adler'), ('Berger')");
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    AnotherProcessesRead read(file.DatabaseFile.NativePath());
    ASSERT_TRUE(read.held()) << read.said().toStdString();
    ASSERT_TRUE(file.ExecuteInBackground({"CREATE INDEX addresses_by_length ON im_addresses (length(LastName))"}));
    EXPECT_TRUE(waitUntil([&] { return !file.WritesInBackground(); })) << "the commit waited for the other program";
    const QString answer = printed(R"(Print Join(SQLSelect("SELECT count(*) FROM " + GetPrefix + "addresses"), ";"))");
    read.letGo();
    EXPECT_EQ(answer, "2");
    EXPECT_FALSE(file.AwaitBackgroundWrites());
    EXPECT_EQ(count("sqlite_master WHERE name = 'addresses_by_length'"), 0);
}

// A transaction of the window's own that has read keeps the commit of an index made behind the window from the file
// until it ends, while its own reads get through: a script's query meanwhile reads at once, and the commit ends after
// the transaction. Waiting for that commit, the query would wait until the commit's own wait for the file ran out, and
// the index would be lost.
TEST_F(ScriptData, AStatementInsideATransactionOfTheWindowsOwnDoesNotWaitForTheCommitThatWaitsForIt)
{
    execute("INSERT INTO im_addresses (LastName) VALUES ('Adler'), ('Berger')");
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    file.BeginTransaction();
    ASSERT_EQ(file.SelectValue("SELECT count(*) FROM im_addresses").IntegerValue(), 2);
    ASSERT_TRUE(AnotherProgramsWrite::anIndexMadeBehindTheWindowCommits(file));
    const QString answer = printed(R"(Print Join(SQLSelect("SELECT count(*) FROM " + GetPrefix + "addresses"), ";"))");
    EXPECT_EQ(answer, "2");
    EXPECT_TRUE(file.OwnCommitUnderway()) << "the statements waited for the commit's end";
    file.CommitTransaction();
    EXPECT_TRUE(file.AwaitBackgroundWrites()) << "the commit ended, the index made";
    EXPECT_EQ(count("sqlite_master WHERE name = 'addresses_by_length'"), 1);
}

TEST_F(ScriptData, ExecuteRunsAllItsStatementsOrNone)
{
    const QString insert = "INSERT INTO im_addresses (LastName) VALUES ('a;b');";
    EXPECT_EQ(printed("Print SQLExecute(\"" + insert + insert + "\")"), "");
    EXPECT_EQ(printed("Print SQLExecute(\"" + insert + "DELETE FROM nowhere\")", Window::link),
              "[imScriptWindowLink.SQLExecute] ERROR  : no such table: nowhere");
    ASSERT_TRUE(reopen());
    EXPECT_EQ(count("im_addresses"), 2);
}

// A script's SQL runs on the window's own connection, so no other connection's commit tells what it wrote into the
// search index's own tables, which no trigger notes: the search looks into every record until the next rest has
// compared the index with the records, and then asks the index again. A script's SQL that names none of them leaves
// the index in use.
TEST_F(ScriptDataSearched, ExecuteIntoTheSearchIndexLeavesItAsideUntilItIsCompared)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) INSERT INTO im_addresses "
            "(LastName, FirstName) SELECT 'abel' || printf('%05d', i), 'Jo' FROM n");
    ASSERT_NO_FATAL_FAILURE(rest());
    const std::pair<const char*, QString> scripts[] = {
        {"notes deleted", "UPDATE im_addresses SET LastName = 'Koala' WHERE id = 8; "
                          "DELETE FROM IM_SEARCH_ADDRESSES_CHANGED"},
        {"the index emptied", "INSERT INTO `im_search_addresses` (im_search_addresses) VALUES ('delete-all')"},
        {"nothing of the index", "UPDATE im_addresses SET FirstName = 'Jim' WHERE id = 9"},
    };
    for (const auto& [what, script] : scripts) {
        SCOPED_TRACE(what);
        ASSERT_EQ(printed("Print SQLExecute(\"" + script + "\")"), "");
        const bool aside = QString(what) != "nothing of the index";
        for (const QString pattern : {"%koala%", "%bel0001%", "%jim%"}) {
            SCOPED_TRACE(pattern.toStdString());
            EXPECT_EQ(term(pattern).contains("rowid IN"), !aside);
            EXPECT_EQ(found(term(pattern)), scanned(pattern));
        }
        ASSERT_NO_FATAL_FAILURE(rest());
        for (const QString pattern : {"%koala%", "%bel0001%", "%jim%"}) {
            SCOPED_TRACE(pattern.toStdString());
            EXPECT_THAT(term(pattern).toStdString(), HasSubstr("rowid IN"));
            EXPECT_EQ(found(term(pattern)), scanned(pattern));
        }
    }
    EXPECT_EQ(scanned("%bel0001%").size(), 10);
}

// What another program left in the file for the index's notes, as a trigger of its own that deletes the notes of every
// write, or a table of another shape under their name, never hides nor refuses what a script's SQL writes: a trigger
// dropped by the script before any search has seen it leaves the index to be compared at the next rest, and a table
// that refuses the notes is made anew, after which the script's statements run once more.
TEST_F(ScriptDataSearched, ExecuteIsFoundWhateverAnotherProgramLeftForTheIndexsNotes)
{
    const auto anotherProgram = [](const QString& statements) {
        SQLiteDatabase other;
        other.DatabaseFile = imDB::imDBProps->imDBFile;
        other.Connect();
        other.ExecuteScript(statements);
    };
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) INSERT INTO im_addresses "
            "(LastName, FirstName) SELECT 'abel' || printf('%05d', i), 'Jo' FROM n");
    ASSERT_NO_FATAL_FAILURE(rest());
    // The trigger is compared at a rest once another program's commit has been seen, so one comes before the script;
    // the table is made anew at a rest, so the script comes first.
    const struct {
        const char* what;
        QString left;
        bool restFirst;
    } cases[] = {
        {"a trigger that deletes the notes",
         "CREATE TRIGGER eats_notes AFTER UPDATE ON im_addresses BEGIN DELETE FROM im_search_addresses_changed; END",
         true},
        {"a table that refuses them",
         "DROP TABLE im_search_addresses_changed; "
         "CREATE TABLE im_search_addresses_changed (record INTEGER, since TEXT NOT NULL)",
         false},
    };
    int renamed = 0;
    for (const auto& [what, left, restFirst] : cases) {
        SCOPED_TRACE(what);
        anotherProgram(left);
        if (restFirst) {
            ASSERT_NO_FATAL_FAILURE(rest());
        }
        ++renamed;
        const QString name = QString("koala%1").arg(renamed);
        EXPECT_EQ(printed("Print SQLExecute(\"UPDATE im_addresses SET LastName = '" + name +
                          "' WHERE id = " + QString::number(renamed) + "\")"),
                  "");
        EXPECT_EQ(printed("Print SQLExecute(\"DROP TRIGGER IF EXISTS eats_notes\")"), "");
        ASSERT_NO_FATAL_FAILURE(rest());
        for (const QString& pattern : {"%" + name + "%", QString("%bel0001%")}) {
            SCOPED_TRACE(pattern.toStdString());
            EXPECT_THAT(term(pattern).toStdString(), HasSubstr("rowid IN"));
            EXPECT_EQ(found(term(pattern)), scanned(pattern));
        }
        EXPECT_EQ(scanned("%" + name + "%"), QStringList{QString::number(renamed)});
    }
}

TEST_F(ScriptData, ARollbackThatFailsAfterAFailedStatementIsLogged)
{
    imLog::Finish();
    imLog::Start();
    {
        const FailingRollback rollbackFails(imDB::connection());
        EXPECT_EQ(printed("Print SQLExecute(\"DELETE FROM nowhere\")"),
                  "[imScriptWindowMain.SQLExecute] ERROR  : no such table: nowhere");
    }
    if (imDB::connection().InTransaction())
        imDB::connection().ExecuteSQL("ROLLBACK");
    imLog::Flush();
    std::vector<std::string> logged;
    for (const QString& line : imLog::Files().back().readText().split('\n', Qt::SkipEmptyParts))
        if (const QString message = imLogEntry::FromJSON(line).Message; message.contains("SQLExecute"))
            logged.push_back(message.toStdString());
    EXPECT_THAT(logged,
                ElementsAre("[imScriptWindowMain.SQLExecute] ERROR  : no such table: nowhere, SQL : DELETE FROM "
                            "nowhere",
                            "[imScriptWindowMain.SQLExecute] ROLLBACK : disk I/O error"));
}

TEST_F(ScriptData, SixDigitsBecomeADateOfThisCentury)
{
    EXPECT_EQ(printed(R"(For Each digits As String In Array("240229", "", "230229", "24022", "2402290", "991231")
                           Print GetSQLDate(digits)
                         Next)"),
              "2024-02-29|||||2099-12-31");
    EXPECT_THAT(messages(), testing::SizeIs(3));
}

TEST_F(ScriptData, PropertiesAreFoundAndSetByTheirOwnNameInAnyCase)
{
    execute("DELETE FROM im_customproperties");
    EXPECT_EQ(printed(R"(
        Call SetProperty("aXb", " it's ")
        Call SetPropertyInt("a_b", -42)
        Call SetPropertyDouble("Größe", 1)
        Call SetPropertyBool("Open", False)
        Print SetPropertyDouble("GRÖßE", 2.5) And SetProperty("OPEN", "TRUE")
        Print GetProperty("axb")
        Print GetPropertyInt("a_b")
        Print GetPropertyDouble("größe")
        Print GetPropertyBool("open")
        Print GetPropertyInt("missing")
        Print "[" + GetProperty("aX_") + GetProperty("Gr%") + "]"
        Print SetProperty("not valid", "x") Or SetProperty(" ", "x")
        Print GetPropertyInt("Open"))"),
              "True|it's|-42|2.5|True|0|[]|False|!InvalidArgumentException");
    EXPECT_THAT(messages(), ElementsAre("This is not a valid property name : not valid"));
    EXPECT_THAT(rows("SELECT PropertyName, PropertyType FROM im_customproperties ORDER BY id"),
                ElementsAre("aXb|Text", "a_b|Integer", "Größe|Double", "Open|Boolean"));

    execute("DROP TABLE im_customproperties");
    EXPECT_EQ(printed("Print GetPropertyInt(\"a\")\nPrint SetProperty(\"a\", \"b\")"), "-1|False");
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("[imScriptWindowMain.GetPropertyInt]"), HasSubstr("no such table")));
}

TEST_F(ScriptData, StoredValuesAndFoldersAreReadByRecord)
{
    execute("INSERT INTO im_addresses (id, LastName) VALUES (7, ' Meier ')");
    execute("INSERT INTO im_keyword_adr (id, keyword) VALUES (900, 'Friends''')");
    execute("INSERT INTO im_key_adr (key_id, adr_id) VALUES (900, 7)");
    EXPECT_EQ(printed(R"(
        Print GetText("imTF_adr_LastName", 7)
        Print GetText("imTF_adr_LastName", 8) + GetText("nothing", 7) + GetTag("Friends'", 8) + GetTag("Foes", 7)
        Print GetTag("Friends'", 7))",
                      Window::link),
              "Meier||Friends'");
    EXPECT_EQ(script::letterValue("imTF_adr_LastName", 7), " Meier ");
    EXPECT_EQ(script::letterValue("imTF_adr_Nothing", 7), "");
}

TEST_F(ScriptData, AComboBoxThatStoresAnIdGivesTheTextOfItsCodeTable)
{
    execute("CREATE TABLE im_grades (id INTEGER, Code TEXT)");
    execute("INSERT INTO im_grades VALUES (4, 'Gold')");
    execute("ALTER TABLE im_addresses ADD COLUMN Grade INTEGER");
    execute("INSERT INTO im_addresses (id, Grade) VALUES (7, 4), (8, 5)");
    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET ControlType = 'ComboBox', DBFieldType = 'Integer', DBTableName = 'grades', "
        "DBFieldName = 'Grade' WHERE ScreenFieldName = 'imTF_adr_LastName'");
    EXPECT_EQ(printed("Print GetText(\"imTF_adr_LastName\", 7)\nPrint GetText(\"imTF_adr_LastName\", 8)"), "Gold|");
}

TEST(LetterTemplates, ValuesAreEscapedAndEverythingElseIsCopied)
{
    const QMap<QString, QString> values = {
        {"plain", "Meier"}, {"rtf", "{a\\b}\r\nc"}, {"wide", "Zü😀"}, {"end", "EOF"}};
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", ""},
        {"{\\rtf1 \xFC > < plain ><unknown>}", "{\\rtf1 \xFC > Meier}"},
        {"<rtf>", "\\{a\\\\b\\}\\\nc"},
        {"<wide>", "{\\uc1 Z\\u252?\\u-10179?\\u-8704?}"},
        {"<end> 1 < 2", "EOF 1 < 2"},
        {"a< EOF >b<eof>c", "ab"},
    };
    for (const auto& [letterTemplate, letter] : cases)
        EXPECT_EQ(script::fillLetter(letterTemplate, [&](const QString& name) { return values.value(name); }), letter);
}

TEST_F(ScriptData, DoScriptPassesTheFolderAndTenArgumentsWithoutAShell)
{
    App().vFolderScript.Child("note").writeText("#!/bin/sh\nprintf '%s|' \"$@\" > \"$1/arguments\"\n");
    App().vFolderScript.Child("fails").writeText("#!/bin/sh\nexit 3\n");
    EXPECT_EQ(printed(R"-(DoScript("note", "a b", "$(true); '"))-"), "");
    const FolderItem database = App().vFolderScript.Parent();
    EXPECT_EQ(database.Child("arguments").readText(), database.NativePath() + "|a b|$(true); '|||||||||");

    EXPECT_EQ(printed(R"(DoScript("fails"))"), "!RuntimeException");
    EXPECT_EQ(printed(R"(DoScript("../scripts/note"))"), "!InvalidArgumentException");
    EXPECT_EQ(printed("DoScript(\" \")\nDoScript(\"missing\")"), "");
    EXPECT_THAT(messages(), ElementsAre(StartsWith("Error: File not found!")));
}

// The link window's scripts make a missing folder of scripts, and tell a missing program by its path, or, called
// without arguments, by its name.
TEST_F(ScriptData, DoScriptOfTheLinkWindowMakesTheFolderOfScripts)
{
    const FolderItem scripts = App().vFolderScript;
    ASSERT_EQ(im::DeleteEntireFolder(scripts), 0);
    EXPECT_EQ(printed(R"(DoScript("missing", "a"))", Window::link), "");
    EXPECT_TRUE(scripts.Exists());
    EXPECT_EQ(printed(R"(DoScript("missing"))", Window::link), "");
    const QString heading = "ERROR: File not found!\n\n";
    EXPECT_THAT(messages(), ElementsAre((heading + scripts.Child("missing").NativePath()).toStdString(),
                                        (heading + "missing").toStdString()));
}

TEST_F(ScriptData, VetoesNestedRunsAndTypedPropertiesReadOnlyTheirOwnWords)
{
    execute("DELETE FROM im_customproperties");
    execute("INSERT INTO im_customproperties (GUID, PropertyName, PropertyValue, PropertyType) VALUES "
            "('1', 'sp', ' true', 'Text'), ('2', 'one', '1', 'Text'), ('3', 'caps', 'TrUe', 'Text'), ('4', 'n', "
            "'3.5abc', 'Text')");
    EXPECT_EQ(printed(R"(
        Print GetPropertyBool("sp") Or GetPropertyBool("one")
        Print GetPropertyBool("caps")
        Print GetPropertyDouble("missing")
        Print GetPropertyDouble("n")
        Print GetPropertyBool("") Or GetPropertyBool("missing")
        Print GetPropertyDouble(""))"),
              "False|True|0|3.5|False|0");
    const std::pair<const char*, bool> vetoes[] = {
        {"AbortDelete(\"true\")", true}, {"AbortDelete(\"Yes\")", true},    {"AbortDelete(\"1\")", false},
        {"AbortDelete(\"y\")", false},   {"AbortDelete(\"true \")", false}, {"AbortDelete(\"\")", false},
        {"AbortDelete(1)", true},        {"AbortDelete(2)", false},         {"AbortDelete(-1)", false}};
    for (const auto& [source, veto] : vetoes) {
        SCOPED_TRACE(source);
        imDB::DataboxAbortDelete = !veto;
        EXPECT_EQ(printed(source), "");
        EXPECT_EQ(imDB::DataboxAbortDelete, veto);
    }
    imDB::DataboxAbortDelete = false;
    storeScript("blank", " \n ");
    storeScript("bad", "Dim x As = 1");
    EXPECT_EQ(
        printed("RunScript(\"\")\nRunScript(\"nothing\")\nRunScript(\"blank\")\nPrint 1\nRunScript(\"bad\")\nPrint 2"),
        "1|!RuntimeException");
    imLog::Finish();
    imLog::Start();
    EXPECT_EQ(printed("Print LinkList_GetID(\"person\")\nPrint LinkList_GetID(\"ADR\")", Window::link), "-1|0");
    imLog::Flush();
    EXPECT_TRUE(
        imLog::Files().back().readText().contains("[imScriptWindowLink.LinkList_GetID] NilObjectException! \""));
    EXPECT_THAT(messages(), ElementsAre(testing::AllOf(
                                StartsWith("Nodul : address"),
                                testing::EndsWith("NilObjectException in : imScriptWindowLink.LinkList_GetID"))));
    EXPECT_EQ(printed("Print ShowWindowSQL(\"\")"), "ERROR : SQL String is missing");
}
