#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/backend.h"
#include "core/db/schema/file_triggers.h"
#include "core/db/schema/schema.h"
#include "core/db/session/connection_properties.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/list_fill.h"
#include "model/lists/list_order.h"
#include "model/lists/module_list.h"
#include "model/records/record_fields.h"
#include "platform/base/guard.h"
#include "platform/base/language_order.h"
#include "platform/base/thread.h"
#include "platform/sql/sqlite_connection.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "support/another_process_read.h"
#include "support/failing_statement.h"
#include "support/personal_commit.h"
#include "support/records_fixture.h"
#include "support/stepped_feed_clock.h"
#include "windows/links/link.h"
#include "windows/lists/linked_list_sort.h"
#include "windows/lists/list_selection.h"
#include "windows/login/session/session_start.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"

#include <QCoreApplication>
#include <QSet>
#include <QTimer>
#include <QtWidgets/QApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <thread>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class Sorting : public RecordsTest {
protected:
    static constexpr int kCity = 3;

    // A long table of `count` addresses whose towns `town` gives for each number i of them; the last one's id, 30000,
    // makes the table a long one. Ägeri rising comes before bern, which the bytes of the texts order the other way
    // round; Zug is last.
    static void fillTheTowns(int count, const QString& town)
    {
        execute("DELETE FROM im_addresses");
        execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO im_addresses (id, LastName, FirstName, City) SELECT CASE i WHEN %1 THEN 30000 "
                        "ELSE i END, 'Name' || (i * 7 % 13), 'F', %2 FROM n")
                    .arg(count)
                    .arg(town));
    }

    // The ids that a statement reads, from its column `fromTheEnd` places from the last one.
    static QStringList idsRead(const QString& sql, int fromTheEnd)
    {
        QStringList ids;
        const auto found = imDB::connection().SelectSQL(sql);
        for (const RowSet& row : *found)
            ids << row.ColumnAt(found->ColumnCount() - fromTheEnd).StringValue();
        return ids;
    }

    void SetUp() override
    {
        RecordsTest::SetUp();
        imUI_ToSQL::KeptSortIndexDelayMs = 0;
        execute("INSERT INTO im_addresses (LastName, City) VALUES ('A', 'Zug'), ('B', 'Ägeri'), ('C', 'bern')");
    }

    void TearDown() override
    {
        if (std::exchange(recording, false))
            imDB::connection().BeforeStatement = nullptr;
        imUI_ToSQL::KeptSortIndexDelayMs = kKeptSortIndexDelayMs;
        RecordsTest::TearDown();
    }
    static inline const int kKeptSortIndexDelayMs = imUI_ToSQL::KeptSortIndexDelayMs;

    // From now on, every statement of the program's connection goes into `recorded`, until the test ends.
    void recordStatements()
    {
        recording = true;
        imDB::connection().BeforeStatement = [this](const QString& sql) { recorded << sql; };
    }
    QStringList recorded;
    bool recording = false;
    // However long a loaded machine takes.
    void allIn() const
    {
        waitUntilEnded([&] { return !list()->isFilling(); });
    }
    // Takes the events for as long, while many rests of the work behind the window pass.
    static void restsPass(std::chrono::milliseconds duration = std::chrono::seconds(1))
    {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Where a test needs an order that no index gives, the index that a long list's kept sort would get is refused.
    static bool makesKeptIndex(const QString& sql) { return sql.startsWith("CREATE INDEX") && sql.contains("_kept_"); }
    static void refuseKeptIndexes()
    {
        imDB::connection().BeforeStatement = [](const QString& sql) {
            if (makesKeptIndex(sql))
                throw DatabaseException("refused");
        };
    }
    // Every statement of the program's connection goes into `recorded` and the kept sorts' indexes are refused, until
    // what this answers is gone.
    [[nodiscard]] auto recordStatementsRefusingKeptIndexes()
    {
        imDB::connection().BeforeStatement = [this](const QString& sql) {
            if (makesKeptIndex(sql))
                throw DatabaseException("refused");
            recorded << sql;
        };
        return ScopeExit([] { imDB::connection().BeforeStatement = nullptr; });
    }
    // The ids of the rows that a fill shows first, as the list shows them, into `firstShown` whenever it is empty,
    // until what this answers is gone.
    [[nodiscard]] auto keepTheFirstShown(QStringList& firstShown)
    {
        const auto connection = list()->imRowsAdded.connect([this, &firstShown] {
            if (firstShown.isEmpty())
                firstShown = lists::allIds(*list()).mid(0, list()->arrivedRowCount());
        });
        return ScopeExit([this, connection] { list()->imRowsAdded.disconnect(connection); });
    }
    // 30,000 addresses in three towns, Ägeri the one that comes first rising and last falling, their last names made
    // by `lastName` of their number i; the kept sorts' indexes are refused, so that a header click reads the list
    // again.
    void addThreeTowns(const QString& lastName)
    {
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
                "INSERT INTO im_addresses (LastName, City) SELECT " +
                lastName + ", CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n");
        refuseKeptIndexes();
    }
    // Selects the first record in Ägeri and sorts the list by the town: the record's id.
    QString selectTheFirstInAegeriAndSortByTown()
    {
        const QString id = value("SELECT min(id) FROM im_addresses WHERE City = 'Ägeri'").StringValue();
        clickRecord(id);
        lists::clickHeader(list(), kCity);
        return id;
    }
    // Clicks the record's row, scrolled to it.
    void clickRecord(const QString& id)
    {
        const int row = int(lists::allIds(*list()).indexOf(id));
        list()->scrollToRow(row);
        lists::clickCell(list(), row);
    }

    // The login leaves the addresses' search index to be made behind the window, as where another program dropped one
    // of its triggers while the program was closed, with the table counted long from 3 rows on until `restore` is
    // gone; the list does not rest until a test shortens its rest. The trigger goes only once the program has
    // stopped: a rest of the session before, begun at its login, may come as the program stops, and would make the
    // trigger anew.
    [[nodiscard]] auto leaveTheSearchIndexBehindTheWindow()
    {
        const qint64 rows = std::exchange(imDB::FileTriggers::LongTableRows, 3);
        const auto file = imDB::imDBProps->imDBFile;
        stop();
        {
            SQLiteDatabase another;
            another.DatabaseFile = file;
            another.Connect();
            another.ExecuteSQL("DROP TRIGGER im_trg_addresses_search_update");
        }
        imUI_ToSQL::KeptSortIndexDelayMs = 3'600'000;
        start();
        return ScopeExit([rows] { imDB::FileTriggers::LongTableRows = rows; });
    }
    // Shows a long table of 300 events, their fees counting up to `fees` over and over, and answers the list's column
    // of the fee.
    int showLongEventsByFee(int fees)
    {
        execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO im_events (id, Title, Fee) SELECT CASE i WHEN 300 THEN 30000 ELSE i END, "
                        "'Course', i % %1 FROM n")
                    .arg(fees));
        showModule(imModul::event);
        for (const RecordField& field : records::listFields("event"))
            if (field.DBFieldName == "Fee")
                return field.ListColumnIdx;
        return -1;
    }
    static qint64 searchTriggers() { return count("sqlite_master WHERE name LIKE 'im_trg_addresses_search_%'"); }
    // Whether the index and its triggers are made and it has taken every record.
    static bool searchIndexMade()
    {
        return searchTriggers() == 3 && count("im_search_addresses_changed") == 0 &&
               !imDB::connection().WritesInBackground();
    }
    // The records that the index names by any of its terms.
    static qint64 indexedRecords()
    {
        execute("CREATE VIRTUAL TABLE IF NOT EXISTS temp.search_terms USING fts5vocab(main, im_search_addresses, "
                "instance)");
        return count("(SELECT DISTINCT doc FROM temp.search_terms)");
    }
    // Searches for `text` ("zug" by default), finds the addresses of those last names, and tells whether the search
    // asked the index for its candidates; a check of the index's own may ask it too.
    bool searchedByTheIndex(const QString& text = "zug", const std::vector<std::string>& lastNames = {"A"})
    {
        recorded.clear();
        controller().FillListboxWithSearchResult(text);
        allIn();
        EXPECT_EQ(column(0), lastNames);
        return recorded.filter("rowid IN (SELECT rowid FROM `im_search_addresses` WHERE `im_search_addresses` MATCH")
                   .size() > 0;
    }

    Ref<imListboxLinkData> linkedAddresses()
    {
        showModule(imModul::event);
        Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
        imLink::imLinkedDataboxFillList(imModul::event, imModul::address, "1");
        return controller().pLinkedListBox();
    }
    // The three addresses linked to an event, as its linked list shows them, and the column of their last names.
    std::pair<Ref<imListboxLinkData>, int> linkedToACourse()
    {
        execute("INSERT INTO im_events (Title) VALUES ('Course')");
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 1), (1, 1), (3, 1)");
        const auto linked = linkedAddresses();
        return {linked,
                int(imUI::imLinkedListSort::imFieldKeys(*linked).indexOf(QRegularExpression(".*:LastName:.*")))};
    }
};

TEST_F(Sorting, AHeaderSortsTurnsAndIsRememberedAcrossARestart)
{
    listAll();
    lists::clickHeader(list(), kCity);
    EXPECT_THAT(column(kCity), ElementsAre("Ägeri", "bern", "Zug"));
    lists::clickHeader(list(), kCity);
    EXPECT_THAT(column(kCity), ElementsAre("Zug", "bern", "Ägeri"));

    restart();
    listAll();
    EXPECT_THAT(column(kCity), ElementsAre("Zug", "bern", "Ägeri"));
    EXPECT_EQ(list()->HeadingIndex(), kCity);
}

TEST_F(Sorting, TheWindowAnswersWhileAHeaderPressIsStored)
{
    listAll();
    const WhileThePersonalSettingsAreCommitted commit([] {});
    lists::clickHeader(list(), kCity);
    commit.awaitWrites();
    EXPECT_TRUE(commit.answeredInTime) << "the window's thread waited for the commit";
    EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
    EXPECT_THAT(column(kCity), ElementsAre("Ägeri", "bern", "Zug"));
    EXPECT_THAT(commit.stored("MainListSortSettings"), HasSubstr(R"("direction":"ascending")"));
    EXPECT_THAT(messages(), IsEmpty());
}

// The press gives the window back with the list sorted before the settings are taken: they are read and written in an
// event of their own after it, which stores the sort.
TEST_F(Sorting, APressGivesTheWindowBackBeforeItsSettingsAreTaken)
{
    listAll();
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    Database& personal = WhileThePersonalSettingsAreCommitted::personal();
    std::atomic<int> onTheWindowsThread = 0;
    personal.BeforeStatement = [&](const QString&) { onTheWindowsThread += isMainThread() ? 1 : 0; };
    const ScopeExit unhook([&] { personal.BeforeStatement = nullptr; });
    list()->PressHeader(kCity);
    EXPECT_EQ(onTheWindowsThread, 0) << "the press took the settings before it returned";
    EXPECT_THAT(column(kCity), ElementsAre("Ägeri", "bern", "Zug"));
    EXPECT_TRUE(imDB::SUPRT->WritesWaiting());
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    EXPECT_THAT(WhileThePersonalSettingsAreCommitted::stored("MainListSortSettings"),
                HasSubstr(R"("direction":"ascending")"));
}

// A second press while the first is committed turns the list at once; its sort is committed after the first, beside
// the events as well, so that the file ends with the last press.
TEST_F(Sorting, APressWhileTheLastIsStoredTurnsTheListAndIsStoredAfterIt)
{
    listAll();
    const WhileThePersonalSettingsAreCommitted commit([&] { lists::clickHeader(list(), kCity); });
    lists::clickHeader(list(), kCity);
    commit.awaitWrites();
    ASSERT_TRUE(commit.answeredInTime);
    EXPECT_EQ(commit.commits, 2);
    EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
    EXPECT_THAT(column(kCity), ElementsAre("Zug", "bern", "Ägeri"));
    EXPECT_THAT(commit.stored("MainListSortSettings"), HasSubstr(R"("direction":"descending")"));

    restart();
    listAll();
    EXPECT_THAT(column(kCity), ElementsAre("Zug", "bern", "Ägeri"));
}

// The windows take their input meanwhile: a session ended during the commit, as by opening another database, leaves
// the sort stored and no failure.
TEST_F(Sorting, ASessionEndedWhileAHeaderPressIsStoredLeavesTheSortStored)
{
    listAll();
    const WhileThePersonalSettingsAreCommitted commit([] { login::abandonSession(); });
    EXPECT_NO_THROW(lists::clickHeader(list(), kCity));
    commit.awaitWrites();
    ASSERT_TRUE(commit.answeredInTime);
    EXPECT_FALSE(App().imSessionReady);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_THAT(commit.stored("MainListSortSettings"), HasSubstr(R"("direction":"ascending")"));
}

