#include "core/db/mysql/mysql_backend.h"
#include "support/server_records_fixture.h"

namespace {

// Two members on one database of the test server: what one commits is never overwritten by the other's save of what
// she read before.
class ServerSaving : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
        execute("INSERT INTO im_addresses (LastName, City, Linkbox) VALUES ('Meier', 'Bern', 'Meier')");
        imDB::imDatabase->Commit();
    }
};

TEST_F(ServerSaving, AChangeCommittedByAnotherMemberAfterTheReadIsWarnedAboutAndKept)
{
    expectChangesAfterTheReadToBeKept(*scratch().connect());
}

} // namespace
