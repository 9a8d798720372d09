#include "bench/support/figures.h"
#include "controls/fields/text_fields.h"
#include "core/db/session/connection_properties.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "platform/base/language_order.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/sqlite_engine.h"
#include "support/records_fixture.h"

#include "windows/records/module_sql.h"
#include <QCoreApplication>

namespace {

constexpr int kManyRecords = 100'000;
constexpr int kMillion = 1'000'000;
const QString kShownColumns = "id,Linkbox,LastName,FirstName,Organisation,City,EmailAddress,Phone,Street,Postcode";

} // namespace

class Records : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        listAll();
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = 6 + (DBFieldName = "
                                       "'Postcode') WHERE Modul = 'address' AND DBFieldName IN ('Street', 'Postcode')");
    }

    static void addRecords(int number, int pictureBytes = 0)
    {
        execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_addresses (LastName, FirstName, Organisation, City, EmailAddress, Phone, Street, "
            "Postcode, Linkbox, Country, Occupation, Photo) SELECT 'Name' || (i * 7919 % 50021), 'First' || (i % 977), "
            "'Society ' || (i % 311), 'Town' || (i * 31 % 4001), 'person' || i || '@example.org', '044 ' || i, "
            "'Long Street ' || (i % 200), 1000 + i % 9000, 'Name, First ' || i, 'Country' || (i % 20), "
            "'Trade' || (i % 60), hex(zeroblob(? / 2)) FROM n",
            {number, pictureBytes});
        execute("INSERT OR IGNORE INTO im_key_adr (adr_id, key_id) SELECT id, 50 FROM im_addresses");
    }

    // Steps through the rows with the engine's own interface, on a connection of its own that lives as long as it.
    class Stepping {
    public:
        explicit Stepping(const QString& query) : m_query(query.toUtf8())
        {
            engine().open_v2(imDB::imDBProps->imDBFile.NativePath().toUtf8(), &m_database, SQLITE_OPEN_READONLY,
                             nullptr);
            // The list's order is that of the user's language, and so is the base's.
            engine().create_collation_v2(
                m_database, "LANGUAGE", SQLITE_UTF8, nullptr,
                [](void*, int sizeA, const void* a, int sizeB, const void* b) {
                    return text::LanguageOrder::user().compareUtf8({static_cast<const char*>(a), size_t(sizeA)},
                                                                   {static_cast<const char*>(b), size_t(sizeB)});
                },
                nullptr);
            const QString sameCache = "PRAGMA cache_size = " + value("PRAGMA cache_size").StringValue();
            engine().exec(m_database, sameCache.toUtf8(), nullptr, nullptr, nullptr);
        }
        ~Stepping() { engine().close_v2(m_database); }
        Stepping(const Stepping&) = delete;
        Stepping& operator=(const Stepping&) = delete;

        void operator()() const
        {
            sqlite3_stmt* statement = nullptr;
            ASSERT_EQ(engine().prepare_v2(m_database, m_query, -1, &statement, nullptr), SQLITE_OK);
            while (engine().step(statement) == SQLITE_ROW) {
                for (int column = 0; column < engine().column_count(statement); ++column)
                    engine().value_text(engine().column_value(statement, column));
            }
            engine().finalize(statement);
        }

    private:
        static const sql::Engine& engine() { return sql::Engine::plain(); }

        QByteArray m_query;
        sqlite3* m_database = nullptr;
    };

    static double secondsToStep(const QString& query) { return bench::seconds(Stepping(query)); }

    // The addresses in the list's order by the best plan, a scan and a sort, within a folder or all of them.
    static QString baseQuery(const QString& condition = "1 = 1")
    {
        return "SELECT " + kShownColumns + " FROM im_addresses WHERE " + condition +
               " ORDER BY +LastName COLLATE LANGUAGE, +FirstName COLLATE LANGUAGE, +id";
    }

    static double secondsOfBase(const QString& condition = "1 = 1") { return secondsToStep(baseQuery(condition)); }

    // From the command to the first rows on screen: whatever is still to come may follow later. A run takes some
    // milliseconds, which a moment of load on the machine can double, so the fastest is taken of more of them.
    template <class Command>
    double secondsToFirstRows(Command command)
    {
        return bench::seconds(
            [&] {
                command();
                list()->Refresh(true);
            },
            9);
    }

    // From the command until all rows are in the list and painted.
    template <class Command>
    auto untilPainted(Command command)
    {
        return [this, command] {
            command();
            while (list()->isFilling())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            list()->Refresh(true);
            settle();
        };
    }

    template <class Command>
    double secondsUntilPainted(Command command)
    {
        return bench::seconds(untilPainted(command));
    }

    // The longest time that the window's events wait, from the command until all rows are in and painted: the
    // command itself, or one turn of the event loop while the rest comes. The shortest of three runs.
    template <class Command>
    double longestWait(Command command)
    {
        using Clock = std::chrono::steady_clock;
        const auto secondsSince = [](Clock::time_point start) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        double shortest = std::numeric_limits<double>::max();
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            command();
            list()->Refresh(true);
            double longest = secondsSince(start);
            while (list()->isFilling()) {
                const auto turn = Clock::now();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, secondsSince(turn));
            }
            const auto painting = Clock::now();
            list()->Refresh(true);
            longest = std::max(longest, secondsSince(painting));
            settle();
            shortest = std::min(shortest, longest);
        }
        return shortest;
    }

    // The longest wait of showing all, a header sort of a column without an index and a search.
    double longestWaitOfTheList(const std::function<void()>& showAll, const std::function<void()>& search)
    {
        showAll();
        const int addresses = list()->RowCount();
        while (list()->isFilling())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double sorting = longestWait([&] { list()->PressHeader(3); });
        imDB::SUPRT->MainListSortSettings.clear();
        const double all = longestWait(showAll);
        const double searching = longestWait(search);
        std::printf("longest waits in milliseconds with %d addresses: show all %.1f, header sort %.1f, search %.1f\n",
                    addresses, all * 1000, sorting * 1000, searching * 1000);
        return std::max({all, searching, sorting});
    }

    // The first rows of all with the list sorted by its last names from Z to A, as a click on the header twice
    // leaves it; the sort is kept, and forgotten afterwards.
    double secondsToFirstRowsWithAKeptSort(const std::function<void()>& showAll)
    {
        showAll();
        for (int press = 0; press < 2; ++press) {
            list()->PressHeader(0);
            settle();
        }
        const double seconds = secondsToFirstRows(showAll);
        imDB::SUPRT->MainListSortSettings.clear();
        return seconds;
    }

    double secondsToOpenAndSave()
    {
        int run = 0;
        const auto openAndSave = [&] {
            edit(500);
            find<imTextField>("imTF_adr_City")->SetText(QString::number(++run));
            save();
        };
        return bench::seconds(openAndSave, 15);
    }
};