// The database's order, a header sort and the linked list agree, in the order of the user's language; the switch for
// the quick sort keeps the plain order, in which letters with accents come after Z.
TEST_F(Sorting, NamesSortInTheUsersLanguageUnlessTheQuickSortIsOn)
{
    execute("DELETE FROM im_addresses");
    addAddresses({"Zbinden", "Öztürk", "dell'Acqua", "Ångström", "Oberli", "Ščerbakov", "Aebi"});
    execute("INSERT INTO im_events (Title) VALUES ('Course')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 1 FROM im_addresses");
    const auto inOrder = ElementsAre("Aebi", "Ångström", "dell'Acqua", "Oberli", "Öztürk", "Ščerbakov", "Zbinden");
    const auto linkedNames = [&] {
        const auto linked = linkedAddresses();
        const QStringList keys = imUI::imLinkedListSort::imFieldKeys(*linked);
        return lists::column(linked, int(keys.indexOf(QRegularExpression(".*:LastName:.*"))));
    };

    listAll();
    EXPECT_THAT(column(0), inOrder);
    lists::clickHeader(list(), 0);
    EXPECT_THAT(column(0), inOrder);
    EXPECT_THAT(linkedNames(), inOrder);

    imDB::SUPRT->DoQuickSort = true;
    imDB::SUPRT->MainListSortSettings.clear();
    showModule(imModul::address);
    listAll();
    EXPECT_THAT(column(0), ElementsAre("Aebi", "Oberli", "Zbinden", "dell'Acqua", "Ångström", "Öztürk", "Ščerbakov"));
}

// A kept sort of a text column comes from the engine in its order, so that the first page shows while the rest is
// read, instead of the list waiting for every row to sort them itself; so does a header click on a long list. Where
// no index walks in that order, the window does not wait for the engine's sort.
TEST_F(Sorting, AKeptSortAndAHeaderClickOnALongListAreTheEnginesOrder)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, FirstName, City) SELECT 'Name' || (i % 97), 'First' || i, "
            "CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n");
    const auto isSortedBy = [&](int column, bool descending) {
        const auto cells = lists::column(list(), column);
        auto expected = cells;
        std::ranges::stable_sort(expected, [&](const std::string& a, const std::string& b) {
            const int order = text::LanguageOrder::user().compare(QString::fromStdString(a), QString::fromStdString(b));
            return descending ? order > 0 : order < 0;
        });
        return cells == expected;
    };
    refuseKeptIndexes();
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    listAll();
    {
        // The rows of each click are held until the checks of its first page, where the window's turns of the click
        // could take every row of a fast reader.
        std::optional<HeldFeed> held(std::in_place);
        lists::clickHeader(list(), kCity);
        EXPECT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->CellTextAt(0, kCity), "Ägeri");
        held.emplace();
        lists::clickHeader(list(), kCity);
        EXPECT_TRUE(list()->isFilling());
    }
    EXPECT_EQ(list()->HeadingIndex(), kCity);
    EXPECT_TRUE(isSortedBy(kCity, true));

    // No index gives that order: the engine reads the rows on its thread while the window goes on, and the first row
    // is selected once it comes.
    restart();
    refuseKeptIndexes();
    {
        // The switch to the list takes the window's events, in which a fast reader's rows could all come.
        const HeldFeed held;
        listAll();
        EXPECT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->arrivedRowCount(), 0);
    }
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }));
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    EXPECT_EQ(list()->HeadingIndex(), kCity);
    EXPECT_EQ(list()->ColumnSortDirectionAt(kCity), ListSortDirection::Descending);
    EXPECT_TRUE(isSortedBy(kCity, true));
    EXPECT_EQ(list()->RowCount(), 30003);

    // So does a search of a long table, whose first rows in order may lie anywhere in it; the rows that come later
    // leave the selection alone. Its parts are read side by side, and may all be in before the window looks, on a
    // machine of many cores: the search's reader is not held to be slower than the window here.
    controller().FillListboxWithSearchResult("%Name5%");
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }));
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    list()->SetSelectedRowIndex(1);
    EXPECT_EQ(list()->RowCount(), 310 + 10 * 309);
    EXPECT_EQ(list()->SelectedRowIndex(), 1);
    EXPECT_TRUE(isSortedBy(kCity, true));

    // A number column as well, with the cells that show no number last; once they are in, the list warns of them as
    // its own sort would, the first time in a run, which a test that ran before in this process may have been.
    lists::warnAgainOfCellsThatShowNoNumber();
    constexpr int kPhone = 5;
    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET SortType = 'number' WHERE ScreenFieldName = 'imTF_adr_Phone'");
    imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    execute("UPDATE im_addresses SET Phone = CASE id % 4 WHEN 0 THEN 'abc' WHEN 1 THEN '-3' ELSE id END");
    listAll();
    {
        const HeldFeed held;
        lists::clickHeader(list(), kPhone);
        EXPECT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->CellTextAt(0, kPhone), "-3");
    }
    EXPECT_EQ(list()->CellTextAt(list()->RowCount() - 1, kPhone), "abc");
    EXPECT_EQ(list()->CellTextAt(list()->RowCount() / 2, kPhone), "15002");
    allIn();
    settle();
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("Invalid numeric values are sorted separately as text.")));
}

// A fill whose statement cannot be built, as one of ids that are no numbers, leaves the list empty and without a
// statement: a header click on the many rows that a script then adds sorts them, where it went to read the list before
// again, found no statement, and left them as they were; a refresh leaves them.
TEST_F(Sorting, AFillWhoseStatementCannotBeBuiltKeepsNoneOfTheListBefore)
{
    listAll();
    allIn();
    ASSERT_EQ(list()->RowCount(), 3);
    controller().FillListboxForID("1,x");
    ASSERT_EQ(list()->RowCount(), 0);
    constexpr int kAdded = 20'000;
    for (int row = 0; row < kAdded; ++row)
        list()->AddRow({"Added", "", "", QString("Town %1").arg(6 - row % 7)});
    lists::clickHeader(list(), kCity);
    EXPECT_TRUE(waitUntil([&] { return list()->CellTextAt(0, kCity) == "Town 0"; }));
    EXPECT_EQ(list()->CellTextAt(kAdded - 1, kCity), "Town 6");
    EXPECT_EQ(list()->RowCount(), kAdded);
    controller().FillListboxRefresh();
    EXPECT_EQ(list()->RowCount(), kAdded);
}

// A header click that reads a long list again in its new order keeps what the user selected, as the list's own sort
// does: once every row is in, the records selected are selected where they went, and a Shift+click goes on from the
// record clicked last, not from the first row nor from the lowest selected one. So does a Select All.
TEST_F(Sorting, AHeaderClickOnALongListKeepsTheSelectedRecordsAndTheShiftAnchor)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, FirstName, City) SELECT 'Name' || (i % 97), 'First' || i, "
            "CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n");
    refuseKeptIndexes();
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const auto rowOf = [&](const QString& id) { return int(lists::allIds(*list()).indexOf(id)); };
    // Rows clicked in turn, the later ones with Ctrl; the last is the anchor. They are of towns other than the first in
    // order, whose records go past every row of the first once sorted by the town: the first and the second such row
    // from the third row on.
    const std::vector<int> cases[] = {{0}, {1, 0}, {0, 1}};
    for (const std::vector<int>& clicks : cases) {
        SCOPED_TRACE(clicks.size() == 1 ? "one record" : "two, the anchor the " + std::to_string(clicks.back()));
        imDB::SUPRT->MainListSortSettings.clear();
        listAll();
        allIn();
        std::vector<int> others;
        for (int row = 2; others.size() < 2; ++row)
            if (list()->CellTextAt(row, kCity) != "Ägeri")
                others.push_back(row);
        for (const int click : clicks)
            lists::clickCell(list(), others[size_t(click)], -1,
                             click == clicks.front() ? Qt::NoModifier : Qt::ControlModifier);
        QStringList selected = lists::selectedIds(*list());
        ASSERT_EQ(selected.size(), std::ssize(clicks));
        const QString anchor = list()->rowTagID(others[size_t(clicks.back())]);
        {
            // The records selected come again in rows still to come, where the click's turns could take every row.
            const HeldFeed held;
            lists::clickHeader(list(), kCity);
            EXPECT_TRUE(list()->isFilling());
        }
        allIn();
        settle();
        QStringList kept = lists::selectedIds(*list());
        selected.sort();
        kept.sort();
        EXPECT_EQ(kept, selected);
        const int went = rowOf(anchor);
        EXPECT_GT(went, 10'000);

        lists::clickCell(list(), 15, -1, Qt::ShiftModifier);
        std::vector<int> range(size_t(went - 15 + 1));
        std::iota(range.begin(), range.end(), 15);
        EXPECT_EQ(list()->selectedRows(), range);
    }

    press(Qt::Key_A, Qt::ControlModifier);
    lists::clickHeader(list(), kCity);
    allIn();
    EXPECT_EQ(list()->SelectedRowCount(), 30'003);
}

// The first row that a fill selected of itself is no record that the user chose: a header click on a long list, which
// reads the rows again in the new order, selects its own first row as a fresh fill does and keeps it, where before the
// record of the old first row was selected again once its row came, far down, and the first row in view lost its
// selection. The first record in the list's order is in the town that comes last, in either direction.
TEST_F(Sorting, AHeaderClickOnALongListKeepsTheFirstRowThatTheFillSelected)
{
    addThreeTowns("'Name' || i");
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        imDB::SUPRT->MainListSortSettings.clear();
        execute(QString("UPDATE im_addresses SET City = '%1' WHERE LastName = 'A'").arg(descending ? "Ägeri" : "Zug"));
        listAll();
        allIn();
        settle();
        ASSERT_EQ(list()->rowTagID(0), "1");
        ASSERT_EQ(list()->selectedRows(), std::vector{0});
        {
            const HeldFeed held;
            lists::clickHeader(list(), kCity);
            if (descending)
                lists::clickHeader(list(), kCity);
            EXPECT_TRUE(list()->isFilling());
        }
        allIn();
        settle();
        EXPECT_EQ(list()->ColumnSortDirectionAt(kCity),
                  descending ? ListSortDirection::Descending : ListSortDirection::Ascending);
        EXPECT_NE(list()->rowTagID(0), "1");
        EXPECT_EQ(list()->selectedRows(), std::vector{0});
    }
}

// The records kept are looked for in each page of rows as it comes: one whose row comes early is selected then, while
// the rest still come, and a second header click before its row has come keeps it as well, not the first row that
// the list has selected meanwhile.
TEST_F(Sorting, AHeaderClickOnALongListSelectsTheRecordAgainAsItsRowComes)
{
    addThreeTowns("'Name'");
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    listAll();
    allIn();
    // The 301st of the records in Ägeri, the first town in order, whose ties keep the order of their ids.
    const QString id =
        value("SELECT id FROM im_addresses WHERE City = 'Ägeri' ORDER BY id LIMIT 1 OFFSET 300").StringValue();
    const int row = int(lists::allIds(*list()).indexOf(id));
    ASSERT_GT(row, 0);
    list()->scrollToRow(row);
    lists::clickCell(list(), row);
    {
        // A slice takes as many rows however loaded the machine: the row comes well before the last.
        const SteppedFeedClock clock(std::chrono::milliseconds(1));
        lists::clickHeader(list(), kCity);
        ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 300; }, 20000));
        ASSERT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->selectedRows(), std::vector{300});
        EXPECT_EQ(list()->rowTagID(300), id);

        // Descending, the record comes among the last: no other row is selected meanwhile, and the list tells of no
        // change of its selection, which the linked views, the list's script and the commands follow, until the
        // record is selected again.
        int told = 0;
        const auto counting = list()->SelectionChanged.connect([&] { ++told; });
        const ScopeExit stopCounting([&] { list()->SelectionChanged.disconnect(counting); });
        lists::clickHeader(list(), kCity);
        ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 300; }, 20000));
        ASSERT_TRUE(list()->isFilling());
        EXPECT_EQ(list()->SelectedRowIndex(), -1);
        EXPECT_EQ(told, 0);
        lists::clickHeader(list(), kCity);
        ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 20000));
    }
    allIn();
    EXPECT_EQ(list()->ColumnSortDirectionAt(kCity), ListSortDirection::Ascending);
    EXPECT_EQ(lists::selectedIds(*list()), QStringList{id});
    EXPECT_EQ(list()->SelectedRowIndex(), 300);
}

