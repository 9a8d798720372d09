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
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

constexpr int kManyRecords = 100'000;
constexpr int kRecordsOfAKeptSort = 300'000;
// The rows of a list's first page.
constexpr int kFirstPageRows = 200;
const QString kShownColumns = "id,Linkbox,LastName,FirstName,Organisation,City,EmailAddress,Phone";
const QString kShownFinanceColumns = "id,Linkbox,EntryDate,EntryNumber,EntryKind,EntryText,Amount,DueDate,PaidDate";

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

namespace {

// The rows that a long list of each module holds, with a spread of values in every column that a kept sort orders by:
// a fifth of the birthdays, half the titles and the amounts of a tenth of the finances empty.
QString longListOf(imModul module)
{
    if (module == imModul::finance)
        return "INSERT INTO im_finances (EntryText, EntryKind, EntryDate, EntryNumber, Amount, Linkbox) SELECT "
               "CONCAT('Entry ', seq * 7919 % 50021), ELT(seq % 4 + 1, 'Invoice', 'Credit note', 'Income', 'Expense'), "
               "DATE_ADD('2020-01-01', INTERVAL seq * 13 % 2000 DAY), CONCAT('N', seq), IF(seq % 10 = 0, NULL, "
               "seq * 7919 % 100003 / 100), CONCAT('Payment ', seq) FROM seq_1_to_" +
               QString::number(kRecordsOfAKeptSort);
    return "INSERT INTO im_addresses (LastName, FirstName, Organisation, City, EmailAddress, Phone, Linkbox, Birthday, "
           "ReferralSource, WantsNewsletter, HasOwnLabel, Occupation, AcademicTitle) SELECT CONCAT('Name', seq * 7919 "
           "% 50021), CONCAT('First', seq % 977), CONCAT('Society ', seq % 311), CONCAT('Town', seq * 31 % 4001), "
           "CONCAT('person', seq, '@example.org'), CONCAT('044 ', seq), CONCAT('Name, First ', seq), IF(seq % 5 = 0, "
           "NULL, DATE_ADD('1950-01-01', INTERVAL seq * 13 % 20000 DAY)), seq * 17 % 1000, seq % 3 = 0, seq % 4 = 0, "
           "CONCAT('Occupation ', seq * 13 % 701), IF(seq % 2 = 0, NULL, ELT(seq % 3 + 1, 'Dr.', 'Prof.', 'Dipl.')) "
           "FROM seq_1_to_" +
           QString::number(kRecordsOfAKeptSort);
}

} // namespace

// A long list of a module, the server's index of a kept sort left unmade, with the first rows of a list kept sorted by
// a column and of a click on its header, each the fastest of three.
class KeptSortsOnServer : public RecordsOnServer {
protected:
    void SetUp() override
    {
        RecordsOnServer::SetUp();
        m_delay = std::exchange(imUI_ToSQL::KeptSortIndexDelayMs, std::numeric_limits<int>::max());
    }
    void TearDown() override
    {
        m_client.reset();
        imUI_ToSQL::KeptSortIndexDelayMs = m_delay;
        RecordsOnServer::TearDown();
    }

    // The rows of `module`, with `field` shown in the column `column` of its list, sorted as `sortType`, shown by
    // `control` where given.
    void fillWithAKeptColumn(imModul shown, const char* field, int column, const char* sortType, const char* control)
    {
        module = shown;
        showModule(shown);
        imDB::imTempTables->ExecuteSQL(
            "UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ?, SortType = ?, "
            "ControlType = IFNULL(?, ControlType) WHERE ScreenFieldName = ?",
            {column, QString(sortType), control ? QVariant(QString(control)) : QVariant(), QString(field)});
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
        execute(longListOf(shown));
        // As another program's import that kept the times of the changes it brought leaves them.
        if (QString(field).endsWith("_DateUpdated")) {
            execute("DROP TRIGGER im_trg_addresses_update");
            execute(
                "UPDATE im_addresses SET DateUpdated = DATE_ADD('2020-01-01', INTERVAL id * 7919 % 3000017 SECOND)");
        }
        imDB::imDatabase->Commit();
        // As a server that has run a while knows how many rows the table holds: it counts them on its own some seconds
        // after a long write, and until then takes the table for empty, and sorts every row for a first page where it
        // would keep only the page's (the column alone by an amount took 60 to 95 ms then, 30 to 45 once counted).
        // Each figure took whichever of the two the server was in as it was measured.
        server().connect(scratch().name())->SelectSQL("ANALYZE TABLE " + imDB::prefix() + moduleInfo(shown).table);
    }

