// A file that the program made is one that the stock SQLite tools check, copy and change, without any collation or
// function of the program's; the program lists what they wrote in the order of the user's language once it has seen it.
#include "database_test.h"

#include "core/db/backend.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "platform/base/guard.h"
#include "platform/base/language_order.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_connection.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

using namespace testing;

namespace {

// What another program does to the file: checks, copies and writes it, and checks it again.
QString toolScript(int rows)
{
    const QString count = QString::number(rows);
    return "PRAGMA integrity_check;\n"
           "PRAGMA quick_check;\n"
           "VACUUM;\n"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           count +
           ") INSERT INTO im_addresses (LastName, FirstName) SELECT CASE i % 3 WHEN 0 THEN 'Zander' WHEN 1 THEN "
           "'Ärger' "
           "ELSE 'abel' END || printf('%05d', i), 'Jo' FROM n;\n"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           count +
           ") INSERT INTO im_events (Title) SELECT CASE i % 2 WHEN 0 THEN 'Zeichnen ' ELSE 'Ölmalerei ' END || i FROM "
           "n;\n"
           "UPDATE im_addresses SET LastName = 'Éluard' || id WHERE id % 10 = 0;\n"
           "UPDATE im_events SET Title = 'Aquarell ' || id WHERE id % 10 = 0;\n"
           "DELETE FROM im_addresses WHERE id % 7 = 0;\n"
           "DELETE FROM im_events WHERE id % 7 = 0;\n"
           "PRAGMA integrity_check;\n";
}

struct Tool {
    QString name;
    QString program;
    QStringList arguments; // before the file's path
};

// Its output and its errors, or why it could not run.
QString runTool(const Tool& tool, const QString& path, const QString& key, const QString& script)
{
    QProcess process;
    process.start(tool.program, tool.arguments + QStringList{path});
    if (!process.waitForStarted())
        return "not started: " + process.errorString();
    const QString keyed = key.isEmpty() ? script : "PRAGMA key = '" + key + "';\n" + script;
    process.write(keyed.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(120'000))
        return "did not end";
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

// Python's sqlite3: the script's statements one by one, each query's first value on a line.
const char kPython[] = R"(
import sqlite3, sys
connection = sqlite3.connect(sys.argv[1], isolation_level=None)
for statement in sys.stdin.read().split(';\n'):
    if statement.strip():
        for row in connection.execute(statement):
            print(row[0])
)";

class OtherTools : public OnBothEngines {
protected:
    // The tool that reads the file's engine, or nothing where it is not installed.
    std::vector<Tool> tools() const
    {
        std::vector<Tool> found;
        if (options.key.isEmpty()) {
            found.push_back({"sqlite3", "sqlite3", {"-bail", "-batch"}});
            found.push_back({"python", "python3", {"-c", kPython}});
        } else if (!QStandardPaths::findExecutable("sqlcipher").isEmpty()) {
            found.push_back({"sqlcipher", "sqlcipher", {"-bail", "-batch"}});
        }
        return found;
    }

    // The names in the order of the user's language, as the program's own sort puts them.
    static QStringList inLanguageOrder(QStringList names)
    {
        std::ranges::stable_sort(
            names, [](const QString& a, const QString& b) { return text::LanguageOrder::user().compare(a, b) < 0; });
        return names;
    }

    // Whether the program's list of addresses and of events comes in the language's order, from the index of that
    // order.
    void expectListedInLanguageOrder()
    {
        const QString addresses = "SELECT LastName FROM im_addresses WHERE " +
                                  QString(imDB::Schema::kInOrderCondition) + imDB::imDatabase->AddressOrder();
        const QString events = "SELECT Title FROM im_events WHERE " + QString(imDB::Schema::kInOrderCondition) +
                               " ORDER BY " + imDB::imDatabase->OrderedTexts("events", {"Title"});
        for (const auto& [query, index] :
             {std::pair{addresses, "im_idx_addresses_in_order_"}, std::pair{events, "im_idx_events_in_order_"}}) {
            SCOPED_TRACE(query.toStdString());
            const QStringList listed = rows(query);
            ASSERT_GT(listed.size(), 800);
            EXPECT_TRUE(listed == inLanguageOrder(listed));
            const std::string plan = rows("EXPLAIN QUERY PLAN " + query + " LIMIT 200").join(' ').toStdString();
            EXPECT_THAT(plan, HasSubstr(index));
            EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE")));
        }
        // Accents beside their letters, not after Z.
        const QStringList listed = rows("SELECT substr(LastName, 1, 1) FROM im_addresses WHERE " +
                                        QString(imDB::Schema::kInOrderCondition) + imDB::imDatabase->AddressOrder());
        EXPECT_LT(listed.lastIndexOf("Ä"), listed.indexOf("Z"));
        EXPECT_LT(listed.lastIndexOf("É"), listed.indexOf("Z"));
    }
};
RUN_ON_BOTH_ENGINES(OtherTools);

// The kept sorts of a long list by a text in the language's order and by a column's case-folded text, as their indexes
// are made behind the window.
const std::vector<std::pair<QString, QString>>& keptSorts()
{
    static const std::vector<std::pair<QString, QString>> sorts = {
        {"addresses", "LastName COLLATE " + imDB::connection().LanguageCollation()},
        {"events", "list_text(\"Title\") COLLATE " + imDB::connection().ListCollation()},
    };
    return sorts;
}

// Whether the kept sorts walk their indexes of keys, in the same order as their terms give by a sort.
void expectKeptSortsInOrder()
{
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    for (const auto& [table, term] : keptSorts()) {
        SCOPED_TRACE(term.toStdString());
        const QString keyed = schema.keyedKeptOrder(table, term);
        ASSERT_FALSE(keyed.isEmpty());
        const QString from = "SELECT id FROM im_" + table + " WHERE " + imDB::Schema::kInOrderCondition + " ORDER BY ";
        EXPECT_EQ(support::SessionQueries::rows(from + keyed + ", id"),
                  support::SessionQueries::rows(from + term + ", id"));
        const std::string plan = support::SessionQueries::rows("EXPLAIN QUERY PLAN " + from + keyed + ", id LIMIT 200")
                                     .join(' ')
                                     .toStdString();
        EXPECT_THAT(plan, HasSubstr(("im_idx_" + table + "_kept_").toStdString()));
        EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE")));
    }
}

// Makes the indexes of the kept sorts, as a long list does behind the window.
void makeKeptSortsIndexes()
{
    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    for (const auto& [table, term] : keptSorts()) {
        auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
        ASSERT_TRUE(file.ExecuteInBackground(schema.keptIndexChanges(table, term, true)));
        ASSERT_TRUE(file.AwaitBackgroundWrites());
    }
}

// No index, view, trigger or table of the file names a collation or a function that only the program has.
void expectNothingStoredOfTheProgramsOwn()
{
    const std::string stored =
        support::SessionQueries::rows("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL").join('\n').toStdString();
    for (const QString& own :
         {imDB::connection().LanguageCollation(), imDB::connection().ListCollation(), QString("list_text("),
          QString("list_truth("), QString("list_format("), QString("list_number("), QString("language_key("),
          QString("listed_key("), QString("in_id_list("), QString("id_list(")})
        EXPECT_THAT(stored, Not(HasSubstr(own.toStdString())));
}

TEST_P(OtherTools, CheckCopyAndChangeTheFileWithoutTheProgramsFunctions)
{
    execute("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Öztürk', 'Ada'), ('Aebi', 'Jo')");
    ASSERT_NO_FATAL_FAILURE(makeKeptSortsIndexes());
    expectNothingStoredOfTheProgramsOwn();
    const auto found = tools();
    if (found.empty())
        GTEST_SKIP() << "sqlcipher is not installed (tools/setup installs it)";
    for (const Tool& tool : found) {
        SCOPED_TRACE(tool.name.toStdString());
        const QString output = runTool(tool, databaseFile().NativePath(), options.key, toolScript(1000));
        EXPECT_EQ(output, "ok\nok\nok");
        expectListedInLanguageOrder();
        expectKeptSortsInOrder();
        // The program's own writes keep their keys, and so their places.
        execute("INSERT INTO im_addresses (LastName) VALUES ('Ärmel')");
        execute("UPDATE im_events SET Title = 'Ägypten' WHERE id = (SELECT min(id) FROM im_events)");
        EXPECT_EQ(count("im_addresses WHERE order_LastName IS NULL OR order_kept IS NULL"), 0);
        expectListedInLanguageOrder();
        expectKeptSortsInOrder();
    }
}

// A layout change that rebuilds the tables of addresses and events makes their indexes, triggers and keys again, of
// the same plain form, and the tools still check and change the file.
TEST_P(OtherTools, ALayoutChangeThatRebuildsTheTablesLeavesAFileTheToolsChange)
{
    execute("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Öztürk', 'Ada'), ('Aebi', 'Jo'), ('Zug', 'Al')");
    execute("INSERT INTO im_events (Title) VALUES ('Ölmalerei'), ('Aquarell'), ('Zeichnen')");
    ASSERT_NO_FATAL_FAILURE(makeKeptSortsIndexes());
    // A table made anew has pages of its own.
    const QString tables = "SELECT name, rootpage FROM sqlite_master WHERE name IN ('im_addresses', 'im_events')";
    const QStringList before = rows(tables);
    addField("address", "Nickname");
    addField("event", "Subtitle");
    applyLayout();
    ASSERT_THAT(rows(tables), Each(Not(AnyOfArray(before))));
    expectNothingStoredOfTheProgramsOwn();
    EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_idx_%_in_order_%'"), 2);
    EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_%_order_%'"), 4);
    EXPECT_EQ(count("im_addresses WHERE order_LastName IS NULL") + count("im_events WHERE order_Title IS NULL"), 0);
    const auto found = tools();
    if (found.empty())
        GTEST_SKIP() << "sqlcipher is not installed (tools/setup installs it)";
    EXPECT_EQ(runTool(found[0], databaseFile().NativePath(), options.key, toolScript(1000)), "ok\nok\nok");
    expectListedInLanguageOrder();
}

// Where another program wrote more rows than the program keys before a read, the list comes in the language's order
// from the collation, and the keys are made behind the window, with every row's stamps as they were.
TEST_P(OtherTools, ManyRowsOfAnotherProgramAreKeyedBehindTheWindow)
{
    const auto found = tools();
    if (found.empty())
        GTEST_SKIP() << "sqlcipher is not installed (tools/setup installs it)";
    const QString output = runTool(found[0], databaseFile().NativePath(), options.key, toolScript(8000));
    ASSERT_EQ(output, "ok\nok\nok");
    const QStringList stamps = rows("SELECT id, DateUpdated FROM im_addresses ORDER BY id");
    const QString order = imDB::imDatabase->AddressOrder();
    EXPECT_THAT(order.toStdString(), HasSubstr("COLLATE"));
    const QStringList listed = rows("SELECT LastName FROM im_addresses" + order);
    EXPECT_TRUE(listed == inLanguageOrder(listed));

    const imDB::Schema schema(imDB::connection(), imDB::prefix());
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    for (const QString table : {"addresses", "events"}) {
        const QStringList statements = schema.orderedIndexesToMake(table);
        ASSERT_FALSE(statements.isEmpty());
        ASSERT_TRUE(file.ExecuteInBackground(statements));
        ASSERT_TRUE(file.AwaitBackgroundWrites());
    }
    EXPECT_THAT(imDB::imDatabase->AddressOrder().toStdString(), Not(HasSubstr("COLLATE")));
    expectListedInLanguageOrder();
    EXPECT_EQ(rows("SELECT id, DateUpdated FROM im_addresses ORDER BY id"), stamps);
}

} // namespace

namespace {

class NamesOfOtherTools : public OtherTools {
protected:
    // Runs the statements with the first tool and checks the file after them.
    void change(const QString& statements)
    {
        const auto found = tools();
        if (found.empty())
            GTEST_SKIP() << "sqlcipher is not installed (tools/setup installs it)";
        EXPECT_EQ(runTool(found[0], databaseFile().NativePath(), options.key, statements + "PRAGMA integrity_check;\n"),
                  "ok");
    }
    static QStringList names(const QString& table) { return rows("SELECT Linkbox FROM im_" + table + " ORDER BY id"); }
    static qint64 triggersOf(const QString& table)
    {
        return count("sqlite_master WHERE type = 'trigger' AND name LIKE 'im_trg_" + table + "_texts_%'");
    }
};
RUN_ON_BOTH_ENGINES(NamesOfOtherTools);

// A record that another program inserts or renames is named as the program's scripts name it, while a name that a
// script gave otherwise stays; a layout that archives a column keeps it so, one that takes away a field of the name
// names the rows without it, as the script does, and one that shows a field of the name in another form leaves that
// module's rows to the other program as they are, which it still writes. The tools check the file each time.
TEST_P(NamesOfOtherTools, NameWhatTheyInsertAndRenameAsTheScriptsDo)
{
    execute("INSERT INTO im_addresses (LastName, FirstName, Linkbox) VALUES ('Weiß', 'Jörg', 'Weiß, Jörg'), "
            "('Eigen', 'Eva', 'Mein Name')");
    ASSERT_NO_FATAL_FAILURE(change("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Neumann', ' Nora ');\n"
                                   "UPDATE im_addresses SET LastName = 'Weißenburg' WHERE LastName = 'Weiß';\n"
                                   "UPDATE im_addresses SET FirstName = 'Eva Maria' WHERE LastName = 'Eigen';\n"
                                   "INSERT INTO im_events (Title, StartDate) VALUES ('Drehen', '2027-03-01 10:30:00'), "
                                   "('Brennen', '2027-02-30'), ('Glasur', NULL);\n"));
    EXPECT_THAT(names("addresses"), ElementsAre("Weißenburg, Jörg", "Mein Name", "Neumann, Nora"));
    EXPECT_THAT(names("events"), ElementsAre("Drehen, 2027-03-01", "Brennen", "Glasur"));

    // A field removed from the layout keeps its column, archived.
    addField("address", "Nickname");
    ASSERT_NO_FATAL_FAILURE(applyLayout());
    execute("UPDATE im_addresses SET Nickname = 'Jo'");
    removeField("Nickname");
    ASSERT_NO_FATAL_FAILURE(applyLayout());
    const QStringList archived = columnsOf("im_addresses").filter(QRegularExpression("^kp_archive_[0-9]+_Nickname$"));
    ASSERT_EQ(archived.size(), 1);
    ASSERT_NO_FATAL_FAILURE(change("INSERT INTO im_addresses (LastName, " + archived[0] +
                                   ") VALUES ('Zett', 'Z');\n"
                                   "UPDATE im_addresses SET " +
                                   archived[0] +
                                   " = 'Ev' WHERE LastName = 'Eigen';\n"
                                   "UPDATE im_addresses SET FirstName = 'Nina' WHERE LastName = 'Neumann';\n"));
    EXPECT_THAT(names("addresses"), ElementsAre("Weißenburg, Jörg", "Mein Name", "Neumann, Nina", "Zett"));
    EXPECT_THAT(rows("SELECT " + archived[0] + " FROM im_addresses ORDER BY id"), ElementsAre("Jo", "Ev", "Jo", "Z"));

    // A field of the name that the layout no longer has is an empty text to the script, and so to the triggers.
    const auto guidOf = [](const char* field) {
        return value("SELECT GUID FROM im_screen_fields WHERE ScreenFieldName = ?", {QString(field)}).StringValue();
    };
    removeField(guidOf("imTF_adr_Organisation"));
    ASSERT_NO_FATAL_FAILURE(applyLayout());
    EXPECT_EQ(triggersOf("addresses"), 2);
    ASSERT_NO_FATAL_FAILURE(change("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Ypsilon', 'Yara');\n"
                                   "UPDATE im_addresses SET LastName = 'Zetter' WHERE LastName = 'Zett';\n"));
    EXPECT_THAT(names("addresses").mid(3), ElementsAre("Zetter", "Ypsilon, Yara"));

    // A field of the name in another form than the script reads it: the rule cannot be followed here.
    ASSERT_NO_FATAL_FAILURE(editField(guidOf("imTF_adr_FirstName"), "ControlType = 'textarea'"));
    ASSERT_NO_FATAL_FAILURE(applyLayout());
    EXPECT_EQ(triggersOf("addresses"), 0);
    EXPECT_EQ(triggersOf("events"), 2);
    ASSERT_NO_FATAL_FAILURE(change("INSERT INTO im_addresses (LastName) VALUES ('Xaver');\n"
                                   "INSERT INTO im_events (Title) VALUES ('Raku');\n"));
    EXPECT_EQ(names("addresses").last(), "");
    EXPECT_EQ(names("events").last(), "Raku");

    // A script changed since the login names nothing that it would not name.
    execute("UPDATE im_scripts SET ScriptCode = ScriptCode || ? WHERE ScriptName = 'Record texts'", {"\n' mine"});
    ASSERT_NO_FATAL_FAILURE(change("INSERT INTO im_events (Title) VALUES ('Pit');\n"
                                   "UPDATE im_events SET Title = 'Rakus' WHERE Title = 'Raku';\n"));
    EXPECT_THAT(names("events").mid(3), ElementsAre("Raku", ""));
    expectNothingStoredOfTheProgramsOwn();
}

} // namespace

// The search of a plain file asks the search index for the records that may hold the searched text, and looks into
// those alone; it finds exactly what a look into every record finds, whoever wrote them. An encrypted file has no
// such index and looks into every record.
class SearchesOfOtherTools : public OtherTools {
protected:
    static QString searchTerm(const QString& pattern)
    {
        return imDB::imDatabase->SearchPredicateOfColumns("addresses", kColumns,
                                                          imDB::imDatabase->PrepareSearch(pattern));
    }
    static QStringList found(const QString& condition)
    {
        return rows("SELECT id FROM im_addresses WHERE " + condition + " ORDER BY id");
    }
    // What the program's LIKE gives for each record.
    static QStringList scanned(const QString& pattern)
    {
        return found(imDB::connection().LikeAnyFunction() + "(" + sql::quote(pattern) + ", " + kColumns.join(", ") +
                     ")");
    }
    bool usesTheIndex() const { return options.key.isEmpty(); }
    // What the program does behind the window once the list has rested: the index takes what its triggers noted, after
    // it has been made anew and compared with the records where it needs to be, each in parts.
    static void takeWhatWasNoted()
    {
        for (int tries = 0; tries < 20; ++tries) {
            if (beginBehindTheWindow() == imDB::FileTriggers::BehindTheWindow::nothingLeft)
                return;
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        }
        FAIL() << "the index did not take what was noted";
    }
    // 200 addresses, as the index takes them in parts of 50.
    void addAddressesTakenInParts()
    {
        imDB::FileTriggers::PartRows = 50;
        addAddresses(200);
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    }
    // 200 addresses whose notes the index has taken, in a file where another program then left a trigger of its own
    // that deletes the notes of every update of an address.
    void leaveATriggerThatEatsTheNotes()
    {
        addAddresses(200);
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                          "CREATE TRIGGER eats_notes AFTER UPDATE ON im_addresses BEGIN "
                          "DELETE FROM im_search_addresses_changed; END;\nPRAGMA integrity_check;\n"),
                  "ok");
        ASSERT_TRUE(reopen());
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    }
    // The notes that name a record; those that name none stand for a comparison of the index with the records.
    static qint64 noted() { return count("im_search_addresses_changed WHERE rowid > 0"); }
    // A search finds the records of the pattern as a look into every record does, now and after each part of what
    // the rests do behind the window, up to the last; then by the index again.
    static void expectFoundUntilCompared(const QString& pattern, int records)
    {
        EXPECT_EQ(scanned(pattern).size(), records);
        EXPECT_EQ(found(searchTerm(pattern)), scanned(pattern));
        for (int part = 0; beginBehindTheWindow() != imDB::FileTriggers::BehindTheWindow::nothingLeft; ++part) {
            ASSERT_LT(part, 20);
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
            EXPECT_EQ(found(searchTerm(pattern)), scanned(pattern)) << "after part " << part;
        }
        EXPECT_EQ(comparisonsAwaited(), 0);
        EXPECT_THAT(searchTerm(pattern).toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(searchTerm(pattern)), scanned(pattern));
    }
    static qint64 comparisonsAwaited() { return count("im_search_addresses_changed WHERE rowid <= 0"); }
    // Addresses abel00001 and on.
    static void addAddresses(int rows)
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + QString::number(rows) +
                ") INSERT INTO im_addresses (LastName, FirstName) SELECT 'abel' || printf('%05d', i), 'Jo' FROM n");
    }
    // As in a file from before the index.
    static void dropTheIndex()
    {
        for (const char* event : {"insert", "update", "delete"})
            execute(QString("DROP TRIGGER IF EXISTS im_trg_addresses_search_%1").arg(event));
        execute("DROP TABLE IF EXISTS im_search_addresses");
    }
    static imDB::FileTriggers::BehindTheWindow beginBehindTheWindow()
    {
        imDB::Schema schema(imDB::connection(), imDB::prefix());
        return imDB::FileTriggers(schema).catchUpBehindTheWindow("addresses");
    }
    // The terms of each record that has any, "rowid|term term ...", each term once and in order, by rowid.
    static QStringList byRecord(const QStringList& lines)
    {
        std::map<qint64, std::set<QString>> terms;
        for (const QString& line : lines) {
            QStringList cells = line.split(u'|');
            const qint64 rowid = cells.takeFirst().toLongLong();
            for (const QString& term : cells.join(u' ').split(u' ', Qt::SkipEmptyParts))
                terms[rowid].insert(term);
        }
        QStringList listed;
        for (const auto& [rowid, each] : terms)
            listed << QString::number(rowid) + "|" + QStringList(each.begin(), each.end()).join(u' ');
        return listed;
    }
    // What the index holds: the terms that it names each record by.
    static QStringList indexed()
    {
        execute("CREATE VIRTUAL TABLE IF NOT EXISTS temp.search_terms USING fts5vocab(main, im_search_addresses, "
                "instance)");
        return byRecord(rows("SELECT doc, term FROM temp.search_terms"));
    }
    // The terms of the records as they are, which a whole build gives the index.
    static QStringList asAWholeBuildIndexesThem()
    {
        QStringList terms;
        for (const QString& column : columnsOf("im_search_addresses"))
            terms << "search_runs(" + sql::identifier(column) + ")";
        return byRecord(rows("SELECT rowid, " + terms.join(", ") + " FROM im_addresses"));
    }
    // The records that the index names by any term.
    static QStringList indexedRecords()
    {
        QStringList records;
        for (const QString& line : indexed())
            records << line.section(u'|', 0, 0);
        return records;
    }
    // Each record is in the index with every term that it has now, or noted for it.
    static void expectEachRecordIndexedOrNoted()
    {
        const QStringList held = indexed();
        const QStringList waiting = rows("SELECT DISTINCT record FROM im_search_addresses_changed");
        for (const QString& record : asAWholeBuildIndexesThem()) {
            const QString rowid = record.section(u'|', 0, 0);
            if (waiting.contains(rowid))
                continue;
            const QStringList wanted = record.section(u'|', 1).split(u' ');
            const auto found =
                std::ranges::find_if(held, [&](const QString& line) { return line.startsWith(rowid + "|"); });
            ASSERT_NE(found, held.end()) << record.toStdString();
            const QStringList has = found->section(u'|', 1).split(u' ');
            for (const QString& term : wanted)
                EXPECT_TRUE(has.contains(term)) << record.toStdString();
        }
    }
    static QStringList merging()
    {
        return rows("SELECT k || '=' || v FROM im_search_addresses_config WHERE k IN ('automerge', 'crisismerge') "
                    "ORDER BY k");
    }

    inline static const QStringList kColumns = {"LastName", "FirstName", "City", "Linkbox"};
    // Which tables are long, and the parts of their upkeep, set again as the test found them.
    struct Sizes {
        qint64 longTable = imDB::FileTriggers::LongTableRows;
        qint64 part = imDB::FileTriggers::PartRows;
        Sizes() = default;
        Sizes(const Sizes&) = delete;
        Sizes& operator=(const Sizes&) = delete;
        ~Sizes()
        {
            imDB::FileTriggers::LongTableRows = longTable;
            imDB::FileTriggers::PartRows = part;
        }
    } m_sizes;
};
RUN_ON_BOTH_ENGINES(SearchesOfOtherTools);