// The record selected before a header click is in view after it, wherever its row went: where the list sorts its rows
// at once, where it sorts them behind the window, and where it reads them again in the new order.
TEST_F(Sorting, TheSelectedRecordIsInViewWhereverAHeaderClickTookItsRow)
{
    for (const int rows : {3'000, DesktopListBox::kSortsBehindFrom + 2'000, lists::kEngineSortsFrom + 10'000}) {
        SCOPED_TRACE(rows);
        execute("DELETE FROM im_addresses WHERE LastName LIKE 'Name%'");
        execute(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                        "INSERT INTO im_addresses (LastName, City) SELECT 'Name' || i, "
                        "CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n")
                    .arg(rows));
        imDB::SUPRT->MainListSortSettings.clear();
        listAll();
        allIn();
        // A row near the top in Zug, the town that comes last; not the first, which the fill selected itself.
        int shown = 1;
        while (list()->CellTextAt(shown, kCity) != "Zug")
            ++shown;
        const QString id = list()->rowTagID(shown);
        lists::clickCell(list(), shown);
        ASSERT_EQ(lists::selectedIds(*list()), QStringList{id});
        lists::clickHeader(list(), kCity);
        allIn();
        waitUntilEnded([&] { return !list()->isSortingBehind(); });
        settle();
        ASSERT_EQ(lists::selectedIds(*list()), QStringList{id});
        const int row = list()->SelectedRowIndex();
        EXPECT_GT(row, rows / 2);
        EXPECT_TRUE(QRect({}, list()->Bounds().size()).contains(list()->cellBounds(row, 0)))
            << "row " << row << " of the list shown from " << list()->ScrollPosition();
    }
}

// Until the record selected before a header click has its row again, nothing else is selected, and a command on the
// selection acts on that record, after the rows up to it: Return opens it, Modify begins its edit, where before they
// took the new first row that the fill had selected meanwhile.
TEST_F(Sorting, ACommandWhileAHeaderClickReadsTheListAgainActsOnTheRecordThatWasSelected)
{
    addThreeTowns("'Name' || i");
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const struct {
        const char* command;
        std::function<void()> give;
        bool edits;
    } cases[] = {
        {"Return", [] { mainWindow::openSelectedRecord(*Main::WindowMain); }, false},
        {"Modify", [] { imMenuToolbarActions::imEditModify(); }, true},
    };
    for (const auto& [command, give, edits] : cases) {
        SCOPED_TRACE(command);
        imDB::SUPRT->MainListSortSettings.clear();
        if (!Main::WindowMain->imDataBox1->imIsListView())
            imMenuToolbarActions::imSwitchDetailAndListView();
        ASSERT_TRUE(Main::WindowMain->imDataBox1->imIsListView());
        listAll();
        allIn();
        // Ägeri comes first rising and last falling.
        const QString id = selectTheFirstInAegeriAndSortByTown();
        allIn();
        ASSERT_EQ(lists::selectedIds(*list()), QStringList{id});
        {
            const SteppedFeedClock clock(std::chrono::milliseconds(1));
            lists::clickHeader(list(), kCity);
            ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 20000));
            ASSERT_TRUE(list()->isFilling());
            EXPECT_EQ(list()->SelectedRowIndex(), -1);
            EXPECT_TRUE(imUI::imState->EditingOK(imUI::imBox::dataBox));
            give();
        }
        EXPECT_EQ(lists::selectedIds(*list()), QStringList{id});
        EXPECT_EQ(QString::number(controller().shownID()), id);
        EXPECT_EQ(imUI::imState->IsEditMode(), edits);
        if (edits)
            imMenuToolbarActions::imEditCancel();
    }
}

// A user who scrolls while a long list is read again in its new order stays where they scrolled to when the record
// selected before is selected again.
TEST_F(Sorting, AListScrolledWhileAHeaderClickReadsItAgainStaysWhereItWasScrolledTo)
{
    addThreeTowns("'Name'");
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    listAll();
    allIn();
    // Ägeri comes first rising and last falling.
    const QString id = selectTheFirstInAegeriAndSortByTown();
    allIn();
    {
        const SteppedFeedClock clock(std::chrono::milliseconds(1));
        lists::clickHeader(list(), kCity);
        ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 300; }, 20000));
        ASSERT_TRUE(list()->isFilling());
        ASSERT_EQ(list()->SelectedRowIndex(), -1) << "the record came before the list was scrolled";
        list()->SetScrollPosition(50);
    }
    allIn();
    EXPECT_EQ(lists::selectedIds(*list()), QStringList{id});
    EXPECT_EQ(list()->ScrollPosition(), 50);
}

// Where the record selected before a header click is gone when the list is read again, as another program deleted it,
// the list selects its new first row once the rest has come, as a fresh fill does; a command given in the moment
// before takes that row for none that the user chose: Return opens nothing, Modify edits nothing, Delete asks about
// nothing and Duplicate copies nothing, where each took the new first row.
TEST_F(Sorting, ACommandWhileAHeaderClickReadsTheListAgainTakesNoOtherRecordForTheOneThatHasGone)
{
    addThreeTowns("'Name' || i");
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const struct {
        const char* command;
        std::function<void()> give;
    } cases[] = {
        {"Return", [] { mainWindow::openSelectedRecord(*Main::WindowMain); }},
        {"Modify", [] { imMenuToolbarActions::imEditModify(); }},
        {"Delete", [] { imMenuToolbarActions::imEditDelete(); }},
        {"Duplicate", [] { imMenuToolbarActions::imEditDuplicate(); }},
    };
    for (const auto& [command, give] : cases) {
        SCOPED_TRACE(command);
        imDB::SUPRT->MainListSortSettings.clear();
        if (!Main::WindowMain->imDataBox1->imIsListView())
            imMenuToolbarActions::imSwitchDetailAndListView();
        listAll();
        allIn();
        const QString id =
            value("SELECT min(id) FROM im_addresses WHERE City = 'Ägeri' AND LastName LIKE 'Name%'").StringValue();
        clickRecord(id);
        const qint64 shown = controller().shownID();
        execute("DELETE FROM im_addresses WHERE id = ?", {id});
        const qint64 stored = count("im_addresses");
        {
            const SteppedFeedClock clock(std::chrono::milliseconds(1));
            lists::clickHeader(list(), kCity);
            ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 20000));
            ASSERT_TRUE(list()->isFilling());
            give();
        }
        allIn();
        EXPECT_EQ(list()->SelectedRowIndex(), 0) << "as a fresh fill";
        EXPECT_THAT(messages(), IsEmpty());
        EXPECT_TRUE(imUI::isBrowsing());
        EXPECT_TRUE(Main::WindowMain->imDataBox1->imIsListView());
        EXPECT_EQ(controller().shownID(), shown);
        EXPECT_EQ(count("im_addresses"), stored);
        if (!imUI::isBrowsing())
            imMenuToolbarActions::imEditCancel();
        messages();
    }
}

// The sort of an encrypted file stays in memory, where a sort of every row of a long list would take as much again as
// the list. There the list's own order walks its index, and any other order, or a search, sorts only the ids by the
// terms of the order and reads the rows by their ids, in exactly the order of a plain file, which scans and sorts
// every row through temporary files: the list's own order and a search in it, header clicks, a kept sort and a search
// under it, with ties, cells empty and missing, and letters with accents and of either case.
TEST_F(Sorting, AnEncryptedFileSortsALongListByTheIdsAlone)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
            "INSERT INTO im_addresses (LastName, FirstName, City) SELECT 'Name' || (i % 97), 'First' || i, "
            "CASE i % 7 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' WHEN 2 THEN 'bern' WHEN 3 THEN '' WHEN 4 THEN NULL "
            "WHEN 5 THEN 'Bern' ELSE 'Town' || (i * 31 % 401) END FROM n");
    QStringList statements;
    const auto orders = [&] {
        QStringList ids;
        const auto listed = [&] { ids << lists::allIds(*list()).join(' '); };
        statements.clear();
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            if (makesKeptIndex(sql))
                throw DatabaseException("refused");
            statements << sql;
        };
        imDB::SUPRT->MainListSortSettings.clear();
        listAll();
        listed();
        controller().FillListboxWithSearchResult("%Name5%");
        listed();
        listAll();
        for (int click = 0; click < 2; ++click) {
            lists::clickHeader(list(), kCity);
            listed();
        }
        listAll();
        listed();
        controller().FillListboxWithSearchResult("%Name5%");
        listed();
        imDB::connection().BeforeStatement = nullptr;
        return ids;
    };
    // The reads of every row in an order, of their ids or of the rows themselves.
    // A name's order is that of its keys, where its index in the language's order has them; a search's read of every
    // row sorts by them too, and another read of every row by the collation of the name's text, of which the key is
    // made.
    const auto reads = [&](const QString& columns, const QString& order) {
        const QString keyed = QString(order).replace("LastName", "`order_LastName`");
        const QString searched = " ORDER BY +coalesce(" + keyed.mid(1) + ", ";
        const QString asText = keyed != order ? " ORDER BY +CAST(`" + order.mid(1) + "` AS TEXT) COLLATE" : QString();
        return std::ranges::count_if(statements, [&](const QString& sql) {
            return sql.startsWith("SELECT " + columns + " FROM") &&
                   (sql.contains(" ORDER BY " + order + " COLLATE") || (!asText.isEmpty() && sql.contains(asText)) ||
                    (keyed != order && sql.contains(" ORDER BY " + keyed + ",")) ||
                    (keyed != order && order.startsWith(u'+') && sql.contains(searched))) &&
                   !sql.contains("LIMIT");
        });
    };
    const QString wholeRows = "LastName,FirstName,Organisation,City,EmailAddress,Phone,id,Linkbox";

    const QStringList plain = orders();
    ASSERT_EQ(plain.size(), 6);
    EXPECT_EQ(plain[0].count(u' ') + 1, 24003);
    EXPECT_EQ(plain[5].count(u' ') + 1, 248 + 10 * 247);
    EXPECT_EQ(reads(wholeRows, "+LastName"), 3);
    EXPECT_EQ(reads(wholeRows, "+City"), 4);
    EXPECT_EQ(reads("id", "+LastName") + reads("id", "+City"), 0);

    dynamic_cast<SQLiteDatabase&>(imDB::connection()).Encrypt("a key");
    const QStringList encrypted = orders();
    EXPECT_EQ(reads(wholeRows, "LastName"), 2);
    EXPECT_EQ(reads("id", "+LastName"), 1);
    EXPECT_EQ(reads("id", "+City"), 4);
    EXPECT_EQ(reads(wholeRows, "+LastName") + reads(wholeRows, "+City") + reads(wholeRows, "City"), 0);
    for (int read = 0; read < plain.size(); ++read)
        EXPECT_TRUE(encrypted[read] == plain[read]) << "read " << read;
}