    // The server's index of a kept sort was made by none of the measures.
    int keptIndexes()
    {
        return server()
            .connect(scratch().name())
            ->SelectValue("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
                          "INDEX_NAME LIKE 'idx\\_%\\_kept'")
            .IntegerValue();
    }

    void untilFilled()
    {
        while (list()->isFilling())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
    }

    static double secondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The first rows of the list kept sorted by `column`, as at a login, the fastest of three. Also the longest that
    // the window's events waited in them, the command or a turn of the event loop until every row is in, and the time
    // until every row is in.
    double firstRowsKeptBy(int column, bool descending = false)
    {
        longestTurn = 0;
        wholeList = std::numeric_limits<double>::max();
        listAll();
        untilFilled();
        for (int click = 0; click < (descending ? 2 : 1); ++click) {
            lists::clickHeader(list(), column);
            untilFilled();
        }
        double fastest = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run)
            fastest = std::min(fastest, firstRowsInTheKeptSort());
        imDB::SUPRT->MainListSortSettings.clear();
        return fastest;
    }

    // One fill of every record in the sort that the list keeps, as the first of a session: a login's window knows
    // nothing of where a fill's first page ended, which the window remembers for the next fill of the same rows in
    // the same order, so a fill of one record goes before it, which leaves the window nothing of that. Adds to
    // `longestTurn` and `wholeList`.
    double firstRowsInTheKeptSort()
    {
        controller().FillListboxForID("1");
        untilFilled();
        const auto start = std::chrono::steady_clock::now();
        listAll();
        longestTurn = std::max(longestTurn, secondsSince(start));
        while (list()->arrivedRowCount() == 0) {
            const auto turn = std::chrono::steady_clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestTurn = std::max(longestTurn, secondsSince(turn));
        }
        list()->Refresh(true);
        const double firstRows = secondsSince(start);
        while (list()->isFilling()) {
            const auto turn = std::chrono::steady_clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestTurn = std::max(longestTurn, secondsSince(turn));
        }
        wholeList = std::min(wholeList, secondsSince(start));
        settle();
        EXPECT_EQ(list()->RowCount(), kRecordsOfAKeptSort);
        return firstRows;
    }

    // The first fill in a sort, as a click on a header of a list of every record without one gives, twice where it
    // falls: from the last click until the first rows are in. The list keeps that sort after it.
    double firstRowsOfAClickOn(int column, bool descending = false)
    {
        imDB::SUPRT->MainListSortSettings.clear();
        listAll();
        untilFilled();
        if (descending) {
            lists::clickHeader(list(), column);
            untilFilled();
        }
        const auto start = std::chrono::steady_clock::now();
        lists::clickHeader(list(), column);
        while (list()->arrivedRowCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        list()->Refresh(true);
        const double firstRows = secondsSince(start);
        untilFilled();
        EXPECT_EQ(list()->RowCount(), kRecordsOfAKeptSort);
        return firstRows;
    }

    // For some seconds after a long write the server goes over what the write left for its history, and runs a
    // statement markedly slower meanwhile: until that is done and two runs of the first page in `order` in a row
    // agree, the figures wait, so that the first of them pays no more than the others. Within bounds, as a busy
    // machine may never give two that agree.
    void untilTheServerSettles(const QString& order)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto history = [connection = server().connect(scratch().name())] {
            return connection
                ->SelectValue(
                    "SELECT `COUNT` FROM information_schema.INNODB_METRICS WHERE NAME = 'trx_rseg_history_len'")
                .IntegerValue();
        };
        const qint64 left = history();
        while (history() > 0 && secondsSince(start) < 60)
            firstPageStatement(order);
        const double waited = secondsSince(start);
        double last = firstPageStatement(order);
        int run = 1;
        for (; run < 100; ++run) {
            const double now = firstPageStatement(order);
            if (std::abs(now - last) <= 0.05 * std::min(now, last))
                break;
            last = now;
        }
        std::printf(
            "the server's history of %lld transactions went in %.1f s; then its first page by %s took %.1f ms after "
            "%d runs, in %.1f s\n",
            qint64(left), waited, qPrintable(order), last * 1000, run + 1, secondsSince(start) - waited);
    }

    // The first rows of the list of the records of a first page, named by their ids, in the list's plain order
    // (without a kept sort), from the fill until they are in and painted, as firstRowsInTheKeptSort measures those
    // of a kept sort: a page whose statement the primary key gives. What they take beyond that statement
    // (listStatement) is what the list adds to any first page: its reads before the statement, the turns of the
    // window's events, the first row's selection and the paint. The list of every record in its plain order would
    // not do for the addresses, which it orders by their names, for which the server sorts every row.
    double firstRowsOfAPageById()
    {
        imDB::SUPRT->MainListSortSettings.clear();
        QStringList ids;
        for (int id = 1; id <= kFirstPageRows; ++id)
            ids << QString::number(id);
        controller().FillListboxForID("1");
        untilFilled();
        const auto start = std::chrono::steady_clock::now();
        controller().FillListboxForID(ids.join(u','));
        while (list()->arrivedRowCount() == 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        list()->Refresh(true);
        const double firstRows = secondsSince(start);
        untilFilled();
        EXPECT_EQ(list()->RowCount(), kFirstPageRows);
        return firstRows;
    }

    // The statement of the list's last fill, by the client library's loop, the fastest of `runs` in a row.
    double listStatement(int runs = 1)
    {
        if (!m_client)
            m_client.emplace(server(), scratch().name());
        return m_client->fastestOf(list()->imSQL, runs).seconds;
    }

    // The server's own first page in `order`, by the client library's loop: the statement that a user of the server's
    // client would write for it, the fastest of `runs` in a row. On one session for the whole test, as the program's
    // readers keep theirs.
    double firstPageStatement(const QString& order, int runs = 3)
    {
        if (!m_client)
            m_client.emplace(server(), scratch().name());
        return m_client
            ->fastestOf("SELECT " + (module == imModul::finance ? kShownFinanceColumns : kShownColumns) + " FROM " +
                            imDB::prefix() + moduleInfo(module).table + " ORDER BY " + order + " LIMIT 200",
                        runs)
            .seconds;
    }

    double longestTurn = 0;
    double wholeList = 0;

private:
    int m_delay = 0;
    std::optional<bench::ClientSession> m_client;
};