TEST_F(Records, ListSortAndSearch)
{
    addRecords(kManyRecords);
    const double base = secondsOfBase();
    // The two take turns, so that a spell of load on the machine falls on both alike. The engine's connection reads
    // the rows once before it is timed, and is closed before the list is filled, whose memory is counted.
    const QString folderQuery = baseQuery("id IN (SELECT adr_id FROM im_key_adr WHERE key_id = 50)");
    const auto listFolder = untilPainted([&] { controller().FillListbox("50"); });
    double fastestBase = std::numeric_limits<double>::max();
    double fastestList = fastestBase;
    for (int run = 0; run < 3; ++run) {
        {
            const Stepping folderBase(folderQuery);
            folderBase();
            fastestBase = std::min(fastestBase, bench::seconds(folderBase, 1));
        }
        fastestList = std::min(fastestList, bench::seconds(listFolder, 1));
    }
    std::printf("milliseconds: folder list %.1f, its base %.1f\n", fastestList * 1000, fastestBase * 1000);
    bench::report("records_list_vs_base", fastestList / fastestBase, 3);
    ASSERT_EQ(list()->RowCount(), kManyRecords);
    ASSERT_EQ(list()->ColumnCount(), 8);
    bench::report("records_list_megabytes", bench::residentMegabytes(), 300);
    bench::report("records_sort_vs_base", secondsUntilPainted([&] { list()->PressHeader(3); }) / base, 6);

    const double search = secondsUntilPainted([&] { controller().FillListboxWithSearchResult("%Name123%"); });
    ASSERT_GT(list()->RowCount(), 100);
    const QString source = list()->imSQL.mid(list()->imSQL.indexOf(" FROM "));
    bench::report("records_search_vs_query", search / secondsToStep("SELECT " + kShownColumns + source), 2);
}

