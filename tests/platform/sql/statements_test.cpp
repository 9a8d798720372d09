#include "fixture.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_connection.h"
#include "support/base/resident_memory.h"

#include <QDir>
#include <QRegularExpression>

#include <set>

ON_BOTH_ENGINES(Statements);

TEST_P(Statements, BoundValuesComeBackAsStored)
{
    BoundValueCases cases = boundValuesOnEveryEngine();
    cases.emplace_back(QByteArray(), QByteArray(""));
    expectBoundValuesComeBack(*db, cases);
}

TEST_P(Statements, ValuesReadAsAnyType)
{
    const auto row = db->SelectSQL("SELECT NULL AS n, '1000.7 kg' AS t, 'TRUE' AS b, x'C3A4' AS blob, 1e6 AS d");
    EXPECT_EQ(row->Column("N").StringValue(), "");
    EXPECT_FALSE(row->Column("n").BooleanValue());
    EXPECT_EQ(row->Column("t").IntegerValue(), 1000);
    EXPECT_EQ(row->Column("t").DoubleValue(), 1000.7);
    EXPECT_TRUE(row->Column("b").BooleanValue());
    EXPECT_EQ(row->Column("blob").StringValue(), "ä");
    EXPECT_EQ(row->StringAt(4), "1000000");
    EXPECT_THROW(row->Column("missing"), InvalidArgumentException);
    EXPECT_THROW(row->ColumnAt(5), OutOfBoundsException);
    EXPECT_THROW(row->DoubleAt(5), OutOfBoundsException);

    // The readers for many cells read as the column does.
    const auto cells = db->SelectSQL("SELECT NULL, -42, 0.1 + 0.2, '7,5 x', x'31', 1e20, '', 12345678901234");
    for (int column = 0; column < cells->ColumnCount(); ++column) {
        const DatabaseColumn value = cells->ColumnAt(column);
        EXPECT_EQ(cells->StringAt(column), value.StringValue()) << column;
        EXPECT_EQ(cells->DoubleAt(column), value.DoubleValue()) << column;
        EXPECT_EQ(cells->IsNullAt(column), value.IsNull()) << column;
    }
}

TEST_P(Statements, RowSetsOutliveTheirTableAndConnection)
{
    addPerson(*db, "Bert");
    const auto rows = db->SelectSQL("SELECT name FROM people ORDER BY id");
    db->ExecuteSQL("DROP TABLE people");
    db->Close();

    QStringList names;
    for (int pass = 0; pass < 2; ++pass)
        for (const RowSet& row : *rows)
            names << row.StringAt(0);
    EXPECT_EQ(names.join(','), "Anna,Bert,Anna,Bert");
    EXPECT_TRUE(rows->ColumnAt(0).IsNull());
}