TEST_P(SearchesOfOtherTools, FindWhatALookIntoEveryRecordFinds)
{
    // Letters whose case the engine and the program fold apart, or that fold to ASCII, and texts that are not
    // texts: a "k" written in two bytes, which no encoder gives, and a blob.
    execute("INSERT INTO im_addresses (LastName, FirstName, City) VALUES "
            "('\u212Aelvin', 'ſtraße', 'İstanbul'), ('KELVIN', 'STRASSE', 'ıspanak'), ('Müller', 'MÜLLER', NULL), "
            "('ΩΜΈΓΑ', 'ωμέγα', 'ǅemal'), ('O''Brien', 'say \"quo\"', 'x_y%z'), ('ab', NULL, 'Name123'), "
            "('Seven', 'whom the tools delete', NULL), (CAST(x'C1AB656C' AS TEXT), x'4E616D65313233', 'NAME1234'), "
            "('name12', '   ', 'Strasse')");
    const auto found = tools();
    if (found.empty())
        GTEST_SKIP() << "sqlcipher is not installed (tools/setup installs it)";
    for (const Tool& tool : found) {
        SCOPED_TRACE(tool.name.toStdString());
        ASSERT_EQ(runTool(tool, databaseFile().NativePath(), options.key, toolScript(300)), "ok\nok\nok");
    }
    // A record that moves to another rowid.
    execute("UPDATE im_addresses SET id = 100000 WHERE id = 1");
    // Each with whether the index can tell: three characters of ASCII or more, without a wildcard inside.
    const std::pair<QString, bool> searches[] = {
        {"%kel%", true},      {"%KELVIN%", true}, {"%elvin%", true},    {"%str%", true},    {"%STRA%", true},
        {"%ss%", false},      {"%ist%", true},    {"%İst%", false},     {"%ısp%", false},   {"%müll%", false},
        {"%ωμέ%", false},     {"%o'b%", true},    {"%\"quo%", true},    {"%ab%", false},    {"%a%", false},
        {"%x_y%", false},     {"%y%z%", false},   {"%name123%", true},  {"name12%", true},  {"%1234", true},
        {"Name123", true},    {"%   %", true},    {"%abel0001%", true}, {"%ZANDER%", true}, {"%luard1%", true},
        {"%ärger00%", false}, {"%, Jo%", true},   {"%r00011%", true},   {"%abel00%", true},
    };
    // While the index has not taken what the tools wrote, and once it has.
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "noted");
        if (taken) {
            ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        }
        if (usesTheIndex()) {
            EXPECT_EQ(noted() == 0, taken);
        }
        for (const auto& [pattern, fits] : searches) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_EQ(SearchesOfOtherTools::found(term), scanned(pattern));
            EXPECT_EQ(term.contains("rowid IN"), usesTheIndex() && fits) << term.toStdString();
            // It reads only the records that the index and the notes name: a table read whole would also have the
            // search's reader map the file, as for a look into every record.
            if (term.contains("rowid IN")) {
                for (const QString& step : rows("EXPLAIN QUERY PLAN SELECT id FROM im_addresses WHERE " + term)) {
                    const QString detail = step.section(u'|', 3);
                    EXPECT_FALSE(detail.startsWith("SCAN ") && !detail.contains("VIRTUAL TABLE")) << step.toStdString();
                }
            }
        }
    }
    // What the tools wrote is found: inserted, renamed and not deleted.
    EXPECT_GT(scanned("%abel00%").size(), 50);
    EXPECT_GT(scanned("%luard1%").size(), 5);
    if (usesTheIndex()) {
        execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
        ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
        EXPECT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
    } else {
        EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_search_%'"), 0);
    }
}

