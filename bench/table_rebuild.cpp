// Rebuilding a table after a layout change, against the least that it could cost: one INSERT ... SELECT.
#include "bench/support/figures.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "support/session_fixture.h"

namespace {

constexpr int kRows = 100'000;

class TableRebuild : public support::SessionFixture {
protected:
    static void fillAddresses()
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_addresses (LastName, FirstName, Street, City, EmailAddress, Notes) "
                "SELECT hex(randomblob(6)), hex(randomblob(4)), hex(randomblob(9)), 'Bern', hex(randomblob(12)), "
                "hex(randomblob(40)) FROM n",
                {kRows});
    }

    static double bareCopy()
    {
        for (QString statement : rows("SELECT sql FROM sqlite_master WHERE tbl_name = 'im_addresses' "
                                      "AND type <> 'trigger' AND sql IS NOT NULL ORDER BY type DESC"))
            execute(statement.replace("addresses", "copy"));
        // With its columns named, as SELECT * would copy whole pages without reading a row.
        const QString columns = imDB::connection().SelectSQL("SELECT * FROM im_copy")->ColumnNames().join("`,`");
        const QString copy = QString("INSERT INTO im_copy (`%1`) SELECT `%1` FROM im_addresses").arg(columns);
        const double seconds = bench::seconds([&] { execute(copy); }, 1);
        execute("DROP TABLE im_copy");
        return seconds;
    }

    static double rebuild()
    {
        execute("UPDATE im_db_fields SET LastUpdated = NULL WHERE Modul = 'address'");
        return bench::seconds([] { EXPECT_TRUE(imDB::imDatabase->imAlterTables()); }, 1);
    }
};

TEST_F(TableRebuild, OfManyRows)
{
    fillAddresses();
    execute("PRAGMA synchronous=FULL");
    execute("PRAGMA cache_size=20000");

    // The two take turns, so that a spell of load on the machine falls on both alike.
    double bare = std::numeric_limits<double>::max();
    double rebuilt = bare;
    for (int run = 0; run < 3; ++run) {
        bare = std::min(bare, bareCopy());
        rebuilt = std::min(rebuilt, rebuild());
    }

    EXPECT_EQ(count("im_addresses"), kRows);
    EXPECT_EQ(count("im_db_fields WHERE LastUpdated IS NULL"), 0);
    bench::report("table_rebuild_vs_bare_copy", rebuilt / bare, 3);
}

} // namespace
