#include "bench/support/databases_in_turns.h"
#include "bench/support/figures.h"
#include "controls/fields/text_fields.h"
#include "core/app/app.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/connection_properties.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "platform/base/language_order.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/sqlite_engine.h"
#include "support/records_fixture.h"

#include "windows/records/module_controller.h"
#include "windows/records/module_sql.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleHints>

namespace {

constexpr int kManyRecords = 100'000;
constexpr int kMillion = 1'000'000;
const QString kShownColumns = "id,Linkbox,LastName,FirstName,Organisation,City,EmailAddress,Phone,Street,Postcode";

} // namespace

class Records : public bench::DatabasesInTurns<RecordsTest> {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // As the program has it, where the tests choose.
        imUI_ToSQL::ReadAtOnceWithinMs = imUI_ToSQL::kReadAtOnceWithinMs;
        showTheBenchmarksList();
    }

    void afterStart() override { showTheBenchmarksList(); }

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
        // Before anything is timed.
        takeTheNotedAddresses();
        ASSERT_EQ(count("im_search_addresses_changed"), 0);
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

    // The search's statement with the engine's own LIKE for each column, where the program looks into them all in one
    // call of a function of its own.
    static QString withTheEnginesLike(QString statement)
    {
        const QRegularExpression call(imDB::imDBProps->myDB->LikeAnyFunction() + R"(\('([^']*)', ([^)]*)\))");
        for (auto match = call.match(statement); match.hasMatch(); match = call.match(statement)) {
            QStringList terms;
            for (const QString& column : match.captured(2).split(", "))
                terms << column + " LIKE '" + match.captured(1) + "'";
            statement.replace(match.capturedStart(), match.capturedLength(), "(" + terms.join(" OR ") + ")");
        }
        return statement;
    }

    // The addresses in the list's order by the best plan, a scan and a sort, within a folder or all of them.
    static QString baseQuery(const QString& condition = "1 = 1")
    {
        return "SELECT " + kShownColumns + " FROM im_addresses WHERE " + condition +
               " ORDER BY +LastName COLLATE LANGUAGE, +FirstName COLLATE LANGUAGE, +id";
    }

    // From the command to the first rows on screen, a page of them, which come from another thread where the engine
    // sorts them: whatever is still to come may follow later. A run takes some milliseconds, which a moment of load on
    // the machine can double, so the fastest is taken of more of them.
    template <class Command>
    double secondsToFirstRows(Command command, int runs)
    {
        constexpr int kPageRows = 200;
        return bench::seconds(
            [&] {
                command();
                while (list()->isFilling() && list()->arrivedRowCount() < kPageRows)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                list()->Refresh(true);
            },
            runs);
    }

    // Lets the events run as they do for a user until a turn of them has nothing more to paint or lay out: each turn
    // delivers what was posted before it began, so a turn without a request to paint, a layout or a queued call (as
    // the list's own layout, which may ask for a paint) leaves nothing that waits to be painted.
    static void untilNothingWaitsToBePainted()
    {
        class Watch : public QObject {
        public:
            Watch() { QCoreApplication::instance()->installEventFilter(this); }
            int seen = 0;

        protected:
            bool eventFilter(QObject*, QEvent* event) override
            {
                switch (event->type()) {
                case QEvent::UpdateRequest:
                case QEvent::UpdateLater:
                case QEvent::LayoutRequest:
                case QEvent::MetaCall:
                case QEvent::Paint: ++seen; break;
                default: break;
                }
                return false;
            }
        } watch;
        constexpr int kMostTurns = 100;
        for (int turn = 0, before = -1; turn < kMostTurns && watch.seen != before; ++turn) {
            before = watch.seen;
            QCoreApplication::processEvents();
        }
    }

    // From the command until all rows are in the list and painted, as the events paint them for a user: a paint
    // forced at once painted again what the events had painted or were to paint, the scroll bar at least.
    template <class Command>
    auto untilPainted(Command command)
    {
        return [this, command] {
            command();
            while (list()->isFilling())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            untilNothingWaitsToBePainted();
            settle();
        };
    }

    template <class Command>
    double secondsUntilPainted(Command command, int runs = 3)
    {
        return bench::seconds(untilPainted(command), runs);
    }

    // The longest time that the window's events wait, from the command until all rows are in and painted: the
    // command itself, or one turn of the event loop while the rest comes.
    template <class Command>
    double longestWait(Command command)
    {
        using Clock = std::chrono::steady_clock;
        const auto secondsSince = [](Clock::time_point start) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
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
        return longest;
    }

    // The first rows of all with the list sorted by a header, pressed `presses` times: by its last names from Z to A
    // (twice), or by its towns, which have no index; the sort is kept, and forgotten afterwards. `uncounted` runs go
    // before those that are timed.
    double secondsToFirstRowsWithAKeptSort(const std::function<void()>& showAll, int runs, int column = 0,
                                           int presses = 2, int uncounted = 0)
    {
        showAll();
        for (int press = 0; press < presses; ++press) {
            list()->PressHeader(column);
            settle();
        }
        for (int run = 0; run < uncounted; ++run)
            secondsToFirstRows(showAll, 1);
        const double seconds = secondsToFirstRows(showAll, runs);
        forgetTheSort();
        return seconds;
    }

    // The same by the towns before their index is made: the list does not rest long enough while it is measured. Of a
    // long list, the first fill after the press waits for the engine's sort of every row, and keeps its first page for
    // the fills after it (imUI_ToSQL::FillListRows); it is not counted, so that each size gives the fastest of as many
    // runs. At a million rows each run shows its first page while the reader of the run before winds down and its own
    // sorts every row on other threads, which on a machine busy with other work makes most runs half as long again:
    // the fastest is taken of more of them.
    double secondsToFirstRowsWithAnUnindexedKeptSort(const std::function<void()>& showAll, int runs)
    {
        const int delay = std::exchange(imUI_ToSQL::KeptSortIndexDelayMs, std::numeric_limits<int>::max());
        const auto townIndexes = [] {
            return value("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'im_addresses' AND "
                         "sql LIKE '%City%'")
                .IntegerValue();
        };
        EXPECT_EQ(townIndexes(), 0);
        const double seconds = secondsToFirstRowsWithAKeptSort(showAll, runs, 3, 1, 1);
        EXPECT_EQ(townIndexes(), 0);
        imUI_ToSQL::KeptSortIndexDelayMs = delay;
        return seconds;
    }

    // A header press keeps its sort in the personal settings, for this session and the next.
    static void forgetTheSort()
    {
        imDB::SUPRT->MainListSortSettings.clear();
        imDB::SUPRT->Save();
    }

    // From a letter typed into the list while its rows come, once its first page has come, until the list is painted
    // again. No row begins with it: the list seeks it among its rows as they come, rather than take the rest first.
    double secondsToPaintAKeyWhileTheRowsCome(const std::function<void()>& showAll, int runs)
    {
        constexpr int kPageRows = 200;
        using Clock = std::chrono::steady_clock;
        double fastest = std::numeric_limits<double>::max();
        for (int run = 0; run < runs; ++run) {
            showAll();
            while (list()->isFilling() && list()->arrivedRowCount() < kPageRows)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            list()->SetFocus();
            // Apart from the letter of the run before.
            wait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
            const auto start = Clock::now();
            press(Qt::Key_Z);
            list()->Refresh(true);
            fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
            while (list()->isFilling())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            settle();
        }
        return fastest;
    }

    // From the last letter of `typed`, typed into the list 150 ms after the command that lists every address, while
    // its rows come, until the row of the first record in the list's order whose first column begins with it is
    // selected and painted; with `afterTheFill`, the same letters once every row has come. Each run begins at the
    // first row, which the fill selects.
    double secondsToTheTypedRow(const std::function<void()>& showAll, const QString& typed, bool afterTheFill, int runs)
    {
        using Clock = std::chrono::steady_clock;
        constexpr int kAfterTheCommandMs = 150;
        const auto selectsTheRow = [&] {
            const int row = list()->SelectedRowIndex();
            return row >= 0 && list()->CellTextAt(row, 0).startsWith(typed, Qt::CaseInsensitive);
        };
        double fastest = std::numeric_limits<double>::max();
        for (int run = 0; run < runs; ++run) {
            showAll();
            list()->SetFocus();
            if (afterTheFill) {
                while (list()->isFilling())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                settle();
            }
            wait(kAfterTheCommandMs);
            // The clock starts before the last letter is handled, as whatever its handling takes is part of the wait.
            type(typed.chopped(1));
            const auto start = Clock::now();
            type(typed.right(1));
            while (!selectsTheRow() && list()->isFilling())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            EXPECT_TRUE(waitUntil(selectsTheRow, 10'000));
            list()->Refresh(true);
            fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
            while (list()->isFilling())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            settle();
            // The first row of the whole list, in its order, that begins with the letters.
            int first = 0;
            while (first < list()->RowCount() && !list()->CellTextAt(first, 0).startsWith(typed, Qt::CaseInsensitive))
                ++first;
            EXPECT_EQ(list()->SelectedRowIndex(), first);
            // Apart from the letters of the run before.
            wait(QGuiApplication::styleHints()->keyboardInputInterval() + 50);
        }
        return fastest;
    }

    // From the letters `typed` to the engine's answer of the row they find, looked up 150 ms after the command that
    // lists every address, while its rows come, from the first row on.
    double secondsToLookUpTheTypedRow(const std::function<void()>& showAll, const QString& typed, int runs)
    {
        using Clock = std::chrono::steady_clock;
        double fastest = std::numeric_limits<double>::max();
        for (int run = 0; run < runs; ++run) {
            showAll();
            wait(150);
            EXPECT_TRUE(list()->isFilling());
            const auto start = Clock::now();
            const auto ahead = list()->rowAhead(typed, 1);
            fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
            EXPECT_EQ(ahead.answer, DesktopListBox::RowAhead::Answer::found);
            while (list()->isFilling())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            settle();
            EXPECT_TRUE(list()->CellTextAt(ahead.place, 0).startsWith(typed, Qt::CaseInsensitive));
            EXPECT_TRUE(ahead.place == 0 ||
                        !list()->CellTextAt(ahead.place - 1, 0).startsWith(typed, Qt::CaseInsensitive));
        }
        return fastest;
    }

    // The fastest of each time that one size of the list gives over its turns.
    struct Fastest {
        static constexpr double kNone = std::numeric_limits<double>::max();
        double firstRows = kNone;
        double keptSort = kNone;
        double unindexedKeptSort = kNone;
        double typedKey = kNone;
        // The longest waits of the window: showing all, a header sort of a column without an index and a search.
        double showAll = kNone;
        double headerSort = kNone;
        double search = kNone;

        double longestWait() const { return std::max({showAll, headerSort, search}); }
    };

    // One turn of the commands whose times are short: the window's waits, and the first rows, plain and with a kept
    // sort. A spell in which the machine runs everything slower can last seconds, longer than the runs of one turn,
    // so the figures compare two sizes that take turns, each time the fastest that its size gave in any turn. The first
    // rows come within 2 to 6 ms, of which other work on the machine can make any one run take twice as long or more,
    // in bursts of a few runs: each turn takes many of them, which cost it a tenth of a second, so that the fastest of
    // either size is not the luck of three.
    void takeTurn(Fastest& fastest, const std::function<void()>& showAll, const std::function<void()>& search)
    {
        showAll();
        const int addresses = list()->RowCount();
        const double headerSort = longestWait([&] { list()->PressHeader(3); });
        forgetTheSort();
        const double all = longestWait(showAll);
        const double searching = longestWait(search);
        constexpr int kRuns = 3;
        constexpr int kFirstRowsRuns = 15;
        const double firstRows = secondsToFirstRows(showAll, kFirstRowsRuns);
        const double keptSort = secondsToFirstRowsWithAKeptSort(showAll, kFirstRowsRuns);
        const double unindexedKeptSort = secondsToFirstRowsWithAnUnindexedKeptSort(showAll, 2 * kRuns);
        const double typedKey = secondsToPaintAKeyWhileTheRowsCome(showAll, kRuns);
        std::printf("milliseconds with %d addresses: first rows %.1f, with a kept sort %.1f, by a column without an "
                    "index %.1f; a key typed meanwhile painted %.1f; longest waits: show all %.1f, header sort %.1f, "
                    "search %.1f\n",
                    addresses, firstRows * 1000, keptSort * 1000, unindexedKeptSort * 1000, typedKey * 1000, all * 1000,
                    headerSort * 1000, searching * 1000);
        fastest.firstRows = std::min(fastest.firstRows, firstRows);
        fastest.keptSort = std::min(fastest.keptSort, keptSort);
        fastest.unindexedKeptSort = std::min(fastest.unindexedKeptSort, unindexedKeptSort);
        fastest.typedKey = std::min(fastest.typedKey, typedKey);
        fastest.showAll = std::min(fastest.showAll, all);
        fastest.headerSort = std::min(fastest.headerSort, headerSort);
        fastest.search = std::min(fastest.search, searching);
    }

    // The list as the benchmarks show it, with all addresses in: after each start, since the columns shown are the
    // session's.
    void showTheBenchmarksList()
    {
        listAll();
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = 6 + (DBFieldName = "
                                       "'Postcode') WHERE Modul = 'address' AND DBFieldName IN ('Street', 'Postcode')");
    }

    // Each save writes a new number, the count of saves so far.
    double secondsToOpenAndSave(int runs)
    {
        const auto openAndSave = [&] {
            edit(500);
            find<imTextField>("imTF_adr_City")->SetText(QString::number(++m_saves));
            save();
        };
        return bench::seconds(openAndSave, runs);
    }
    int m_saves = 0;
};

TEST_F(Records, ListSortAndSearch)
{
    addRecords(kManyRecords);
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

    // Each command takes turns with the statement it is weighed against, as the folder list with its base above. The
    // engine's time for one statement swings by half from run to run while other work on the machine comes and goes,
    // which one spell over the three runs of either alone would make a figure of its own.
    const auto sort = untilPainted([&] { list()->PressHeader(3); });
    const auto [sorting, sortBase] = [&] {
        const Stepping base(baseQuery());
        base();
        return bench::inTurns(sort, base);
    }();
    bench::report("records_sort_vs_base", sorting / sortBase, 6);

    // The statement is the search's own, in its order, on a connection of its own, after a first run of each that is
    // not counted.
    const auto search = untilPainted([&] { controller().FillListboxWithSearchResult("%Name123%"); });
    search();
    ASSERT_GT(list()->RowCount(), 100);
    const QString source = list()->imSQL.mid(list()->imSQL.indexOf(" FROM "));
    const auto [searching, query] = [&] {
        const Stepping statement(withTheEnginesLike("SELECT " + kShownColumns + source));
        statement();
        return bench::inTurns(search, statement, 5);
    }();
    std::printf("milliseconds: sort %.1f, its base %.1f; search %.1f, its statement %.1f\n", sorting * 1000,
                sortBase * 1000, searching * 1000, query * 1000);
    bench::report("records_search_vs_query", searching / query, 2);
}

// The same commands on ten and a thousand times the addresses: the first rows come as soon, a search grows with the
// rows it reads, and a listed record takes a few hundred bytes.
TEST_F(Records, AMillionAddresses)
{
    const auto showAll = [&] { controller().FillListboxWithSearchResult("%"); };
    const auto search = [&] { controller().FillListboxWithSearchResult("%Name123%"); };
    addRecords(1000);
    Fastest few;
    takeTurn(few, showAll, search);
    ASSERT_NO_FATAL_FAILURE(keepACopyAs("1000"));
    addRecords(kManyRecords - 1000);
    // The searches of a hundred thousand and of a million each take three visits to their size, the later ones right
    // after each other: the million's after its turn has searched, a hundred thousand's the faster of two runs.
    double searchOfMany = secondsUntilPainted(search, 2);
    ASSERT_NO_FATAL_FAILURE(keepACopyAs("100000"));
    nameTheDatabase("1000000");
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

    // The search and the bare statement take turns, each after a first run that is not counted: the statement is the
    // search's, on a connection of its own.
    untilPainted(search)();
    QString searched = list()->imSQL.mid(list()->imSQL.indexOf(" FROM "));
    searched.truncate(searched.indexOf(" ORDER BY "));
    const auto [searchOfAMillion, bareLike] = [&] {
        const Stepping bareLike(withTheEnginesLike("SELECT " + kShownColumns + searched));
        bareLike();
        return bench::inTurns(untilPainted(search), bareLike);
    }();

    double searchOfAll = searchOfAMillion;
    Fastest many;
    takeTurn(many, showAll, search);
    // On the million, where the first row whose name begins with the letters comes after nine tenths of the rows.
    const double typedRow = secondsToTheTypedRow(showAll, "Name5", false, 3);
    const double typedRowAfterTheFill = secondsToTheTypedRow(showAll, "Name5", true, 3);
    const double typedRowLookedUp = secondsToLookUpTheTypedRow(showAll, "Name5", 3);
    std::printf("milliseconds from the last letter of Name5 to its row: typed while the rows come %.1f, once they "
                "have come %.1f; the engine's answer while they come %.1f\n",
                typedRow * 1000, typedRowAfterTheFill * 1000, typedRowLookedUp * 1000);
    for (int round = 1; round < 3; ++round) {
        ASSERT_NO_FATAL_FAILURE(turnTo("1000"));
        takeTurn(few, showAll, search);
        ASSERT_NO_FATAL_FAILURE(turnTo("1000000"));
        takeTurn(many, showAll, search);
        searchOfAll = std::min(searchOfAll, secondsUntilPainted(search, 1));
        ASSERT_NO_FATAL_FAILURE(turnTo("100000"));
        searchOfMany = std::min(searchOfMany, secondsUntilPainted(search, 2));
    }
    std::printf(
        "milliseconds: first rows %.1f against %.1f, with a kept sort %.1f against %.1f, search %.1f against "
        "%.1f, %.1f against a bare LIKE %.1f, all %.1f, longest wait %.1f against %.1f; megabytes: %.0f before, %.0f "
        "listed, %.0f at the peak\n",
        many.firstRows * 1000, few.firstRows * 1000, many.keptSort * 1000, few.keptSort * 1000, searchOfAll * 1000,
        searchOfMany * 1000, searchOfAMillion * 1000, bareLike * 1000, allOfAMillion * 1000, many.longestWait() * 1000,
        few.longestWait() * 1000, before, settled, peak);
    bench::report("records_first_rows_1000000_vs_1000", many.firstRows / few.firstRows, 1.5);
    bench::report("records_first_rows_kept_sort_1000000_vs_1000", many.keptSort / few.keptSort, 1.5);
    bench::report("records_first_rows_unindexed_kept_sort_1000000_vs_1000",
                  many.unindexedKeptSort / few.unindexedKeptSort, 1.5);
    bench::report("records_longest_wait_1000000_vs_1000", many.longestWait() / few.longestWait(), 3);
    bench::report("records_key_typed_while_rows_come_1000000_ms", many.typedKey * 1000, 100);
    bench::report("records_row_typed_while_rows_come_1000000_ms", typedRow * 1000, 100);
    bench::report("records_row_typed_after_the_fill_1000000_ms", typedRowAfterTheFill * 1000, 100);
    bench::report("records_search_1000000_vs_100000", searchOfAll / searchOfMany, 11);
    bench::report("records_search_1000000_vs_bare_like", searchOfAMillion / bareLike, 1.5);
    bench::report("records_list_megabytes_per_100000", megabytes / (kMillion / kManyRecords), 10);
    bench::report("records_list_peak_vs_settled_1000000", peak / settled, 1.3);
}

// The search looks in every search field of the addresses, where a general browser of the file filters one column:
// until the whole result is in and painted, against the bare LIKE of the last names stepped to its last row by the
// engine, with its own LIKE, on a connection of its own. The first page of the result is timed as well. The same for a
// text that more than a quarter of the addresses hold, their towns, against the bare LIKE of the towns; and what the
// search index adds to the file.
TEST_F(Records, ASearchOfAMillionAgainstABareLikeOfOneColumn)
{
    addRecords(kMillion);
    // The file as the program leaves it, and without the pages of the search index, its notes and every page that the
    // file holds free, which the parts of the index left as they merged.
    const auto pages = [](const QString& sql) { return double(value(sql).IntegerValue()); };
    const double pageMegabytes = pages("PRAGMA page_size") / 1e6;
    const double withTheIndex = pages("PRAGMA page_count") * pageMegabytes;
    const double withoutTheIndex =
        withTheIndex - (pages("SELECT count(*) FROM dbstat WHERE substr(name, 1, 10) = 'im_search_'") +
                        pages("PRAGMA freelist_count")) *
                           pageMegabytes;

    const auto command = [&] { controller().FillListboxWithSearchResult("%Name123%"); };
    const auto commonCommand = [&] { controller().FillListboxWithSearchResult("%Town2%"); };
    const auto search = untilPainted(command);
    search();
    const qint64 found = count("im_addresses WHERE LastName LIKE '%Name123%'");
    ASSERT_EQ(list()->RowCount(), found);
    const Stepping bareLike("SELECT " + kShownColumns + " FROM im_addresses WHERE LastName LIKE '%Name123%'");
    bareLike();
    const auto [searching, bare] = bench::inTurns(search, bareLike, 5);
    const double firstPage = secondsToFirstRows(command, 5);
    settle();

    const auto commonSearch = untilPainted(commonCommand);
    commonSearch();
    const qint64 common = count("im_addresses WHERE City LIKE '%Town2%'");
    ASSERT_EQ(list()->RowCount(), common);
    const Stepping bareLikeOfTowns("SELECT " + kShownColumns + " FROM im_addresses WHERE City LIKE '%Town2%'");
    bareLikeOfTowns();
    const auto [searchingCommon, bareOfTowns] = bench::inTurns(commonSearch, bareLikeOfTowns, 3);
    const double firstPageOfCommon = secondsToFirstRows(commonCommand, 3);
    settle();
    std::printf("milliseconds: search %.1f (its first page %.1f), the bare LIKE of one column %.1f; %lld found\n",
                searching * 1000, firstPage * 1000, bare * 1000, found);
    std::printf("milliseconds: search of a common text %.1f (its first page %.1f), the bare LIKE of one column %.1f; "
                "%lld found\n",
                searchingCommon * 1000, firstPageOfCommon * 1000, bareOfTowns * 1000, common);
    std::printf("megabytes: the file %.1f, without the search index %.1f\n", withTheIndex, withoutTheIndex);
    bench::report("records_search_1000000_vs_bare_like_of_one_column", searching / bare, 1);
    bench::report("records_search_of_a_common_text_1000000_vs_bare_like_of_one_column", searchingCommon / bareOfTowns,
                  1);
    bench::report("records_file_with_vs_without_search_index_1000000", withTheIndex / withoutTheIndex, 1.15);

    // The file stays the stock sqlite3's own: with the program closed, that tool finds it whole and changes a record,
    // which the program's search then finds.
    const QString file = imDB::imDBProps->imDBFile.NativePath();
    stop();
    QProcess stock;
    stock.start("sqlite3", {"-bail", "-batch", file,
                            "PRAGMA integrity_check; UPDATE im_addresses SET City = 'Stocktown' "
                            "WHERE rowid = (SELECT max(rowid) FROM im_addresses);"});
    ASSERT_TRUE(stock.waitForFinished(600'000));
    EXPECT_EQ(stock.exitCode(), 0) << stock.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(stock.readAllStandardOutput()).trimmed(), "ok");
    start();
    ASSERT_TRUE(App().imSessionReady);
    showTheBenchmarksList();
    untilPainted([&] { controller().FillListboxWithSearchResult("%Stocktown%"); })();
    EXPECT_EQ(list()->RowCount(), 1);
}

// The largest memory of the program at a million addresses, where the steps of a user include a search that finds more
// than a quarter of them: in a process of its own, as the process of a benchmark holds a hundred megabytes more before
// any list, the cache of the connection that wrote the million among them. That process starts the program on a copy
// of the million, lists every address and searches `%Town2%` and `%Name123%`, each until its last row is painted; its
// peak, from its start, against the general SQLite browser's for the same file opened, browsed and filtered, 174 MB.
TEST_F(Records, PeakMemoryOfAMillionWhoseStepsHoldACommonSearch)
{
    addRecords(kMillion);
    const QString file = imDB::imDBProps->imDBFile.NativePath();
    const QString copy = file + ".steps";
    stop();
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file, copy));
    start();
    QProcess steps;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KALVORA_BENCH_STEPS_ON", copy);
    steps.setProcessEnvironment(environment);
    steps.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Records.StepsOfAMillionInAProcessOfTheirOwn"});
    ASSERT_TRUE(steps.waitForFinished(300'000));
    const QString output = QString::fromUtf8(steps.readAllStandardOutput());
    QFile::remove(copy);
    const auto peak = QRegularExpression(R"(peak megabytes: ([0-9.]+))").match(output);
    ASSERT_TRUE(peak.hasMatch()) << output.toStdString();
    const auto told = QRegularExpression(R"(megabytes: [^\n]*)").match(output);
    std::printf("%s\n", qPrintable(told.captured(0)));
    bench::report("records_peak_megabytes_1000000_with_a_common_search", peak.captured(1).toDouble(), 174);
}

// The steps of PeakMemoryOfAMillionWhoseStepsHoldACommonSearch, in the process that it starts for them.
TEST_F(Records, StepsOfAMillionInAProcessOfTheirOwn)
{
    const QString million = qEnvironmentVariable("KALVORA_BENCH_STEPS_ON");
    if (million.isEmpty())
        GTEST_SKIP() << "only in the process that PeakMemoryOfAMillionWhoseStepsHoldACommonSearch starts";
    const QString file = imDB::imDBProps->imDBFile.NativePath();
    stop();
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(million, file));
    bench::resetPeakMemory();
    start();
    ASSERT_TRUE(App().imSessionReady);
    showTheBenchmarksList();
    const double started = bench::residentMegabytes();
    untilPainted([&] { controller().FillListboxWithSearchResult("%"); })();
    ASSERT_EQ(list()->RowCount(), kMillion);
    const double listed = bench::peakResidentMegabytes();
    const double allSettled = bench::residentMegabytes();
    untilPainted([&] { controller().FillListboxWithSearchResult("%Town2%"); })();
    EXPECT_EQ(list()->RowCount(), 277'681);
    untilPainted([&] { controller().FillListboxWithSearchResult("%Name123%"); })();
    EXPECT_EQ(list()->RowCount(), 2'219);
    std::printf("megabytes: %.1f started, %.1f at the peak of listing every address, %.1f once listed, %.1f at the "
                "peak of all steps, %.1f at their end\n",
                started, listed, allSettled, bench::peakResidentMegabytes(), bench::residentMegabytes());
    std::printf("peak megabytes: %.1f\n", bench::peakResidentMegabytes());
}

// Another program that writes one row in each statement, as python's sqlite3 does, into a million addresses: with the
// search index's triggers against the same inserts without them, each run in one transaction on a connection of its
// own, rolled back after it.
TEST_F(Records, RowsWrittenOneByOneIntoAMillionWithTheSearchIndex)
{
    addRecords(kMillion);
    ASSERT_EQ(count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%'"), 3);
    const QByteArray path = imDB::imDBProps->imDBFile.NativePath().toUtf8();
    const auto inserting = [&](bool withTheIndex) {
        return [&path, withTheIndex] {
            constexpr int kRows = 20'000;
            const sql::Engine& engine = sql::Engine::plain();
            sqlite3* database = nullptr;
            EXPECT_EQ(engine.open_v2(path, &database, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            const auto run = [&](const char* statement) {
                EXPECT_EQ(engine.exec(database, statement, nullptr, nullptr, nullptr), SQLITE_OK) << statement;
            };
            run("BEGIN");
            if (!withTheIndex) {
                for (const char* event : {"insert", "update", "delete"})
                    run(QByteArray("DROP TRIGGER im_trg_addresses_search_") + event);
            }
            sqlite3_stmt* insert = nullptr;
            EXPECT_EQ(engine.prepare_v2(database,
                                        "INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) VALUES (?, ?, "
                                        "?, ?)",
                                        -1, &insert, nullptr),
                      SQLITE_OK);
            const auto start = std::chrono::steady_clock::now();
            for (int row = 0; row < kRows; ++row) {
                const QByteArray name = "Py" + QByteArray::number(row);
                const QByteArray values[] = {name, "Thon", "Town" + QByteArray::number(row % 4001), name + ", Thon"};
                for (int value = 0; value < 4; ++value)
                    engine.bind_text64(insert, value + 1, values[value].constData(), values[value].size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
                EXPECT_EQ(engine.step(insert), SQLITE_DONE);
                engine.reset(insert);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            engine.finalize(insert);
            run("ROLLBACK");
            engine.close_v2(database);
            return seconds;
        };
    };
    const auto [with, without] = bench::fastestInTurns(inserting(true), inserting(false));
    std::printf("milliseconds for 20,000 inserts of a row each: %.1f with the search index, %.1f without\n",
                with * 1000, without * 1000);
    bench::report("records_rows_inserted_one_by_one_1000000_with_vs_without_search_index", with / without, 2);
}

TEST_F(Records, PicturesCostTheListNoMoreThanTheEngine)
{
    addRecords(10'000, 50'000);
    const Stepping base(baseQuery());
    base();
    const auto [list, engine] = bench::inTurns(untilPainted([&] { controller().FillListbox("50"); }), base);
    bench::report("records_list_with_pictures_vs_base", list / engine, 6);
}

TEST_F(Records, DeletingManyDoesNotScanTheLinksForEach)
{
    constexpr int kDeleted = 2000;
    constexpr int kRounds = 3;
    imDB::imGlobalPrefs->AllowDeleteRecord = false;
    // The records deleted have no links; those above them have one each while the links are there.
    constexpr int kLinkedFrom = 2 * kRounds * kDeleted;
    addRecords(kLinkedFrom + 90'000);
    int next = 1;
    const auto secondsToDeleteTheNext = [&] {
        QStringList ids;
        for (const int last = next + kDeleted; next < last; ++next)
            ids << QString::number(next);
        return bench::seconds([&] { EXPECT_EQ(controller().msql->Delete(ids).deleted, kDeleted); }, 1);
    };
    // The two take turns, each with the links as it counts them.
    double withoutLinks = std::numeric_limits<double>::max();
    double withLinks = withoutLinks;
    for (int round = 0; round < kRounds; ++round) {
        withoutLinks = std::min(withoutLinks, secondsToDeleteTheNext());
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 1 FROM im_addresses WHERE id > ?",
                {kLinkedFrom});
        ASSERT_EQ(count("im_link_adr_evt"), 90'000);
        withLinks = std::min(withLinks, secondsToDeleteTheNext());
        execute("DELETE FROM im_link_adr_evt");
    }
    std::printf("milliseconds: %.1f with the links against %.1f\n", withLinks * 1000, withoutLinks * 1000);
    bench::report("records_delete_90000_links_vs_none", withLinks / withoutLinks, 2);
}

// Both sizes take turns, by their databases.
TEST_F(Records, OpeningAndSavingDoNotGrow)
{
    constexpr int kRuns = 5;
    addRecords(1000);
    double few = secondsToOpenAndSave(kRuns);
    ASSERT_NO_FATAL_FAILURE(keepACopyAs("1000"));
    nameTheDatabase("100000");
    addRecords(kManyRecords - 1000);
    double many = secondsToOpenAndSave(kRuns);
    const auto measure = [&] { return secondsToOpenAndSave(kRuns); };
    ASSERT_NO_FATAL_FAILURE(twoMoreVisits("1000", few, measure, "100000", many, measure));
    std::printf("milliseconds: %.1f against %.1f\n", many * 1000, few * 1000);
    bench::report("records_open_and_save_100000_vs_1000", many / few, 1.5);
    EXPECT_EQ(count("im_addresses"), kManyRecords);
    EXPECT_EQ(value("SELECT City FROM im_addresses WHERE id = 500").StringValue(), QString::number(m_saves));
}

// The first rows of all addresses after a restart with the list kept sorted by its towns, by one header click before
// the restart, before the index of that sort is made: no fill since the start has shown where its first page ends.
// Against a general browser of the file that starts on the same table sorted by that column: it opens the file and
// steps the first page of the engine's own order of that column, on a connection of its own.
TEST_F(Records, AKeptSortAfterARestartAgainstTheBrowsersStart)
{
    addRecords(kMillion);
    constexpr int kCity = 3;
    const int delay = std::exchange(imUI_ToSQL::KeptSortIndexDelayMs, std::numeric_limits<int>::max());
    const auto showAll = [&] { controller().FillListboxWithSearchResult("%"); };
    showAll();
    list()->PressHeader(kCity);
    settle();
    while (list()->isFilling())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
    const auto townIndexes = [] {
        return value("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'im_addresses' AND "
                     "sql LIKE '%City%'")
            .IntegerValue();
    };
    const auto firstRowsAfterARestart = [&] {
        keepACopyAs("restart");
        EXPECT_EQ(townIndexes(), 0);
        const double seconds = secondsToFirstRows(showAll, 1);
        EXPECT_EQ(list()->CellTextAt(0, kCity), "Town0");
        while (list()->isFilling())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        return seconds;
    };
    const auto browsersStart = [&] {
        return bench::seconds(
            [] {
                const Stepping browser("SELECT " + kShownColumns + " FROM im_addresses ORDER BY City LIMIT 200");
                browser();
            },
            1);
    };
    const auto [keptSort, browser] = bench::fastestInTurns(firstRowsAfterARestart, browsersStart);
    imUI_ToSQL::KeptSortIndexDelayMs = delay;
    forgetTheSort();
    std::printf("milliseconds: the first rows of a kept sort by the towns after a restart %.1f, the browser's start "
                "%.1f\n",
                keptSort * 1000, browser * 1000);
    bench::report("records_kept_sort_after_a_restart_first_rows_vs_the_browsers_start", keptSort / browser, 1);
}