// The next login brings the index up to the records where it could not follow them: after the record texts named what
// another program wrote while their trigger was gone, which they do without the file's triggers, and after another
// program dropped the index. Until then a search looks into every record.
TEST_P(SearchesOfOtherTools, TheNextLoginBringsTheIndexUpToTheRecords)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    const auto found = tools();
    ASSERT_FALSE(found.empty());
    ASSERT_EQ(runTool(found[0], databaseFile().NativePath(), {},
                      "DROP TRIGGER im_trg_addresses_texts_insert;\n"
                      "INSERT INTO im_addresses (LastName, FirstName) VALUES ('Neumann', 'Nora');\n"
                      "PRAGMA integrity_check;\n"),
              "ok");
    ASSERT_TRUE(reopen());
    const QString named = "%n, Nor%";
    ASSERT_EQ(rows("SELECT Linkbox FROM im_addresses"), QStringList{"Neumann, Nora"});
    EXPECT_THAT(searchTerm(named).toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(SearchesOfOtherTools::found(searchTerm(named)), QStringList{"1"});

    ASSERT_EQ(runTool(found[0], databaseFile().NativePath(), {},
                      "DROP TABLE im_search_addresses;\nPRAGMA integrity_check;\n"),
              "ok");
    EXPECT_THAT(searchTerm(named).toStdString(), Not(HasSubstr("rowid IN")));
    ASSERT_TRUE(reopen());
    execute("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Nolte', 'Nils')");
    EXPECT_THAT(searchTerm("%nolte%").toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(SearchesOfOtherTools::found(searchTerm("%NOLTE%")), QStringList{"2"});
    EXPECT_EQ(SearchesOfOtherTools::found(searchTerm(named)), QStringList{"1"});
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
}

// A long table gets its search index behind the window: the login leaves the index and its triggers out, so that a
// search looks into every record meanwhile, and one write makes both, so that another program's write comes before or
// after all of it and is in the index. A close stops that write, which leaves nothing, and the next login leaves it
// out again; a write of the program's stops it too, and it is begun anew. An encrypted file gets none.
TEST_P(SearchesOfOtherTools, TheIndexOfALongTableIsMadeBehindTheWindow)
{
    using imDB::FileTriggers;
    const ScopeExit restore([longTable = FileTriggers::LongTableRows] { FileTriggers::LongTableRows = longTable; });
    FileTriggers::LongTableRows = 100;
    addAddresses(500);
    dropTheIndex();
    const auto indexAndTriggers = [] {
        return count("sqlite_master WHERE name = 'im_search_addresses' OR name LIKE 'im_trg_addresses_search_%'");
    };
    const auto begin = beginBehindTheWindow;
    const auto expectFoundAsByALookIntoEveryRecord = [](bool byTheIndex) {
        for (const QString pattern : {"%abel004%", "%abel09%", "%bel0001%"}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_EQ(term.contains("rowid IN"), byTheIndex) << term.toStdString();
            EXPECT_EQ(found(term), scanned(pattern));
        }
    };

    ASSERT_TRUE(reopen());
    EXPECT_EQ(indexAndTriggers(), 0);
    EXPECT_EQ(scanned("%abel004%").size(), 100);
    expectFoundAsByALookIntoEveryRecord(false);
    if (!usesTheIndex()) {
        EXPECT_EQ(begin(), FileTriggers::BehindTheWindow::nothingLeft);
        EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_search_%'"), 0);
        return;
    }
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    // Another program holds the file's write lock, which the write behind the window waits for.
    sql::Connection other({.path = databaseFile().NativePath(), .busyTimeoutMs = 10'000});
    other.run("BEGIN IMMEDIATE");
    ASSERT_EQ(begin(), FileTriggers::BehindTheWindow::partBegun);
    EXPECT_TRUE(file.WritesInBackground());
    file.Close();
    other.run("ROLLBACK");
    ASSERT_TRUE(reopen());
    EXPECT_EQ(indexAndTriggers(), 0);

    other.run("BEGIN IMMEDIATE");
    ASSERT_EQ(begin(), FileTriggers::BehindTheWindow::partBegun);
    other.run("INSERT INTO im_addresses (LastName) VALUES ('abel09001')");
    other.run("COMMIT");
    ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
    EXPECT_EQ(indexAndTriggers(), 4);
    while (begin() != FileTriggers::BehindTheWindow::nothingLeft)
        ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
    other.run("INSERT INTO im_addresses (LastName) VALUES ('abel09002')");
    other.run("UPDATE im_addresses SET FirstName = 'abel09003' WHERE LastName = 'abel00001'");
    // Until the next rests have compared the index with the records, which another program may have written unnoted.
    expectFoundAsByALookIntoEveryRecord(false);
    EXPECT_EQ(scanned("%abel09%").size(), 3);
    while (begin() != FileTriggers::BehindTheWindow::nothingLeft)
        ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
    expectFoundAsByALookIntoEveryRecord(true);

    // Made anew as the layout leaves it; the program's write stops it, before or after its commit.
    execute("DROP TRIGGER im_trg_addresses_search_update");
    ASSERT_TRUE(reopen());
    EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%'"), 0);
    ASSERT_EQ(begin(), FileTriggers::BehindTheWindow::partBegun);
    execute("INSERT INTO im_addresses (LastName) VALUES ('abel09004')");
    while (begin() != FileTriggers::BehindTheWindow::nothingLeft)
        dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites();
    expectFoundAsByALookIntoEveryRecord(true);
    EXPECT_EQ(scanned("%abel09%").size(), 4);

    // The login names what another program wrote while the names' trigger was gone, without the file's triggers, which
    // the index would miss: it is made anew behind the window too, and a search looks into every record until then.
    other.run("DROP TRIGGER im_trg_addresses_texts_insert");
    other.run("INSERT INTO im_addresses (LastName, FirstName) VALUES ('Neumann', 'Nora')");
    // Until then, at the rests of this session, the index that its triggers kept is kept as it is: it is compared with
    // the records, as another connection has committed to the file, and takes what they noted, in a few parts.
    const QString made = "SELECT rootpage FROM sqlite_master WHERE name = 'im_search_addresses_data'";
    const QStringList kept = rows(made);
    for (int parts = 0; begin() != FileTriggers::BehindTheWindow::nothingLeft; ++parts) {
        ASSERT_LT(parts, 10);
        ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
    }
    EXPECT_EQ(rows(made), kept);
    EXPECT_EQ(noted(), 0);
    ASSERT_TRUE(reopen());
    const QString named = "%n, Nor%";
    ASSERT_EQ(scanned(named).size(), 1);
    EXPECT_THAT(searchTerm(named).toStdString(), Not(HasSubstr("rowid IN")));
    EXPECT_EQ(found(searchTerm(named)), scanned(named));
    while (begin() != FileTriggers::BehindTheWindow::nothingLeft)
        dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites();
    EXPECT_THAT(searchTerm(named).toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(found(searchTerm(named)), scanned(named));
    EXPECT_EQ(noted(), 0);
    ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
    EXPECT_EQ(value("PRAGMA integrity_check").StringValue(), "ok");
}

// A long table's index is made behind the window in parts, each committed on its own: the first makes the index empty
// with its triggers and notes every record, and each next takes the records of up to PartRows notes. A write of the
// program's stops only the part under way, and the next rest goes on from there; what anybody writes meanwhile is
// noted, and a search finds what a look into every record finds all along. At the end the index holds every record
// as a whole build leaves it, and merges as one does.
TEST_P(SearchesOfOtherTools, ALongTablesIndexIsMadeInPartsThatAWriteOfTheProgramsOnlyPauses)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    using State = FileTriggers::BehindTheWindow;
    const ScopeExit restore([longTable = FileTriggers::LongTableRows, part = FileTriggers::PartRows] {
        FileTriggers::LongTableRows = longTable;
        FileTriggers::PartRows = part;
    });
    FileTriggers::LongTableRows = 100;
    FileTriggers::PartRows = 100;
    addAddresses(450);
    dropTheIndex();
    ASSERT_TRUE(reopen());
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const auto begin = beginBehindTheWindow;
    // While more than half the records wait in the notes, a search looks into every record, and else asks the index.
    const auto expectFoundAsByALookIntoEveryRecord = [] {
        const bool byTheIndex = noted() * 2 <= count("im_addresses");
        for (const QString pattern : {"%abel004%", "%abel09%", "%bel0001%", "%zett%", "%bel0030%"}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_EQ(term.contains("rowid IN"), byTheIndex) << term.toStdString();
            EXPECT_EQ(found(term), scanned(pattern));
        }
        expectEachRecordIndexedOrNoted();
    };
    const QString made = "SELECT rootpage FROM sqlite_master WHERE name = 'im_search_addresses_data'";

    ASSERT_EQ(begin(), State::partBegun);
    ASSERT_TRUE(file.AwaitBackgroundWrites());
    EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%'"), 3);
    EXPECT_TRUE(indexed().isEmpty());
    EXPECT_EQ(noted(), 450);
    const QStringList madeAt = rows(made);
    expectFoundAsByALookIntoEveryRecord();
    ASSERT_EQ(begin(), State::partBegun);
    ASSERT_TRUE(file.AwaitBackgroundWrites());
    EXPECT_EQ(indexedRecords().size(), 100);
    EXPECT_EQ(noted(), 350);
    // Until it holds every record it merges as by default.
    EXPECT_THAT(merging(), ElementsAre("automerge=4"));
    expectFoundAsByALookIntoEveryRecord();

    // A save of the program's stops the next part, which is rolled back, and nothing else; another program writes too.
    // Another connection's write lock holds the part until the save has stopped it, and is let go for the save.
    sql::Connection other({.path = databaseFile().NativePath(), .busyTimeoutMs = 10'000});
    other.run("BEGIN IMMEDIATE");
    ASSERT_EQ(begin(), State::partBegun);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.run("ROLLBACK");
    });
    execute("UPDATE im_addresses SET LastName = 'zett' WHERE id IN (5, 420)");
    letGo.join();
    EXPECT_FALSE(file.WritesInBackground());
    EXPECT_EQ(indexedRecords().size(), 100);
    ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                      "INSERT INTO im_addresses (LastName) VALUES ('abel09001');\n"
                      "DELETE FROM im_addresses WHERE id IN (7, 300);\n"
                      "UPDATE im_addresses SET FirstName = 'zetta' WHERE id = 8;\n"
                      "PRAGMA integrity_check;\n"),
              "ok");
    expectFoundAsByALookIntoEveryRecord();
    // The next login keeps what the parts made, and leaves the rest to them.
    ASSERT_TRUE(reopen());
    EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%'"), 3);
    EXPECT_EQ(indexedRecords().size(), 100);
    EXPECT_THAT(merging(), ElementsAre("automerge=4"));

    // It goes on from the part that was stopped: 350 notes and the 10 written since (a write that the record texts'
    // trigger renames is noted twice), in parts of 100 at most, once the index has been compared with the records,
    // which the login has it do on a long table, in parts as well: what disagrees is noted already. Another program
    // wrote while the parts were under way, so the index is left aside until then too.
    EXPECT_EQ(noted(), 360);
    EXPECT_THAT(rows("SELECT rowid FROM im_search_addresses_changed WHERE rowid <= 0 ORDER BY rowid"),
                ElementsAre("-1", "0"));
    for (int part = 0; comparisonsAwaited() > 0; ++part) {
        ASSERT_EQ(begin(), State::partBegun);
        ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        EXPECT_EQ(noted(), 360);
        ASSERT_LE(part, 5);
    }
    // Each part is begun without the plan of the file's triggers, which reads the catalogue of every table on the
    // window's thread.
    QStringList asked;
    imDB::connection().BeforeStatement = [&](const QString& sql) { asked << sql; };
    const ScopeExit unhook([] { imDB::connection().BeforeStatement = nullptr; });
    const auto planned = [&] { return asked.filter("SELECT name, tbl_name, sql FROM sqlite_master").size(); };
    std::vector<qint64> taken;
    // The notes are counted before each part is begun, which may have ended by the time the next statement runs here.
    for (qint64 before = noted();; before = noted()) {
        const State state = begin();
        if (state == State::nothingLeft)
            break;
        EXPECT_EQ(planned(), 0);
        ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        taken.push_back(before - noted());
        EXPECT_EQ(state, noted() > 0 ? State::partBegun : State::begun);
        expectFoundAsByALookIntoEveryRecord();
        ASSERT_LE(taken.size(), 10u);
    }
    EXPECT_THAT(taken, ElementsAre(100, 100, 100, 60));
    EXPECT_EQ(rows(made), madeAt);
    ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
    // It names the 449 records, and the one deleted after it took it (7), by what it held then.
    EXPECT_EQ(indexedRecords().size(), 450);
    EXPECT_TRUE(indexedRecords().contains("7"));
    EXPECT_THAT(merging(), ElementsAre("automerge=0", "crisismerge=64"));
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
    EXPECT_EQ(runTool(tools()[0], databaseFile().NativePath(), {}, "PRAGMA integrity_check;\n"), "ok");
}

// The notes of one write of many rows by another program are taken in parts of at most PartRows, each of which clears
// the notes of the records that it takes into the index as they are then, and no others.
TEST_P(SearchesOfOtherTools, TheNotesOfOneWriteOfManyRowsAreTakenInParts)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    using State = FileTriggers::BehindTheWindow;
    const ScopeExit restore([part = FileTriggers::PartRows] { FileTriggers::PartRows = part; });
    FileTriggers::PartRows = 100;
    addAddresses(250);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const QStringList before = asAWholeBuildIndexesThem();
    ASSERT_EQ(indexed(), before);
    ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                      "UPDATE im_addresses SET FirstName = 'Zander' || id;\nPRAGMA integrity_check;\n"),
              "ok");
    // Each record twice, as the record texts' trigger renames it.
    ASSERT_EQ(noted(), 500);
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    // As another program wrote, the index is compared with the records first, in parts too; the notes wait.
    ASSERT_EQ(beginBehindTheWindow(), State::partBegun);
    ASSERT_TRUE(file.AwaitBackgroundWrites());
    for (int parts = 0; comparisonsAwaited() > 0; ++parts) {
        ASSERT_LT(parts, 5);
        ASSERT_EQ(beginBehindTheWindow(), State::partBegun);
        ASSERT_TRUE(file.AwaitBackgroundWrites());
        EXPECT_EQ(noted(), 500);
    }
    std::vector<qint64> left;
    for (;;) {
        const State state = beginBehindTheWindow();
        if (state == State::nothingLeft)
            break;
        ASSERT_TRUE(file.AwaitBackgroundWrites());
        left.push_back(noted());
        EXPECT_EQ(state, noted() > 0 ? State::partBegun : State::begun);
        // Merged as by default between the parts, and seldom again once the last is in.
        EXPECT_THAT(merging(), ElementsAre(noted() > 0 ? "automerge=4" : "automerge=0", "crisismerge=64"));
        expectEachRecordIndexedOrNoted();
        for (const QString pattern : {"%zander1%", "%r25%", "%abel002%", "%, Jo%"}) {
            SCOPED_TRACE(pattern.toStdString());
            EXPECT_EQ(found(searchTerm(pattern)), scanned(pattern));
        }
        ASSERT_LE(left.size(), 10u);
    }
    EXPECT_THAT(left, ElementsAre(400, 300, 200, 100, 0));
    // Each record with its terms of now, and those it had before.
    EXPECT_EQ(indexed(), byRecord(before + asAWholeBuildIndexesThem()));
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
}

