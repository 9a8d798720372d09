// IDArrayOfSelectedAddresses on a database file and on a database of the test's MariaDB server: a long selection's
// ids are those of the list's rows in their order, ids below zero included, and a kept one outlives the array, also
// where the texts of a call lie in memory that an earlier one's left.
#include "script_runs.h"
#include "support/server_records_fixture.h"
#include "windows/lists/list_selection.h"

#include <QThreadPool>

namespace {

// 30,000 addresses, each last name once, so that the list's order is known, and two whose ids a script's own INSERT
// put below zero among them.
template <class Fixture>
void expectTheIdsOfALongSelection(Fixture& test, const QString& addRows)
{
    test.execute(addRows);
    for (const auto& [id, name] : {std::pair("-3", "Name15000a"), std::pair("-12345", "Name00000")})
        test.execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (" + QString(id) + ", ?, ?)",
                     {name, name});
    imDB::imDatabase->Commit();
    test.listAll();
    ASSERT_TRUE(test.waitUntil([&] { return !test.list()->isFilling(); }, 60'000));
    test.list()->SelectAll();
    test.settle();
    const QStringList each = test.rows("SELECT id FROM im_addresses ORDER BY LastName");
    ASSERT_EQ(each.size(), 30'002);
    ASSERT_TRUE(each.contains("-3") && each.contains("-12345"));
    ASSERT_EQ(lists::selectedIds(*test.list()), each);
    // The second script's texts lie in the memory that the first one's left, and those of its second call may lie in
    // that of its first, beside the one it keeps.
    for (const char* source : {R"script(
            Dim ids() As String = IDArrayOfSelectedAddresses()
            Dim kept As String = ids(12345)
            Dim joined As String = Join(ids, ",")
            ids = Nil
            Print joined + ";" + kept
        )script",
                               R"script(
            Dim ids() As String = IDArrayOfSelectedAddresses()
            Dim kept As String = ids(12345)
            ids = Nil
            Dim again() As String = IDArrayOfSelectedAddresses()
            Print Join(again, ",") + ";" + kept
        )script"}) {
        EXPECT_EQ(printed(source), each.join(',') + ";" + each[12345]);
        QThreadPool::globalInstance()->waitForDone();
    }
}

class ServerIds : public support::RecordsOnTestServer {
public:
    using support::RecordsOnTestServer::execute;
    using support::RecordsOnTestServer::list;
    using support::RecordsOnTestServer::listAll;
    using support::RecordsOnTestServer::rows;
    using support::RecordsOnTestServer::settle;
    using support::RecordsOnTestServer::waitUntil;

protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }
};

class FileIds : public RecordsTest {
public:
    using RecordsTest::execute;
    using RecordsTest::list;
    using RecordsTest::listAll;
    using RecordsTest::rows;
    using RecordsTest::settle;
    using RecordsTest::waitUntil;
};

TEST_F(ServerIds, ALongSelectionsIdsAreThoseOfTheListsRowsInTheirOrder)
{
    expectTheIdsOfALongSelection(
        *this, "INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT CONCAT('Name', LPAD(seq * 7919 % "
               "30011, 5, '0')), CONCAT('First', seq % 31), CONCAT('Town', seq % 13), CONCAT('L', seq) FROM "
               "seq_1_to_30000");
}

TEST_F(FileIds, ALongSelectionsIdsAreThoseOfTheListsRowsInTheirOrder)
{
    expectTheIdsOfALongSelection(
        *this, "WITH RECURSIVE n(seq) AS (SELECT 1 UNION ALL SELECT seq + 1 FROM n WHERE seq < 30000) "
               "INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT 'Name' || "
               "substr('0000' || (seq * 7919 % 30011), -5), 'First' || (seq % 31), 'Town' || (seq % 13), 'L' || seq "
               "FROM n");
}

} // namespace