// Each kind of value, of every length about the one from which a cell's size takes bytes of its own, comes back as it
// went in, copied to another row set and read again from a place kept.
TEST(RowSets, KeepCellsOfEveryLength)
{
    RowSet rows({"text", "blob", "other"});
    QVariantList expected;
    for (const int length : {0, 1, 29, 30, 31, 32, 33, 255, 70'000}) {
        const QVariantList values = {QString(length, u'a'), QByteArray(length, 'b'),
                                     length % 2 ? QVariant(qint64(-length)) : QVariant(length / 7.0)};
        rows.appendRow(values);
        expected << values;
    }
    rows.appendRow({QVariant(), QVariant(), QVariant()});
    expected << QVariant() << QVariant() << QVariant();
    RowSet copy(rows.ColumnNames());
    for (const RowSet& row : rows)
        copy.appendRowOf(row);
    for (RowSet* read : {&rows, &copy}) {
        qsizetype at = 0;
        for (const RowSet& row : *read)
            for (int column = 0; column < 3; ++column, ++at)
                ASSERT_EQ(row.ColumnAt(column).Value(), expected[at]) << at;
        EXPECT_EQ(at, expected.size());
    }
    copy.MoveToFirstRow();
    copy.MoveToNextRow();
    copy.MoveToNextRow();
    copy.MoveToNextRow();
    const RowSet::Place fourth = copy.CurrentPlace();
    copy.MoveToFirstRow();
    copy.MoveTo(fourth);
    EXPECT_EQ(copy.ColumnAt(0).StringValue(), QString(30, u'a'));
}

// A row's digest tells a row read again from one that changed: the same cells give the same digest in any row set and
// wherever a block of it ends within the row, and cells of other types, bytes or bounds give another.
TEST(RowSets, TheSameCellsGiveTheSameDigestAndOthersAnother)
{
    const auto digestOf = [](const QVariantList& values) {
        RowSet row(QStringList(values.size(), "c"));
        row.appendRow(values);
        row.MoveToFirstRow();
        return row.RowDigest();
    };
    // Rows of 29 to 75 bytes, some of which begin in one block and go on in the next.
    RowSet rows({"id", "text", "blob", "number"});
    for (int row = 0; row < 3000; ++row)
        rows.appendRow({qint64(row), QString(row % 40, u'x'), QByteArray(row % 7, 'y'), row / 3.0});
    int row = 0;
    for (const RowSet& each : rows) {
        ASSERT_EQ(each.RowDigest(),
                  digestOf({qint64(row), QString(row % 40, u'x'), QByteArray(row % 7, 'y'), row / 3.0}))
            << row;
        ++row;
    }
    EXPECT_EQ(digestOf({QString(300, u'z'), qint64(1)}), digestOf({QString(300, u'z'), qint64(1)}));

    const std::pair<QVariantList, QVariantList> differing[] = {
        {{qint64(1)}, {"1"}},
        {{"1"}, {QByteArray("1")}},
        {{QVariant()}, {""}},
        {{"ab", "c"}, {"a", "bc"}},
        {{"", "x"}, {"x", ""}},
        {{QString(31, u'a')}, {QString(30, u'a')}},
        {{qint64(1), 2.0}, {qint64(1), qint64(2)}},
    };
    for (const auto& [one, other] : differing)
        EXPECT_NE(digestOf(one), digestOf(other)) << one.first().toString().toStdString();
}

// A row copied whole, or some of its cells, where they may lie in two blocks of the row set that they come from.
TEST(RowSets, ACopyOfSomeCellsOfARowHoldsThoseCells)
{
    RowSet rows({"id", "text", "blob"});
    for (int row = 0; row < 3000; ++row)
        rows.appendRow({qint64(row), QString(row % 40, u'x'), QByteArray(row % 7, 'y')});
    const std::vector<std::vector<int>> choices = {{0, 1, 2}, {0, 1}, {2, 0}, {1}, {0, 2}};
    for (const std::vector<int>& columns : choices) {
        RowSet copy(QStringList(qsizetype(columns.size()), "c"));
        for (const RowSet& each : rows)
            copy.appendRowOf(each, columns);
        ASSERT_EQ(copy.RowCount(), 3000);
        int row = 0;
        for (const RowSet& each : copy) {
            const QVariantList cells = {qint64(row), QString(row % 40, u'x'), QByteArray(row % 7, 'y')};
            for (size_t index = 0; index < columns.size(); ++index)
                ASSERT_EQ(each.ColumnAt(int(index)).Value(), cells[columns[index]]) << row << " " << index;
            ++row;
        }
    }
}

// A short cell takes a byte beside its own: a reader that holds a million rows of nine cells before it hands on the
// first held 36 MB more while each cell's size took four bytes of its own.
TEST(RowSets, ShortCellsTakeLittleMoreThanTheirBytes)
{
    constexpr int kCells = 8'000'000;
    const size_t before = support::residentBytes();
    RowSet rows({"letter"});
    for (int cell = 0; cell < kCells; ++cell)
        rows.appendText("x", 1);
    const size_t held = support::residentBytes() - before;
    EXPECT_LT(held, size_t(3.5 * kCells));
    EXPECT_EQ(rows.RowCount(), kCells);
}

TEST_P(Statements, LargeResultsKeepEveryCell)
{
    const QString query = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                          "SELECT i, NULL, zeroblob(i * i) FROM n";
    qint64 expected = 0;
    const auto check = [&](const RowSet& row) {
        const qint64 i = expected++ % 400 + 1;
        ASSERT_EQ(row.ColumnAt(0).IntegerValue(), i);
        ASSERT_EQ(row.ColumnAt(2).BlobValue().size(), i * i);
    };
    const auto rows = db->SelectSQL(query);
    for (const RowSet& row : *rows)
        check(row);
    db->ForEachRow(query, {}, check);
    EXPECT_EQ(expected, 800);
}

TEST_P(Statements, TextThatIsNotExactlyOneStatementIsRefusedWhole)
{
    for (const QString& text :
         {QString("DELETE FROM people; DROP TABLE people"), QString("DELETE FROM people; /* x */ PRAGMA query_only=1"),
          QString("DELETE FROM people") + QChar::Null + " WHERE id=7", QString("DELETE FROM people WHERE ? IS NULL")})
        EXPECT_THROW(db->ExecuteSQL(text), DatabaseException) << text.toStdString();

    db->ExecuteSQL("");
    db->ExecuteSQL("INSERT INTO people (name) VALUES ('a;b');; -- done\n /**/ ");
    EXPECT_EQ(namesIn(*db), "Anna,a;b");
}

TEST_P(Statements, QuotedTextsAndNamesStayData)
{
    const QString nasty = "a`b\"c'); DROP TABLE people; --";
    db->ExecuteSQL("CREATE TABLE t (" + sql::identifier(nasty) + ", other DEFAULT 5)");
    db->AddRow("main.t", {{nasty, nasty}});
    EXPECT_EQ(db->SelectValue("SELECT other FROM t WHERE " + sql::identifier(nasty) + "=" + sql::quote(nasty)).Value(),
              5);
    EXPECT_THROW(db->SelectSQL("SELECT " + sql::identifier("misspelt") + " FROM t"), DatabaseException);
}

TEST_P(Statements, APreparedStatementSurvivesItsFailuresButNotItsConnection)
{
    const auto insert = db->Prepare("INSERT INTO people (name) VALUES (?)");
    EXPECT_EQ(errorOf([&] { insert->ExecuteSQL({"Anna"}); }), SQLiteDatabase::kConstraint);
    db->BeginTransaction();
    insert->ExecuteSQL({"Bert"});
    EXPECT_EQ(db->LastRowID(), 2);
    EXPECT_EQ(db->ChangedRowCount(), 1);

    db->Close();
    EXPECT_THROW(insert->ExecuteSQL({"Cora"}), DatabaseException);
    db->Connect();
    addPerson(*db, "Dora");
    EXPECT_EQ(namesIn(*db), "Anna,Dora");
}

// A read that the window asks again and again is prepared once per connection, and still reads the file as it is at
// each run: what another connection wrote since, its new columns too, and the values bound for this run.
TEST_P(Statements, AReadAskedAgainIsPreparedOnceAndReadsWhatOthersWroteSince)
{
    const auto other = connectTo(file, key);
    const QString everyone = "SELECT * FROM people ORDER BY id";
    const auto read = [&] {
        QStringList cells;
        const auto rows = db->SelectSQL(everyone);
        for (const RowSet& row : *rows)
            for (int column = 0; column < row.ColumnCount(); ++column)
                cells << row.ColumnNames()[column] + "=" + row.StringAt(column);
        return cells.join(',');
    };
    const int before = sql::Statement::preparedSoFar();
    EXPECT_EQ(read(), "id=1,name=Anna");
    const int beforeOthers = sql::Statement::preparedSoFar();
    addPerson(*other, "Bert");
    other->ExecuteSQL("ALTER TABLE people ADD COLUMN town DEFAULT 'Bern'");
    const int others = sql::Statement::preparedSoFar() - beforeOthers;
    EXPECT_EQ(read(), "id=1,name=Anna,town=Bern,id=2,name=Bert,town=Bern");
    const QString byId = "SELECT name FROM people WHERE id = ?";
    EXPECT_EQ(db->SelectValue(byId, {1}).StringValue(), "Anna");
    EXPECT_EQ(db->SelectValue(byId, {2}).StringValue(), "Bert");
    EXPECT_EQ(sql::Statement::preparedSoFar() - before - others, 2);

    // The same read within its own run, and after a run that failed.
    QStringList pairs;
    db->ForEachRow("SELECT id FROM people ORDER BY id", {}, [&](const RowSet& outer) {
        db->ForEachRow("SELECT id FROM people ORDER BY id", {},
                       [&](const RowSet& inner) { pairs << outer.StringAt(0) + inner.StringAt(0); });
    });
    EXPECT_EQ(pairs.join(','), "11,12,21,22");
    const QString overflows = "SELECT abs(-9223372036854775807 - ?)";
    EXPECT_THROW(db->SelectValue(overflows, {1}), DatabaseException);
    EXPECT_EQ(db->SelectValue(overflows, {0}).StringValue(), "9223372036854775807");

    // A schema changed by this connection lets go of what it kept, and a closed one holds the file no longer.
    db->ExecuteSQL("CREATE TABLE places (id INTEGER PRIMARY KEY)");
    const int afterChange = sql::Statement::preparedSoFar();
    EXPECT_EQ(read(), "id=1,name=Anna,town=Bern,id=2,name=Bert,town=Bern");
    EXPECT_EQ(sql::Statement::preparedSoFar() - afterChange, 1);
    other->Close();
    db->Close();
    QStringList open;
    for (const QFileInfo& descriptor : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        open << descriptor.symLinkTarget();
    EXPECT_THAT(open, testing::Not(testing::Contains(file.NativePath())));
}

// A plan asked again is planned once, and anew once any connection has changed the schema: an index dropped or made
// since changes whether the rows are sorted, on this connection or another.
TEST_P(Statements, APlanAskedAgainIsPlannedOnceUntilAnyConnectionChangesTheSchema)
{
    const auto other = connectTo(file, key);
    const QString byName = "SELECT id, name FROM people ORDER BY name";
    const auto planned = [&](bool sorts) {
        const int before = sql::Statement::preparedSoFar();
        EXPECT_EQ(db->SortsEveryRow(byName), sorts);
        return sql::Statement::preparedSoFar() - before;
    };
    const int first = planned(false);
    EXPECT_LT(planned(false), first);
    db->ExecuteSQL("DROP INDEX people_name");
    planned(true);
    other->ExecuteSQL("CREATE INDEX people_by_name ON people (name)");
    planned(false);
    EXPECT_LT(planned(false), first);
    other->Close();
}

// The schema's mark follows a change of any connection, except within a step that reads it once, where only the
// connection's own change shows; inside a transaction, which may roll back, there is none.
TEST_P(Statements, TheSchemasMarkFollowsEveryChangeAndIsReadOnceWithinAStep)
{
    const auto other = connectTo(file, key);
    const auto mark = db->CatalogueMark();
    ASSERT_TRUE(mark);
    EXPECT_EQ(db->CatalogueMark(), mark);
    other->ExecuteSQL("CREATE INDEX people_by_id ON people (id, name)");
    const auto afterOthers = db->CatalogueMark();
    EXPECT_NE(afterOthers, mark);
    {
        const SchemaReadOnce step;
        EXPECT_EQ(db->CatalogueMark(), afterOthers);
        other->ExecuteSQL("DROP INDEX people_by_id");
        EXPECT_EQ(db->CatalogueMark(), afterOthers);
        {
            const SchemaReadOnce inner;
            EXPECT_EQ(db->CatalogueMark(), afterOthers);
        }
        db->ExecuteSQL("CREATE TABLE notes (text)");
        const auto afterOwn = db->CatalogueMark();
        EXPECT_NE(afterOwn, afterOthers);
        // What the connection plans within the step is planned from the schema that it has made.
        EXPECT_FALSE(db->SortsEveryRow("SELECT id, name FROM people ORDER BY name"));
        db->ExecuteSQL("CREATE INDEX notes_text ON notes (text)");
        EXPECT_FALSE(db->SortsEveryRow("SELECT text FROM notes ORDER BY text"));
        EXPECT_NE(db->CatalogueMark(), afterOwn);
    }
    const auto afterStep = db->CatalogueMark();
    other->ExecuteSQL("DROP INDEX notes_text");
    EXPECT_NE(db->CatalogueMark(), afterStep);
    EXPECT_TRUE(db->SortsEveryRow("SELECT text FROM notes ORDER BY text"));
    db->BeginTransaction();
    EXPECT_FALSE(db->CatalogueMark());
    db->RollbackTransaction();
    const auto another = connectTo(file, key);
    EXPECT_NE(another->CatalogueMark(), db->CatalogueMark());
    another->Close();
    other->Close();
}

// The mark of the connection's own changes moves with each of its writes, schema changes and attached databases and
// with a new connection, and not with a read nor with another connection's write.
TEST_P(Statements, TheMarkOfOwnChangesMovesWithWhatTheConnectionDoesAlone)
{
    const auto other = connectTo(file, key);
    const auto mark = db->OwnChangeMark();
    db->SelectSQL("SELECT * FROM people");
    other->ExecuteSQL("INSERT INTO people (name) VALUES ('Carl')");
    EXPECT_EQ(db->OwnChangeMark(), mark);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"a row", [&] { addPerson(*db, "Dora"); }},
        {"a table", [&] { db->ExecuteSQL("CREATE TABLE notes (text)"); }},
        {"a script", [&] { db->ExecuteScript("DROP TABLE notes"); }},
        {"an attached file",
         [&] {
             const FolderItem otherFile = fileInHome("other.db");
             createPeople(otherFile, key)->Close();
             db->AttachDatabase(otherFile, "other", key);
         }},
        {"a detached file", [&] { db->DetachDatabase("other"); }},
        {"a new connection",
         [&] {
             db->Close();
             db->Connect();
         }},
    };
    for (const auto& [change, make] : changes) {
        SCOPED_TRACE(change);
        const auto before = db->OwnChangeMark();
        make();
        EXPECT_NE(db->OwnChangeMark(), before);
    }
    other->Close();
}