// The index merges the parts that its writes leave only once many of a size have come; an index made before merges so
// after the next login, as it is. What a program that writes one row in each statement wrote is found as a look into
// every record finds it, before the index has taken it and after.
TEST_P(SearchesOfOtherTools, FindWhatOneRowAtATimeWroteWhileItsPartsAreMergedRarely)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    EXPECT_THAT(merging(), ElementsAre("automerge=0", "crisismerge=64"));
    execute("DELETE FROM im_search_addresses_config WHERE k IN ('automerge', 'crisismerge')");
    const QString made = "SELECT rootpage FROM sqlite_master WHERE name = 'im_search_addresses_data'";
    const QStringList before = rows(made);
    ASSERT_TRUE(reopen());
    EXPECT_THAT(merging(), ElementsAre("automerge=0", "crisismerge=64"));
    EXPECT_EQ(rows(made), before);

    // Python's sqlite3 runs each statement alone, here in one transaction: more than two merges of the parts of a size.
    QString statements = "BEGIN;\n";
    for (int row = 1; row <= 150; ++row)
        statements += QString("INSERT INTO im_addresses (LastName, FirstName) VALUES ('abel%1', 'Jo');\n"
                              "UPDATE im_addresses SET FirstName = 'Zander%1' WHERE id = %2;\n")
                          .arg(row, 5, 10, QChar('0'))
                          .arg((row + 1) / 2);
    statements += "DELETE FROM im_addresses WHERE id % 7 = 0;\nCOMMIT;\nPRAGMA integrity_check;\n";
    const auto found = tools();
    ASSERT_EQ(found[1].name, "python");
    ASSERT_EQ(runTool(found[1], databaseFile().NativePath(), {}, statements), "ok");
    for (const bool taken : {false, true}) {
        if (taken) {
            ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        }
        for (const QString pattern : {"%abel001%", "%ander0005%", "%bel00149%", "%, Jo%"}) {
            SCOPED_TRACE(pattern.toStdString());
            // Until the next rest has compared the index with the records, a search looks into every record.
            const QString term = searchTerm(pattern);
            EXPECT_EQ(term.contains("rowid IN"), taken) << term.toStdString();
            EXPECT_EQ(SearchesOfOtherTools::found(term), scanned(pattern));
            EXPECT_FALSE(scanned(pattern).isEmpty());
        }
    }
    EXPECT_EQ(noted(), 0);
    ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
}

// The index of an earlier version kept a copy of the texts and every run of them, kept up by triggers that noted the
// records, as now, or that wrote each record into the index themselves: the next login makes it anew in the form of
// now, at once on a short table, behind the window on a long one, where a search looks into every record until then.
TEST_P(SearchesOfOtherTools, AnIndexOfAnEarlierVersionIsMadeAnewAtTheNextLogin)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    const ScopeExit restore([longTable = FileTriggers::LongTableRows] { FileTriggers::LongTableRows = longTable; });
    execute("INSERT INTO im_addresses (LastName, FirstName) VALUES ('abel00001', 'Jo'), ('abel00002', 'Jo')");
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    QStringList columns;
    for (const QString& column : columnsOf("im_search_addresses"))
        columns << "`" + column + "`";
    const QString listed = columns.join(", ");
    const QString write = "INSERT OR REPLACE INTO `im_search_addresses` (rowid, " + listed + ") SELECT rowid, " +
                          listed + " FROM `im_addresses` WHERE rowid = new.rowid; ";
    const std::pair<const char*, QString> events[] = {
        {"insert", "INSERT"},
        {"update", "UPDATE OF id, " + listed},
        {"delete", "DELETE"},
    };
    const QString bodies[] = {
        write,
        "DELETE FROM `im_search_addresses` WHERE rowid = old.rowid AND old.rowid IS NOT new.rowid; " + write,
        "DELETE FROM `im_search_addresses` WHERE rowid = old.rowid; ",
    };
    const auto expectFound = [](bool byTheIndex) {
        for (const QString pattern : {"%abel0000%", "%zand%", "%abel00001%", "%bel%"}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_EQ(term.contains("rowid IN"), byTheIndex) << term.toStdString();
            EXPECT_EQ(found(term), scanned(pattern));
        }
    };
    for (const bool writtenByTheTriggers : {false, true}) {
        SCOPED_TRACE(writtenByTheTriggers ? "written by the triggers" : "noted by the triggers");
        // Long where the triggers noted the records, short where they wrote the index.
        FileTriggers::LongTableRows = writtenByTheTriggers ? 1000 : 3;
        execute("DROP TABLE im_search_addresses");
        execute("CREATE VIRTUAL TABLE im_search_addresses USING fts5(" + listed +
                ", tokenize='trigram', detail=none, columnsize=0)");
        execute("INSERT INTO im_search_addresses (rowid, " + listed + ") SELECT rowid, " + listed +
                " FROM im_addresses");
        if (writtenByTheTriggers) {
            execute("DROP TABLE im_search_addresses_changed");
            for (int each = 0; each < 3; ++each) {
                const QString name = QString("im_trg_addresses_search_") + events[each].first;
                execute("DROP TRIGGER " + name);
                execute("CREATE TRIGGER `" + name + "` AFTER " + events[each].second +
                        " ON `im_addresses` FOR EACH ROW BEGIN " + bodies[each] + "END");
            }
        }
        // What another program writes through the triggers.
        execute("INSERT INTO im_addresses (LastName, FirstName) VALUES ('abel0000" +
                QString::number(writtenByTheTriggers ? 4 : 3) + "', 'Jo')");
        execute("UPDATE im_addresses SET LastName = 'Zander' WHERE LastName = 'abel00001'");

        ASSERT_TRUE(reopen());
        if (!writtenByTheTriggers) {
            expectFound(false);
            ASSERT_EQ(beginBehindTheWindow(), FileTriggers::BehindTheWindow::partBegun);
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
            ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        }
        EXPECT_EQ(count("sqlite_master WHERE name = 'im_search_addresses' AND sql LIKE '%tokenize=''ascii''%'"), 1);
        EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%' AND sql LIKE "
                        "'%im_search_addresses_changed%'"),
                  3);
        EXPECT_EQ(noted(), 0);
        expectFound(true);
        EXPECT_EQ(indexed(), asAWholeBuildIndexesThem());
        execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
        execute("UPDATE im_addresses SET LastName = 'abel00001' WHERE LastName = 'Zander'");
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    }
}

