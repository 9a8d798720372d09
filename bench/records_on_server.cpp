#include "bench/support/client_loop.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "support/server_records_fixture.h"
#include "windows/login/login_window.h"

#include <QCoreApplication>

namespace {

constexpr int kManyRecords = 100'000;
const QString kShownColumns = "id,Linkbox,LastName,FirstName,Organisation,City,EmailAddress,Phone";

} // namespace

// The address list of a database on the local server, against the client library's own loop over the same rows.
class RecordsOnServer : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(takeServer()) << "tools/bench starts the server";
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
        module = imModul::address;
        listAll();
    }
};

TEST_F(RecordsOnServer, TheListCostsLittleMoreThanTheClientLoop)
{
    execute("INSERT INTO im_addresses (LastName, FirstName, Organisation, City, EmailAddress, Phone, Linkbox) "
            "SELECT CONCAT('Name', seq * 7919 % 50021), CONCAT('First', seq % 977), CONCAT('Society ', seq % 311), "
            "CONCAT('Town', seq * 31 % 4001), CONCAT('person', seq, '@example.org'), CONCAT('044 ', seq), "
            "CONCAT('Name, First ', seq) FROM seq_1_to_100000");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 50 FROM im_addresses");
    imDB::imDatabase->Commit();

    const bench::ClientLoop base = bench::clientLoop(
        server(), scratch().name(), "SELECT " + kShownColumns + " FROM im_addresses ORDER BY LastName, FirstName");
    EXPECT_GT(base.bytes, kManyRecords);
    // The folder's first rows come at once and the rest between events: until the last is in and painted.
    const double listing = bench::seconds([&] {
        controller().FillListbox("50");
        while (list()->isFilling())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list()->Refresh(true);
        settle();
    });
    ASSERT_EQ(list()->RowCount(), kManyRecords);
    bench::report("server_records_list_vs_client_loop", listing / base.seconds, 2);
}