TEST_P(Statements, StreamingHandsOverEachRowAndLetsGoWhenTheVisitorThrows)
{
    addPerson(*db, "Bert");
    QStringList names;
    db->ForEachRow("SELECT name FROM people WHERE id > ? ORDER BY id", {0},
                   [&](const RowSet& row) { names << row.Column("NAME").StringValue(); });
    EXPECT_EQ(names.join(','), "Anna,Bert");

    EXPECT_THROW(db->ForEachRow("SELECT * FROM people", {}, [](const RowSet&) { throw IOException(); }), IOException);
    EXPECT_NO_THROW(db->ExecuteSQL("DROP TABLE people"));
}

TEST_P(Statements, DescribeTheSchema)
{
    const auto tables = db->Tables();
    EXPECT_EQ(tables->RowCount(), 1);
    EXPECT_EQ(tables->Column("TableName").StringValue(), "people");
    EXPECT_EQ(db->TableIndexes("people")->Column("IndexName").StringValue(), "people_name");
    EXPECT_EQ(db->TableColumns("missing")->RowCount(), 0);

    const auto columns = db->TableColumns("main.people");
    EXPECT_TRUE(columns->Column("IsPrimary").BooleanValue());
    columns->MoveToNextRow();
    EXPECT_EQ(columns->Column("ColumnName").StringValue(), "name");
    EXPECT_EQ(columns->Column("Length").IntegerValue(), 40);
    EXPECT_TRUE(columns->Column("NotNull").BooleanValue());
}