// Whatever another program does to the records, the notes or the triggers, a save of the program's goes through and a
// search finds what a look into every record finds: while the index has not taken what was written, once it has, and
// after the next login. A record moved to another rowid is noted by each name of the rowid; a table of notes that is
// dropped, stands as a view, a table keyed by the record or one whose check refuses the notes, or has a trigger that
// refuses them, is made anew at the program's next write and at rest;
// a trigger given another body under the same name is not trusted, and is made anew at rest.
TEST_P(SearchesOfOtherTools, EveryChangeOfARecordIsFoundWhateverAnotherProgramDid)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    addAddresses(200);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const std::pair<const char*, QString> cases[] = {
        {"rowid", "UPDATE im_addresses SET rowid = 600 WHERE id = 3;\n"},
        {"_rowid_", "UPDATE im_addresses SET _rowid_ = 700 WHERE id = 4;\n"},
        {"oid", "UPDATE im_addresses SET oid = 800 WHERE id = 5;\n"},
        {"notes dropped", "DROP TABLE im_search_addresses_changed;\n"},
        {"notes a view",
         "DROP TABLE im_search_addresses_changed;\nCREATE VIEW im_search_addresses_changed AS SELECT 1 AS record;\n"},
        {"notes keyed by the record", "DROP TABLE im_search_addresses_changed;\nCREATE TABLE "
                                      "im_search_addresses_changed (record INTEGER PRIMARY KEY) WITHOUT ROWID;\n"},
        {"notes checked", "DROP TABLE im_search_addresses_changed;\nCREATE TABLE im_search_addresses_changed "
                          "(record INTEGER CHECK (record < 0));\n"},
        {"notes refused by a trigger", "CREATE TRIGGER im_search_addresses_changed_refused BEFORE INSERT ON "
                                       "im_search_addresses_changed BEGIN SELECT RAISE(ABORT, 'refused'); END;\n"},
        {"a trigger of another body", "DROP TRIGGER im_trg_addresses_search_update;\nCREATE TRIGGER "
                                      "im_trg_addresses_search_update AFTER UPDATE ON im_addresses BEGIN SELECT 1; "
                                      "END;\nUPDATE im_addresses SET LastName = 'zett' || id WHERE id IN (6, 7);\n"},
    };
    int written = 0;
    for (const auto& [what, script] : cases) {
        SCOPED_TRACE(what);
        ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {}, script + "PRAGMA integrity_check;\n"), "ok");
        // The program's own writes, each noted twice as the record texts' trigger renames it.
        ++written;
        ASSERT_NO_THROW(execute("INSERT INTO im_addresses (LastName, FirstName) VALUES (?, 'Jo')",
                                {QString("zett%1").arg(written, 3, 10, QChar('0'))}));
        ASSERT_NO_THROW(execute("UPDATE im_addresses SET FirstName = 'Zander' WHERE id = ?", {10 + written}));
        const auto expectFound = [](bool byTheIndex) {
            for (const QString pattern : {"%bel00003%", "%bel00004%", "%bel00005%", "%zett%", "%zander%", "%bel001%"}) {
                SCOPED_TRACE(pattern.toStdString());
                const QString term = searchTerm(pattern);
                if (byTheIndex) {
                    EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
                }
                EXPECT_EQ(found(term), scanned(pattern));
            }
        };
        expectFound(false);
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        expectFound(true);
        // A change of the program's own after the rest is noted by the triggers as the rest left them.
        const QString renamed = QString("yotta%1").arg(written);
        ASSERT_NO_THROW(execute("UPDATE im_addresses SET LastName = ? WHERE id = ?", {renamed, 20 + written}));
        EXPECT_THAT(searchTerm("%" + renamed + "%").toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(searchTerm("%" + renamed + "%")), QStringList{QString::number(20 + written)});
        EXPECT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%' AND sql LIKE '%SELECT 1;%'"), 0);
        ASSERT_TRUE(reopen());
        expectFound(true);
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
    }
    // Dropped where the program writes nothing before the next rest: made anew then, so that the other program's
    // writes go through again.
    ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                      "DROP TABLE im_search_addresses_changed;\nPRAGMA integrity_check;\n"),
              "ok");
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                      "INSERT INTO im_addresses (LastName) VALUES ('zett999');\nPRAGMA integrity_check;\n"),
              "ok");
    EXPECT_EQ(found(searchTerm("%zett999%")), scanned("%zett999%"));
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    EXPECT_THAT(searchTerm("%zett999%").toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(found(searchTerm("%zett999%")), scanned("%zett999%"));
    EXPECT_EQ(scanned("%zett%").size(), 12);
    EXPECT_EQ(scanned("%bel00003%").size(), 1);
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
    EXPECT_EQ(runTool(tools()[0], databaseFile().NativePath(), {}, "PRAGMA integrity_check;\n"), "ok");
}

// A record that the program's own connection moves to another rowid, as a script's SQL may, is noted by the trigger
// under each name of the rowid: no other connection committed, so nothing else tells the index of it.
TEST_P(SearchesOfOtherTools, ARecordMovedToAnotherRowidByTheProgramsOwnConnectionIsFound)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    addAddresses(200);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const std::pair<const char*, int> names[] = {{"rowid", 3}, {"_rowid_", 4}, {"oid", 5}, {"RowId", 6}};
    for (const auto& [name, record] : names) {
        SCOPED_TRACE(name);
        const QString pattern = "%bel" + QString("%1").arg(record, 5, 10, QChar('0')) + "%";
        execute(QString("UPDATE im_addresses SET %1 = %2 WHERE id = %3").arg(name).arg(1000 + record).arg(record));
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        const QString term = searchTerm(pattern);
        EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(term), QStringList{QString::number(1000 + record)});
        EXPECT_EQ(found(term), scanned(pattern));
    }
    ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
}

// Another program cannot delete or change the index's rows, which hold no texts; what it writes while the index's
// triggers are away, which no trigger notes, and digests of the index that it deletes or changes, are found by a
// comparison of the index with the records: of a short table at the login, of a long one behind the window from the
// login on.
TEST_P(SearchesOfOtherTools, AnIndexThatAnotherProgramChangedIsComparedWithTheRecords)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    for (const char* change : {"DELETE FROM im_search_addresses WHERE rowid = 5;\n",
                               "UPDATE im_search_addresses SET LastName = 'x' WHERE rowid = 5;\n"})
        EXPECT_THAT(runTool(tools()[0], databaseFile().NativePath(), {}, change).toStdString(),
                    HasSubstr("does not support"));
    const QString update = rows("SELECT sql FROM sqlite_master WHERE name = 'im_trg_addresses_search_update'").value(0);
    ASSERT_FALSE(update.isEmpty());
    const auto expectFound = [&](const QString& renamed) {
        for (const QString& pattern : {"%ett" + renamed + "5%", "%zett" + renamed + "150%", QString("%bel00006%"),
                                       QString("%bel00151%"), QString("%bel0019%"), QString("%bel0009%")}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
            EXPECT_EQ(found(term), scanned(pattern));
            EXPECT_FALSE(scanned(pattern).isEmpty());
        }
    };
    for (const bool isLong : {false, true}) {
        SCOPED_TRACE(isLong ? "long" : "short");
        FileTriggers::LongTableRows = isLong ? 100 : 20'000;
        const QString renamed = isLong ? "b" : "a";
        ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                          "DROP TRIGGER im_trg_addresses_search_update;\nUPDATE im_addresses SET LastName = 'zett" +
                              renamed + "' || id WHERE id IN (5, 150);\n" + update +
                              ";\nDELETE FROM im_search_addresses_digests WHERE rowid IN (6, 151);\n"
                              "UPDATE im_search_addresses_digests SET digest = 0 WHERE rowid = 190;\n"
                              "PRAGMA integrity_check;\n"),
                  "ok");
        ASSERT_TRUE(reopen());
        if (!isLong) {
            expectFound(renamed);
        }
        // A long table's index is compared behind the window, left aside meanwhile, as the file was written to since
        // the program's last close.
        EXPECT_EQ(comparisonsAwaited(), isLong ? 2 : 0);
        if (isLong) {
            EXPECT_EQ(found(searchTerm("%zett" + renamed + "%")), scanned("%zett" + renamed + "%"));
        }
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        EXPECT_EQ(comparisonsAwaited(), 0);
        expectFound(renamed);
        ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
        EXPECT_EQ(count("im_search_addresses_digests"), count("im_addresses"));
    }
    execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
}

// Another program that writes while the file's triggers are switched off, or deletes the index's notes, while the
// program has the file open leaves records that no trigger noted. The very next search finds them, before any rest:
// the search sees that another connection has committed to the file and looks into every record; the next rests
// compare the index with the records, a long table's in parts, while each search still looks into every record, and
// a search asks the index again once they have ended, the program's connection open all the while. The program's own
// writes behind the window start no comparison of their own, or the rests would never end.
TEST_P(SearchesOfOtherTools, WhatAnotherProgramWroteUnnotedIsFoundByEverySearchFromTheNextOn)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    const std::pair<const char*, const char*> writes[] = {
        {"triggers off", ".dbconfig enable_trigger off\nINSERT INTO im_addresses (LastName, FirstName) VALUES "
                         "('%1', 'Jo');\nUPDATE im_addresses SET LastName = '%1' WHERE id = %2;\n"},
        {"notes deleted", "INSERT INTO im_addresses (LastName, FirstName) VALUES ('%1', 'Jo');\nUPDATE im_addresses "
                          "SET LastName = '%1' WHERE id = %2;\nDELETE FROM im_search_addresses_changed;\n"},
    };
    int written = 0;
    for (const bool isLong : {false, true}) {
        FileTriggers::LongTableRows = isLong ? 100 : 20'000;
        for (const auto& [what, script] : writes) {
            SCOPED_TRACE(std::string(what) + (isLong ? ", long" : ", short"));
            ++written;
            const QString name = QString("zebra%1").arg(written, 2, 10, QChar('0'));
            const QString output = runTool(tools()[0], databaseFile().NativePath(), {},
                                           QString(script).arg(name).arg(20 + written) + "PRAGMA integrity_check;\n");
            ASSERT_TRUE(output.endsWith("ok")) << output.toStdString();
            const QString pattern = "%" + name + "%";
            ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared(pattern, 2));
            ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
            // A write of the program's own, taken behind the window, is noted by the triggers and compares nothing.
            execute("UPDATE im_addresses SET FirstName = ? WHERE id = 30", {name});
            ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
            EXPECT_EQ(comparisonsAwaited(), 0);
            EXPECT_EQ(found(searchTerm(pattern)), scanned(pattern));
        }
    }
}

// On a busy machine a write of the program's behind the window may have committed before its beginning is told: its
// commit is still the program's own, so the next search asks the index and no comparison with every record follows.
TEST_P(SearchesOfOtherTools, AWriteOfTheProgramsCommittedBeforeItsBeginningIsToldIsItsOwn)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const imDB::Schema schema(file, imDB::prefix());
    imDB::searchIndexWriteBeginning(schema);
    ASSERT_TRUE(
        file.ExecuteInBackground({"INSERT INTO im_search_addresses (im_search_addresses) VALUES ('optimize')"}));
    ASSERT_TRUE(file.AwaitBackgroundWrites());
    imDB::searchIndexWriteBegun(schema);
    EXPECT_THAT(searchTerm("%abel00031%").toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(found(searchTerm("%abel00031%")), QStringList{"31"});
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    EXPECT_EQ(comparisonsAwaited(), 0);
    // Another program's commit after it is seen as ever.
    ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                        ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = 'zebra' WHERE id = 31;\n"
                        "PRAGMA integrity_check;\n")
                    .endsWith("ok"));
    EXPECT_THAT(searchTerm("%zebra%").toStdString(), Not(HasSubstr("rowid IN")));
    EXPECT_EQ(found(searchTerm("%zebra%")), QStringList{"31"});
}

