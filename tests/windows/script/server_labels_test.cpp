// GetAddressLabels on a database of the test's MariaDB server, whose connection cannot be lent to a thread beside the
// window's events: the long reading runs on the window's thread, a statement at a time between the events.
#include "platform/base/guard.h"
#include "script_runs.h"
#include "support/progress_counts.h"
#include "support/server_records_fixture.h"
#include "windows/lists/list_selection.h"
#include "windows/script/functions/topics.h"

#include <utility>

namespace {

class ServerLabels : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }
};

// The labels of a long selection are those of each address in the list's order, and the window counts them a
// statement at a time, also where a part would read more.
TEST_F(ServerLabels, ALongSelectionsLabelsAreReadAStatementAtATimeBetweenTheWindowsEvents)
{
    execute("INSERT INTO im_addresses (LastName, Linkbox, Label) SELECT CONCAT('Name', seq * 7 % 997), "
            "CONCAT('L', seq), IF(seq = 300, NULL, CONCAT('Label ', seq)) FROM seq_1_to_1202");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    list()->SelectAll();
    settle();
    QStringList each;
    for (const QString& id : lists::selectedIds(*list()))
        each << rows("SELECT Label FROM im_addresses WHERE id = " + id).value(0);
    ASSERT_EQ(each.size(), 1202);

    const qsizetype perPart = std::exchange(script::labelsReadPerPart, 1000);
    const ScopeExit partsBack([perPart] { script::labelsReadPerPart = perPart; });
    const auto counts = support::followProgress(*this, false);
    EXPECT_EQ(printed("Print Join(GetAddressLabels, \";\")"), each.join(';'));
    EXPECT_THAT(*counts, testing::ElementsAre("Addresses done: 0 of 1202", "Addresses done: 500 of 1202",
                                              "Addresses done: 1000 of 1202", "Addresses done: 1202 of 1202"));
}

} // namespace
