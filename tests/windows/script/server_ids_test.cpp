// IDArrayOfSelectedAddresses on a database of the test's MariaDB server: a long selection's ids are those of the
// list's rows in their order, and a kept one outlives the array.
#include "script_runs.h"
#include "support/server_records_fixture.h"
#include "windows/lists/list_selection.h"

namespace {

class ServerIds : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }
};

TEST_F(ServerIds, ALongSelectionsIdsAreThoseOfTheListsRowsInTheirOrder)
{
    // Each last name once, so that the list's order is known.
    execute(
        "INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT CONCAT('Name', LPAD(seq * 7919 % "
        "30011, 5, '0')), CONCAT('First', seq % 31), CONCAT('Town', seq % 13), CONCAT('L', seq) FROM seq_1_to_30000");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 60'000));
    list()->SelectAll();
    settle();
    const QStringList each = rows("SELECT id FROM im_addresses ORDER BY LastName");
    ASSERT_EQ(each.size(), 30'000);
    ASSERT_EQ(lists::selectedIds(*list()), each);
    EXPECT_EQ(printed(R"script(
        Dim ids() As String = IDArrayOfSelectedAddresses()
        Dim kept As String = ids(12345)
        Dim joined As String = Join(ids, ",")
        ids = Nil
        Print joined + ";" + kept
    )script"),
              each.join(',') + ";" + each[12345]);
}

} // namespace
