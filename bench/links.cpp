#include "bench/support/databases_in_turns.h"
#include "bench/support/figures.h"
#include "platform/sql/database.h"
#include "platform/sql/transaction.h"
#include "support/linking_fixture.h"
#include "windows/folders/progress.h"
#include "windows/links/link.h"

#include <QCoreApplication>

class Links : public bench::DatabasesInTurns<LinkingTest> {
protected:
    // The values may use `i`, which runs from `first` to `last`.
    static void insertSeries(const QString& into, const QString& values, int first, int last)
    {
        execute("WITH RECURSIVE series(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM series WHERE i < ?) INSERT INTO " +
                    into + " SELECT " + values + " FROM series",
                {first, last});
    }

    static double secondsToShowLinks(int runs)
    {
        return bench::seconds(
            [] {
                for (int time = 0; time < 20; ++time)
                    imLink::imSyncLinkedData(imModul::address, true);
            },
            runs);
    }

    // The first address picked, whose links the figure shows.
    static void pickTheFirstAddress()
    {
        list(imModul::address, "1");
        lists::clickCell(records(), 0);
    }

    void afterStart() override { pickTheFirstAddress(); }
};

TEST_F(Links, ShowingOneRecordsLinksDoesNotDependOnTheOthers)
{
    // Each address has twenty of the events.
    const auto addLinks = [](int first, int last) {
        insertSeries("im_addresses (Linkbox)", "'Person ' || i", first / 20, last / 20);
        insertSeries("im_link_adr_evt (id_adr, id_evt)", "i / 20 + 1, i % 1000 + 1", first, last);
    };
    insertSeries("im_events (Title, Linkbox)", "'Course ' || i, 'Course ' || i", 1, 1000);
    addLinks(0, 999);
    pickTheFirstAddress();

    // The two sizes take turns by their databases, three visits to each, so that a spell of load on the machine falls
    // on both alike.
    constexpr int kRuns = 17;
    double few = secondsToShowLinks(kRuns);
    ASSERT_NO_FATAL_FAILURE(keepACopyAs("1000"));
    nameTheDatabase("500000");
    addLinks(1000, 499999);
    double many = secondsToShowLinks(kRuns);
    const auto measure = [&] { return secondsToShowLinks(kRuns); };
    ASSERT_NO_FATAL_FAILURE(twoMoreVisits("1000", few, measure, "500000", many, measure));
    std::printf("milliseconds: %.2f against %.2f\n", many * 1000, few * 1000);
    EXPECT_EQ(linked(imModul::event)->RowCount(), 20);
    RecordProperty("microseconds", int(many / 20 * 1e6));
    bench::report("linked_records_500000_vs_1000_links", many / few, 1.5);
}

// The longest that the window waits while one event's linked addresses are shown: the command, or a turn of its events
// while the rest of the rows come. `firstRows` is the time until rows were there. Each run begins from an empty list.
static double longestWaitToShowLinksOf(const QString& event, double& firstRows)
{
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto addresses = Main::WindowMain->imLinkedDataBox1->lists[imModul::address];
    imLink::imLinkedDataboxFillList(imModul::event, imModul::address, "3");
    Driver::settle();
    const auto start = Clock::now();
    imLink::imLinkedDataboxFillList(imModul::event, imModul::address, event);
    addresses->Refresh(true);
    double longest = secondsSince(start);
    std::optional<double> rowsThere;
    if (addresses->arrivedRowCount() > 0)
        rowsThere = longest;
    while (addresses->isFilling()) {
        const auto turn = Clock::now();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, secondsSince(turn));
        if (!rowsThere && addresses->arrivedRowCount() > 0)
            rowsThere = secondsSince(start);
    }
    firstRows = rowsThere.value_or(secondsSince(start));
    return longest;
}

TEST_F(Links, AnEventLinkedToAMillionAddressesHoldsTheWindowNoLongerThanOneOfAThousand)
{
    constexpr int kMillion = 1'000'000;
    insertSeries("im_addresses (LastName, FirstName, EmailAddress, Phone, Linkbox)",
                 "'Name' || (i * 7919 % 50021), 'First' || (i % 977), 'person' || i || '@example.org', '044 ' || i, "
                 "'Name, First ' || i",
                 1, kMillion);
    execute("INSERT INTO im_events (Title, Linkbox) VALUES ('A million', 'A million'), ('A thousand', 'A thousand'), "
            "('None', 'None')");
    insertSeries("im_link_adr_evt (id_adr, id_evt)", "i, 1", 1, kMillion);
    insertSeries("im_link_adr_evt (id_adr, id_evt)", "i * 997, 2", 1, 1000);
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);

    // The two take turns, the shortest of three runs each.
    double thousand = std::numeric_limits<double>::max();
    double million = thousand;
    double firstOfMillion = thousand;
    for (int run = 0; run < 3; ++run) {
        double firstRows = 0;
        thousand = std::min(thousand, longestWaitToShowLinksOf("2", firstRows));
        million = std::min(million, longestWaitToShowLinksOf("1", firstRows));
        firstOfMillion = std::min(firstOfMillion, firstRows);
    }
    EXPECT_EQ(Main::WindowMain->imLinkedDataBox1->lists[imModul::address]->RowCount(), kMillion);
    std::printf("longest waits in milliseconds: a thousand links %.1f, a million %.1f; first rows of a million after "
                "%.0f ms\n",
                thousand * 1000, million * 1000, firstOfMillion * 1000);
    bench::report("linked_records_longest_wait_1000000_vs_1000_links", million / thousand, 2);
}

TEST_F(Links, FilingCostsLittleMoreThanItsInserts)
{
    constexpr int kRecords = 10000;
    insertSeries("im_addresses (Linkbox)", "'Person ' || i", 1, kRecords);
    addFolders("(1, 0, 'Members')");
    QStringList ids;
    for (int id = 1; id <= kRecords; ++id)
        ids << QString::number(id);

    const auto insertBare = [] {
        Transaction transaction(imDB::connection());
        const auto insert = imDB::connection().Prepare("INSERT INTO im_key_adr (adr_id, key_id) VALUES (?, 1)");
        for (int id = 1; id <= kRecords; ++id)
            insert->ExecuteSQL({id});
        transaction.commit();
    };
    // From the call until the window says so.
    const auto file = [&] {
        imProgress::RunTagging(imModul::address, ids, "1", "Members");
        const auto window = existingWindow<WindowProgress>();
        while (window->PushButton1->Caption() != "Done")
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    const auto secondsOnEmptyFolders = [&](const std::function<void()>& work) {
        execute("DELETE FROM im_key_adr");
        const double seconds = bench::seconds(work, 1);
        finishJobs();
        EXPECT_EQ(count("im_key_adr"), kRecords);
        return seconds;
    };

    // The two take turns, so that a spell of load on the machine falls on both alike.
    double bare = std::numeric_limits<double>::max();
    double filing = bare;
    for (int run = 0; run < 5; ++run) {
        bare = std::min(bare, secondsOnEmptyFolders(insertBare));
        filing = std::min(filing, secondsOnEmptyFolders(file));
    }
    RecordProperty("milliseconds", int(filing * 1000));
    bench::report("filing_10000_vs_bare_inserts", filing / bare, 3);
}