TEST_P(Statements, RebuildingATableLeavesTheTriggersOfOthersPointingAtIt)
{
    db->ExecuteScript("CREATE TABLE log (name);"
                      "CREATE TRIGGER note AFTER INSERT ON people BEGIN INSERT INTO log VALUES (new.name); END;"
                      "ALTER TABLE log RENAME TO backup; CREATE TABLE log (name); DROP TABLE backup");
    addPerson(*db, "Bert");
    EXPECT_EQ(db->SelectValue("SELECT name FROM log").StringValue(), "Bert");
}

TEST_P(Statements, LikeIgnoresTheCaseOfEveryScript)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Müller", "%MÜLL%", true},
        {"ΩΜΈΓΑ", "ωμέγα", true},
        {"Straße", "STRASSE", false},
        {"Zoë Ångström", "zo_ å%m", true},
        {"東京", "_京", true},
        {"abc", "a%c%", true},
        {"abc", "a%b", false},
        {"aXbXc", "%x%x_", true},
        {"", "%", true},
        {"", "_", false},
        {"100%", "100\\%", true},
        {"1000", "100\\%", false},
        {"a_b", "a\\_b", true},
        {"axb", "a\\_b", false},
        {"mississippi", "%iss%ppi", true},
        {"aaab", "%AB", true},
        {"x\u212Aelvin", "%kel%", true},
        {"Name1234", "%name123%", true},
        // The quick way of a plain pattern: where its first letter is met in either case, and where a text holds other
        // characters than ASCII, which may fold to its letters.
        {"NNNAME123", "%name123%", true},
        {"nam Name12 ame123", "%name123%", false},
        {"Nname123", "%NAME123%", true},
        {"ame123", "%name123%", false},
        {"name12", "%name123%", false},
        {"xKelvin", "%KEL%", true},
        {"Ünkel", "%üNK%", true},
        {"Ü name", "%xyz%", false},
        {"012 3123", "%123%", true},
        {"  a@b", "%@B%", true},
        {"a\tb", "%\tB%", true},
        {"abc", "%[%", false},
        {"@", "%`%", false},
        {"[", "%{%", false},
        {"xxxxxxxxxxN@me nAME123", "%name123%", true},
        {"Bahnhofstrasse 12 NAME", "%name%", true},
        {"Zürich Bahnhofstrasse", "%name%", false},
        {"abcdefghijklmnopqrstuvwxyz", "%XYZ%", true},
        {"abcdefghijklmnopqrstuvwxy", "%XYZ%", false},
    };
    for (const auto& [text, pattern, matches] : cases) {
        const QVariant result = db->SelectValue("SELECT ? LIKE ? ESCAPE '\\'", {text, pattern}).Value();
        EXPECT_EQ(result.toLongLong(), matches ? 1 : 0) << text << " " << pattern;
    }
    EXPECT_EQ(db->SelectValue("SELECT 'Äb' LIKE 'äB'").Value(), 1);
    // Bytes that are not UTF-8 read as the engine reads them: a lead byte takes every continuation byte after it, and
    // a letter written in more bytes than it needs is none.
    for (const auto& [bytes, pattern, matches] : {std::tuple{"C1AB656C", "%kel%", 0},
                                                  {"E284AA656C", "%kel%", 1},
                                                  {"61C5BF80", "%as%", 0},
                                                  {"61C5BF", "%AS%", 1},
                                                  {"C36162", "%ab%", 1},
                                                  {"C3", "%\u00e3%", 0},
                                                  {"80", "\u0080", 1}})
        EXPECT_EQ(db->SelectValue("SELECT CAST(x'" + QString(bytes) + "' AS TEXT) LIKE ?", {QString(pattern)})
                      .Value()
                      .toInt(),
                  matches)
            << bytes << " " << pattern;
    EXPECT_TRUE(db->SelectValue("SELECT NULL LIKE '%'").Value().isNull());

    // A statement reads its pattern once for all rows; a text of other characters than ASCII is still folded.
    const QString texts = "WITH t(text) AS (VALUES ('Kelly'), ('sKEL'), ('ke'), ('xke'), (NULL), (''), ('kekel'), "
                          "('\u212Aelvin'), ('ünkel'), ('Ünke'), ('k_l'), ('kxl')) SELECT group_concat(text, '|') "
                          "FROM t WHERE text LIKE ";
    EXPECT_EQ(db->SelectValue(texts + "'%kEl%'").StringValue(), "Kelly|sKEL|kekel|\u212Aelvin|ünkel");
    EXPECT_EQ(db->SelectValue(texts + "'%kEl%' OR text LIKE '%xK%'").StringValue(),
              "Kelly|sKEL|xke|kekel|\u212Aelvin|ünkel");
    EXPECT_EQ(db->SelectValue(texts + "'%k\\_l%' ESCAPE '\\'").StringValue(), "k_l");
    // A pattern given for each row, by a column, is read for each: no row takes the one of the row before.
    EXPECT_EQ(db->SelectValue("WITH t(text, pattern) AS (VALUES ('Kelly', '%ELL%'), ('Kelly', '%xy%'), "
                              "('Kelly', NULL), ('Kelly', 'k%'), ('Anna', '%NN%'), ('Anna', '%ELL%')) "
                              "SELECT group_concat(coalesce(text LIKE pattern, 'null'), '|') FROM t")
                  .StringValue(),
              "1|0|null|1|1|0");
    // The same statement with another bound pattern.
    for (const auto& [pattern, found] : {std::pair{"%el%", "Kelly|sKEL|kekel|Kelvin|ünkel"}, {"%XK%", "xke"}})
        EXPECT_EQ(db->SelectValue(texts + "?", {pattern}).StringValue(), found) << pattern;
    EXPECT_THROW(db->SelectValue("SELECT 'a' LIKE 'a' ESCAPE 'xy'"), DatabaseException);
}