// Where no index gives a kept sort's order, a long table's first page comes from a read of its own, which the engine
// sorts for its LIMIT alone, beside a read of every row, which passes over that page's rows in their places. Together
// they are the rows of the list's own sort in both directions, with ties across the page's edge, and a record that
// another connection writes while the list fills neither goes missing nor comes twice, each in its place.
TEST_F(Sorting, AKeptSortThatNoIndexGivesJoinsItsOwnFirstPageAndTheRest)
{
    // Runs of 150 rows alike in City and names, one across the 200th row; the largest id makes the table a long one.
    execute("DELETE FROM im_addresses");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (id, LastName, FirstName, City) SELECT CASE i WHEN 900 THEN 30000 ELSE i END, "
            "'Name' || (i % 2), 'F', CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n");
    recordStatements();
    const auto readsItsFirstPage = [&] {
        return std::ranges::any_of(recorded, [](const QString& sql) {
            return sql.startsWith("SELECT ") &&
                   (sql.contains("City COLLATE") || sql.contains("ORDER BY `order_kept`")) &&
                   sql.endsWith(" LIMIT 200");
        });
    };
    listAll();
    allIn();
    for (const auto direction : {ListSortDirection::Ascending, ListSortDirection::Descending}) {
        SCOPED_TRACE(direction == ListSortDirection::Ascending ? "ascending" : "descending");
        // A list this short sorts itself.
        lists::clickHeader(list(), kCity);
        ASSERT_FALSE(list()->isFilling());
        ASSERT_EQ(list()->ColumnSortDirectionAt(kCity), direction);
        const QStringList ownOrder = lists::allIds(*list());
        ASSERT_EQ(ownOrder.size(), 900);

        recorded.clear();
        listAll();
        allIn();
        EXPECT_TRUE(readsItsFirstPage()) << recorded.join("\n").toStdString();
        EXPECT_EQ(lists::allIds(*list()).join(' ').toStdString(), ownOrder.join(' ').toStdString());
    }

    // Another connection adds a record to the first page, removes one of it, and moves one out of it and one into it,
    // once the first page's read has begun and before the rest's.
    const QString firstPageCity = list()->CellTextAt(0, kCity);
    const QStringList shown = lists::allIds(*list());
    const QStringList changes{
        "INSERT INTO im_addresses (LastName, FirstName, City) VALUES ('Aaron', 'F', '" + firstPageCity + "')",
        "DELETE FROM im_addresses WHERE id = " + shown[3],
        "UPDATE im_addresses SET City = 'Ägeri' WHERE id = " + shown[5],
        "UPDATE im_addresses SET City = '" + firstPageCity + "', LastName = 'A' WHERE id = " + shown.last(),
    };
    bool written = false;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        recorded << sql;
        if (sql.contains("ORDER BY +") && !written) {
            written = true;
            SQLiteDatabase other;
            other.DatabaseFile = imDB::imDBProps->imDBFile;
            other.Connect();
            for (const QString& change : changes)
                other.ExecuteSQL(change);
        }
    };
    recorded.clear();
    listAll();
    allIn();
    ASSERT_TRUE(written);
    EXPECT_TRUE(readsItsFirstPage());
    const QStringList stored = rows("SELECT id FROM im_addresses");
    ASSERT_EQ(stored.size(), 900);
    expectEachListedOnce(QSet<QString>(stored.begin(), stored.end()));
    // The first page was read before the write and the rest after it: the list ends as a fresh fill shows the file,
    // the new record in its place on the first page.
    const QStringList ids = lists::allIds(*list());
    EXPECT_LT(ids.indexOf(rows("SELECT id FROM im_addresses WHERE LastName = 'Aaron'").value(0)), 200);
    imDB::connection().BeforeStatement = nullptr;
    listAll();
    allIn();
    EXPECT_EQ(ids, lists::allIds(*list()));
}

// Where no index gives a kept sort's order, a long table's first page is found among the first thousand rows by the
// kept column alone: the rows of the last town among them are left out, as more of it may lie beyond, and where that
// leaves less than a page, as where the first town or the empty ones are that many, the page is read again by the
// town and the names. Each read gives the list's first rows in its order, and the list shows them at once.
TEST_F(Sorting, AKeptSortThatNoIndexGivesFindsItsFirstPageByItsColumnAlone)
{
    imUI_ToSQL::KeptSortIndexDelayMs = 3'600'000;
    fillTheTowns(2000, "CASE WHEN i <= 100 THEN 'Ägeri' WHEN i <= 1600 THEN 'bern' ELSE 'Zug' END");
    const auto forget = recordStatementsRefusingKeptIndexes();
    QStringList firstShown;
    const auto disconnect = keepTheFirstShown(firstShown);
    const auto sortedByTown = [&](ListSortDirection direction) {
        listAll();
        allIn();
        // A list this short sorts itself.
        while (list()->SortingColumn() != kCity || list()->ColumnSortDirectionAt(kCity) != direction)
            lists::clickHeader(list(), kCity);
        EXPECT_FALSE(list()->isFilling());
        return lists::allIds(*list());
    };
    // The rows that each read of the first page gave, of the list in its own sort.
    const auto firstPagesOf = [&](const QStringList& ownOrder) {
        recorded.clear();
        firstShown.clear();
        listAll();
        allIn();
        EXPECT_EQ(lists::allIds(*list()).join(' ').toStdString(), ownOrder.join(' ').toStdString());
        EXPECT_EQ(firstShown, ownOrder.mid(0, firstShown.size()));
        std::vector<qsizetype> pages;
        for (const QString& sql : recorded.filter("AS byLeadingTerms")) {
            const QStringList page = idsRead(sql, 2);
            EXPECT_EQ(page, ownOrder.mid(0, page.size())) << sql.toStdString();
            pages.push_back(page.size());
        }
        return pages;
    };
    struct Case {
        const char* what;
        const char* change;
        ListSortDirection direction;
        // The rows of each read of the first page by the kept column.
        std::vector<qsizetype> pages;
    };
    const Case cases[] = {
        {"a first town shorter than a page, the next one beyond the thousand",
         "",
         ListSortDirection::Ascending,
         {100, 200}},
        {"the last town first", "", ListSortDirection::Descending, {200}},
        {"more empty ones than a thousand",
         "UPDATE im_addresses SET City = NULL WHERE City = 'bern'",
         ListSortDirection::Ascending,
         {0, 200}},
        {"the empty ones last", "", ListSortDirection::Descending, {200}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        if (*each.change)
            execute(each.change);
        const QStringList ownOrder = sortedByTown(each.direction);
        ASSERT_EQ(ownOrder.size(), 2000);
        EXPECT_EQ(firstPagesOf(ownOrder), each.pages);
    }
}

// Where no index gives a kept sort's order, a long table's first thousand rows by the kept column are sought in parts
// of the table side by side, each keeping its own first thousand, and the page is found among the rows that they
// gave: it is the page of the whole table's first thousand, the ties of the last town left out, and where that comes
// short the page is read again as before. The list shows the same first rows and the same list as a read of the whole
// table does, whichever town each part holds most of, and also where the part of the highest ids, which holds only
// the last record, holds the first row. The reader runs the parts and then the page among the ids that they gave, and
// not the scan of the whole table that those stand for.
TEST_F(Sorting, AKeptSortThatNoIndexGivesFindsItsFirstPageInPartsAsInOne)
{
    imUI_ToSQL::KeptSortIndexDelayMs = 3'600'000;
    // Each town in every part but the last, which holds only the record of the id 30000.
    fillTheTowns(12000, "CASE WHEN i % 29 = 0 THEN 'Ägeri' WHEN i % 2 = 0 OR i > 9000 THEN 'bern' ELSE 'Zug' END");
    const auto forget = recordStatementsRefusingKeptIndexes();
    QStringList firstShown;
    const auto disconnect = keepTheFirstShown(firstShown);
    struct Reads {
        // Of the first page by the kept column: the gathered read's rows where there is one, and the others'.
        bool wasGathered = false;
        QStringList gathered;
        std::vector<QStringList> pages;
        qsizetype parts = 0;
        QStringList firstShown;
        QStringList all;
    };
    const auto fill = [&](qint64 inPartsFrom) {
        const qint64 before = std::exchange(lists::searchedInPartsFrom, inPartsFrom);
        const ScopeExit restore([before] { lists::searchedInPartsFrom = before; });
        // A write in between, so that the fill does not read its page by the ids of the last one's.
        execute("UPDATE im_addresses SET FirstName = 'F' WHERE id = 1");
        recorded.clear();
        firstShown.clear();
        const sql::StatementsPrepared prepared;
        listAll();
        allIn();
        Reads reads{.firstShown = firstShown, .all = lists::allIds(*list())};
        const QStringList ran = prepared.texts();
        const QStringList parts = recorded.filter("AS ofPart");
        reads.parts = parts.size();
        QStringList partsGave;
        for (const QString& part : parts) {
            EXPECT_TRUE(ran.contains(part)) << part.toStdString();
            partsGave << idsRead(part, 1);
        }
        // The gathered read's statement is followed by the one that it stands for, read only where the parts cannot.
        bool standsFor = false;
        for (const QString& sql : recorded.filter("AS byLeadingTerms")) {
            if (sql.contains(sql::kGatheredIds)) {
                const QString amongTheIds = QString(sql).replace(sql::kGatheredIds, partsGave.join(u','));
                EXPECT_TRUE(ran.contains(amongTheIds));
                reads.gathered = idsRead(amongTheIds, 2);
                standsFor = reads.wasGathered = true;
            } else if (std::exchange(standsFor, false)) {
                EXPECT_FALSE(ran.contains(sql)) << "the whole table was read";
            } else {
                reads.pages.push_back(idsRead(sql, 2));
            }
        }
        return reads;
    };
    struct Case {
        const char* what;
        const char* change;
        ListSortDirection direction;
    };
    const Case cases[] = {
        {"a first town longer than a page", "", ListSortDirection::Ascending},
        {"the first row in the part of the last record alone",
         "UPDATE im_addresses SET City = 'Aarau', LastName = 'A' WHERE id = 30000", ListSortDirection::Ascending},
        {"a last town of more than a thousand first", "", ListSortDirection::Descending},
        {"more empty ones than a thousand", "UPDATE im_addresses SET City = NULL WHERE City = 'bern'",
         ListSortDirection::Ascending},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        if (*each.change)
            execute(each.change);
        listAll();
        allIn();
        while (list()->SortingColumn() != kCity || list()->ColumnSortDirectionAt(kCity) != each.direction)
            lists::clickHeader(list(), kCity);
        const Reads whole = fill(std::numeric_limits<qint64>::max());
        const Reads inParts = fill(100);
        ASSERT_EQ(whole.all.size(), 12000);
        ASSERT_EQ(whole.parts, 0);
        ASSERT_FALSE(whole.pages.empty());
        EXPECT_GE(inParts.parts, 2);
        EXPECT_TRUE(inParts.wasGathered);
        EXPECT_EQ(inParts.gathered, whole.pages.front());
        EXPECT_EQ(whole.pages.front(), whole.all.mid(0, whole.pages.front().size()));
        // The reads after the gathered one: where it came short, as the whole table's first.
        EXPECT_EQ(inParts.pages, std::vector(whole.pages.begin() + 1, whole.pages.end()));
        EXPECT_EQ(inParts.all.join(' ').toStdString(), whole.all.join(' ').toStdString());
        EXPECT_FALSE(inParts.firstShown.isEmpty());
        EXPECT_EQ(inParts.firstShown, whole.all.mid(0, inParts.firstShown.size()));
    }
}

// Once a fill has given the first page of a kept sort that no index gives, the next fill of the same rows in that
// order reads that page by the ids of its records, as long as nothing has been written to the database since:
// a write of the program's own or of another connection's in between has the engine sort for it again. The first
// rows shown are always those of a fresh fill, and so is the whole list.
TEST_F(Sorting, AKeptSortThatNoIndexGivesReadsItsFirstPageByTheIdsOfTheLastFillsFirstPage)
{
    // No work behind the window commits between two fills here, as the search index's upkeep of the records written
    // would, beside the fill's read: that is a write too.
    imUI_ToSQL::KeptSortIndexDelayMs = 3'600'000;
    // The largest id makes the table a long one.
    execute("DELETE FROM im_addresses");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (id, LastName, FirstName, City) SELECT CASE i WHEN 900 THEN 30000 ELSE i END, "
            "'Name' || (i % 7), 'F', CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n");
    const auto forget = recordStatementsRefusingKeptIndexes();
    // The ids of the rows that came first, as the list showed them, and those of the whole list.
    QStringList firstShown;
    const auto disconnect = keepTheFirstShown(firstShown);
    const auto fill = [&](const std::function<void()>& command = {}) {
        recorded.clear();
        firstShown.clear();
        if (command)
            command();
        else
            listAll();
        // The rows that the window holds as the command returns, before the readers add theirs.
        if (list()->arrivedRowCount() > 0)
            firstShown = lists::allIds(*list()).mid(0, list()->arrivedRowCount());
        allIn();
        return lists::allIds(*list());
    };
    const auto readByIds = [&] {
        return std::ranges::any_of(recorded, [](const QString& sql) {
            return sql.contains("id_list(") && sql.contains("City COLLATE") && sql.endsWith(" LIMIT 200");
        });
    };
    // The kept sort, then the list's own order.
    const QString inOrder =
        " ORDER BY City COLLATE LANGUAGE, LastName COLLATE LANGUAGE, FirstName COLLATE LANGUAGE, id";
    const auto fresh = [&] { return rows("SELECT id FROM im_addresses" + inOrder); };
    fill();
    // A list this short sorts itself at the click, so the first fill in the kept order gives the page.
    lists::clickHeader(list(), kCity);
    ASSERT_EQ(list()->ColumnSortDirectionAt(kCity), ListSortDirection::Ascending);
    EXPECT_EQ(fill(), fresh());
    EXPECT_FALSE(readByIds());

    const auto other = [](const QString& change) {
        SQLiteDatabase another;
        another.DatabaseFile = imDB::imDBProps->imDBFile;
        another.Connect();
        another.ExecuteSQL(change);
    };
    const auto own = [](const QString& change) { execute(change); };
    // The program's write inside a transaction, with a fill inside it whose readers see the file without that write,
    // and then the transaction's end.
    const auto inTransaction = [&](const char* end) {
        return [&, end](const QString& change) {
            execute("BEGIN");
            execute(change);
            fill();
            execute(end);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
        QString change;
    };
    // Each puts a record that was not on the first page first.
    const std::vector<Case> cases{
        {"nothing written", {}, {}},
        {"the program's update", own, "UPDATE im_addresses SET City = 'Aarau' WHERE id = 30000"},
        {"the program's insert", own, "INSERT INTO im_addresses (LastName, City) VALUES ('New', 'Aarau')"},
        {"another connection's update", other, "UPDATE im_addresses SET City = 'Aa' WHERE id = 899"},
        {"another connection's insert", other, "INSERT INTO im_addresses (LastName, City) VALUES ('Newer', 'A')"},
        {"the program's transaction committed", inTransaction("COMMIT"),
         "UPDATE im_addresses SET City = 'A' WHERE id = 897"},
        {"the program's transaction rolled back", inTransaction("ROLLBACK"),
         "UPDATE im_addresses SET City = 'A' WHERE id = 894"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.write)
            each.write(each.change);
        const QStringList expected = fresh();
        const QStringList shown = fill();
        EXPECT_EQ(shown, expected);
        ASSERT_FALSE(firstShown.isEmpty());
        EXPECT_EQ(firstShown, expected.mid(0, firstShown.size()));
        EXPECT_EQ(readByIds(), !each.write) << recorded.join("\n").toStdString();
        // The fill after one that the engine sorted for reads by the ids of its page again, with the rest's reader
        // under way before that read, which takes as long as a scan where the rows must still match a search.
        EXPECT_EQ(fill(), expected);
        EXPECT_TRUE(readByIds());
        EXPECT_EQ(firstShown, expected.mid(0, firstShown.size()));
        const auto byIds = std::ranges::find_if(recorded, [](const QString& sql) { return sql.contains("id_list("); });
        EXPECT_TRUE(std::any_of(recorded.begin(), byIds, [](const QString& sql) {
            return !sql.contains(" LIMIT ") && sql.contains("City COLLATE");
        })) << recorded.join("\n").toStdString();
    }

    // Another connection commits between the fill's check that nothing was written and its read by the kept ids:
    // that read gives the records of the ids as they are now, and one that now comes first is not among them.
    bool written = false;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (makesKeptIndex(sql))
            throw DatabaseException("refused");
        recorded << sql;
        if (!written && sql.contains("id_list(") && sql.endsWith(" LIMIT 200")) {
            written = true;
            other("UPDATE im_addresses SET City = 'A' WHERE id = 896");
        }
    };
    {
        SCOPED_TRACE("a commit between the check and the read");
        const QStringList shown = fill();
        ASSERT_TRUE(written);
        const QStringList expected = fresh();
        ASSERT_EQ(expected.value(0), "896");
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(firstShown, expected.mid(0, firstShown.size()));
        // Rows this few all come before the command returns, where the rest's replace the page's stale ones: at a
        // million they come a second later. The page is read again as the engine sorts, after the read by ids.
        const auto byIds = std::ranges::find_if(recorded, [](const QString& sql) { return sql.contains("id_list("); });
        ASSERT_NE(byIds, recorded.end());
        EXPECT_TRUE(std::any_of(byIds, recorded.end(), [](const QString& sql) {
            return !sql.contains("id_list(") && sql.contains("City COLLATE") && sql.endsWith(" LIMIT 200");
        })) << recorded.join("\n").toStdString();
    }

    // A search gives other rows: its first page is the engine's, not that of the whole list. The index answers once
    // it has been compared with the records that the other connection wrote.
    ASSERT_NO_FATAL_FAILURE(compareTheIndexWithTheAddresses());
    const QStringList found = rows("SELECT id FROM im_addresses WHERE LastName LIKE '%Name3%'" + inOrder);
    EXPECT_EQ(fill([&] { controller().FillListboxWithSearchResult("%Name3%"); }), found);
    EXPECT_FALSE(readByIds());
    EXPECT_EQ(firstShown, found.mid(0, firstShown.size()));
    ASSERT_FALSE(recorded.filter("im_search_addresses` MATCH").isEmpty()) << recorded.join("\n").toStdString();

    // The same search again reads its page by the ids of the last one's, each record asked alone whether it still
    // holds the text: matched in the search index, those few would wait for every record the index holds it in.
    // Another connection's change during that read leaves the record of the first row without the text.
    written = false;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        recorded << sql;
        if (!written && sql.contains("id_list(") && sql.endsWith(" LIMIT 200")) {
            written = true;
            other("UPDATE im_addresses SET LastName = 'Other' WHERE id = " + found.value(0));
        }
    };
    const QStringList shown = fill([&] { controller().FillListboxWithSearchResult("%Name3%"); });
    ASSERT_TRUE(written);
    EXPECT_EQ(shown, found.mid(1));
    EXPECT_EQ(firstShown, found.mid(1, firstShown.size()));
    const auto byIds = std::ranges::find_if(recorded, [](const QString& sql) { return sql.contains("id_list("); });
    ASSERT_NE(byIds, recorded.end());
    EXPECT_FALSE(byIds->contains("MATCH")) << byIds->toStdString();

    // Where the last fill of those rows had them all soon, as few as these, the same search again reads every row at
    // once in one statement, as the reader behind the window would: its first page is not read by the ids as well,
    // and no row waits for the window to take it. Not after a write, which the kept page goes with.
    imUI_ToSQL::ReadAtOnceWithinMs = std::numeric_limits<int>::max();
    imDB::connection().BeforeStatement = [&](const QString& sql) { recorded << sql; };
    const auto search = [&] { controller().FillListboxWithSearchResult("%Name3%"); };
    // Its first fill after the change above, which the search index took meanwhile, a write of the program's.
    EXPECT_EQ(fill(search), found.mid(1));
    EXPECT_EQ(fill(search), found.mid(1));
    EXPECT_EQ(firstShown, found.mid(1));
    EXPECT_FALSE(readByIds()) << recorded.join("\n").toStdString();
    other("UPDATE im_addresses SET LastName = 'Name3' WHERE id = " + found.value(0));
    EXPECT_EQ(fill(search), found);
    EXPECT_EQ(firstShown, found.mid(0, firstShown.size()));
    EXPECT_FALSE(readByIds()) << recorded.join("\n").toStdString();
}