// The first rows of all addresses with a kept sort by their birthdays, which the server cannot order as the list does
// (the reader of the list puts them in its order), against those with a kept sort by their cities, which the server
// orders itself, keeping only the first rows in a queue; and each against the server's first page in the list's order.
// A fifth of the birthdays are empty, and come first.
TEST_F(KeptSortsOnServer, AKeptSortByADateComesAboutAsSoonAsOneByAText)
{
    constexpr int kCity = 3, kBirthday = 6;
    fillWithAKeptColumn(imModul::address, "imDC_adr_Birthday", kBirthday, "DATE", "date");
    untilTheServerSettles("City, LastName, FirstName, id");
    const double byCity = firstRowsKeptBy(kCity);
    const double longestByCity = longestTurn;
    const double wholeByCity = wholeList;
    const double byBirthday = firstRowsKeptBy(kBirthday);
    const double longestByBirthday = longestTurn;
    const double wholeByBirthday = wholeList;
    std::printf("first rows of %d addresses in milliseconds: kept by the city %.1f, by the birthday %.1f; the longest "
                "waits of the window %.1f and %.1f; every row in %.1f and %.1f\n",
                kRecordsOfAKeptSort, byCity * 1000, byBirthday * 1000, longestByCity * 1000, longestByBirthday * 1000,
                wholeByCity * 1000, wholeByBirthday * 1000);
    const double cityPage = firstPageStatement("City, LastName, FirstName, id");
    const double birthdayPage = firstPageStatement("Birthday, LastName, FirstName, id");
    std::printf("the first page by the server's client in milliseconds: by the city %.1f, by the birthday %.1f\n",
                cityPage * 1000, birthdayPage * 1000);
    EXPECT_EQ(keptIndexes(), 0);
    bench::report("server_kept_sort_by_date_first_rows_vs_by_text", byBirthday / byCity, 2);
    bench::report("server_kept_sort_by_text_first_rows_vs_its_statement", byCity / cityPage, 1.2);
    bench::report("server_kept_sort_by_date_first_rows_vs_its_statement", byBirthday / birthdayPage, 1.2);
}

// Each kind of column that a long list on a server can be kept sorted by, as at a login and by a header click, against
// the column alone as the same list would show it: the server's statement that orders by the column alone, whose ties
// come in any order (the least that the server takes for a first page in that order without an index), and what the
// list adds to the statement of any first page. That is measured in the same rounds as the first rows of the same list
// of the records of a first page named by their ids, in its plain order, less its statement by the client library:
// the list's reads before its statement, the turns of the window's events, the first row's selection, whose record is
// read, and the paint, which together take some milliseconds. Against the statement alone, which shows nothing, a
// first page whose statement takes a millisecond could never come near the limit, whatever the list did for its
// order; that ratio is printed beside the figures.
struct KeptColumnKind {
    // In the figures' names.
    const char* kind;
    imModul module;
    const char* field;
    // Its column in the list, and in the table.
    int index;
    const char* column;
    const char* sortType;
    // Where given, the field's control.
    const char* control;
    bool descending;
};