// The search index's terms of a text: every other run of three characters from the first on, and the last two where
// the text ends after them, case folded as the LIKE folds them; none of a run that holds a character outside ASCII
// after folding. Each term is its run's bytes in hexadecimal.
TEST_P(Statements, SearchRunsAreEveryOtherRunOfThreeAsTheLikeFoldsThem)
{
    const auto runs = [&](const QString& expression, const QVariantList& values = {}) {
        const DatabaseColumn terms = db->SelectValue("SELECT search_runs(" + expression + ")", values);
        if (terms.IsNull())
            return QStringList{"NULL"};
        QStringList decoded;
        for (const QString& term : terms.StringValue().split(u' ', Qt::SkipEmptyParts))
            decoded << QString::fromLatin1(QByteArray::fromHex(term.toLatin1()));
        return decoded;
    };
    const std::pair<QString, QStringList> cases[] = {
        {"Name123", {"nam", "me1", "123"}},
        {"abcd", {"abc", "cd"}},
        {"ab", {"ab"}},
        {"a", {}},
        {"", {}},
        {"Müller", {"lle", "er"}},
        {"\u212Aelvin", {"kel", "lvi", "in"}},
        {"O'Brien \"x\"", {"o'b", "bri", "ien", "n \"", "\"x\""}},
        {"ΩΜΈΓΑ abc", {"abc"}},
    };
    for (const auto& [text, wanted] : cases)
        EXPECT_EQ(runs("?", {text}), wanted) << text.toStdString();
    EXPECT_EQ(runs("NULL"), QStringList{"NULL"});
    EXPECT_EQ(runs("1234"), (QStringList{"123", "34"}));
    // Bytes that are not UTF-8 read as the LIKE reads them: a letter written in more bytes than it needs is none.
    EXPECT_EQ(runs("CAST(x'C1AB656C6C' AS TEXT)"), QStringList{"ll"});
    EXPECT_EQ(runs("CAST(x'E284AA656C' AS TEXT)"), QStringList{"kel"});
    // The digest of a record's values tells a change of any value, of its bytes or of its type, and of where one ends.
    const auto digest = [&](const QString& values) {
        return db->SelectValue("SELECT search_digest(" + values + ")").IntegerValue();
    };
    const QString records[] = {"'Ab', 'c'", "'ab', 'c'", "'A', 'bc'", "'Abc', NULL", "'Ab', 'c', NULL",
                               "'Ab', ''",  "1, 'c'",    "'1', 'c'",  "x'31', 'c'",  "NULL"};
    std::set<qint64> digests;
    for (const QString& values : records)
        digests.insert(digest(values));
    EXPECT_EQ(digests.size(), std::size(records));
    EXPECT_EQ(digest("'Ab', 'c'"), digest("'A' || 'b', 'c'"));
}