TEST_F(Sorting, EveryModulesListSortsByItsHeaders)
{
    for (const ModuleInfo& info : modules()) {
        SCOPED_TRACE(info.word.toStdString());
        const auto fields = records::listFields(info.word);
        const auto field = std::ranges::find_if(fields, [](const RecordField& candidate) {
            return candidate.ControlType == "text" && candidate.DBFieldType == "text" && candidate.ListColumnIdx >= 0;
        });
        ASSERT_NE(field, fields.end());
        execute("DELETE FROM im_" + info.table);
        execute(QString("INSERT INTO im_%1 (%2) VALUES ('b'), ('C'), ('a')").arg(info.table, field->DBFieldName));
        showModule(info.module);
        listAll();
        lists::clickHeader(list(), field->ListColumnIdx);
        EXPECT_THAT(column(field->ListColumnIdx), ElementsAre("a", "b", "C"));
        lists::clickHeader(list(), field->ListColumnIdx);
        EXPECT_THAT(column(field->ListColumnIdx), ElementsAre("C", "b", "a"));
    }
}

TEST_F(Sorting, DamagedSettingsCountAsNone)
{
    for (const char* stored : {"[]", "{", "[1]", "[[]]"}) {
        imDB::SUPRT->MainListSortSettings = imDB::SUPRT->LinkedListSortSettings = stored;
        listAll();
        EXPECT_EQ(list()->HeadingIndex(), -1) << stored;
        imUI::imLinkedListSort::imLoadSortSettings();
        EXPECT_THAT(Main::WindowMain->imLinkedDataBox1->imLinkedListSort, IsEmpty()) << stored;
    }
}

TEST_F(Sorting, ALinkedListKeepsItsSortUntilItIsReset)
{
    execute("INSERT INTO im_events (Title) VALUES ('Course')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 1), (1, 1), (3, 1)");
    const auto order = [&] { return lists::allIds(*linkedAddresses(), &imRowTag::ID_TO); };
    const auto linked = linkedAddresses();
    const int names = int(imUI::imLinkedListSort::imFieldKeys(*linked).indexOf(QRegularExpression(".*:LastName:.*")));
    ASSERT_GE(names, 0);
    linked->PressHeader(names);
    linked->PressHeader(names);

    restart();
    EXPECT_THAT(order(), ElementsAre("3", "2", "1"));
    EXPECT_EQ(Main::WindowMain->imLinkedDataBox1->imLinkedListSort.size(), 1);

    // A reset that the file refuses says so, and the list shown marks again the sort that the file still holds.
    {
        const FailingStatement failure(*imDB::SUPRT->SupportDB, FailingStatement::kEvery, "UPDATE settings SET");
        EXPECT_TRUE(imUI::imLinkedListSort::imClearSortSettings());
        WhileThePersonalSettingsAreCommitted::awaitWrites();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The sort settings cannot be reset")));
    const auto shown = controller().pLinkedListBox();
    EXPECT_EQ(shown->HeadingIndex(), names);
    EXPECT_EQ(shown->ColumnSortDirectionAt(names), ListSortDirection::Descending);
    EXPECT_THAT(lists::allIds(*shown, &imRowTag::ID_TO), ElementsAre("3", "2", "1"));
    EXPECT_EQ(Main::WindowMain->imLinkedDataBox1->imLinkedListSort.size(), 1);

    EXPECT_TRUE(imUI::imLinkedListSort::imClearSortSettings());
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(linkedAddresses()->HeadingIndex(), -1);
    EXPECT_EQ(imDB::SUPRT->LinkedListSortSettings, "");
    EXPECT_EQ(WhileThePersonalSettingsAreCommitted::stored("LinkedListSortSettings"), "");
}

// The reset waits for the disk while the window goes on: a list filled meanwhile comes without the sort, and a reset
// that the file then refuses puts it in the order of the sort that it marks again.
TEST_F(Sorting, ALinkedListFilledWhileARefusedResetWaitsGetsItsSortBack)
{
    // An unsorted linked list comes in the order of the records' names in link lists; these order the records apart
    // from their links and from their last names, so that a fill without the sort shows as such.
    execute("UPDATE im_addresses SET Linkbox = CASE id WHEN 1 THEN 'Kim' WHEN 3 THEN 'Lea' ELSE 'Max' END");
    const auto [linked, names] = linkedToACourse();
    ASSERT_GE(names, 0);
    linked->PressHeader(names);
    linked->PressHeader(names);
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    const auto order = [this] { return lists::allIds(*controller().pLinkedListBox(), &imRowTag::ID_TO); };
    ASSERT_THAT(order(), ElementsAre("3", "2", "1"));

    {
        HeldFailingStatement refused(*imDB::SUPRT->SupportDB, "UPDATE settings SET");
        EXPECT_TRUE(imUI::imLinkedListSort::imClearSortSettings());
        imLink::imLinkedDataboxFillList(imModul::event, imModul::address, "1");
        EXPECT_THAT(order(), ElementsAre("1", "3", "2")) << "the fill came without the sort, in the order of the names";
        refused.release();
        WhileThePersonalSettingsAreCommitted::awaitWrites();
    }
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("The sort settings cannot be reset")));
    const auto shown = controller().pLinkedListBox();
    waitUntilEnded([&] { return !shown->isFilling() && !shown->isSortingBehind(); });
    EXPECT_EQ(shown->HeadingIndex(), names);
    EXPECT_EQ(shown->ColumnSortDirectionAt(names), ListSortDirection::Descending);
    EXPECT_THAT(order(), ElementsAre("3", "2", "1"));
}

// The linked list's sort is stored beside the window's events too, a second press's after the first.
TEST_F(Sorting, ALinkedListsHeaderPressIsStoredBesideTheWindowsEvents)
{
    const auto [linked, names] = linkedToACourse();
    ASSERT_GE(names, 0);
    const WhileThePersonalSettingsAreCommitted commit([&] { linked->PressHeader(names); });
    linked->PressHeader(names);
    commit.awaitWrites();
    ASSERT_TRUE(commit.answeredInTime) << "the window's thread waited for the commit";
    EXPECT_EQ(commit.commits, 2);
    EXPECT_EQ(commit.commitsOnTheWindowsThread, 0);
    EXPECT_THAT(lists::allIds(*linked, &imRowTag::ID_TO), ElementsAre("3", "2", "1"));
    EXPECT_THAT(commit.stored("LinkedListSortSettings"), HasSubstr("descending"));
}