// The same commands on ten and a thousand times the addresses: the first rows come as soon, a search grows with the
// rows it reads, and a listed record takes a few hundred bytes.
TEST_F(Records, AMillionAddresses)
{
    const auto showAll = [&] { controller().FillListboxWithSearchResult("%"); };
    const auto search = [&] { controller().FillListboxWithSearchResult("%Name123%"); };
    addRecords(1000);
    const double firstRowsOfFew = secondsToFirstRows(showAll);
    const double keptSortOfFew = secondsToFirstRowsWithAKeptSort(showAll);
    const double waitOfFew = longestWaitOfTheList(showAll, search);
    addRecords(kManyRecords - 1000);
    const double searchOfMany = secondsUntilPainted(search);
    addRecords(kMillion - kManyRecords);

    controller().FillListboxForID("0");
    settle();
    const double before = bench::residentMegabytes();
    bench::resetPeakMemory();
    const double allOfAMillion = secondsUntilPainted(showAll);
    ASSERT_EQ(list()->RowCount(), kMillion);
    const double peak = bench::peakResidentMegabytes();
    const double settled = bench::residentMegabytes();
    const double megabytes = settled - before;

    const double firstRowsOfAMillion = secondsToFirstRows(showAll);
    const double searchOfAMillion = secondsUntilPainted(search);
    QString searched = list()->imSQL.mid(list()->imSQL.indexOf(" FROM "));
    searched.truncate(searched.indexOf(" ORDER BY "));
    const double bareLike = secondsToStep("SELECT " + kShownColumns + searched);
    const double keptSortOfAMillion = secondsToFirstRowsWithAKeptSort(showAll);
    const double waitOfAMillion = longestWaitOfTheList(showAll, search);
    std::printf("milliseconds: first rows %.1f against %.1f, with a kept sort %.1f against %.1f, search %.1f against "
                "%.1f and a bare LIKE %.1f, all %.1f, longest wait %.1f against %.1f; megabytes: %.0f before, %.0f "
                "listed, %.0f at the peak\n",
                firstRowsOfAMillion * 1000, firstRowsOfFew * 1000, keptSortOfAMillion * 1000, keptSortOfFew * 1000,
                searchOfAMillion * 1000, searchOfMany * 1000, bareLike * 1000, allOfAMillion * 1000,
                waitOfAMillion * 1000, waitOfFew * 1000, before, settled, peak);
    bench::report("records_first_rows_1000000_vs_1000", firstRowsOfAMillion / firstRowsOfFew, 1.5);
    bench::report("records_first_rows_kept_sort_1000000_vs_1000", keptSortOfAMillion / keptSortOfFew, 1.5);
    bench::report("records_longest_wait_1000000_vs_1000", waitOfAMillion / waitOfFew, 3);
    bench::report("records_search_1000000_vs_100000", searchOfAMillion / searchOfMany, 11);
    bench::report("records_search_1000000_vs_bare_like", searchOfAMillion / bareLike, 1.5);
    bench::report("records_list_megabytes_per_100000", megabytes / (kMillion / kManyRecords), 10);
    bench::report("records_list_peak_vs_settled_1000000", peak / settled, 1.3);
}

TEST_F(Records, PicturesCostTheListNoMoreThanTheEngine)
{
    addRecords(10'000, 50'000);
    const double base = secondsOfBase();
    bench::report("records_list_with_pictures_vs_base",
                  secondsUntilPainted([&] { controller().FillListbox("50"); }) / base, 6);
}

TEST_F(Records, DeletingManyDoesNotScanTheLinksForEach)
{
    constexpr int kDeleted = 2000;
    imDB::imGlobalPrefs->AllowDeleteRecord = false;
    addRecords(kManyRecords);
    const auto secondsToDeleteFrom = [&](int first) {
        QStringList ids;
        for (int id = first; id < first + kDeleted; ++id)
            ids << QString::number(id);
        return bench::seconds([&] { EXPECT_EQ(controller().msql->Delete(ids).deleted, kDeleted); }, 1);
    };
    const double withoutLinks = secondsToDeleteFrom(1);
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 1 FROM im_addresses WHERE id > 10000");
    const double withLinks = secondsToDeleteFrom(1 + kDeleted);
    RecordProperty("milliseconds",
                   QString("%1 against %2").arg(withLinks * 1000).arg(withoutLinks * 1000).toStdString());
    bench::report("records_delete_90000_links_vs_none", withLinks / withoutLinks, 2);
}

TEST_F(Records, OpeningAndSavingDoNotGrow)
{
    addRecords(1000);
    const double few = secondsToOpenAndSave();
    addRecords(kManyRecords - 1000);
    const double many = secondsToOpenAndSave();
    RecordProperty("milliseconds", QString("%1 against %2").arg(many * 1000).arg(few * 1000).toStdString());
    bench::report("records_open_and_save_100000_vs_1000", many / few, 1.5);
    EXPECT_EQ(value("SELECT City FROM im_addresses WHERE id = 500").StringValue(), "15");
}