// A search looks into every text column of a row in one call, which must find what the LIKE of each column joined by
// OR finds, NULL included: NULL where no column matches and one is NULL.
TEST_P(Statements, LikeAnyGivesWhatTheLikesOfItsValuesJoinedByOr)
{
    db->ExecuteScript("CREATE TABLE t (a, b, c);"
                      "INSERT INTO t VALUES ('Müller', NULL, 'x'), (NULL, NULL, NULL), ('', 'Kelly', 12), "
                      "('Name123', 'y', NULL), (NULL, 'ünkel', ''), ('a_b', 'ab', 'AB'), (X'4B454C', 1.5, 'kel');"
                      "CREATE TABLE patterns (p); INSERT INTO patterns VALUES ('%kel%'), ('%MÜLL%'), ('%'), (''), "
                      "('a\\_b'), ('_'), ('%12%'), (NULL), ('%1.5'), ('%name123%')");
    const QString function = db->LikeAnyFunction();
    ASSERT_FALSE(function.isEmpty());
    const QString differing =
        "SELECT count(*) FROM t, patterns WHERE " + function + "(p, a, b, c) IS NOT (a LIKE p OR b LIKE p OR c LIKE p)";
    EXPECT_EQ(db->SelectValue(differing).IntegerValue(), 0);
    EXPECT_EQ(
        db->SelectValue("SELECT count(*) FROM t, patterns WHERE " + function + "(p, a, b, c)").IntegerValue(),
        db->SelectValue("SELECT count(*) FROM t, patterns WHERE a LIKE p OR b LIKE p OR c LIKE p").IntegerValue());
    EXPECT_TRUE(db->SelectValue("SELECT " + function + "('%x%', NULL, 'y')").Value().isNull());
    EXPECT_EQ(db->SelectValue("SELECT " + function + "('%x%', NULL, 'X')").Value(), 1);
    EXPECT_EQ(db->SelectValue("SELECT " + function + "('%x%')").Value(), 0);
    EXPECT_THROW(db->SelectValue("SELECT " + function + "()"), DatabaseException);
}