// Another program's commit that no trigger noted, as close as it comes to a write of the program's behind the window,
// is found by the next search: before the write takes the file, after its commit but before its beginning is told, and
// after that but before the next search. The program's own commits around it, on the window's connection and behind
// the window, are still taken for its own, and compare nothing. So also where another program has put the file's
// journal into a write-ahead log, whose commits leave the change counter of the file's header as it was.
TEST_P(SearchesOfOtherTools, AnotherProgramsCommitBesideAWriteOfTheProgramsIsFound)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    execute("CREATE TABLE scratch (a)");
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const imDB::Schema schema(file, imDB::prefix());
    enum class Beside { beforeItBegins, beforeItsBeginningIsTold, beforeTheNextSearch, none };
    int written = 0;
    for (const QString& journal : QStringList{"delete", "wal"}) {
        SCOPED_TRACE(journal.toStdString());
        if (journal == "wal") {
            // It makes the journal a write-ahead log and writes with it while the program's writer works, before the
            // window has read the file since.
            imDB::searchIndexWriteBeginning(schema);
            ASSERT_TRUE(file.ExecuteInBackground({"INSERT INTO scratch VALUES (1)"}));
            imDB::searchIndexWriteBegun(schema);
            ASSERT_TRUE(file.AwaitBackgroundWrites());
            ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                              ".dbconfig enable_trigger off\nPRAGMA journal_mode = WAL;\nUPDATE im_addresses SET "
                              "LastName = 'zebra0' WHERE id = 40;\nPRAGMA integrity_check;\n"),
                      "enable_trigger off\nwal\nok");
            EXPECT_EQ(found(searchTerm("%zebra0%")), QStringList{"40"});
            ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared("%zebra0%", 1));
        }
        for (const Beside beside :
             {Beside::beforeItBegins, Beside::beforeItsBeginningIsTold, Beside::beforeTheNextSearch, Beside::none}) {
            SCOPED_TRACE(int(beside));
            const int record = 40 + ++written;
            const QString name = "zebra" + QString::number(written);
            // With a log, the other program also copies it back into the file whole, so that the next write begins
            // it anew; where it writes nothing, it does only that.
            const QString copyBack = journal == "wal" ? "PRAGMA wal_checkpoint(FULL);\n" : "";
            const auto anotherProgramWrites = [&](Beside when) {
                if (when == beside) {
                    ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                                        ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '" + name +
                                            "' WHERE id = " + QString::number(record) + ";\n" + copyBack +
                                            "PRAGMA integrity_check;\n")
                                    .endsWith("ok"));
                } else if (when == Beside::beforeItBegins && beside == Beside::none && !copyBack.isEmpty()) {
                    ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {}, copyBack).startsWith("0|"));
                }
            };
            const auto logBegun = [&] {
                QFile log(databaseFile().NativePath() + "-wal");
                return log.open(QIODevice::ReadOnly) ? log.read(20).mid(16) : QByteArray();
            };
            const QByteArray logBefore = logBegun();
            imDB::searchIndexWriteBeginning(schema);
            ASSERT_NO_FATAL_FAILURE(anotherProgramWrites(Beside::beforeItBegins));
            ASSERT_TRUE(file.ExecuteInBackground({"INSERT INTO scratch VALUES (1)"}));
            ASSERT_TRUE(file.AwaitBackgroundWrites());
            // The program's writer began the log anew.
            if (beside == Beside::beforeItBegins || (beside == Beside::none && journal == "wal")) {
                EXPECT_EQ(logBegun() == logBefore, journal != "wal");
            }
            // The window's own write, committed between the same two looks.
            execute("UPDATE im_addresses SET FirstName = 'Jo' WHERE id = 30");
            ASSERT_NO_FATAL_FAILURE(anotherProgramWrites(Beside::beforeItsBeginningIsTold));
            imDB::searchIndexWriteBegun(schema);
            ASSERT_NO_FATAL_FAILURE(anotherProgramWrites(Beside::beforeTheNextSearch));
            if (beside == Beside::none) {
                EXPECT_THAT(searchTerm("%abel00031%").toStdString(), HasSubstr("rowid IN"));
                ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
                EXPECT_EQ(comparisonsAwaited(), 0);
            } else {
                EXPECT_EQ(found(searchTerm("%" + name + "%")), QStringList{QString::number(record)});
                ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared("%" + name + "%", 1));
            }
        }
    }
}

// A filing of the program's writes the folders' table on a connection of its own, which the window sees committed as
// it sees another program's commit: only the table that it wrote waits to be compared with its records, so that the
// next search asks the index, the next rest compares nothing and the close keeps what the next login needs to ask the
// index at once. Another program's commit beside it, with the file's triggers off, before the filing takes its lock or
// right after its commit, leaves every table to be compared as ever, in the session and at the next login.
TEST_P(SearchesOfOtherTools, OnlyWhatAFilingWroteWaitsToBeComparedAfterIt)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    imDB::FileTriggers::LongTableRows = 100;
    execute("INSERT INTO im_keyword_adr (id, parent_id, keyword) VALUES (1, 0, 'Members')");
    const auto fileRecords = [](const QStringList& ids) {
        const auto batch = imDB::imDatabase.as<IDBKeywordBatch>();
        batch->BeginKeywordBatch();
        EXPECT_EQ(batch->AddKeywordBatchRecords("adr", "1", ids), ids.size());
        batch->FinishKeywordBatch(true);
    };
    const auto anotherProgramChanges = [this](int record, const QString& name) {
        ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                            ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '" + name +
                                "' WHERE id = " + QString::number(record) + ";\nPRAGMA integrity_check;\n")
                        .endsWith("ok"));
    };
    ASSERT_EQ(found(searchTerm("%abel00031%")), QStringList{"31"});
    fileRecords({"31", "32"});
    EXPECT_THAT(searchTerm("%abel00031%").toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(beginBehindTheWindow(), imDB::FileTriggers::BehindTheWindow::nothingLeft);
    EXPECT_EQ(comparisonsAwaited(), 0);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(count("im_search_addresses_changed WHERE rowid = -1"), 0);
    EXPECT_THAT(searchTerm("%abel00031%").toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(found(searchTerm("%abel00031%")), QStringList{"31"});
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    // Filings in turn, each committed before the window looks.
    fileRecords({"33"});
    fileRecords({"34", "35"});
    EXPECT_THAT(searchTerm("%abel00033%").toStdString(), HasSubstr("rowid IN"));
    EXPECT_EQ(beginBehindTheWindow(), imDB::FileTriggers::BehindTheWindow::nothingLeft);

    int written = 0;
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "another program's write before the filing" : "another program's write after it");
        const int record = 40 + ++written;
        const QString name = "zebra" + QString::number(written);
        const QString pattern = "%" + name + "%";
        ASSERT_EQ(found(searchTerm(pattern)), QStringList{});
        if (before) {
            ASSERT_NO_FATAL_FAILURE(anotherProgramChanges(record, name));
        }
        fileRecords({QString::number(50 + written)});
        if (!before) {
            ASSERT_NO_FATAL_FAILURE(anotherProgramChanges(record, name));
        }
        EXPECT_EQ(found(searchTerm(pattern)), QStringList{QString::number(record)});
        support::closeSession();
        ASSERT_TRUE(support::openSession(options));
        EXPECT_EQ(count("im_search_addresses_changed WHERE rowid = -1"), 1);
        ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared(pattern, 1));
    }
}

// What another program wrote with the file's triggers off while the program was closed is found by the first search
// after the login, though a long table's index is compared with the records only behind the window then: a record
// inserted past the last that the index took, one changed, and one inserted below it. The file's change counter tells
// the login that it was written since the program's last close, which leaves the index aside until it has been
// compared; a file that nobody wrote since is searched by its index at once.
TEST_P(SearchesOfOtherTools, WhatAnotherProgramWroteUnnotedWhileTheProgramWasClosedIsFoundAtOnce)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    imDB::FileTriggers::LongTableRows = 100;
    // Rowids below the highest that no record holds.
    execute("DELETE FROM im_addresses WHERE id IN (20, 40)");
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const std::pair<const char*, const char*> writes[] = {
        {"inserted past the last",
         "INSERT INTO im_addresses (LastName, FirstName) VALUES ('gnu%1a', 'Jo'), ('gnu%1b', 'Jo');\n"},
        {"changed", "UPDATE im_addresses SET LastName = 'gnu%1' || id WHERE id IN (30, 150);\n"},
        {"inserted below the last",
         "INSERT INTO im_addresses (id, LastName, FirstName) VALUES (20, 'gnu%1a', 'Jo'), (40, 'gnu%1b', 'Jo');\n"},
    };
    int written = 0;
    for (const auto& [what, script] : writes) {
        SCOPED_TRACE(what);
        const QString name = QString::number(++written);
        support::closeSession();
        ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                            ".dbconfig enable_trigger off\n" + QString(script).arg(name) + "PRAGMA integrity_check;\n")
                        .endsWith("ok"));
        ASSERT_TRUE(support::openSession(options));
        EXPECT_GT(comparisonsAwaited(), 0);
        ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared("%gnu" + name + "%", 2));
        // Closed and opened again with nothing written meanwhile: the index answers at once, while it is compared.
        ASSERT_TRUE(reopen());
        EXPECT_EQ(count("im_search_addresses_changed WHERE rowid = -1"), 0);
        EXPECT_GT(comparisonsAwaited(), 0);
        EXPECT_THAT(searchTerm("%gnu" + name + "%").toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(searchTerm("%gnu" + name + "%")), scanned("%gnu" + name + "%"));
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    }
}

// A file whose journal another program made a write-ahead log tells no commit in its header: the time of its last
// change, which the program's close gave it, and a log that holds nothing tell the next login that nobody wrote since,
// and a long table's index then answers at once, as in a file with a rollback journal. A write of another program's in
// between is found by the first search however it reached the file: with the triggers off, copied into the file from
// a log that it kept, from one that was deleted after that, left in the log by a program that ended without closing
// the file, with a VACUUM after it, or with the journal made a rollback journal again.
TEST_P(SearchesOfOtherTools, ALoginTrustsTheIndexOfAWriteAheadLogFileOnlyWhereNobodyWroteSinceTheLastClose)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    imDB::FileTriggers::LongTableRows = 100;
    const QString file = databaseFile().NativePath();
    const auto leftAside = [] { return count("im_search_addresses_changed WHERE rowid = -1"); };
    const auto expectTrustedAfterAClose = [&](const QString& pattern) {
        ASSERT_TRUE(reopen());
        EXPECT_EQ(leftAside(), 0);
        EXPECT_THAT(searchTerm(pattern).toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(searchTerm(pattern)), scanned(pattern));
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    };
    support::closeSession();
    ASSERT_EQ(runTool(tools()[0], file, {}, "PRAGMA journal_mode = WAL;\n"), "wal");
    ASSERT_TRUE(support::openSession(options));
    EXPECT_EQ(leftAside(), 1);
    ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared("%abel00150%", 1));
    ASSERT_NO_FATAL_FAILURE(expectTrustedAfterAClose("%abel00150%"));

    enum class Log { asLeft, keptEmpty, deleted, holdingTheWrite, timeSetBack };
    const std::tuple<const char*, const char*, Log> writes[] = {
        {"with the triggers off",
         ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE id = 30;\n", Log::asLeft},
        {"copied into the file from a log kept",
         ".filectrl persist_wal 1\n.dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE id = "
         "60;\nPRAGMA wal_checkpoint(TRUNCATE);\n",
         Log::keptEmpty},
        {"copied into the file from a log deleted after",
         ".filectrl persist_wal 1\n.dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE id = "
         "90;\nPRAGMA wal_checkpoint;\n",
         Log::deleted},
        {"left in the log by a program that did not close the file",
         ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE id = 120;\n.shell kill -9 "
         "$PPID\n",
         Log::holdingTheWrite},
        {"with a VACUUM after it",
         ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE id = 150;\nVACUUM;\n",
         Log::asLeft},
        {"with the file's time of its last change set back to the one that the close gave it",
         ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE id = 40;\n", Log::timeSetBack},
        {"with the journal made a rollback journal again",
         "PRAGMA journal_mode = DELETE;\n.dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '%1' WHERE "
         "id "
         "= 170;\n",
         Log::asLeft},
    };
    int written = 0;
    for (const auto& [what, script, log] : writes) {
        SCOPED_TRACE(what);
        const QString name = "gnu" + QString::number(++written);
        support::closeSession();
        const auto leftAt = std::filesystem::last_write_time(file.toStdString());
        runTool(tools()[0], file, {}, QString(script).arg(name));
        if (log == Log::timeSetBack) {
            ASSERT_NE(std::filesystem::last_write_time(file.toStdString()), leftAt);
            // Set back by anyone but the close, later than the close sets it.
            while (std::filesystem::file_time_type::clock::now() - leftAt <= SQLiteDatabase::kRestingStatusWithin)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::filesystem::last_write_time(file.toStdString(), leftAt);
        } else if (log == Log::deleted) {
            ASSERT_TRUE(QFile::remove(file + "-wal"));
        } else if (log != Log::asLeft) {
            ASSERT_TRUE(QFileInfo::exists(file + "-wal"));
            ASSERT_EQ(QFileInfo(file + "-wal").size() > 0, log == Log::holdingTheWrite);
        }
        ASSERT_TRUE(support::openSession(options));
        EXPECT_EQ(leftAside(), 1);
        ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared("%" + name + "%", 1));
        ASSERT_NO_FATAL_FAILURE(expectTrustedAfterAClose("%" + name + "%"));
    }
}