class KeptSortOfEachKind : public KeptSortsOnServer, public testing::WithParamInterface<KeptColumnKind> {};

TEST_P(KeptSortOfEachKind, ComesAboutAsSoonAsTheColumnAlone)
{
    const KeptColumnKind& kind = GetParam();
    fillWithAKeptColumn(kind.module, kind.field, kind.index, kind.sortType, kind.control);
    const QString alone = QString(kind.column) + (kind.descending ? " DESC" : "");
    untilTheServerSettles(alone);
    // In rounds of the five measures, one run of each, so that a slower spell of the server's falls on every side of
    // the ratios, each figure the fastest of its three runs.
    double click = std::numeric_limits<double>::max();
    double kept = click;
    double bare = click;
    double byIds = click;
    double byIdsBare = click;
    for (int round = 0; round < 3; ++round) {
        bare = std::min(bare, firstPageStatement(alone, 1));
        click = std::min(click, firstRowsOfAClickOn(kind.index, kind.descending));
        kept = std::min(kept, firstRowsInTheKeptSort());
        byIds = std::min(byIds, firstRowsOfAPageById());
        byIdsBare = std::min(byIdsBare, listStatement());
    }
    imDB::SUPRT->MainListSortSettings.clear();
    EXPECT_EQ(keptIndexes(), 0);
    const double listed = bare + std::max(0.0, byIds - byIdsBare);
    std::printf("first rows kept by %s %.1f, of a click on its header %.1f, against the column alone %.1f, as the list "
                "shows it %.1f (the list of a page by ids %.1f, its statement %.1f), in milliseconds; against the "
                "column alone kept %.2f, click %.2f\n",
                kind.kind, kept * 1000, click * 1000, bare * 1000, listed * 1000, byIds * 1000, byIdsBare * 1000,
                kept / bare, click / bare);
    bench::report(std::string("server_kept_sort_by_") + kind.kind + "_first_rows_vs_the_column_alone_as_listed",
                  kept / listed, 1.5);
    bench::report(std::string("server_header_click_by_") + kind.kind + "_first_rows_vs_the_column_alone_as_listed",
                  click / listed, 1.5);
}

// A long text (the town), a text with an index of its own (the occupation), a choice of a few texts whose empty ones
// are many (the title, as a pop-up menu shows it), a date each way and one that is never empty, a date and time (when
// a record was changed), a whole number, an amount, and a yes or no, compared as a plain text and, as a new database's
// layout sorts it, in the order of the user's language.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KeptSortOfEachKind,
    testing::Values(
        KeptColumnKind{"text", imModul::address, "imTF_adr_City", 3, "City", "TEXT", nullptr, false},
        KeptColumnKind{"indexed_text", imModul::address, "imCO_adr_Occupation", 6, "Occupation", "TEXT", nullptr,
                       false},
        KeptColumnKind{"choice", imModul::address, "imTF_adr_AcademicTitle", 6, "AcademicTitle", "TEXT", "popup",
                       false},
        KeptColumnKind{"date", imModul::address, "imDC_adr_Birthday", 6, "Birthday", "DATE", "date", false},
        KeptColumnKind{"date_falling", imModul::address, "imDC_adr_Birthday", 6, "Birthday", "DATE", "date", true},
        KeptColumnKind{"date_and_time", imModul::address, "imTF_adr_DateUpdated", 6, "DateUpdated", "DATE", nullptr,
                       false},
        KeptColumnKind{"date_never_empty", imModul::finance, "imDC_fin_EntryDate", 0, "EntryDate", "DATE", nullptr,
                       false},
        KeptColumnKind{"number", imModul::address, "imCO_adr_ReferralSource", 6, "ReferralSource", "NUMBER", "text",
                       false},
        KeptColumnKind{"amount", imModul::finance, "imTF_fin_Amount", 4, "Amount", "NUMBER", nullptr, false},
        KeptColumnKind{"yes_no", imModul::address, "imCB_adr_WantsNewsletter", 6, "WantsNewsletter", "", "checkbox",
                       false},
        KeptColumnKind{"yes_no_as_text", imModul::address, "imCB_adr_HasOwnLabel", 6, "HasOwnLabel", "TEXT", nullptr,
                       false}),
    [](const testing::TestParamInfo<KeptColumnKind>& info) { return std::string(info.param.kind); });
