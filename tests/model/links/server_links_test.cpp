#include "core/db/mysql/mysql_backend.h"
#include "support/progress_counts.h"
#include "support/server_records_fixture.h"
#include "windows/shell/commands/actions.h"

// Links written on a database on the test server, logged in through the login window.
class ServerLinks : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }
};

// The links of a new info to a long selection go behind a progress window there too, one insert at a time through the
// server's record writer: each selected address is linked once, by the user who made the info, and stopping keeps
// nothing.
TEST_F(ServerLinks, AnInfoForALongSelectionIsLinkedToEachRecordOnce)
{
    constexpr int kAddresses = 150;
    execute(
        "INSERT INTO im_addresses (LastName, Linkbox) SELECT CONCAT('Name', seq), CONCAT('Name', seq) FROM seq_1_to_" +
        QString::number(kAddresses));
    imDB::imDatabase->Commit();
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(testing::Message() << "stopped " << stopped);
        listAll();
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        list()->SelectAll();
        settle();
        const auto counts = support::followProgress(*this, stopped, stopped);
        std::optional<support::PartsOfAFewSteps> held;
        if (stopped)
            held.emplace();
        imMenuToolbarActions::imLinkAddInfoToRecord();
        settle();
        ASSERT_FALSE(counts->empty());
        EXPECT_EQ(counts->front(), "Linked: 0 of " + std::to_string(kAddresses));
        if (stopped) {
            EXPECT_EQ(count("im_infos") + count("im_link_adr_inf"), 0);
            continue;
        }
        EXPECT_EQ(count("im_infos"), 1);
        EXPECT_EQ(rows("SELECT CONCAT(count(DISTINCT id_adr), ' ', count(*), ' ', count(DISTINCT id_inf)) FROM "
                       "im_link_adr_inf"),
                  QStringList{QString("%1 %1 1").arg(kAddresses)});
        EXPECT_EQ(count("im_link_adr_inf WHERE id_adr NOT IN (SELECT id FROM im_addresses)"), 0);
        EXPECT_EQ(count("im_link_adr_inf WHERE LastEditedBy = '" + imDB::imUserLogin + "'"), kAddresses);
        EXPECT_THAT(messages(), testing::IsEmpty());
    }
}
