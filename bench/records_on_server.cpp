#include "bench/support/client_loop.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/settings/support.h"
#include "support/driver_lists.h"
#include "support/server_records_fixture.h"
#include "windows/login/login_window.h"
#include "windows/records/module_controller.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <tuple>

namespace {

constexpr int kManyRecords = 100'000;
constexpr int kRecordsOfAKeptSort = 300'000;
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

// The first rows of all addresses with a kept sort by their birthdays, which the server cannot order as the list does
// (the reader of the list puts them in its order), against those with a kept sort by their cities, which the server
// orders itself, keeping only the first rows in a queue: the best that a server gives without an index in that order.
// A fifth of the birthdays are empty, and come first. The list does not rest long enough for the server's index of a
// kept sort by the birthday while this is measured, and the figures check that the table has none: with it the
// server's own first page by the birthday would walk it as well.
TEST_F(RecordsOnServer, AKeptSortByADateComesAboutAsSoonAsOneByAText)
{
    const int delay = std::exchange(imUI_ToSQL::KeptSortIndexDelayMs, std::numeric_limits<int>::max());
    const auto keptIndexes = [&] {
        return server()
            .connect(scratch().name())
            ->SelectValue("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
                          "INDEX_NAME LIKE 'idx\\_%\\_kept'")
            .IntegerValue();
    };
    constexpr int kCity = 3, kBirthday = 6, kNumber = 7, kYesNo = 8;
    // A number, the code of how the person found us shown as a field of whole numbers shows it, and a yes or no.
    const std::tuple<const char*, int, const char*, const char*> listed[] = {
        {"imDC_adr_Birthday", kBirthday, "DATE", "date"},
        {"imCO_adr_ReferralSource", kNumber, "NUMBER", "text"},
        {"imCB_adr_WantsNewsletter", kYesNo, "", "checkbox"},
    };
    for (const auto& [field, column, sortType, control] : listed)
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ?, SortType = ?, "
                                       "ControlType = ? WHERE ScreenFieldName = ?",
                                       {column, QString(sortType), QString(control), QString(field)});
    imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    execute("INSERT INTO im_addresses (LastName, FirstName, Organisation, City, EmailAddress, Phone, Linkbox, "
            "Birthday, ReferralSource, WantsNewsletter) SELECT CONCAT('Name', seq * 7919 % 50021), CONCAT('First', "
            "seq % 977), CONCAT('Society ', seq % 311), CONCAT('Town', seq * 31 % 4001), CONCAT('person', seq, "
            "'@example.org'), CONCAT('044 ', seq), CONCAT('Name, First ', seq), IF(seq % 5 = 0, NULL, "
            "DATE_ADD('1950-01-01', INTERVAL seq * 13 % 20000 DAY)), seq * 17 % 1000, seq % 3 = 0 FROM seq_1_to_" +
            QString::number(kRecordsOfAKeptSort));
    imDB::imDatabase->Commit();
    using Clock = std::chrono::steady_clock;
    const auto secondsSince = [](Clock::time_point start) {
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const auto untilFilled = [&] {
        while (list()->isFilling())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    };
    // The fastest of three, and the longest that the window's events waited in them: the command, or a turn of the
    // event loop until every row is in.
    double longestTurn = 0;
    // And the fastest of three until every row is in.
    double wholeList = 0;
    const auto firstRowsKeptBy = [&](int column, bool descending = false) {
        longestTurn = 0;
        listAll();
        untilFilled();
        for (int click = 0; click < (descending ? 2 : 1); ++click) {
            lists::clickHeader(list(), column);
            untilFilled();
        }
        double fastest = std::numeric_limits<double>::max();
        wholeList = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            listAll();
            longestTurn = std::max(longestTurn, secondsSince(start));
            while (list()->arrivedRowCount() == 0) {
                const auto turn = Clock::now();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longestTurn = std::max(longestTurn, secondsSince(turn));
            }
            list()->Refresh(true);
            fastest = std::min(fastest, secondsSince(start));
            while (list()->isFilling()) {
                const auto turn = Clock::now();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longestTurn = std::max(longestTurn, secondsSince(turn));
            }
            wholeList = std::min(wholeList, secondsSince(start));
            settle();
            EXPECT_EQ(list()->RowCount(), kRecordsOfAKeptSort);
            // The empty ones come first where it rises.
            if (column == kBirthday || column == kCity) {
                EXPECT_EQ(list()->CellTextAt(0, column).isEmpty(), column == kBirthday && !descending);
            }
        }
        imDB::SUPRT->MainListSortSettings.clear();
        return fastest;
    };
    // The first fill in a sort, as a header click on a list of every address without one gives: no earlier fill in
    // that order has shown where its first page ends. The fastest of three, from the click until the first rows are in.
    const auto firstRowsOfAClickOn = [&](int column) {
        double fastest = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            imDB::SUPRT->MainListSortSettings.clear();
            listAll();
            untilFilled();
            const auto start = Clock::now();
            lists::clickHeader(list(), column);
            while (list()->arrivedRowCount() == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            list()->Refresh(true);
            fastest = std::min(fastest, secondsSince(start));
            untilFilled();
            EXPECT_EQ(list()->RowCount(), kRecordsOfAKeptSort);
        }
        imDB::SUPRT->MainListSortSettings.clear();
        return fastest;
    };
    const double clickOnCity = firstRowsOfAClickOn(kCity);
    const double clickOnBirthday = firstRowsOfAClickOn(kBirthday);
    const double byCity = firstRowsKeptBy(kCity);
    const double longestByCity = longestTurn;
    const double wholeByCity = wholeList;
    const double byBirthday = firstRowsKeptBy(kBirthday);
    const double longestByBirthday = longestTurn;
    const double wholeByBirthday = wholeList;
    // Falling, where the first page ends at a date rather than among the empty ones.
    const double byBirthdayDescending = firstRowsKeptBy(kBirthday, true);
    const double clickOnNumber = firstRowsOfAClickOn(kNumber);
    const double clickOnYesNo = firstRowsOfAClickOn(kYesNo);
    const double byNumber = firstRowsKeptBy(kNumber);
    const double byYesNo = firstRowsKeptBy(kYesNo);
    std::printf("first rows of %d addresses in milliseconds: kept by the city %.1f, by the birthday %.1f; the longest "
                "waits of the window %.1f and %.1f; every row in %.1f and %.1f\n",
                kRecordsOfAKeptSort, byCity * 1000, byBirthday * 1000, longestByCity * 1000, longestByBirthday * 1000,
                wholeByCity * 1000, wholeByBirthday * 1000);
    // Against the server's own first page of each order, by the client library's loop: the statement that a user of
    // the server's client would write for it.
    const auto firstPageStatement = [&](const QString& order) {
        return bench::clientLoop(server(), scratch().name(),
                                 "SELECT " + kShownColumns + ",Birthday FROM im_addresses ORDER BY " + order +
                                     " LIMIT 200")
            .seconds;
    };
    const double cityPage = firstPageStatement("City, LastName, FirstName, id");
    const double birthdayPage = firstPageStatement("Birthday, LastName, FirstName, id");
    std::printf("the first page by the server's client in milliseconds: by the city %.1f, by the birthday %.1f\n",
                cityPage * 1000, birthdayPage * 1000);
    // And the statement that orders by the column alone, whose ties come in any order: the least that the server
    // takes for a first page in that order without an index.
    const double bareCityPage = firstPageStatement("City");
    const double bareBirthdayPage = firstPageStatement("Birthday");
    const double bareBirthdayDescendingPage = firstPageStatement("Birthday DESC");
    const double bareNumberPage = firstPageStatement("ReferralSource");
    const double bareYesNoPage = firstPageStatement("WantsNewsletter");
    EXPECT_EQ(keptIndexes(), 0);
    imUI_ToSQL::KeptSortIndexDelayMs = delay;
    std::printf("ordered by the column alone in milliseconds: by the city %.1f, by the birthday %.1f, falling %.1f\n",
                bareCityPage * 1000, bareBirthdayPage * 1000, bareBirthdayDescendingPage * 1000);
    std::printf("first rows kept by the birthday falling in milliseconds: %.1f\n", byBirthdayDescending * 1000);
    std::printf("first rows kept by a number %.1f and by a yes or no %.1f, of a click on their headers %.1f and %.1f, "
                "against the column alone %.1f and %.1f, in milliseconds\n",
                byNumber * 1000, byYesNo * 1000, clickOnNumber * 1000, clickOnYesNo * 1000, bareNumberPage * 1000,
                bareYesNoPage * 1000);
    std::printf("first rows of a click on the header in milliseconds: the city's %.1f, the birthday's %.1f\n",
                clickOnCity * 1000, clickOnBirthday * 1000);
    bench::report("server_kept_sort_by_date_first_rows_vs_by_text", byBirthday / byCity, 2);
    bench::report("server_kept_sort_by_text_first_rows_vs_its_statement", byCity / cityPage, 1.2);
    bench::report("server_kept_sort_by_date_first_rows_vs_its_statement", byBirthday / birthdayPage, 1.2);
    bench::report("server_kept_sort_by_text_first_rows_vs_by_the_column_alone", byCity / bareCityPage, 1.5);
    bench::report("server_kept_sort_by_date_first_rows_vs_by_the_column_alone", byBirthday / bareBirthdayPage, 1.5);
    bench::report("server_kept_sort_by_date_falling_first_rows_vs_by_the_column_alone",
                  byBirthdayDescending / bareBirthdayDescendingPage, 1.5);
    bench::report("server_header_click_by_text_first_rows_vs_by_the_column_alone", clickOnCity / bareCityPage, 1.5);
    bench::report("server_header_click_by_date_first_rows_vs_by_the_column_alone", clickOnBirthday / bareBirthdayPage,
                  1.5);
    bench::report("server_kept_sort_by_number_first_rows_vs_by_the_column_alone", byNumber / bareNumberPage, 1.5);
    bench::report("server_kept_sort_by_yes_no_first_rows_vs_by_the_column_alone", byYesNo / bareYesNoPage, 1.5);
    bench::report("server_header_click_by_number_first_rows_vs_by_the_column_alone", clickOnNumber / bareNumberPage,
                  1.5);
    bench::report("server_header_click_by_yes_no_first_rows_vs_by_the_column_alone", clickOnYesNo / bareYesNoPage, 1.5);
}