// The sort names the column's field, which a rename of the field in the layout does not change.
TEST_F(Sorting, ALinkedListKeepsItsSortWhenTheFieldOfTheColumnIsRenamed)
{
    const auto [linked, names] = linkedToACourse();
    ASSERT_GE(names, 0);
    linked->PressHeader(names);
    linked->PressHeader(names);

    // As a layout save leaves the table and the layout; the settings read again are those stored before.
    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET DBFieldName = 'Surname' WHERE Modul = 'address' AND DBFieldName = 'LastName'");
    execute("ALTER TABLE im_addresses RENAME COLUMN LastName TO Surname");
    imUI::imLinkedListSort::imLoadSortSettings();
    const auto renamed = linkedAddresses();
    EXPECT_THAT(lists::allIds(*renamed, &imRowTag::ID_TO), ElementsAre("3", "2", "1"));
    EXPECT_EQ(renamed->HeadingIndex(), names);
    EXPECT_THAT(imUI::imLinkedListSort::imFieldKeys(*renamed).value(names).toStdString(), HasSubstr(":Surname:"));

    // The next press turns the sort, as it does without a rename.
    renamed->PressHeader(names);
    EXPECT_THAT(lists::allIds(*linkedAddresses(), &imRowTag::ID_TO), ElementsAre("1", "2", "3"));
}

// A module's list is in the order of its names by the columns that their fields store now, also once each is renamed,
// in the plain order, where the statement names those columns rather than their stored keys.
TEST_F(Sorting, AModulesListIsInTheOrderOfItsNamesByTheirRenamedColumns)
{
    const ScopedValue plain(imDB::SUPRT->DoQuickSort, true);
    execute("UPDATE im_addresses SET FirstName = CASE LastName WHEN 'A' THEN 'Zora' WHEN 'B' THEN 'Yves' ELSE 'Xaver' "
            "END");
    execute("INSERT INTO im_addresses (LastName, FirstName, City) VALUES ('A', 'Anna', 'Chur')");
    execute("INSERT INTO im_events (Title, EventNumber) VALUES ('Yoga', 'E1'), ('Ballet', 'E2'), ('Judo', 'E3')");
    const struct {
        const char* modul;
        const char* table;
        std::vector<std::pair<const char*, const char*>> renames;
        const char* shown;
        std::vector<std::string> inOrder;
    } cases[] = {
        {"address",
         "im_addresses",
         {{"LastName", "Surname"}, {"FirstName", "Given"}},
         "City",
         {"Chur", "Zug", "Ägeri", "bern"}},
        {"event", "im_events", {{"Title", "Course"}}, "EventNumber", {"E2", "E3", "E1"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.modul);
        for (const auto& [was, now] : test.renames) {
            imDB::imTempTables->ExecuteSQL(QString("UPDATE screen_fields SET DBFieldName = '%1' WHERE Modul = '%2' "
                                                   "AND DBFieldName = '%3'")
                                               .arg(now, test.modul, was));
            execute(QString("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(test.table, was, now));
        }
        showModule(text::same(test.modul, "event") ? imModul::event : imModul::address);
        listAll();
        allIn();
        int shown = -1;
        for (const RecordField& field : records::listFields(test.modul))
            if (field.DBFieldName == test.shown)
                shown = field.ListColumnIdx;
        ASSERT_GE(shown, 0);
        EXPECT_THAT(column(shown), testing::ElementsAreArray(test.inOrder));
        EXPECT_THAT(list()->imSQL.toStdString(), HasSubstr(test.renames.front().second));
    }
}

// So does the sort of a module's list. Settings of earlier versions, which name the field alone, still sort by it.
TEST_F(Sorting, AModulesListKeepsItsSortWhenTheFieldOfTheColumnIsRenamed)
{
    listAll();
    lists::clickHeader(list(), kCity);
    lists::clickHeader(list(), kCity);

    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET DBFieldName = 'Town' WHERE Modul = 'address' AND DBFieldName = 'City'");
    execute("ALTER TABLE im_addresses RENAME COLUMN City TO Town");
    listAll();
    EXPECT_THAT(column(kCity), ElementsAre("Zug", "bern", "Ägeri"));
    EXPECT_EQ(list()->HeadingIndex(), kCity);
    lists::clickHeader(list(), kCity);
    EXPECT_THAT(column(kCity), ElementsAre("Ägeri", "bern", "Zug"));
    EXPECT_THAT(imDB::SUPRT->MainListSortSettings.toStdString(), HasSubstr(":Town:"));

    imDB::SUPRT->MainListSortSettings =
        R"({")" + imDB::imGlobalPrefs->DB_GUID + R"(:address":{"field":"Town","direction":"descending"}})";
    listAll();
    EXPECT_THAT(column(kCity), ElementsAre("Zug", "bern", "Ägeri"));
    EXPECT_EQ(list()->HeadingIndex(), kCity);
}

// A kept sort by a date, a number, an amount, a truth or another column that is not text is read in the engine's order
// too, on either engine, which is the order of the list's own sort in both directions, ties included: empty values,
// texts stored in a date or number field, numbers there, amounts that show alike once rounded, numbers too large to
// read, and every stored form of a truth. A number column puts the cells that show no number last, as the list does.
TEST_F(Sorting, AKeptSortOfOtherKindsIsTheEnginesOrderAndTheListsOwn)
{
    constexpr int kBirthday = 6, kNewsletter = 7;
    const auto toList = [](const QString& field, int index, const QString& sortType = {},
                           const QString& fieldType = {}) {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ?" +
                                           QString(sortType.isEmpty() ? "" : ", SortType = '" + sortType + "'") +
                                           QString(fieldType.isEmpty() ? "" : ", DBFieldType = '" + fieldType + "'") +
                                           " WHERE ScreenFieldName = ?",
                                       {index, field});
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    };
    toList("imDC_adr_Birthday", kBirthday);
    toList("imCB_adr_WantsNewsletter", kNewsletter);
    execute("DELETE FROM im_addresses");
    const QVariantList birthdays{QVariant(),
                                 "",
                                 "2031-05-06",
                                 "1999-12-31",
                                 "1999-12-31 23:00",
                                 "2024-02-30",
                                 "abc",
                                 "ABD",
                                 "Abc",
                                 "Ärger",
                                 "zebra",
                                 "x\U0001F600",
                                 "x\uFFFD",
                                 "007",
                                 qint64(20200101),
                                 2020.5,
                                 1e20,
                                 "",
                                 QVariant(),
                                 "1999-12-31",
                                 0,
                                 -5,
                                 "-0",
                                 "1,234",
                                 "1,23",
                                 "12 ",
                                 "+3",
                                 "1e5",
                                 "B",
                                 -1234.567,
                                 1.005,
                                 1.0049,
                                 1.0,
                                 0.004,
                                 -0.004,
                                 1e300,
                                 std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<qint64>::max(),
                                 "99999999999999999999",
                                 "12.5"};
    const QVariantList truths{QVariant(), 0,   1,  2,   -1,  "true", "TRUE", "yes",      "0.0",   "&H1",
                              "x",        0.5, "", "1", "0", 1,      0,      QVariant(), "false", " 3",
                              1,          1,   0,  0,   "",  "no",   2,      "True",     -0.0,    0,
                              1,          0,   1,  0,   1,   0,      1,      0,          1,       0};
    ASSERT_EQ(birthdays.size(), truths.size());
    for (qsizetype row = 0; row < birthdays.size(); ++row)
        execute("INSERT INTO im_addresses (LastName, FirstName, Birthday, WantsNewsletter) VALUES (?, ?, ?, ?)",
                {"Name" + QString::number(row % 3), QString::number(row), birthdays[row], truths[row]});

    QStringList statements;
    imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql; };
    const auto checkColumn = [&](int column) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (descending ? " descending" : ""));
            imDB::SUPRT->MainListSortSettings.clear();
            showModule(imModul::address);
            listAll();
            lists::clickHeader(list(), column);
            if (descending)
                lists::clickHeader(list(), column);
            const std::string ownOrder = lists::allIds(*list()).join(' ').toStdString();
            ASSERT_EQ(list()->RowCount(), birthdays.size());

            statements.clear();
            listAll();
            EXPECT_TRUE(std::ranges::any_of(statements, [](const QString& sql) {
                return sql.contains("ORDER BY") && sql.contains("list_");
            })) << statements.join("\n").toStdString();
            EXPECT_EQ(lists::allIds(*list()).join(' ').toStdString(), ownOrder);
        }
    };
    const auto checkEveryKind = [&] {
        // A date, and one that sorts as text, in the order of the user's language.
        toList("imDC_adr_Birthday", kBirthday, "date", "date");
        checkColumn(kBirthday);
        checkColumn(kNewsletter);
        toList("imDC_adr_Birthday", kBirthday, "text");
        checkColumn(kBirthday);
        // Numbers as stored, truths as their words, and amounts, by value where the cell shows one.
        toList("imDC_adr_Birthday", kBirthday, "number");
        checkColumn(kBirthday);
        toList("imCB_adr_WantsNewsletter", kNewsletter, "number");
        checkColumn(kNewsletter);
        toList("imDC_adr_Birthday", kBirthday, "number", "double");
        checkColumn(kBirthday);
        // Amounts by their rounded texts.
        toList("imDC_adr_Birthday", kBirthday, "text");
        checkColumn(kBirthday);
        toList("imDC_adr_Birthday", kBirthday, "date");
        checkColumn(kBirthday);
        // The quick sort's plain order, of a text and of a date.
        imDB::SUPRT->DoQuickSort = true;
        toList("imDC_adr_Birthday", kBirthday, "text", "text");
        checkColumn(kBirthday);
        toList("imDC_adr_Birthday", kBirthday, "text", "date");
        checkColumn(kBirthday);
        imDB::SUPRT->DoQuickSort = false;
        toList("imCB_adr_WantsNewsletter", kNewsletter, "text");
    };
    {
        SCOPED_TRACE("plain");
        checkEveryKind();
    }
    {
        SCOPED_TRACE("encrypted");
        imDB::connection().BeforeStatement = nullptr;
        dynamic_cast<SQLiteDatabase&>(imDB::connection()).Encrypt("a key");
        imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql; };
        checkEveryKind();
    }
    imDB::connection().BeforeStatement = nullptr;
    // The list's own sort warns of cells that show no number, once in a run.
    messages();
}

// The keys of a long list lie end to end in blocks: keys on both sides of a block's end, and one longer than a block,
// read back and compare as the texts they were made from.
TEST(ListKeys, KeysInBlocksReadAndCompareAsTheirTexts)
{
    lists::PackedKeys<char16_t> keys;
    std::vector<QString> texts;
    for (int row = 0; row < 40'000; ++row) {
        QString text = row == 20'000 ? QString(300'000, u'ö') : QString("key %1").arg(row * 7919 % 40'009);
        if (row % 7 == 0)
            text += u'é';
        keys.add({reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())});
        texts.push_back(std::move(text));
    }
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    const auto last = qsizetype(texts.size()) - 1;
    for (qsizetype row = 0; row <= last; ++row) {
        const auto key = keys.at(row);
        ASSERT_EQ(QStringView(key.data(), qsizetype(key.size())), texts[size_t(row)]) << row;
        for (const qsizetype other : {row == last ? 0 : row + 1, last - row})
            ASSERT_EQ(sign(keys.compare(row, other)), sign(texts[size_t(row)].compare(texts[size_t(other)])))
                << row << " " << other;
    }
}