// A VACUUM gives the rows of the index's notes, which have no key of their own, rowids from 1 on: the mark of an index
// left aside until it has been compared with the records becomes a note that names no record. Another program's
// VACUUM while the program runs is a commit of another connection, after which the index is left aside and compared
// anew; one while the program is closed leaves such a note, which the login takes for the mark that it was, or, where
// the comparison was under way, a note of the record that it had come to: the VACUUM was a write since the program's
// last close, which leaves the index aside all the same.
TEST_P(SearchesOfOtherTools, AVacuumOfAnotherProgramLeavesTheIndexAsideUntilItIsCompared)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    imDB::FileTriggers::LongTableRows = 100;
    const std::tuple<const char*, bool, bool, const char*> cases[] = {
        {"program open", true, false, "20"},
        {"program closed", false, false, "30"},
        {"program closed, comparison under way", false, true, "150"},
    };
    int vacuumed = 0;
    for (const auto& [what, programOpen, underWay, record] : cases) {
        SCOPED_TRACE(what);
        const QString name = "vacuumed" + QString::number(++vacuumed);
        // A record changed unnoted, and the notes replaced by a table of another program's, which the next rest makes
        // anew, with the index left aside.
        ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                            ".dbconfig enable_trigger off\nUPDATE im_addresses SET LastName = '" + name +
                                "' WHERE id = " + record +
                                ";\nDROP TABLE im_search_addresses_changed;\nCREATE TABLE "
                                "im_search_addresses_changed (record INTEGER, since TEXT);\nPRAGMA integrity_check;\n")
                        .endsWith("ok"));
        ASSERT_EQ(beginBehindTheWindow(), imDB::FileTriggers::BehindTheWindow::partBegun);
        ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        ASSERT_EQ(count("im_search_addresses_changed WHERE rowid = -1"), 1);
        EXPECT_EQ(found(searchTerm("%" + name + "%")), scanned("%" + name + "%"));
        if (underWay) {
            // The first part, which has not come to the record.
            ASSERT_EQ(beginBehindTheWindow(), imDB::FileTriggers::BehindTheWindow::partBegun);
            ASSERT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
            ASSERT_EQ(count("im_search_addresses_changed WHERE rowid <= 0 AND record IS NOT NULL"), 2);
        }
        if (!programOpen)
            support::closeSession();
        ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {}, "VACUUM;\nPRAGMA integrity_check;\n"), "ok");
        if (!programOpen) {
            ASSERT_TRUE(support::openSession(options));
        }
        ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared("%" + name + "%", 1));
    }
}

// Another program may take a record out of the index by the index's own command, given the record's exact terms, which
// the engine reads without an error as an index without the record, and which neither the comparison with the records
// nor the file's check sees. The index counts the records that it has taken, every taking again included, and that
// command counts one off: an index that counts fewer than the records whose digests it keeps does not answer for
// them, and a search looks into every record until it has been made anew, while the program runs and at the next
// login, a long table's behind the window. Among records taken again, the count that the program's last close left
// tells it at the next login.
TEST_P(SearchesOfOtherTools, ARecordThatAnotherProgramDeletedFromTheIndexIsFound)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    const QStringList indexed = columnsOf("im_search_addresses");
    int deleted = 0;
    for (const bool isLong : {false, true}) {
        imDB::FileTriggers::LongTableRows = isLong ? 100 : 20'000;
        // Where taken again, another record has been taken twice, so that the index counts more takings than digests.
        for (const auto& [programOpen, takenAgain] : {std::pair{true, false}, {false, false}, {false, true}}) {
            SCOPED_TRACE(std::string(isLong ? "long" : "short") +
                         (programOpen ? ", program open" : ", program closed") + (takenAgain ? ", taken again" : ""));
            // Made anew, so that the index has taken each record once.
            execute("DROP TABLE im_search_addresses");
            ASSERT_TRUE(reopen());
            ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
            if (takenAgain) {
                execute("UPDATE im_addresses SET FirstName = 'Jim' WHERE id = 100");
                ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
            }
            const QString record = QString::number(10 + ++deleted);
            const QString pattern = "%abel" + QString("%1").arg(record, 5, u'0') + "%";
            ASSERT_EQ(found(searchTerm(pattern)), QStringList{record});
            QStringList terms;
            for (const QString& column : indexed)
                terms << sql::quote(
                    value("SELECT search_runs(" + sql::identifier(column) + ") FROM im_addresses WHERE id = ?",
                          {record})
                        .StringValue());
            if (!programOpen)
                support::closeSession();
            ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                              "INSERT INTO im_search_addresses (im_search_addresses, rowid, " + indexed.join(", ") +
                                  ") VALUES ('delete', " + record + ", " + terms.join(", ") +
                                  ");\nPRAGMA integrity_check;\n"),
                      "ok");
            if (!programOpen) {
                ASSERT_TRUE(support::openSession(options));
            }
            ASSERT_NO_FATAL_FAILURE(expectFoundUntilCompared(pattern, 1));
        }
    }
}

// Another program that zeroes the index's blocks, all or some, leaves an index that the engine reads without an error
// as one that names no record, and that the engine's own check and the file's find sound. A search looks into every
// record as soon as the index does not answer for a few of the records it took, while the program runs or at the
// next login, and the index is made anew at the next rest; a long table's behind the window.
TEST_P(SearchesOfOtherTools, AnIndexThatDoesNotAnswerForItsRecordsIsLeftAsideAndMadeAnew)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    const auto expectFound = [](bool byTheIndex) {
        for (const QString pattern : {"%bel00003%", "%bel001%", "%abel%"}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_EQ(term.contains("rowid IN"), byTheIndex) << term.toStdString();
            EXPECT_EQ(found(term), scanned(pattern));
            EXPECT_FALSE(found(term).isEmpty());
        }
    };
    const std::pair<const char*, QString> zeroed[] = {
        {"every block", ""},
        {"the index's structure", " WHERE id = 10"},
        {"its terms' pages", " WHERE id > 10"},
    };
    for (const bool isLong : {false, true}) {
        FileTriggers::LongTableRows = isLong ? 100 : 20'000;
        // Where not, the next login is the first to read the file after the other program.
        for (const bool programOpen : {true, false}) {
            for (const auto& [what, where] : zeroed) {
                SCOPED_TRACE(std::string(what) + (isLong ? ", long" : ", short") +
                             (programOpen ? ", program open" : ", program closed"));
                expectFound(true);
                ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                                  "UPDATE im_search_addresses_data SET block = zeroblob(length(block))" + where +
                                      ";\nPRAGMA integrity_check;\n"),
                          "ok");
                if (!programOpen) {
                    ASSERT_TRUE(reopen());
                }
                // A short table's is made anew at the login.
                expectFound(!programOpen && !isLong);
                ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
                expectFound(true);
                ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
            }
        }
    }
}

// The checks that the index answers for a few of its records and that it keeps every taking read its lists of terms
// and every digest, at a million addresses for tens of milliseconds: the login asks them, and their answers hold while
// only the program writes, on the window's connection and behind the window, so that no search after the login and no
// rest after the program's own writes waits for them. Another program's write has them asked again, at the rest that
// compares the index with the records, after which they hold again.
TEST_P(SearchesOfOtherTools, TheLoginsChecksOfTheIndexHoldWhileOnlyTheProgramWrites)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    // The statements of each check that run while a step runs; a search's own runs after its term is made.
    struct Checks {
        int answers = 0;
        int takings = 0;
    };
    const auto checksOf = [](const std::function<void()>& step) {
        // Counted on any thread, as the writes behind the window may run statements of their own.
        struct Counts {
            std::atomic<int> answers = 0;
            std::atomic<int> takings = 0;
        };
        auto counts = std::make_shared<Counts>();
        imDB::connection().BeforeStatement = [counts](const QString& sql) {
            counts->answers += sql.contains(" MATCH ");
            counts->takings += sql.contains("(SELECT count(*) FROM `im_search_addresses_digests`)");
        };
        const ScopeExit unhooked([] { imDB::connection().BeforeStatement = nullptr; });
        step();
        return Checks{counts->answers, counts->takings};
    };
    const auto expectFoundByTheIndex = [&](const QString& pattern, const QStringList& records) {
        SCOPED_TRACE(pattern.toStdString());
        QString term;
        EXPECT_EQ(checksOf([&] { term = searchTerm(pattern); }).answers, 0);
        EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(term), records);
        EXPECT_EQ(found(term), scanned(pattern));
    };
    const auto rest = [] { ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted()); };
    ASSERT_TRUE(reopen());
    // The program's own writes: a save on the window's connection, which its triggers note, and the index's taking of
    // it behind the window.
    execute("UPDATE im_addresses SET FirstName = 'Quokka' WHERE id = 40");
    expectFoundByTheIndex("%quokka%", {"40"});
    const Checks atTheRest = checksOf(rest);
    EXPECT_EQ(atTheRest.answers, 0);
    EXPECT_EQ(atTheRest.takings, 0);
    expectFoundByTheIndex("%quokka%", {"40"});

    ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                        "UPDATE im_addresses SET FirstName = 'Wombat' WHERE id = 41;\nPRAGMA integrity_check;\n")
                    .endsWith("ok"));
    const Checks afterAnotherProgram = checksOf(rest);
    EXPECT_GT(afterAnotherProgram.answers, 0);
    EXPECT_GT(afterAnotherProgram.takings, 0);
    expectFoundByTheIndex("%wombat%", {"41"});
    expectFoundByTheIndex("%quokka%", {"40"});
}