TEST_P(Statements, TextSortsInTheUsersLanguageWhereAskedTo)
{
    db->ExecuteScript("CREATE TABLE names (name TEXT);"
                      "INSERT INTO names VALUES ('Zbinden'), ('Öztürk'), ('dell''Acqua'), ('Ångström'), ('Oberli'),"
                      "('Ščerbakov'), ('Aebi'), ('schmid'), ('Dubois');"
                      "CREATE INDEX names_in_order ON names (name COLLATE " +
                      db->LanguageCollation() + ")");
    const auto names = [&](const QString& order) {
        QStringList result;
        for (const auto& page : db->SelectInBackground("SELECT name FROM names ORDER BY " + order)->TakeRest())
            for (const RowSet& row : *page)
                result << row.StringAt(0);
        return result;
    };
    const QStringList inOrder{"Aebi",   "Ångström",  "dell'Acqua", "Dubois", "Oberli",
                              "Öztürk", "Ščerbakov", "schmid",     "Zbinden"};
    // The index walked for the first rows, the scan and sort of the reader's own connection, and the plain order.
    EXPECT_EQ(names("name COLLATE LANGUAGE LIMIT 20"), inOrder);
    EXPECT_EQ(names("+name COLLATE LANGUAGE"), inOrder);
    EXPECT_EQ(names("name").last(), "Ščerbakov");
    EXPECT_EQ(db->SelectValue("SELECT 'MÜLLER' = 'müller' COLLATE LANGUAGE").Value(), 1);
    EXPECT_EQ(db->SelectValue("SELECT 'Müller' = 'Muller' COLLATE LANGUAGE").Value(), 0);
}