// The sort type that the layout gives a column, and the quick sort, order a kept sort on a long table as they order the
// list's own sort: the engine's first page and the rest of its rows are the list's own order for each type, in both
// directions, with ties across the page's edge, numbers, texts and dates in one column, and empty texts.
TEST_F(Sorting, AKeptSortOnALongTableFollowsTheColumnsSortTypeAsTheListsOwnDoes)
{
    constexpr int kPhone = 5;
    // The largest id makes the table a long one; a list of these rows still sorts itself by a header click.
    execute("DELETE FROM im_addresses");
    execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO im_addresses (id, LastName, FirstName, Phone) SELECT CASE i WHEN 1000 THEN 30000 ELSE i END, "
        "'Name' || (i % 7), 'F', CASE i % 9 WHEN 0 THEN 'abc' WHEN 1 THEN '-3' WHEN 2 THEN '' WHEN 3 THEN '007' "
        "WHEN 4 THEN 'Ärger' WHEN 5 THEN '2024-01-0' || (i % 7) WHEN 6 THEN '1,5' WHEN 7 THEN 'ABC' ELSE i % 50 END "
        "FROM n");
    recordStatements();
    const auto readsItsFirstPage = [&] {
        return std::ranges::any_of(recorded, [](const QString& sql) {
            // By the column's term, or by the keys of its index once that is made.
            const QString order = sql.section(" ORDER BY ", 1);
            return (order.contains("Phone") || order.startsWith("`order_kept`")) && sql.endsWith(" LIMIT 200");
        });
    };
    for (const bool quick : {false, true}) {
        imDB::SUPRT->DoQuickSort = quick;
        for (const QString sortType : {"number", "date", "text"}) {
            imDB::imTempTables->ExecuteSQL(
                "UPDATE screen_fields SET SortType = ? WHERE ScreenFieldName = 'imTF_adr_Phone'", {sortType});
            imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
            imDB::SUPRT->MainListSortSettings.clear();
            listAll();
            allIn();
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(sortType.toStdString() + (descending ? " descending" : "") + (quick ? ", quick" : ""));
                lists::clickHeader(list(), kPhone);
                ASSERT_FALSE(list()->isFilling());
                ASSERT_EQ(list()->ColumnSortDirectionAt(kPhone),
                          descending ? ListSortDirection::Descending : ListSortDirection::Ascending);
                const std::string ownOrder = lists::allIds(*list()).join(' ').toStdString();
                recorded.clear();
                listAll();
                allIn();
                EXPECT_TRUE(readsItsFirstPage()) << recorded.join("\n").toStdString();
                EXPECT_EQ(lists::allIds(*list()).join(' ').toStdString(), ownOrder);
            }
        }
    }
    imDB::SUPRT->DoQuickSort = false;
    // The list's own sort warns of cells that show no number, once in a run.
    messages();
}

// A long list whose kept sort no index gives gets one, made on a connection of its own once every row has come, and
// its first page is then read by it, in the list's own order in both directions, on either engine. The table keeps one
// such index, of its list's last sort, and none where another index gives the order.
TEST_F(Sorting, AKeptSortThatNoIndexGivesGetsOneOnALongTable)
{
    const auto columnOf = [](const QString& name) {
        for (const RecordField& field : records::listFields("event"))
            if (field.DBFieldName == name)
                return field.ListColumnIdx;
        return -1;
    };
    const int fee = columnOf("Fee"), places = columnOf("Places"), title = columnOf("Title");
    ASSERT_GE(std::min({fee, places, title}), 0);
    // Fees alike across the first page's edge, empty ones, texts and one too large to read, and places left empty;
    // the largest id makes the table a long one.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_events (id, Title, Places, Fee) SELECT CASE i WHEN 900 THEN 30000 ELSE i END, "
            "'Course ' || (i % 7), NULLIF(i % 11, 0), CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN 'free' WHEN 2 THEN 1e300 "
            "WHEN 3 THEN 1.005 ELSE (i % 5) * 10.5 - 20 END FROM n");
    showModule(imModul::event);
    const auto sqlite = [] { return &dynamic_cast<SQLiteDatabase&>(imDB::connection()); };
    const auto keptIndexes = [&] {
        return rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_events_kept_%'");
    };
    QStringList statements;
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const auto listAllAndBuild = [&] {
        imDB::connection().BeforeStatement = [&](const QString& sql) { statements << sql; };
        statements.clear();
        listAll();
        waitUntilEnded([&] { return !list()->isFilling(); });
        settle();
        imDB::connection().BeforeStatement = nullptr;
        EXPECT_TRUE(sqlite()->AwaitBackgroundWrites());
        // The index of the kept sort waits for a rest while other work behind the window commits, as the search
        // index's upkeep of the records written.
        wait(150);
        EXPECT_TRUE(sqlite()->AwaitBackgroundWrites());
    };
    // The index is asked for after a rest, and again after the next where the connection refused it then, as while a
    // read of its own was still reading: what it is once the work behind the window has made it so.
    const auto keptIndexesOnce = [&](const std::function<bool(const QStringList&)>& made) {
        EXPECT_TRUE(waitUntil([&] { return sqlite()->AwaitBackgroundWrites() && made(keptIndexes()); }, 20000));
        return keptIndexes();
    };
    const auto none = [](const QStringList& made) { return made.isEmpty(); };
    const auto firstPageRead = [&] {
        const auto read = std::ranges::find_if(statements, [](const QString& sql) {
            return sql.startsWith("SELECT ") && sql.endsWith(" LIMIT 200") && !sql.contains("SELECT id FROM");
        });
        return read == statements.end() ? QString() : *read;
    };
    // `before`, the index that another column's sort got.
    const auto checkColumn = [&](int column, const QStringList& before) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (descending ? " descending" : ""));
            imDB::SUPRT->MainListSortSettings.clear();
            listAll();
            lists::clickHeader(list(), column);
            if (descending)
                lists::clickHeader(list(), column);
            const std::string ownOrder = lists::allIds(*list()).join(' ').toStdString();
            ASSERT_EQ(list()->RowCount(), 900);

            listAllAndBuild();
            const QStringList made =
                keptIndexesOnce([&](const QStringList& kept) { return kept.size() == 1 && kept != before; });
            ASSERT_EQ(made.size(), 1);
            listAllAndBuild();
            const QString read = firstPageRead();
            ASSERT_FALSE(read.isEmpty()) << statements.join("\n").toStdString();
            const std::string plan = rows("EXPLAIN QUERY PLAN " + read).join(' ').toStdString();
            EXPECT_THAT(plan, HasSubstr(made[0].toStdString()));
            EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE FOR ORDER BY")));
            // The read of every row beside it scans the table and sorts, where a walk of the index to every row would
            // read the table's pages in the index's order; an encrypted file's, which sorts in memory, walks it.
            const auto everyRow = std::ranges::find_if(statements, [](const QString& sql) {
                return sql.startsWith("SELECT ") && sql.contains(" ORDER BY +") && !sql.contains(" LIMIT ");
            });
            if (!imDB::connection().SortsInMemory()) {
                EXPECT_NE(everyRow, statements.end()) << statements.join("\n").toStdString();
                if (everyRow != statements.end()) {
                    EXPECT_THAT(rows("EXPLAIN QUERY PLAN " + *everyRow).join(' ').toStdString(),
                                Not(HasSubstr("INDEX")));
                }
            }
            EXPECT_EQ(lists::allIds(*list()).join(' ').toStdString(), ownOrder);
            EXPECT_EQ(keptIndexes(), made);
        }
    };
    const auto checkEngine = [&] {
        checkColumn(fee, {});
        const QStringList byFee = keptIndexes();
        // Another column takes the table's one index; a column that an index gives, and a forgotten sort, none.
        checkColumn(places, byFee);
        EXPECT_THAT(keptIndexes(), ElementsAre(Not(byFee[0])));
        lists::clickHeader(list(), title);
        listAllAndBuild();
        EXPECT_THAT(keptIndexesOnce(none), IsEmpty());
        lists::clickHeader(list(), fee);
        listAllAndBuild();
        ASSERT_EQ(keptIndexesOnce([&](const QStringList& made) { return made == byFee; }), byFee);
        imDB::SUPRT->MainListSortSettings.clear();
        listAllAndBuild();
        EXPECT_THAT(keptIndexesOnce(none), IsEmpty());
    };
    {
        SCOPED_TRACE("plain");
        checkEngine();
    }
    {
        SCOPED_TRACE("encrypted");
        sqlite()->Encrypt("a key");
        checkEngine();
    }
    messages();
}

// An index of a kept sort that the file's connection would refuse to begin behind the window, as while a record is
// edited or a read of its own is still reading, is asked for after the first rest once it no longer would, where the
// list was left without it until the next fill. The rests meanwhile look for nothing in the file on the window's
// thread, for work that would be refused.
TEST_F(Sorting, AKeptSortsIndexThatWasRefusedIsAskedForAgainAfterTheNextRest)
{
    const int fee = showLongEventsByFee(7);
    ASSERT_GE(fee, 0);
    const auto keptIndexes = [] {
        return count("sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_events_kept_%'");
    };
    auto& sqlite = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const ScopeExit editEnds([&] { sqlite.ExpectOwnWrites(false); });
    sqlite.ExpectOwnWrites(true);
    listAll();
    lists::clickHeader(list(), fee);
    listAll();
    allIn();
    // The look for the index once the list has rested.
    int looks = 0;
    sqlite.BeforeStatement = [&](const QString& sql) {
        looks += sql.startsWith("EXPLAIN QUERY PLAN SELECT id FROM") && sql.contains(imDB::Schema::kInOrderCondition);
    };
    recording = true;
    restsPass(std::chrono::milliseconds(500));
    EXPECT_EQ(looks, 0);
    EXPECT_EQ(keptIndexes(), 0);
    EXPECT_FALSE(sqlite.WritesInBackground());

    sqlite.ExpectOwnWrites(false);
    EXPECT_TRUE(waitUntil([&] { return keptIndexes() == 1 || !sqlite.AwaitBackgroundWrites(); }));
    EXPECT_TRUE(sqlite.AwaitBackgroundWrites());
    EXPECT_EQ(keptIndexes(), 1);
    messages();
}

// The login drops a long table's index in the order of the user's language that another order made, but does not make
// it anew, which would sort every row before the window came: the list comes in that order without it, and once the
// list or, without one, the window has rested, the index is made behind it and the first page walks it. A short table
// gets it at the login.
TEST_F(Sorting, ALongTablesIndexInTheLanguagesOrderIsMadeBehindTheListAfterTheLogin)
{
    const auto ordered = [&](const QString& table) {
        return rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_" + table +
                    "_in_order_%'");
    };
    const QStringList made = ordered("addresses");
    ASSERT_EQ(made.size(), 1);
    const QStringList madeForEvents = ordered("events");
    ASSERT_EQ(madeForEvents.size(), 1);
    execute("DELETE FROM im_addresses");
    addAddresses({"Zbinden", "Öztürk", "Oberli", "Ångström", "Aebi"});
    // The largest id makes the table a long one.
    execute("UPDATE im_addresses SET id = 30000 WHERE LastName = 'Oberli'");
    execute("DROP INDEX " + made[0]);
    execute("CREATE INDEX im_idx_addresses_in_order_00000000 ON im_addresses (LastName COLLATE LANGUAGE, FirstName "
            "COLLATE LANGUAGE)");
    execute("DROP INDEX " + madeForEvents[0]);
    const auto inOrder = ElementsAre("Aebi", "Ångström", "Oberli", "Öztürk", "Zbinden");

    imUI_ToSQL::KeptSortIndexDelayMs = 3'600'000;
    restart();
    EXPECT_THAT(ordered("addresses"), IsEmpty());
    EXPECT_EQ(ordered("events"), madeForEvents);
    listAll();
    allIn();
    EXPECT_THAT(column(0), inOrder);
    EXPECT_THAT(ordered("addresses"), IsEmpty());

    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    // Once the list has rested, which takes the events of some milliseconds.
    const auto madeBehind = [&] {
        EXPECT_TRUE(waitUntil([&] { return !ordered("addresses").isEmpty(); }));
        EXPECT_TRUE(dynamic_cast<SQLiteDatabase&>(imDB::connection()).AwaitBackgroundWrites());
        return ordered("addresses");
    };
    listAll();
    allIn();
    EXPECT_EQ(madeBehind(), made);
    execute("DROP INDEX " + made[0]);
    restart();
    EXPECT_EQ(madeBehind(), made);
    recordStatements();
    listAll();
    allIn();
    EXPECT_THAT(column(0), inOrder);
    const auto firstPage = std::ranges::find_if(recorded, [](const QString& sql) {
        return sql.startsWith("SELECT ") && sql.endsWith(" LIMIT 200") && !sql.contains("SELECT id FROM");
    });
    ASSERT_NE(firstPage, recorded.end()) << recorded.join("\n").toStdString();
    const std::string plan = rows("EXPLAIN QUERY PLAN " + *firstPage).join(' ').toStdString();
    EXPECT_THAT(plan, HasSubstr(made[0].toStdString()));
    EXPECT_THAT(plan, Not(HasSubstr("TEMP B-TREE FOR ORDER BY")));
}