// A rest on a long table whose triggers all stand reads the catalogue of every table for them only where the file or
// its schema changed since the last rest that found nothing to make: a trigger that another program dropped, or the
// program's own connection, is made anew at the next rest, and the index finds what was written meanwhile.
TEST_P(SearchesOfOtherTools, ARestLooksForTriggersToMakeOnlyOnceTheFileChanged)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    FileTriggers::LongTableRows = 100;
    ASSERT_NO_FATAL_FAILURE(addAddressesTakenInParts());
    const auto triggerListsReadBy = [](const std::function<void()>& step) {
        auto reads = std::make_shared<std::atomic<int>>(0);
        imDB::connection().BeforeStatement = [reads](const QString& sql) {
            *reads += sql.contains("FROM sqlite_master WHERE type = 'trigger'");
        };
        const ScopeExit unhooked([] { imDB::connection().BeforeStatement = nullptr; });
        step();
        return reads->load();
    };
    const auto rest = [] { ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted()); };
    const auto searchTriggers = [] { return count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%'"); };
    ASSERT_EQ(searchTriggers(), 3);
    EXPECT_EQ(triggerListsReadBy(rest), 0);
    EXPECT_EQ(triggerListsReadBy(rest), 0);

    const std::pair<const char*, std::function<void()>> droppers[] = {
        {"another program",
         [&] {
             ASSERT_TRUE(runTool(tools()[0], databaseFile().NativePath(), {},
                                 "DROP TRIGGER im_trg_addresses_search_update;\nPRAGMA integrity_check;\n")
                             .endsWith("ok"));
         }},
        {"the program's connection", [] { execute("DROP TRIGGER im_trg_addresses_search_update"); }},
    };
    int renamed = 50;
    for (const auto& [who, drop] : droppers) {
        SCOPED_TRACE(who);
        ASSERT_NO_FATAL_FAILURE(drop());
        ASSERT_EQ(searchTriggers(), 2);
        EXPECT_GT(triggerListsReadBy(rest), 0);
        EXPECT_EQ(searchTriggers(), 3);
        EXPECT_EQ(triggerListsReadBy(rest), 0);
        ++renamed;
        execute("UPDATE im_addresses SET LastName = 'Wallaby' WHERE id = " + QString::number(renamed));
        EXPECT_EQ(scanned("%wallaby%"), found(searchTerm("%wallaby%")));
        EXPECT_THAT(searchTerm("%wallaby%").toStdString(), HasSubstr("rowid IN"));
        ASSERT_NO_FATAL_FAILURE(rest());
        EXPECT_EQ(scanned("%wallaby%").size(), qsizetype(renamed - 50));
        EXPECT_EQ(found(searchTerm("%wallaby%")), scanned("%wallaby%"));
    }
}

// The index keeps the terms of what its records held before they were taken again; once it has taken them again more
// often than it holds records, the next login makes it anew, with their terms of now alone. Taken again less often,
// it is kept.
TEST_P(SearchesOfOtherTools, AnIndexThatTookItsRecordsAgainOftenIsMadeAnewAtTheNextLogin)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    using imDB::FileTriggers;
    const ScopeExit restore([part = FileTriggers::PartRows] { FileTriggers::PartRows = part; });
    FileTriggers::PartRows = 10;
    addAddresses(20);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const QString made = "SELECT rootpage FROM sqlite_master WHERE name = 'im_search_addresses_data'";
    int renamed = 0;
    const auto renameEach = [&] {
        ++renamed;
        execute("UPDATE im_addresses SET FirstName = 'Zander' || ? || id", {renamed});
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    };
    // 20 records taken, and 20 again: 40, no more than twice the 20 and the 10 of a part.
    ASSERT_NO_FATAL_FAILURE(renameEach());
    const QStringList kept = rows(made);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(rows(made), kept);
    EXPECT_NE(indexed(), asAWholeBuildIndexesThem());
    // 40 more, 80 in all.
    ASSERT_NO_FATAL_FAILURE(renameEach());
    ASSERT_NO_FATAL_FAILURE(renameEach());
    ASSERT_TRUE(reopen());
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    EXPECT_NE(rows(made), kept);
    EXPECT_EQ(indexed(), asAWholeBuildIndexesThem());
    for (const QString pattern : {"%zander3%", "%zander1%", "%abel0001%"}) {
        SCOPED_TRACE(pattern.toStdString());
        const QString term = searchTerm(pattern);
        EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(term), scanned(pattern));
    }
    EXPECT_EQ(scanned("%zander3%").size(), 20);
}

// A table of notes that another program put in place and that takes the program's writes, keyed by the record or with
// a column more, is made anew at the next rest: the notes it held are lost, and the comparison of the index with the
// records that follows notes their records again, each as a record and not as where the comparison stands.
TEST_P(SearchesOfOtherTools, WritesNotedInATableOfAnotherProgramsAreFoundOnceItIsMadeAnew)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    addAddresses(200);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const std::pair<const char*, const char*> tables[] = {
        {"keyed by the record", "(record INTEGER PRIMARY KEY) WITHOUT ROWID"},
        {"with a column more", "(record INTEGER, since TEXT)"},
    };
    int written = 0;
    for (const auto& [what, table] : tables) {
        SCOPED_TRACE(what);
        ASSERT_EQ(
            runTool(tools()[0], databaseFile().NativePath(), {},
                    QString("DROP TABLE im_search_addresses_changed;\nCREATE TABLE im_search_addresses_changed ") +
                        table + ";\nPRAGMA integrity_check;\n"),
            "ok");
        // As the program saves an address, with the name that it shows: one note of the record.
        ++written;
        const QString name = QString("zett%1").arg(written);
        ASSERT_NO_THROW(execute("INSERT INTO im_addresses (LastName, FirstName, Linkbox) VALUES (?, 'Jo', ?)",
                                {name, name + ", Jo"}));
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        EXPECT_EQ(comparisonsAwaited(), 0);
        const QString term = searchTerm("%" + name + "%");
        EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(term), scanned("%" + name + "%"));
        EXPECT_EQ(scanned("%" + name + "%").size(), 1);
        ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
    }
}

// Another program that deletes rows of the table by which the index finds the page of a term leaves an index that the
// engine reads without an error, as one without those terms, and that the file's check finds sound: the next login
// finds it unsound by the engine's check of a small index, and makes it anew, a long table's behind the window.
TEST_P(SearchesOfOtherTools, AnIndexWhosePagesOfTermsAnotherProgramDeletedIsMadeAnewAtTheLogin)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    addAddresses(10'000);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    for (const bool isLong : {false, true}) {
        SCOPED_TRACE(isLong ? "long" : "short");
        imDB::FileTriggers::LongTableRows = isLong ? 100 : 20'000;
        ASSERT_GT(count("im_search_addresses_idx"), 10);
        ASSERT_EQ(runTool(tools()[0], databaseFile().NativePath(), {},
                          "DELETE FROM im_search_addresses_idx WHERE pgno > 2 AND pgno % 3 = 0;\n"
                          "PRAGMA integrity_check;\n"),
                  "ok");
        ASSERT_TRUE(reopen());
        ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
        for (const QString pattern : {"%abel0001%", "%bel09%", "%abel%", "%l0050%", "%, jo%"}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
            EXPECT_EQ(found(term), scanned(pattern));
            EXPECT_FALSE(scanned(pattern).isEmpty());
        }
        execute("INSERT INTO im_search_addresses (im_search_addresses) VALUES ('integrity-check')");
    }
}

// Another program that drops, replaces or garbles a table that the engine keeps beside the index, while the program
// is closed, leaves an index that answers for nothing, and that the engine may not open, nor drop; one that puts a
// view in the place of the index or of its digests leaves what a table's drop does not drop. The next login makes the
// index anew all the same, a long table's behind the window, so that a search asks it again; until then every search
// looks into every record, and every save goes through.
TEST_P(SearchesOfOtherTools, AnIndexThatAnotherProgramReplacedOrGarbledIsMadeAnew)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    addAddresses(200);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    const std::pair<const char*, const char*> changes[] = {
        {"its settings of another version", "UPDATE im_search_addresses_config SET v = 99 WHERE k = 'version';\n"},
        {"its settings dropped", "DROP TABLE im_search_addresses_config;\n"},
        {"its blocks dropped", "DROP TABLE im_search_addresses_data;\n"},
        {"its table of terms dropped", "DROP TABLE im_search_addresses_idx;\n"},
        {"its blocks a view", "DROP TABLE IF EXISTS blocks;\nALTER TABLE im_search_addresses_data RENAME TO blocks;\n"
                              "CREATE VIEW im_search_addresses_data AS SELECT * FROM blocks;\n"},
        {"its structure garbled",
         "UPDATE im_search_addresses_data SET block = x'FFFFFFFFFFFFFFFFFFFFFFFF' WHERE id = 10;\n"},
        {"its digests a view", "DROP TABLE im_search_addresses_digests;\nCREATE VIEW im_search_addresses_digests AS "
                               "SELECT 1 AS rowid, 0 AS digest;\n"},
        {"the index a view",
         "DROP TABLE im_search_addresses;\nCREATE VIEW im_search_addresses AS SELECT 1 AS LastName;\n"},
    };
    int written = 0;
    for (const auto& [what, change] : changes) {
        for (const bool isLong : {false, true}) {
            SCOPED_TRACE(std::string(what) + (isLong ? ", long" : ", short"));
            imDB::FileTriggers::LongTableRows = isLong ? 100 : 20'000;
            support::closeSession();
            ASSERT_EQ(
                runTool(tools()[0], databaseFile().NativePath(), {}, QString(change) + "PRAGMA integrity_check;\n"),
                "ok");
            ASSERT_TRUE(support::openSession(options));
            const QString name = QString("zett%1").arg(++written);
            ASSERT_NO_THROW(execute("INSERT INTO im_addresses (LastName, FirstName) VALUES (?, 'Jo')", {name}));
            EXPECT_EQ(found(searchTerm("%" + name + "%")), scanned("%" + name + "%"));
            ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
            for (const QString& pattern : {QString("%bel00003%"), QString("%bel001%"), "%" + name + "%"}) {
                SCOPED_TRACE(pattern.toStdString());
                const QString term = searchTerm(pattern);
                EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
                EXPECT_EQ(found(term), scanned(pattern));
                EXPECT_FALSE(scanned(pattern).isEmpty());
            }
            ASSERT_NO_FATAL_FAILURE(expectEachRecordIndexedOrNoted());
        }
    }
    EXPECT_EQ(count("sqlite_temp_master WHERE name LIKE 'im_search_%'"), 0);
    EXPECT_EQ(runTool(tools()[0], databaseFile().NativePath(), {}, "PRAGMA integrity_check;\n"), "ok");
}

// A stranger's file may hold a trigger of its own that writes to the index's tables, as one that deletes the notes of
// every write of the records: while it stands, the program's own writes, which no other connection's commit tells of,
// go unnoted, so a search looks into every record; once it has gone, the next rest compares the index with the records
// and the search asks the index again.
TEST_P(SearchesOfOtherTools, WhileAnotherTriggerWritesTheIndexsTablesEverySearchLooksIntoEveryRecord)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(leaveATriggerThatEatsTheNotes());
    const auto expectFound = [](bool byTheIndex) {
        for (const QString pattern : {"%koala%", "%emu%", "%bel0001%"}) {
            SCOPED_TRACE(pattern.toStdString());
            const QString term = searchTerm(pattern);
            EXPECT_EQ(term.contains("rowid IN"), byTheIndex) << term.toStdString();
            EXPECT_EQ(found(term), scanned(pattern));
        }
    };
    execute("UPDATE im_addresses SET LastName = 'Koala' WHERE id = 8");
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    expectFound(false);
    execute("UPDATE im_addresses SET LastName = 'Emu' WHERE id = 9");
    ASSERT_EQ(noted(), 0);
    // Dropped on the program's own connection, as by a script's SQL, which no other commit tells of.
    execute("DROP TRIGGER eats_notes");
    expectFound(false);
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    expectFound(true);
    EXPECT_EQ(scanned("%koala%"), QStringList{"8"});
    EXPECT_EQ(scanned("%emu%"), QStringList{"9"});
}

// The same trigger dropped by a script's SQL before any search of the session has asked the index: the next rest
// compares the index with the records, so the writes that the trigger left unnoted meanwhile are found by the index.
TEST_P(SearchesOfOtherTools, WhatAnotherTriggerLeftUnnotedIsFoundOnceTheProgramDroppedItBeforeAnySearch)
{
    if (!usesTheIndex())
        GTEST_SKIP() << "an encrypted file has no search index";
    ASSERT_NO_FATAL_FAILURE(leaveATriggerThatEatsTheNotes());
    execute("UPDATE im_addresses SET LastName = 'Koala' WHERE id = 8");
    ASSERT_EQ(noted(), 0);
    imDB::searchIndexByHandBeginning(imDB::Schema(imDB::connection(), imDB::prefix()));
    execute("DROP TRIGGER eats_notes");
    imDB::searchIndexNamedByHand(imDB::Schema(imDB::connection(), imDB::prefix()), "DROP TRIGGER eats_notes");
    ASSERT_NO_FATAL_FAILURE(takeWhatWasNoted());
    for (const QString pattern : {"%koala%", "%bel0001%"}) {
        SCOPED_TRACE(pattern.toStdString());
        const QString term = searchTerm(pattern);
        EXPECT_THAT(term.toStdString(), HasSubstr("rowid IN"));
        EXPECT_EQ(found(term), scanned(pattern));
    }
    EXPECT_EQ(scanned("%koala%"), QStringList{"8"});
}