// A reader lets go of its cache once the engine has sorted what a scan of a table gave, and only then: where the rows
// come from an index, or through one in its order, the pages it read may serve the next read of the same kind.
TEST_P(Statements, ASortOfAScanIsToldFromReadsThroughAnIndex)
{
    db->ExecuteSQL("CREATE TABLE items (id INTEGER PRIMARY KEY, name, code)");
    db->ExecuteSQL("CREATE INDEX items_code ON items (code)");
    db->ExecuteSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                   "INSERT INTO items (name, code) SELECT 'Name' || (i * 7 % 500), i % 50 FROM n");
    sql::Connection connection({.path = file.NativePath(), .key = key});
    const std::pair<const char*, bool> cases[] = {
        {"SELECT name FROM items ORDER BY name", true},
        {"SELECT name FROM items WHERE name LIKE '%1%' ORDER BY name, id", true},
        {"SELECT name FROM items ORDER BY id", false},
        {"SELECT name FROM items ORDER BY code", false},
        {"SELECT name FROM items WHERE code = 7 ORDER BY name", false},
        {"SELECT name FROM items WHERE id IN (3, 1, 2) ORDER BY name", false},
    };
    for (const auto& [query, sorted] : cases) {
        sql::Statement statement(connection, query);
        int rows = 0;
        std::optional<bool> told;
        statement.runInPages({}, [&](Ref<RowSet> page) {
            if (!told) {
                told = statement.sortedAScan();
                connection.releaseCache();
            }
            rows += page->RowCount();
            return true;
        });
        EXPECT_EQ(told, sorted) << query;
        EXPECT_EQ(rows, db->SelectSQL(QString("SELECT count(*) FROM (%1)").arg(query))->IntegerAt(0)) << query;
    }
}

TEST(Memory, ADatabaseInMemoryIsItsOwnAndTakesPlainFilesAlongside)
{
    createPeople(fileInHome("plain.db"));
    createPeople(fileInHome("secret.db"), "key");
    SQLiteDatabase memory;
    memory.Connect();
    memory.ExecuteSQL("CREATE TABLE people (id INTEGER PRIMARY KEY, name)");
    memory.AddRow("people", {{"name", "Mia"}});
    memory.AttachDatabase(fileInHome("plain.db"), "plain");
    EXPECT_EQ(namesIn(memory) + ";" + namesIn(memory, "plain.people"), "Mia;Anna");
    EXPECT_EQ(errorOf([&] { memory.AttachDatabase(fileInHome("secret.db"), "secret", "key"); }),
              SQLiteDatabase::kGeneralError);

    SQLiteDatabase other;
    other.Connect();
    EXPECT_EQ(other.Tables()->RowCount(), 0);
    EXPECT_EQ(FolderItem(support::inHome("")).Children().size(), 2U);
}

// A combo box offers the distinct values of its column whenever a record is edited. Where an index leads with that
// column, the read goes from one value to the next in it, instead of through every row; elsewhere it reads them once.
TEST_P(Statements, DistinctValuesComeInTheColumnsOrderAndAnIndexLeadsFromEachToTheNext)
{
    db->ExecuteScript("CREATE TABLE places (city TEXT, code INTEGER);"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                      "INSERT INTO places SELECT CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'Zug' "
                      "WHEN 3 THEN 'berlin' WHEN 4 THEN 'Berlin' ELSE 'Zürich' END, i % 4 FROM n");
    const QStringList cities{"", "Berlin", "Zug", "Zürich", "berlin"};
    const QStringList codes{"0", "1", "2", "3"};
    struct Case {
        const char* index;
        const char* column;
        QStringList values;
        bool stepsThroughTheIndex;
    };
    const Case cases[] = {
        {"", "city", cities, false},
        {"CREATE INDEX by_value ON places (city)", "city", cities, true},
        {"CREATE INDEX by_value ON places (code DESC, city)", "code", codes, true},
        {"CREATE INDEX by_value ON places (city, code)", "code", codes, false},
        {"CREATE INDEX by_value ON places (city COLLATE NOCASE)", "city", cities, false},
        {"CREATE INDEX by_value ON places (city) WHERE city <> 'Zug'", "city", cities, false},
    };
    QString read;
    db->BeforeStatement = [&](const QString& statement) { read = statement; };
    for (const auto& [index, column, values, stepsThroughTheIndex] : cases) {
        db->ExecuteScript(QString("DROP INDEX IF EXISTS by_value; ") + index);
        QStringList found;
        const auto rows = db->SelectDistinctValues("places", column);
        for (const RowSet& row : *rows)
            if (!row.IsNullAt(0))
                found << row.StringAt(0);
        EXPECT_EQ(found, values) << index;
        const QString statement = read;
        bool searches = false;
        bool repeats = false;
        const auto plan = db->SelectSQL("EXPLAIN QUERY PLAN " + statement);
        for (const RowSet& step : *plan) {
            searches = searches || step.StringAt(3).contains(QString("INDEX by_value (%1>?)").arg(column));
            repeats = repeats || step.StringAt(3).contains("CORRELATED SCALAR SUBQUERY");
        }
        EXPECT_EQ(searches, stepsThroughTheIndex) << index << ": " << statement.toStdString();
        // Without such an index a read for each value would take longer than one read of every row.
        EXPECT_EQ(repeats, stepsThroughTheIndex) << index;
    }
}