// The login leaves a long table's search index to be made behind the window, with its triggers: a search looks into
// every record meanwhile, and once the list has rested the index is made, and the next search asks it. It is made in
// parts, one after the other, many more than the chain of rests begins of the same work; a save between them stops
// only the part under way.
TEST_F(Sorting, ALongTablesSearchIndexIsMadeBehindTheListAfterTheLogin)
{
    ASSERT_EQ(searchTriggers(), 3);
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 27) "
            "INSERT INTO im_addresses (LastName) SELECT 'Filler' || i FROM n");
    const auto restore = leaveTheSearchIndexBehindTheWindow();
    const ScopeExit parts(
        [rows = std::exchange(imDB::FileTriggers::PartRows, 2)] { imDB::FileTriggers::PartRows = rows; });
    EXPECT_EQ(searchTriggers(), 0);
    recordStatements();
    EXPECT_FALSE(searchedByTheIndex());

    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    listAll();
    allIn();
    ASSERT_TRUE(waitUntil([] { return searchTriggers() == 3 && count("im_search_addresses_changed") < 20; }, 20'000));
    execute("INSERT INTO im_addresses (LastName) VALUES ('Saved')");
    waitUntilEnded(searchIndexMade);
    EXPECT_EQ(indexedRecords(), 31);
    EXPECT_TRUE(searchedByTheIndex());
}

// Another program's unnoted write while the program runs leaves the index aside until it has been compared with every
// record, a long table's in parts that the list's rests begin one after the other, each part's statements the same,
// as each reads where the last ended. However many they are, the comparison is taken whole, to the last record, and
// the next search asks the index again.
TEST_F(Sorting, AComparisonOfTheIndexInManyPartsIsTakenWhole)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
            "INSERT INTO im_addresses (LastName) SELECT 'Filler' || i FROM n");
    const ScopeExit parts(
        [rows = std::exchange(imDB::FileTriggers::PartRows, 2)] { imDB::FileTriggers::PartRows = rows; });
    const ScopeExit longTable(
        [rows = std::exchange(imDB::FileTriggers::LongTableRows, 3)] { imDB::FileTriggers::LongTableRows = rows; });
    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    listAll();
    allIn();
    waitUntilEnded(searchIndexMade);
    // The program has seen the file as its own writes left it.
    recordStatements();
    EXPECT_TRUE(searchedByTheIndex());
    {
        SQLiteDatabase another;
        another.DatabaseFile = imDB::imDBProps->imDBFile;
        another.Connect();
        another.ExecuteSQL("UPDATE im_addresses SET FirstName = 'Unnoted' WHERE LastName = 'Filler40'");
        another.ExecuteSQL("DELETE FROM im_search_addresses_changed");
    }
    EXPECT_FALSE(searchedByTheIndex("unnoted", {"Filler40"}));
    ASSERT_GT(count("im_addresses") / imDB::FileTriggers::PartRows, 10);
    listAll();
    allIn();
    ASSERT_TRUE(waitUntil([] { return count("im_search_addresses_changed WHERE rowid <= 0") > 0; }, 20'000));
    waitUntilEnded(searchIndexMade);
    EXPECT_TRUE(searchedByTheIndex("unnoted", {"Filler40"}));
}

// Another program's read keeps every commit from the file for as long as it lasts, and a commit kept out keeps every
// new reader out. So the index that the login leaves to a rest of the list is not begun while that program reads: a
// search meanwhile looks into every record and says nothing of it, where it met the index's commit waiting for that
// program and told that the file was in use. Once that program has let go, the index is made at a rest, without the
// user doing anything, where the builds begun meanwhile were each given up and their chain of rests ran out.
TEST_F(Sorting, ALongTablesSearchIndexIsMadeBehindTheListOnceAnotherProgramsReadHasEnded)
{
    const auto restore = leaveTheSearchIndexBehindTheWindow();
    ASSERT_EQ(searchTriggers(), 0);
    recordStatements();
    AnotherProcessesRead read(imDB::imDBProps->imDBFile.NativePath());
    ASSERT_TRUE(read.held()) << read.said().toStdString();
    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    listAll();
    allIn();
    // Many rests pass while the other program reads.
    restsPass();
    EXPECT_FALSE(searchedByTheIndex());
    EXPECT_THAT(messages(), IsEmpty());
    restsPass();
    EXPECT_EQ(searchTriggers(), 0);
    read.letGo();
    waitUntilEnded(searchIndexMade);
    EXPECT_EQ(indexedRecords(), 3);
    EXPECT_TRUE(searchedByTheIndex());
    EXPECT_THAT(messages(), IsEmpty());
}

// The search index that the login leaves to a rest waits while any list fills, as a million linked records that the
// user waits for: the rests read nothing of the file meanwhile, where each planned the file's triggers from the
// catalogue of every table, on the window's thread, for a part that the fill's reader then refused. A whole rest after
// the list has all its rows, the index is made in its parts.
TEST_F(Sorting, ALongTablesSearchIndexWaitsWhileAListFillsAndIsMadeOnceTheListsHaveRested)
{
    const auto restore = leaveTheSearchIndexBehindTheWindow();
    const ScopeExit parts(
        [rows = std::exchange(imDB::FileTriggers::PartRows, 2)] { imDB::FileTriggers::PartRows = rows; });
    ASSERT_EQ(searchTriggers(), 0);
    // A list whose rows come slowly, as from a long read, and whose last comes when the test says.
    auto& filling = *Main::WindowMain->imLinkedDataBox1->lists[imModul::address];
    bool lastComes = false;
    filling.AddRowsInPages([&](bool all) {
        if (!all && !lastComes)
            return true;
        filling.AddRow({"Last"});
        return false;
    });
    ASSERT_TRUE(filling.isFilling());
    recordStatements();
    imUI_ToSQL::KeptSortIndexDelayMs = 0;
    controller().keepIndexesWhenIdle();
    restsPass();
    EXPECT_THAT(recorded, IsEmpty());
    EXPECT_EQ(searchTriggers(), 0);
    ASSERT_TRUE(filling.isFilling());

    lastComes = true;
    waitUntilEnded([&] { return !filling.isFilling(); });
    waitUntilEnded(searchIndexMade);
    EXPECT_EQ(indexedRecords(), 3);
    EXPECT_TRUE(searchedByTheIndex());
}

// The commit of an index made behind the window keeps every reader from the file while it lasts: a fill asked for
// meanwhile begins once it has ended, and shows the rows of the file as the commit left it. The window takes its
// events meanwhile, with the busy pointer, and has no window in front of it, which would take the clicks and keys that
// come meanwhile and that the window takes afterwards, and which a commit of a few milliseconds would only flash.
TEST_F(Sorting, AFillAskedForWhileAnIndexMadeBehindTheWindowCommitsWaitsWithNothingInFrontOfTheWindow)
{
    if (!Main::WindowMain->imDataBox1->imIsListView())
        imMenuToolbarActions::imSwitchDetailAndListView();
    settle();
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    SQLiteDatabase other;
    other.DatabaseFile = file.DatabaseFile;
    other.EncryptionKey = file.EncryptionKey;
    other.Connect();
    // The other's read keeps the writer's commit from the file until the window waits for it.
    other.ExecuteSQL("BEGIN");
    ASSERT_EQ(other.SelectValue("SELECT count(*) FROM im_addresses").IntegerValue(), 3);
    ASSERT_TRUE(file.ExecuteInBackground({"CREATE INDEX im_idx_addresses_by_city ON im_addresses (City)"}));
    ASSERT_TRUE(waitUntil([&] { return bool(file.OwnCommitUnderway()); }));

    struct {
        bool besideTheWork = false;
        bool modalInFront = true;
        bool busy = false;
    } seen;
    std::atomic<bool> looked = false;
    QTimer::singleShot(0, [&] {
        seen.besideTheWork = callsLaterHeld();
        seen.modalInFront = QApplication::activeModalWidget() != nullptr;
        seen.busy = Cursors::applicationCursor() == MouseCursor::Wait;
        looked = true;
    });
    std::thread letGo([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!looked && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        other.ExecuteSQL("ROLLBACK");
    });
    controller().FillListboxWithSearchResult("%");
    letGo.join();
    EXPECT_TRUE(seen.besideTheWork);
    EXPECT_FALSE(seen.modalInFront);
    EXPECT_TRUE(seen.busy);
    allIn();
    EXPECT_THAT(column(0), ElementsAre("A", "B", "C"));
    EXPECT_TRUE(file.AwaitBackgroundWrites());
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE name = 'im_idx_addresses_by_city'").size(), 1);
    EXPECT_FALSE(file.OwnCommitUnderway());
}

// The index of a kept sort is planned some time after the list's last row; a database closed meanwhile is left alone.
TEST_F(Sorting, TheIndexOfAKeptSortIsNotPlannedOnceTheDatabaseIsClosed)
{
    const int fee = showLongEventsByFee(13);
    ASSERT_GE(fee, 0);
    listAll();
    lists::clickHeader(list(), fee);
    imUI_ToSQL::KeptSortIndexDelayMs = 200;
    listAll();
    waitUntilEnded([&] { return !list()->isFilling(); });
    QStringList unhandled;
    const UnhandledExceptionHandler before =
        setUnhandledExceptionHandler([&](const RuntimeException& error) { unhandled << error.Message; });
    const ScopeExit restore([&] { setUnhandledExceptionHandler(before); });
    imDB::imDatabase->Close();
    waitOutTimersOf(imUI_ToSQL::KeptSortIndexDelayMs);
    EXPECT_THAT(unhandled, IsEmpty());
}

// A record that another program writes once a long list's first page has been read waits for its keys, which the
// indexes of the list's orders hold first: the rest of the rows comes in the list's order all the same, by a scan or,
// on an encrypted file, by a walk of that index, with the record in its place, as the next fill shows it.
TEST_F(Sorting, ARecordThatAnotherProgramWritesDuringALongFillComesInItsPlace)
{
    // The largest id makes the table a long one.
    execute("DELETE FROM im_addresses");
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO im_addresses (id, LastName, FirstName, City) SELECT CASE i WHEN 900 THEN 30000 ELSE i END, "
            "'Name' || (i % 7), 'F', CASE i % 3 WHEN 0 THEN 'Zug' WHEN 1 THEN 'Ägeri' ELSE 'bern' END FROM n");
    auto& file = dynamic_cast<SQLiteDatabase&>(imDB::connection());
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    const auto build = [&] {
        listAll();
        allIn();
        settle();
        ASSERT_TRUE(file.AwaitBackgroundWrites());
    };
    // Its names and its town come after every other row's in both orders.
    const auto fillWhileAnotherProgramWrites = [&](const QString& keys) {
        // A write of the program's own first, after which the fill reads its first page as the engine sorts it, not
        // by the ids of the last fill's, which another program's write would have read again.
        execute("UPDATE im_addresses SET Phone = '1' WHERE id = 1");
        bool written = false;
        QStringList recorded;
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            recorded << sql;
            if (!written && sql.startsWith("SELECT ") && sql.contains(keys) && sql.endsWith(" LIMIT 200")) {
                written = true;
                SQLiteDatabase other;
                other.DatabaseFile = file.DatabaseFile;
                other.EncryptionKey = file.EncryptionKey;
                other.Connect();
                other.ExecuteSQL("INSERT INTO im_addresses (LastName, FirstName, City) VALUES ('Zzz', 'Zzz', 'Zzz')");
            }
        };
        listAll();
        allIn();
        imDB::connection().BeforeStatement = nullptr;
        ASSERT_TRUE(written) << recorded.join("\n").toStdString();
        const QStringList ids = lists::allIds(*list());
        const QString added = rows("SELECT max(id) FROM im_addresses").value(0);
        EXPECT_EQ(ids.indexOf(added), 900);
        listAll();
        allIn();
        EXPECT_EQ(ids.join(' ').toStdString(), lists::allIds(*list()).join(' ').toStdString());
        execute("DELETE FROM im_addresses WHERE id = " + added);
    };
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        if (encrypted)
            file.Encrypt("a key");
        imDB::SUPRT->MainListSortSettings.clear();
        build();
        build();
        {
            SCOPED_TRACE("names");
            fillWhileAnotherProgramWrites("`order_LastName`");
        }
        listAll();
        allIn();
        lists::clickHeader(list(), kCity);
        allIn();
        build();
        // The index of the kept sort is made once the lists have rested after that fill, which the work behind the
        // window that the fills began, and other lists that fill meanwhile, may put off by several rests; another fill
        // would begin the rests anew.
        const auto keptIndexes = [&] {
            return rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'im_idx_addresses_kept_%'");
        };
        ASSERT_TRUE(waitUntil([&] { return file.AwaitBackgroundWrites() && !keptIndexes().isEmpty(); }, 20000));
        ASSERT_EQ(keptIndexes().size(), 1);
        {
            SCOPED_TRACE("kept sort");
            fillWhileAnotherProgramWrites("`order_kept`");
        }
    }
}
