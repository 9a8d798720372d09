#include "controls/fields/lists/row_tag.h"
#include "controls/fields/text_fields.h"
#include "controls/helpers/record_scroller.h"
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/session_helpers.h"
#include "core/log/log.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/list_columns.h"
#include "model/lists/list_order.h"
#include "model/lists/module_list.h"
#include "model/records/record_statements.h"
#include "platform/base/guard.h"
#include "platform/base/language_order.h"
#include "platform/base/thread.h"
#include "platform/sql/mysql_answer_watch.h"
#include "platform/sql/mysql_connection.h"
#include "support/base/event_loop.h"
#include "support/base/silent_link.h"
#include "support/personal_commit.h"
#include "support/server_records_fixture.h"
#include "support/statements_noted.h"
#include "support/stepped_feed_clock.h"
#include "windows/folders/folder_view.h"
#include "windows/links/link.h"
#include "windows/links/link_controller.h"
#include "windows/lists/list_selection.h"
#include "windows/login/login_window.h"
#include "windows/main/main_window.h"
#include "windows/records/edit_mode.h"
#include "windows/shell/active_records.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/state/control_enabling.h"

#include <QHash>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <deque>
#include <numeric>
#include <optional>
#include <span>
#include <thread>

namespace {

constexpr int kLongList = 30'000;
// The rows of a long list's first page.
constexpr int kFirstPageRows = 200;

} // namespace

// The lists of a database on the test server, logged in through the login window.
class ServerListing : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }

    static void addAddresses(int count)
    {
        execute("INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT CONCAT('Name', seq * 7 % 997), "
                "CONCAT('F', seq % 3), CONCAT('Town', seq * 31 % 401), CONCAT('L', seq) FROM seq_1_to_" +
                QString::number(count));
        imDB::imDatabase->Commit();
    }

    // The list's column of the birthdays, which showBirthdays adds.
    static constexpr int kBirthday = 6;
    static void showBirthdays()
    {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ?, SortType = "
                                       "'DATE' WHERE ScreenFieldName = 'imDC_adr_Birthday'",
                                       {kBirthday});
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    }
    static void addAddressesWithBirthdays(int count)
    {
        showBirthdays();
        execute("INSERT INTO im_addresses (LastName, Birthday, Linkbox) SELECT CONCAT('Name', seq), "
                "DATE_ADD('2000-01-01', INTERVAL seq % 500 DAY), CONCAT('L', seq) FROM seq_1_to_" +
                QString::number(count));
        imDB::imDatabase->Commit();
    }

    // The ids of the addresses in the list's order of a kept sort by their towns, as the server gives it.
    static QStringList idsByCity(bool descending) { return idsByText("City", descending); }
    static QStringList idsByText(const QString& column, bool descending)
    {
        const QString collation = imDB::imDatabase.as<imDB_MySQL>()->dialect().collation();
        return rows(QString("SELECT id FROM im_addresses ORDER BY %3 COLLATE %1%2, LastName COLLATE %1, FirstName "
                            "COLLATE %1, id")
                        .arg(collation, descending ? " DESC" : "", column));
    }

    // The ids of the list's rows once every row is in.
    QStringList idsOnceFilled() const
    {
        EXPECT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        return lists::allIds(*list());
    }

    // The ids of the rows of the list's own statement, as the server gives them.
    QStringList idsOfItsStatement() const
    {
        QStringList ids;
        for (const QString& row : rows(list()->imSQL))
            ids << row.section(u'|', 0, 0);
        return ids;
    }

    // The list's own sort of the rows of its statement by the texts of a column: stable, so that rows it finds equal
    // keep the order in which the server gave them, in both directions.
    QStringList idsOfItsStatementSortedBy(const QString& column, const std::function<bool(QString, QString)>& less,
                                          bool descending) const
    {
        QHash<QString, QString> texts;
        for (const QString& row : rows("SELECT id, " + column + " FROM im_addresses"))
            texts[row.section(u'|', 0, 0)] = row.section(u'|', 1);
        QStringList ids = idsOfItsStatement();
        std::ranges::stable_sort(ids, [&](const QString& a, const QString& b) {
            return descending ? less(texts[b], texts[a]) : less(texts[a], texts[b]);
        });
        return ids;
    }

    // The ids of the rows that a statement of the list's rows gives, read again with `values`.
    // Notes the statements of first pages that the connection reads in `pages`, until what it gives goes.
    static auto notingFirstPages(QStringList& pages)
    {
        imDB::connection().BeforeStatement = [&pages](const QString& sql) {
            if (sql.startsWith("SELECT ") && sql.endsWith(QString(" LIMIT %1").arg(kFirstPageRows)))
                pages << sql;
        };
        return ScopeExit([] { imDB::connection().BeforeStatement = nullptr; });
    }

    // Whether the server gathers the rows of `sql` in a table of its own before it sends them, as it sorts a join.
    static bool gathersInATableOfItsOwn(const QString& sql)
    {
        const Ref<RowSet> plan = imDB::connection().SelectSQL("EXPLAIN " + sql);
        for (const RowSet& step : *plan)
            if (step.Column("Extra").StringValue().contains("temporary"))
                return true;
        return false;
    }

    static QStringList idsOfRowsOf(const QString& sql, const QVariantList& values = {})
    {
        const int idColumn = int(sql.section(" FROM ", 0, 0).mid(int(qstrlen("SELECT "))).split(u',').indexOf("id"));
        QStringList ids;
        for (const QString& row : rows(sql, values))
            ids << row.section(u'|', idColumn, idColumn);
        return ids;
    }

    // Lists all records again: the ids of the list once filled, and those of the first page that the fill read among
    // the rows up to a kept value, where it read one. The rest of the fill takes the places of rows of that page that
    // differ from its own, so the page's statement is read again with `upTo`, the value that it was given, to show
    // which rows it gave by itself.
    struct ListedUpTo {
        QStringList listed;
        std::optional<QStringList> read;
    };
    ListedUpTo listAllReadingTheRowsUpTo(const QVariant& upTo) const
    {
        QString firstPage;
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            if (sql.contains(") AS upToKept WHERE ") && sql.contains("LIMIT"))
                firstPage = sql;
        };
        const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
        listAll();
        ListedUpTo result{idsOnceFilled(), std::nullopt};
        if (firstPage.isEmpty())
            return result;
        result.read = idsOfRowsOf(firstPage, {upTo});
        return result;
    }

    // A change between two fills in a kept sort by `column`: `change` is given the column's text in the last row of
    // the first page; `descending` where it turns the sort (and fills the list), `fewerThanAPage` where fewer than a
    // page are left up to that text.
    struct KeptValueCase {
        const char* what;
        std::function<void(const QString& lastOfThePage)> change;
        bool descending = false;
        bool fewerThanAPage = false;
    };
    // After each change the list is read again: it holds the rows of `inOrder(descending)`, its first row is selected,
    // and the first page that it read among the rows up to the text that ended the last page gave the first of them by
    // itself, fewer than a page only where the case says so.
    void expectEachFirstPageUpToTheKeptValue(int column, std::span<const KeptValueCase> cases,
                                             const std::function<QStringList(bool descending)>& inOrder) const
    {
        for (const KeptValueCase& each : cases) {
            each.change(list()->CellTextAt(kFirstPageRows - 1, column));
            if (each.descending)
                idsOnceFilled();
            const QString last = list()->CellTextAt(kFirstPageRows - 1, column);
            const auto page = listAllReadingTheRowsUpTo(last);
            const QStringList expected = inOrder(each.descending);
            EXPECT_EQ(page.listed, expected) << each.what;
            EXPECT_EQ(list()->SelectedRowIndex(), 0) << each.what;
            ASSERT_TRUE(page.read) << each.what;
            EXPECT_EQ(*page.read, expected.mid(0, page.read->size())) << each.what;
            EXPECT_EQ(page.read->size() < kFirstPageRows, each.fewerThanAPage) << each.what;
        }
    }

    // A long list in a kept Birthday sort, whose reader reads its rows again by their ids a few pages ahead of the
    // window and is held there (holdTheReaderByIds). The login's default columns are stored beside the window's events,
    // and the linked views then follow the selection again: that is over first, so that no statement of the window's
    // but the list's is under way or asked for when the server is taken away.
    void fillALongListThatReadsByIds()
    {
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        settle();
        addAddressesWithBirthdays(60000);
        listAll();
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        messages();
        holdTheReaderByIds();
        lists::clickHeader(list(), kBirthday);
        ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
        ASSERT_NO_FATAL_FAILURE(waitUntilTheReaderIsHeld());
        ASSERT_TRUE(imDB::imServerIsConnected);
    }

    // The long list of fillALongListThatReadsByIds: `lose` takes its server away meanwhile, after which the session
    // ends as a lost connection does: one message, that of the lost connection, and the list's error, which matches
    // `error`, in the log. The main window's check of the connection may find a silent server in the moment between
    // the list's reader being cut off and its error reaching the window: it runs throughout, and the end comes once.
    void expectTheSessionToEndOnceTheServerIsLost(const std::function<void()>& lose,
                                                  const testing::Matcher<std::string>& error, bool checking = false)
    {
        ASSERT_NO_FATAL_FAILURE(fillALongListThatReadsByIds());
        if (checking)
            Main::WindowMain->TimerConnection.SetRunMode(Timer::RunModes::Multiple);
        lose();
        letTheReaderGo();
        ASSERT_TRUE(waitUntil([&] { return !imDB::imServerIsConnected; }, 40'000));
        settle();
        EXPECT_THAT(messages(),
                    testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
        EXPECT_FALSE(App().windows().hasMain());
        imLog::Flush();
        EXPECT_THAT(imLog::Files().back().readText().toStdString(), error);
    }

    // From here on, the reader of a list that reads its rows again by their ids, once it has read its parts a few
    // pages ahead of the window, or its last, reads no further part and does not end until letTheReaderGo(), so that
    // the test acts while it waits for the window, whatever the machine's load: the window may take its pages
    // meanwhile, as the test's waits let it.
    void holdTheReaderByIds() { m_heldReader.emplace(); }
    // Waits until the reader is held there, without the window's events, in which the window would take its pages,
    // while a reader reads; with them while none does, as before the window begins the read of the rest.
    void waitUntilTheReaderIsHeld()
    {
        ASSERT_TRUE(m_heldReader);
        while (!m_heldReader->waitUntilAReaderIsHeld()) {
            ASSERT_TRUE(list()->isFilling()) << "The list was filled without reading its rows again by their ids";
            support::processEventsFor(1);
        }
    }
    void letTheReaderGo() { m_heldReader.reset(); }

    // What the window had when the first rows of a fill came. The list's own sort of every row on the window's thread
    // waits for the last row, sorts, and then shows them: rows that come while more are still to come, already in the
    // order of the whole, were put in it before the window got them. The window adds the rows in slices that read a
    // clock going on a millisecond at each reading, so that a slice takes a few hundred rows on any machine.
    struct FirstRows {
        bool fillingOnReturn = false;
        bool fillingThen = false;
        QStringList ids;
        int sortsByTheList = 0;
    };
    FirstRows fillAndTakeFirstRows(const std::function<void()>& fill) const
    {
        const SteppedFeedClock clock(std::chrono::milliseconds(1));
        FirstRows first;
        const auto sorting = list()->ColumnSorted.connect([&](int) {
            ++first.sortsByTheList;
            return false;
        });
        const ScopeExit forget([&] { list()->ColumnSorted.disconnect(sorting); });
        fill();
        first.fillingOnReturn = list()->isFilling();
        EXPECT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
        first.fillingThen = list()->isFilling();
        for (int row = 0; row < list()->arrivedRowCount(); ++row)
            first.ids << list()->rowTag<imRowTag>(row)->ID;
        return first;
    }

    static void expectSortedBehindTheWindow(const FirstRows& first, const QStringList& order)
    {
        EXPECT_TRUE(first.fillingOnReturn);
        EXPECT_TRUE(first.fillingThen);
        EXPECT_EQ(first.sortsByTheList, 0);
        EXPECT_LT(first.ids.size(), order.size());
        EXPECT_EQ(first.ids, order.mid(0, first.ids.size()));
    }

    std::optional<sql::ReadsByIdsHeld> m_heldReader;
};

// A long list comes from a session of its own behind the window, which goes on meanwhile: the command returns before
// the rows, the first row is selected once it comes, and then the list holds the rows of its statement in the
// statement's order. A header click on a text column reads it again in the server's order of that column.
// The first page comes from a read of its own beside the read of the rest, which passes over its records. Show all
// lists also a record in which no searched field holds anything.
TEST_F(ServerListing, ALongListComesBehindTheWindowInTheOrderOfItsStatement)
{
    addAddresses(kLongList);
    execute("INSERT INTO im_addresses (Birthday) VALUES ('2001-02-03')");
    imDB::imDatabase->Commit();
    {
        const HeldFeed held;
        listAll();
        EXPECT_TRUE(list()->isFilling());
        EXPECT_LT(list()->arrivedRowCount(), kLongList);
    }
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
    QStringList ids = idsOnceFilled();
    EXPECT_EQ(ids.size(), kLongList + 1);
    EXPECT_EQ(ids, idsOfItsStatement());

    // A search that finds fewer records than a page holds has them all in its first page.
    controller().FillListboxWithSearchResult("Name996");
    ids = idsOnceFilled();
    EXPECT_EQ(ids.size(), kLongList / 997);
    EXPECT_EQ(ids, idsOfItsStatement());

    listAll();
    const int city = 3;
    ASSERT_EQ(list()->HeaderAt(city), "City");
    {
        // Until it has looked, where the click's turns could take every row of a fast reader.
        const HeldFeed held;
        lists::clickHeader(list(), city);
        EXPECT_TRUE(list()->isFilling());
    }
    EXPECT_EQ(idsOnceFilled(), idsByCity(false));
}

// A database whose address table an older program or an administrator left in the older three-byte character set
// lists all, finds and sorts by a header as one of the program's own tables does: in the order of the program's
// collation, the same in a list of a few rows as in a long one, whose first page came by a walk of the index.
TEST_F(ServerListing, ATableInTheOlderCharacterSetListsFindsAndSortsInTheProgramsOrder)
{
    execute("ALTER TABLE im_addresses CONVERT TO CHARACTER SET utf8mb3");
    const QString collation = imDB::imDatabase.as<imDB_MySQL>()->dialect().collation();
    const auto ordered = [&](const QString& column, bool descending = false) {
        return QString("CONVERT(%1 USING utf8mb4) COLLATE %2%3").arg(column, collation, descending ? " DESC" : "");
    };
    const auto inOrder = [&](const QString& column, bool descending, const QString& where = {}) {
        return rows(QString("SELECT id FROM im_addresses %1 ORDER BY %2, %3, %4, id")
                        .arg(where, ordered(column, descending), ordered("LastName"), ordered("FirstName")));
    };
    struct Case {
        const char* what;
        int count;
    };
    for (const Case& each : {Case{"a few", 40}, Case{"a long list", kLongList}}) {
        SCOPED_TRACE(each.what);
        execute("DELETE FROM im_addresses");
        addAddresses(each.count);
        // Texts that the older character set's own collation orders otherwise: accents apart from their letters, in
        // the long list, which the server orders (the list sorts a few rows itself, and ties them otherwise).
        if (each.count == kLongList)
            execute("INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) VALUES ('Name1', 'F0', 'Zürich', "
                    "'a'), "
                    "('name1', 'F0', 'zurich', 'b'), ('Ñame1', 'F0', 'Zurich', 'c'), ('Name1', 'F0', 'zürich', 'd')");
        imDB::imDatabase->Commit();

        // The list's own order at first, then the falling last names that the header clicks below keep.
        const bool kept = each.count == kLongList;
        listAll();
        EXPECT_EQ(idsOnceFilled(), inOrder("LastName", kept));
        controller().FillListboxWithSearchResult("Name1%");
        EXPECT_EQ(idsOnceFilled(), inOrder("LastName", kept, "WHERE " + ordered("LastName") + " LIKE 'name1%'"));

        listAll();
        idsOnceFilled();
        const int lastName = 0;
        const int city = 3;
        ASSERT_EQ(list()->HeaderAt(city), "City");
        for (const int column : {city, lastName}) {
            const QString name = column == city ? "City" : "LastName";
            lists::clickHeader(list(), column);
            EXPECT_EQ(idsOnceFilled(), inOrder(name, false)) << name.toStdString();
            lists::clickHeader(list(), column);
            EXPECT_EQ(idsOnceFilled(), inOrder(name, true)) << name.toStdString();
            // Kept: the list read again keeps the sort.
            listAll();
            EXPECT_EQ(idsOnceFilled(), inOrder(name, true)) << name.toStdString();
        }
        EXPECT_THAT(messages(), testing::IsEmpty());
    }
}

// A kept sort by a text that the server gives only by a sort of every row: once a fill in that order has shown its
// first page, the next reads its first page among the rows up to the text that ended it, whose few rows the server
// sorts in a fraction of the time. The first page and the whole list are those of the list's statement, and the first
// row is selected, also where records that sort first came meanwhile, where most of the rows up to that text went,
// so that fewer than a page are left there, and in the other direction.
// Each statement of a long list, the window's and its reader's, asks for the order of its rows once by each term: the
// id that settles equal names comes last, and only once, and a header click on the column of the first name term
// puts it first but not twice.
TEST_F(ServerListing, ALongListsStatementsOrderByTheIdOnce)
{
    addAddresses(kLongList);
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    settle();
    QStringList orders;
    {
        const support::StatementsNoted noted(scratch().connect());
        listAll();
        idsOnceFilled();
        lists::clickHeader(list(), 0);
        idsOnceFilled();
        orders = rows("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log WHERE CONVERT(argument USING "
                      "utf8mb4) LIKE '%FROM im_addresses%ORDER BY%' AND CONVERT(argument USING utf8mb4) NOT LIKE "
                      "'%general_log%' AND " +
                      support::StatementsNoted::ofThisDatabase());
    }
    ASSERT_FALSE(orders.isEmpty());
    for (const QString& statement : orders) {
        const QString order = statement.section(" ORDER BY ", -1).section(" LIMIT ", 0, 0).trimmed();
        QStringList terms = order.split(", ");
        EXPECT_EQ(terms.last(), "id") << statement.toStdString();
        terms.removeDuplicates();
        EXPECT_EQ(terms.join(", "), order) << statement.toStdString();
    }
}

// A header's press that reads a long list again takes the personal settings for its save only once the list's first
// rows have come, so that the texts of every setting do not hold them up; the save waits in its turn meanwhile, which
// the program's end, or another write, makes as any other.
TEST_F(ServerListing, AHeaderPressSavesItsSortOnceTheFirstRowsHaveCome)
{
    addAddresses(kLongList);
    listAll();
    idsOnceFilled();
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    const auto stored = [] { return WhileThePersonalSettingsAreCommitted::stored("MainListSortSettings"); };
    const std::string before = stored();
    const int city = 3;
    // The save's turn looks at what the file holds first, on the window's thread.
    std::atomic<int> looks = 0;
    imDB::SUPRT->SupportDB->BeforeStatement = [&](const QString& sql) {
        looks += isMainThread() && sql.contains("FROM settings") ? 1 : 0;
    };
    const auto unhook = qScopeGuard([] { imDB::SUPRT->SupportDB->BeforeStatement = nullptr; });
    {
        const HeldFeed held;
        lists::clickHeader(list(), city);
        ASSERT_TRUE(list()->isFilling());
        ASSERT_EQ(list()->arrivedRowCount(), 0);
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(list()->arrivedRowCount(), 0);
        EXPECT_EQ(looks, 0);
        EXPECT_TRUE(imDB::SUPRT->WritesWaiting());
    }
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    const std::string rising = stored();
    EXPECT_NE(rising, before);
    EXPECT_EQ(rising, imDB::SUPRT->MainListSortSettings.toStdString());
    idsOnceFilled();

    // The end of the program before the first rows, as MakeWaitingWrites at its end, saves the falling sort.
    {
        const HeldFeed held;
        lists::clickHeader(list(), city);
        ASSERT_EQ(list()->arrivedRowCount(), 0);
        imDB::SUPRT->MakeWaitingWrites();
        EXPECT_NE(stored(), rising);
        EXPECT_EQ(stored(), imDB::SUPRT->MainListSortSettings.toStdString());
    }
    idsOnceFilled();
}

TEST_F(ServerListing, AKeptSortByATextReadsItsFirstPageAmongTheRowsUpToWhereTheLastOnesEnded)
{
    addAddresses(kLongList);
    const int city = 3;
    const QString collation = imDB::imDatabase.as<imDB_MySQL>()->dialect().collation();
    const auto inOrder = idsByCity;
    listAll();
    idsOnceFilled();
    ASSERT_EQ(list()->HeaderAt(city), "City");
    lists::clickHeader(list(), city);
    EXPECT_EQ(idsOnceFilled(), inOrder(false));

    const auto elsewhere = scratch().connect();
    const KeptValueCase cases[] = {
        {"unchanged", [](const QString&) {}},
        {"records that sort first added elsewhere",
         [&](const QString&) {
             elsewhere->ExecuteSQL("INSERT INTO im_addresses (LastName, City, Linkbox) VALUES ('Zed', 'Aa', 'Zed'), "
                                   "('Abel', 'aa', 'Abel'), ('Ann', NULL, 'Ann')");
         }},
        {"most rows up to the text deleted elsewhere",
         [&](const QString& lastOfThePage) {
             elsewhere->ExecuteSQL(QString("DELETE FROM im_addresses WHERE (City IS NULL OR City COLLATE %1 <= ?) AND "
                                           "id % 4 <> 0")
                                       .arg(collation),
                                   {lastOfThePage});
         },
         false, true},
        {"descending", [&](const QString&) { lists::clickHeader(list(), city); }, true},
        // The server sorts a text column by its letters alone, where it compares them with their accents.
        {"the first towns alike but for their accents, the one at the page's end with its own",
         [&](const QString&) {
             elsewhere->ExecuteSQL("UPDATE im_addresses SET City = 'zurich' WHERE id <= 3000");
             elsewhere->ExecuteSQL("UPDATE im_addresses SET City = 'Zürich' WHERE id = ?",
                                   {inOrder(true).value(kFirstPageRows - 1)});
         },
         true},
        {"read again up to the town of its own accents", [](const QString&) {}, true},
    };
    expectEachFirstPageUpToTheKeptValue(city, cases, inOrder);
}

// The first fill in a kept sort that the server gives only by a sort of every row, as a header click's on a long
// list, which no earlier fill tells where its first page ends: the server finds the rows that come first by the
// column alone, among the empty ones where it rises also by the last name, and orders only those by the whole order.
// The list holds the rows in the order of the server's statement of the whole, its first row selected, and the page
// of that statement read again by itself gives the first of them: a whole page, also where a town or a date is empty
// in many records, and fewer where more records share the value of the page's last than are sorted alone, which the
// page read again by the whole order then gives.
TEST_F(ServerListing, TheFirstFillOfAKeptSortFindsItsFirstPageByTheColumnFirst)
{
    showBirthdays();
    // A text whose column the server keeps an index of.
    const int occupation = 7;
    imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ? WHERE ScreenFieldName "
                                   "= 'imCO_adr_Occupation'",
                                   {occupation});
    imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    execute(
        "INSERT INTO im_addresses (LastName, FirstName, City, Birthday, Occupation, Linkbox) SELECT CONCAT('Name', "
        "seq * 7 % 997), CONCAT('F', seq % 3), CONCAT('Town', seq * 31 % 401), IF(seq % 5 = 0, NULL, "
        "DATE_ADD('2000-01-01', INTERVAL seq * 13 % 500 DAY)), CONCAT('Job', seq * 17 % 301), CONCAT('L', seq) FROM "
        "seq_1_to_" +
        QString::number(kLongList));
    imDB::imDatabase->Commit();
    const int city = 3;
    const auto byText = [](const QString& a, const QString& b) { return a < b; };
    const auto byBirthday = [&](bool descending) { return idsOfItsStatementSortedBy("Birthday", byText, descending); };
    // The reads of the first page, each where the one before came short: among the empty ones by their names, along
    // the column's index, by the column first, and in the whole order.
    enum class Read { emptyOnesByName, alongTheIndex, columnFirst, wholeOrder };
    const auto readOf = [](const QString& sql) {
        if (sql.contains(" AS firstOnes"))
            return Read::emptyOnesByName;
        if (sql.contains(") AS walked WHERE COLLATION(") || sql.contains(") AS upToWalked WHERE ("))
            return Read::alongTheIndex;
        return sql.contains(" AS byLeadingTerms") ? Read::columnFirst : Read::wholeOrder;
    };
    using enum Read;
    struct Case {
        const char* what;
        QStringList changes;
        int column;
        bool descending;
        std::vector<Read> reads;
        // Whether the list is filled again in the order that it has, where it is otherwise listed without one and
        // the header clicked.
        bool refilled = false;
        // Whether the first page read is by the date alone, without the names among the empty ones.
        bool byTheDateAlone = false;
    };
    const Case cases[] = {
        {"by the town", {}, city, false, {columnFirst}},
        {"by the town, falling", {}, city, true, {columnFirst}},
        // By the town alone first, then among the empty ones by the names too.
        {"by the town, many of them empty or none",
         {"UPDATE im_addresses SET City = IF(id % 500 = 0, NULL, '') WHERE id % 10 < 2"},
         city,
         false,
         {columnFirst, columnFirst}},
        // Among the towns not given, where many are, by their names' index.
        {"by the town, many of them not given",
         {"UPDATE im_addresses SET City = NULL WHERE id % 10 < 3"},
         city,
         false,
         {emptyOnesByName}},
        {"by the town, where more share the first than are sorted alone",
         {"UPDATE im_addresses SET City = IF(id > 1500, CONCAT('Town', id * 31 % 401), IF(id % 2 = 0, 'aa', 'AA')), "
          "LastName = IF(id > 1500, LastName, 'Same')"},
         city,
         false,
         {columnFirst, columnFirst, wholeOrder}},
        // The server sorts a text column by its letters alone, where its ranks tell the accents apart.
        {"by the town, falling, where more than are sorted alone share the first but for their accents",
         {"UPDATE im_addresses SET City = IF(id % 2 = 0, 'Zürich', 'zurich') WHERE id <= 3000"},
         city,
         true,
         {columnFirst, wholeOrder}},
        // The server's index of a column gives the rows alike but for their accents side by side, as its sort does.
        {"by the occupation", {}, occupation, false, {alongTheIndex}},
        {"by the occupation, falling", {}, occupation, true, {alongTheIndex}},
        // The index holds the empty ones first: those of the page come with its ties, and so do all of them where the
        // page holds nothing else.
        {"by the occupation, some of the first page without one, empty or none",
         {"UPDATE im_addresses SET Occupation = IF(id % 1000 = 0, NULL, '') WHERE id % 500 = 0"},
         occupation,
         false,
         {alongTheIndex}},
        {"by the occupation, more than a page without one",
         {"UPDATE im_addresses SET Occupation = NULL WHERE id % 100 = 0"},
         occupation,
         false,
         {alongTheIndex}},
        {"by the occupation, the first of them alike but for their accents",
         {"UPDATE im_addresses SET Occupation = ELT(id % 3 + 1, 'Ärztin', 'arztin', 'Arztin') WHERE id % 60 = 0"},
         occupation,
         false,
         {alongTheIndex}},
        // The page's last value is written into the page's statement as a text.
        {"by the occupation, the first of them with a quote and a backslash",
         {"UPDATE im_addresses SET Occupation = 'A''s \\ job' WHERE id % 60 = 0"},
         occupation,
         false,
         {alongTheIndex}},
        // The page's last by the index has no accent, and others alike but for theirs lie after it there.
        {"by the occupation, more than a page of the first alike but for their accents, the page's last without",
         {"UPDATE im_addresses SET Occupation = IF(id % 3 = 0, 'Ärzt', 'arzt') WHERE id % 20 = 0"},
         occupation,
         false,
         {alongTheIndex}},
        // Too many ties for the walk: the pages after it, each of which comes short but the last.
        {"by the occupation, more share the first than are walked",
         {"UPDATE im_addresses SET Occupation = IF(id % 2 = 0, 'Arzt', 'arzt') WHERE id <= 12000"},
         occupation,
         false,
         {alongTheIndex, emptyOnesByName, columnFirst, columnFirst, wholeOrder}},
        {"by the occupation, falling, where more than are sorted alone share the first but for their accents",
         {"UPDATE im_addresses SET Occupation = IF(id % 2 = 0, 'Zürich', 'zurich') WHERE id <= 3000"},
         occupation,
         true,
         {alongTheIndex, columnFirst, wholeOrder}},
        {"by the birthday, a fifth without one", {}, kBirthday, false, {emptyOnesByName}},
        // The names' index gives those of one name by their ids, the list by their first names.
        {"by the birthday, the last name of the page shared by more than a page of those without one",
         {"UPDATE im_addresses SET LastName = IF(id % 8 = 0, 'aa', 'AA') WHERE Birthday IS NULL AND id % 4 = 0"},
         kBirthday,
         false,
         {emptyOnesByName}},
        {"by the birthday, the last name of the page shared but for its accents by more than a page of those without "
         "one",
         {"UPDATE im_addresses SET LastName = IF(id % 8 = 0, 'áa', 'aa') WHERE Birthday IS NULL AND id % 4 = 0"},
         kBirthday,
         false,
         {emptyOnesByName}},
        {"by the birthday, more than a page of those without one without a last name, empty or none",
         {"UPDATE im_addresses SET LastName = IF(id % 2 = 0, NULL, '') WHERE Birthday IS NULL AND id <= 4000"},
         kBirthday,
         false,
         {emptyOnesByName}},
        // More ties of the last name walked than the walk passes, whose first names put the last of them first: the
        // page is found by the column first.
        {"by the birthday, more without a last name than are walked, the last of them first by their first names",
         {"UPDATE im_addresses SET LastName = NULL, FirstName = CONCAT('F', 100000 - id) WHERE id <= 27000"},
         kBirthday,
         false,
         {emptyOnesByName, columnFirst, columnFirst, wholeOrder}},
        {"by the birthday, fewer without one than a page",
         {"UPDATE im_addresses SET Birthday = DATE_ADD('2000-01-01', INTERVAL id % 500 DAY) WHERE Birthday IS NULL "
          "AND id > 500"},
         kBirthday,
         false,
         {emptyOnesByName, columnFirst}},
        // None of the first names without one: by the date alone first.
        {"by the birthday, none without one",
         {"UPDATE im_addresses SET Birthday = DATE_ADD('2000-01-01', INTERVAL id % 500 DAY) WHERE Birthday IS NULL"},
         kBirthday,
         false,
         {columnFirst},
         false,
         true},
        // Their page comes short of those that tie without one, and so by their names where all share one.
        {"by the birthday, more without one than are sorted alone, none among the first names",
         {"UPDATE im_addresses SET Birthday = NULL, LastName = 'Zed' WHERE id % 50 = 1"},
         kBirthday,
         false,
         {columnFirst, columnFirst, columnFirst},
         false,
         true},
        {"by the birthday, falling", {}, kBirthday, true, {columnFirst}},
        {"by the birthday, falling, where more share the date at the page's end than are sorted alone at first",
         {"UPDATE im_addresses SET Birthday = '2001-07-01' WHERE id % 200 = 3",
          "UPDATE im_addresses SET Birthday = '2001-06-01' WHERE id % 100 = 1"},
         kBirthday,
         true,
         {columnFirst, columnFirst}},
        {"by the birthday, falling, filled again once the latest were deleted and others without one added",
         {"DELETE FROM im_addresses WHERE Birthday >= '2001-01-01'",
          "INSERT INTO im_addresses (LastName, Linkbox) VALUES ('Aa', 'Aa'), ('Zz', 'Zz')"},
         kBirthday,
         true,
         {columnFirst},
         true},
    };
    // A plan of the first page in the whole order: the server sorts every row of the table in an order that begins
    // with a text in a collation that it names, whatever its indexes, so none is asked, by the names or a kept text.
    bool wholeOrderPlanned = false;
    // The plans of each walk along the occupation's index, which walks it: each is asked once in the session, as no
    // statement here changes an index. The town's, which has none, is asked at each fill.
    QHash<QString, int> walksPlanned;
    const auto notePlans = [&](const QString& sql) {
        wholeOrderPlanned = wholeOrderPlanned || (sql.startsWith("EXPLAIN SELECT ") &&
                                                  sql.endsWith(QString(" LIMIT %1").arg(kFirstPageRows)));
        if (sql.startsWith("EXPLAIN SELECT id FROM (SELECT * FROM im_addresses) AS walked ORDER BY Occupation"))
            ++walksPlanned[sql];
    };
    for (const Case& each : cases) {
        for (const QString& change : each.changes)
            execute(change);
        imDB::imDatabase->Commit();
        if (!each.refilled) {
            imDB::SUPRT->MainListSortSettings.clear();
            wholeOrderPlanned = false;
            imDB::connection().BeforeStatement = notePlans;
            listAll();
            idsOnceFilled();
            imDB::connection().BeforeStatement = nullptr;
            EXPECT_FALSE(wholeOrderPlanned) << each.what << ", by the names";
        }
        QStringList pages;
        // Whether the fill looked at the first rows of the names' index for empty ones, and how many rows had come
        // when the read of the rest began.
        bool probed = false;
        // Whether the plan of the walk along the names' index was asked.
        bool namesWalkPlanned = false;
        qsizetype restBeganAt = -1;
        imDB::connection().BeforeStatement = [&](const QString& sql) {
            if (sql.startsWith("SELECT ") && sql.endsWith(QString(" LIMIT %1").arg(kFirstPageRows)))
                pages << sql;
            probed = probed || sql.startsWith("SELECT COUNT(*) FROM (SELECT id FROM ");
            namesWalkPlanned = namesWalkPlanned || (sql.startsWith("EXPLAIN SELECT LastName FROM ") &&
                                                    sql.endsWith(QString(" LIMIT %1, 1").arg(lists::kRowsWalked - 1)));
            if (restBeganAt < 0 && sql.contains(",id,Linkbox FROM im_") && !sql.contains(" LIMIT "))
                restBeganAt = list()->arrivedRowCount();
            notePlans(sql);
        };
        const ScopeExit noting([] { imDB::connection().BeforeStatement = nullptr; });
        for (int click = 0; click < (each.descending ? 2 : 1) && !each.refilled; ++click) {
            if (click > 0)
                idsOnceFilled();
            pages.clear();
            probed = false;
            namesWalkPlanned = false;
            wholeOrderPlanned = false;
            restBeganAt = -1;
            lists::clickHeader(list(), each.column);
        }
        if (each.refilled)
            listAll();
        const QStringList listed = idsOnceFilled();
        imDB::connection().BeforeStatement = nullptr;
        const QStringList expected = each.column == city         ? idsByCity(each.descending)
                                     : each.column == occupation ? idsByText("Occupation", each.descending)
                                                                 : byBirthday(each.descending);
        EXPECT_EQ(listed, expected) << each.what;
        EXPECT_EQ(list()->SelectedRowIndex(), 0) << each.what;
        EXPECT_FALSE(wholeOrderPlanned) << each.what;
        std::vector<Read> reads;
        for (const QString& page : pages)
            reads.push_back(readOf(page));
        EXPECT_EQ(reads, each.reads) << each.what << ": " << pages.join("\n").toStdString();
        if (each.byTheDateAlone && !pages.isEmpty()) {
            EXPECT_FALSE(pages.first().contains("CASE WHEN ")) << each.what;
        }
        // A page along the column's index is read alone, and the empty ones along the names' index only where it
        // came short: only then is that walk's plan asked.
        if (each.reads.front() == alongTheIndex) {
            // Rising, the page is read from one range of the table and sorted there: the last value of the index's
            // first page, taken within the same statement, had the server read the rows up to it into tables of its
            // own, on disk for their long texts, and sort them there.
            if (!each.descending && !pages.isEmpty()) {
                EXPECT_FALSE(gathersInATableOfItsOwn(pages.first())) << each.what;
            }
            EXPECT_FALSE(probed) << each.what;
            EXPECT_EQ(restBeganAt, kFirstPageRows) << each.what;
            EXPECT_EQ(namesWalkPlanned, each.reads.size() > 1 && !each.descending) << each.what;
        }
        // Each page read by itself is the list's first rows, all but the last short of a page.
        for (qsizetype at = 0; at < pages.size(); ++at) {
            const QStringList read = idsOfRowsOf(pages[at]);
            EXPECT_EQ(read, expected.mid(0, read.size())) << each.what;
            EXPECT_EQ(read.size() == kFirstPageRows, at + 1 == pages.size()) << each.what;
        }
    }
    // Rising and falling by the occupation.
    EXPECT_EQ(walksPlanned.size(), 2);
    for (auto walk = walksPlanned.cbegin(); walk != walksPlanned.cend(); ++walk)
        EXPECT_EQ(walk.value(), 1) << walk.key().toStdString();
}

// A folder's list kept in a rising sort by a date finds its first page among the rows without one along the names'
// index, as the whole list does, and the server asks the folder only of the rows that the walk passes: it took every
// row of the folder first, half the table here, looked each up and sorted them, which took as long as its whole list.
TEST_F(ServerListing, AFolderKeptByADateFindsItsFirstPageWithoutReadingEveryRowOfTheFolder)
{
    showBirthdays();
    execute("INSERT INTO im_addresses (LastName, FirstName, Birthday, Linkbox) SELECT CONCAT('Name', seq * 7 % 997), "
            "CONCAT('F', seq % 3), IF(seq % 5 = 0, NULL, DATE_ADD('2000-01-01', INTERVAL seq * 13 % 500 DAY)), "
            "CONCAT('L', seq) FROM seq_1_to_" +
            QString::number(kLongList));
    execute("INSERT INTO im_keyword_adr (id, parent_id, keyword) VALUES (50, 0, 'Half')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, 50 FROM im_addresses WHERE id % 2 = 0");
    imDB::imDatabase->Commit();
    listAll();
    idsOnceFilled();
    lists::clickHeader(list(), kBirthday);
    idsOnceFilled();
    QStringList pages;
    const auto noting = notingFirstPages(pages);
    controller().FillListbox("50");
    const QStringList listed = idsOnceFilled();
    imDB::connection().BeforeStatement = nullptr;
    EXPECT_EQ(listed.size(), kLongList / 2);
    EXPECT_EQ(listed, idsOfItsStatementSortedBy("Birthday", std::less<QString>(), false));
    ASSERT_EQ(pages.size(), 1) << pages.join("\n").toStdString();
    EXPECT_THAT(pages[0].toStdString(), testing::HasSubstr(" AS firstOnes"));
    EXPECT_EQ(idsOfRowsOf(pages[0]), listed.mid(0, kFirstPageRows));
    // The most rows that the server read of any table in a step of the page's statement.
    constexpr int kRowsReadColumn = 9;
    double mostRead = 0;
    for (const QString& step : rows("ANALYZE " + pages[0]))
        mostRead = std::max(mostRead, step.section(u'|', kRowsReadColumn, kRowsReadColumn).toDouble());
    EXPECT_GT(mostRead, 0);
    EXPECT_LT(mostRead, kLongList / 4);
}

// A record saved while a long list fills, whose row has not come yet (as a script saves another record than the one
// shown): the save takes none of the rows still to come, and the row shows what was stored, once and in its place,
// though the server's read gave it as it was before the save: in the list's own order, and in a kept sort whose rows
// the reader had read again by their ids a few pages ahead of the window. In the list's own order the first page comes
// from a read of its own, and the rest from another session, which gives every row as it was when that read began: the
// save waits for the rows past the first page, as a read of the rest that began after the save gives the record as
// stored, in the place where what was stored sorts.
TEST_F(ServerListing, ARecordSavedBeforeItsRowHasComeShowsWhatWasStored)
{
    addAddressesWithBirthdays(kLongList);
    for (const bool keptSort : {false, true}) {
        SCOPED_TRACE(keptSort ? "in a kept sort" : "in the list's own order");
        if (keptSort)
            lists::clickHeader(list(), kBirthday);
        else
            listAll();
        const QStringList order = idsOnceFilled();
        ASSERT_EQ(order.size(), kLongList);
        if (keptSort)
            holdTheReaderByIds();
        // The window takes no more rows once the first have come, a slice of a few hundred rows at a time, where a
        // fast reader's rows could all come in the window's turns meanwhile.
        std::optional<SteppedFeedClock> clock(std::in_place, std::chrono::milliseconds(1));
        std::optional<HeldFeed> held;
        bool wasHeld = false;
        const auto arrived = list()->RowsArrived.connect([&] {
            if (!wasHeld && list()->arrivedRowCount() > (keptSort ? 0 : kFirstPageRows)) {
                held.emplace();
                wasHeld = true;
            }
        });
        const ScopeExit disconnect([&] { list()->RowsArrived.disconnect(arrived); });
        listAll();
        ASSERT_TRUE(waitUntil([&] { return wasHeld; }, 30'000));
        if (keptSort) {
            ASSERT_NO_FATAL_FAILURE(waitUntilTheReaderIsHeld());
        }
        ASSERT_TRUE(list()->isFilling());
        const int place = list()->arrivedRowCount() + 5;
        const QString id = order[place];
        imUI::imSwitchDataBoxToEditmode(imModul::address);
        controller().FillDetail(id);
        ASSERT_EQ(QString::number(controller().shownID()), id);
        const QString name = keptSort ? "Stored in a kept sort" : "Stored now";
        find<imTextField>("imTF_adr_LastName")->SetText(name);
        imMenuToolbarActions::imEditSave();
        EXPECT_TRUE(imUI::isBrowsing());
        EXPECT_TRUE(list()->isFilling());
        EXPECT_LE(list()->arrivedRowCount(), place); // its row is still to come
        EXPECT_THAT(rows("SELECT LastName FROM im_addresses WHERE id = " + id), testing::ElementsAre(name));
        held.reset();
        clock.reset();
        letTheReaderGo();
        const QStringList ids = idsOnceFilled();
        EXPECT_EQ(ids.size(), kLongList);
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), kLongList);
        EXPECT_EQ(ids.indexOf(id), place);
        ASSERT_GE(ids.indexOf(id), 0);
        EXPECT_EQ(list()->CellTextAt(int(ids.indexOf(id))), name);
        EXPECT_THAT(messages(), testing::IsEmpty());
    }
}

// A record with an id below 1 on the server, which a script's own INSERT can make, is not read for the detail screen,
// which stays empty; the screen stands for it all the same: Modify and Delete say why it stays as it is, rather than
// open an edit of the empty screen, whose save could store nothing, or do nothing.
TEST_F(ServerListing, ARecordWithAnIdBelowOneIsNeitherChangedNorDeletedHere)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (-5, 'Minus', 'Minus')");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_EQ(idsOnceFilled(), QStringList{"-5"});
    lists::doubleClickCell(list(), 0);
    ASSERT_FALSE(Main::WindowMain->imDataBox1->imIsListView());
    for (const Qt::Key key : {Qt::Key_M, Qt::Key_D}) {
        press(key, Qt::ControlModifier);
        EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("id is below 1"))) << key;
        EXPECT_TRUE(imUI::isBrowsing()) << key;
    }
    EXPECT_EQ(count("im_addresses WHERE id = -5"), 1);
}

// The first page of a list that the server gives in its order at once is read on the window's connection, and the rest
// on another that passes over the rows of that page that it gives in their places: a record of the first page that
// another client removes meanwhile goes, as a fresh fill shows, and no other record is lost or comes twice.
TEST_F(ServerListing, ARecordWrittenElsewhereWhileTheListFillsLosesAndDoublesNoRow)
{
    showModule(imModul::finance);
    execute("INSERT INTO im_finances (Linkbox) SELECT CONCAT('Payment ', seq) FROM seq_1_to_" +
            QString::number(kLongList));
    imDB::imDatabase->Commit();
    const QStringList before = rows("SELECT id FROM im_finances ORDER BY id");
    const auto elsewhere = scratch().connect();
    bool written = false, firstPage = false;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.contains("LIMIT")) {
            firstPage = firstPage || sql.contains("FROM im_finances WHERE id IN");
            return;
        }
        if (!written && sql.startsWith("SELECT") && sql.contains("FROM im_finances WHERE id IN")) {
            written = true;
            elsewhere->ExecuteSQL("DELETE FROM im_finances WHERE id = ?", {before[5]});
        }
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    controller().FillListboxForID(before.join(u','));
    const QStringList ids = idsOnceFilled();
    EXPECT_TRUE(firstPage);
    EXPECT_TRUE(written);
    QStringList stored = before;
    stored.removeAt(5);
    EXPECT_EQ(ids, stored);
}

// A kept sort or a header click by a column that the server cannot order as the list does, a date (which the list
// sorts by its text case-folded) or a number (by its value, the cells that show no number last, by their texts), is
// made by the reader of the long list, not by the window: the rows come in the list's own order from the first on,
// ties in the order of the statement, in both directions, and the warning of cells that show no number comes once
// they are in.
TEST_F(ServerListing, AKeptSortByADateOrANumberIsMadeBehindTheWindowInTheListsOwnOrder)
{
    constexpr int kPostcode = 7;
    const auto toList = [](const QString& field, int index, const QString& sortType) {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ?, SortType = ? "
                                       "WHERE ScreenFieldName = ?",
                                       {index, sortType, field});
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    };
    toList("imDC_adr_Birthday", kBirthday, "DATE");
    toList("imTF_adr_Postcode", kPostcode, "NUMBER");
    execute("INSERT INTO im_addresses (LastName, FirstName, Birthday, Postcode, Linkbox) SELECT CONCAT('Name', "
            "seq * 7 % 997), CONCAT('F', seq % 3), IF(seq % 5 = 0, NULL, DATE_ADD('2000-01-01', INTERVAL seq % 50 "
            "DAY)), NULLIF(ELT(seq % 7 + 1, '12', '3', '-4', '007', '2.5', '', 'abc'), ''), CONCAT('L', seq) FROM "
            "seq_1_to_" +
            QString::number(kLongList));
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_EQ(idsOnceFilled().size(), kLongList);
    ASSERT_EQ(list()->HeaderAt(kBirthday), "Birthday");

    const auto byText = [](const QString& a, const QString& b) { return a < b; };
    const QStringList byBirthday = idsOfItsStatementSortedBy("Birthday", byText, false);
    expectSortedBehindTheWindow(fillAndTakeFirstRows([&] { lists::clickHeader(list(), kBirthday); }), byBirthday);
    EXPECT_EQ(idsOnceFilled(), byBirthday);
    EXPECT_EQ(lists::column(list(), kBirthday).front(), "");

    const QStringList byBirthdayDescending = idsOfItsStatementSortedBy("Birthday", byText, true);
    lists::clickHeader(list(), kBirthday);
    EXPECT_EQ(idsOnceFilled(), byBirthdayDescending);
    expectSortedBehindTheWindow(fillAndTakeFirstRows([&] { listAll(); }), byBirthdayDescending);
    EXPECT_EQ(idsOnceFilled(), byBirthdayDescending);

    // An empty cell reads as 0.
    const QStringList shown{"-4", "", "2.5", "3", "007", "12", "abc"};
    const auto byNumber = [&](const QString& a, const QString& b) { return shown.indexOf(a) < shown.indexOf(b); };
    const QStringList byPostcode = idsOfItsStatementSortedBy("Postcode", byNumber, false);
    expectSortedBehindTheWindow(fillAndTakeFirstRows([&] { lists::clickHeader(list(), kPostcode); }), byPostcode);
    EXPECT_EQ(idsOnceFilled(), byPostcode);
    EXPECT_EQ(lists::column(list(), kPostcode).back(), "abc");
    settle();
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("abc")));
}

// A long list in a kept sort that the reader makes, whose rows are read again by their ids, and whose table goes while
// the reader is a few pages ahead of the window: the list keeps the rows that came, and the message says that it shows
// only those, so that nobody takes them for all, as the record browser does once it is closed; a header click reads the
// list again rather than sort those rows.
TEST_F(ServerListing, AListThatCannotBeReadToItsEndSaysThatItShowsOnlyAPart)
{
    constexpr int kRecords = 60'000;
    addAddressesWithBirthdays(kRecords);
    listAll();
    ASSERT_EQ(idsOnceFilled().size(), kRecords);
    messages();

    holdTheReaderByIds();
    lists::clickHeader(list(), kBirthday);
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
    // The reader reads no more parts until the table has gone.
    ASSERT_NO_FATAL_FAILURE(waitUntilTheReaderIsHeld());
    const auto elsewhere = scratch().connect();
    elsewhere->ExecuteSQL("RENAME TABLE im_addresses TO im_addresses_gone");
    auto back = qScopeGuard([&] { elsewhere->ExecuteSQL("RENAME TABLE im_addresses_gone TO im_addresses"); });
    letTheReaderGo();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    const int shown = list()->arrivedRowCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, kRecords);
    EXPECT_THAT(messages(), testing::ElementsAre(testing::AllOf(
                                testing::HasSubstr("im_addresses"),
                                testing::HasSubstr(QString("it shows only the %1 records").arg(shown).toStdString()))));
    EXPECT_TRUE(imDB::imServerIsConnected);
    elsewhere->ExecuteSQL("RENAME TABLE im_addresses_gone TO im_addresses");
    back.dismiss();
    // In the detail view, where the record browser is.
    const auto& browser = *Main::WindowMain->imDataBox1->imRecordBrowser;
    ASSERT_TRUE(Main::WindowMain->imDataBox1->imIsListView());
    imMenuToolbarActions::imSwitchDetailAndListView();
    EXPECT_TRUE(browser.displayText().endsWith(QString("/%1+").arg(shown))) << browser.displayText().toStdString();
    imMenuToolbarActions::imSwitchDetailAndListView();
    lists::clickHeader(list(), 0);
    EXPECT_EQ(idsOnceFilled().size(), kRecords);
    imMenuToolbarActions::imSwitchDetailAndListView();
    EXPECT_TRUE(browser.displayText().endsWith(QString("/%1").arg(kRecords))) << browser.displayText().toStdString();
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// A Select All while a server's read waits, and then fails before another row has come: the folders of the selected
// records, which waited for its last row, are those of the rows that the list shows once it has ended.
TEST_F(ServerListing, ASelectAllOfAListWhoseReadFailsBeforeAnotherRowIsFollowedOnceItHasEnded)
{
    constexpr int kRecords = 60'000;
    addAddressesWithBirthdays(kRecords);
    listAll();
    ASSERT_EQ(idsOnceFilled().size(), kRecords);
    ASSERT_TRUE(Main::WindowMain->imDataBox1->imIsListView());
    messages();

    holdTheReaderByIds();
    lists::clickHeader(list(), kBirthday);
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
    ASSERT_NO_FATAL_FAILURE(waitUntilTheReaderIsHeld());
    list()->SelectAll();
    ASSERT_TRUE(list()->selectionTakesRowsToCome());
    const QString& followed = Main::WindowMain->imDataBox1->LastSelectedID;
    EXPECT_EQ(followed, "");
    const auto elsewhere = scratch().connect();
    elsewhere->ExecuteSQL("RENAME TABLE im_addresses TO im_addresses_gone");
    auto back = qScopeGuard([&] { elsewhere->ExecuteSQL("RENAME TABLE im_addresses_gone TO im_addresses"); });
    letTheReaderGo();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    elsewhere->ExecuteSQL("RENAME TABLE im_addresses_gone TO im_addresses");
    back.dismiss();
    settle();
    EXPECT_EQ(followed.count(u',') + 1, list()->arrivedRowCount());
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("it shows only the")));
}

// A header click on a short list that holds only a part of its records, as a read that failed part-way leaves it,
// reads the list again, rather than sort that part.
TEST_F(ServerListing, AHeaderClickOnAShortListThatHoldsOnlyAPartReadsItAgain)
{
    addAddresses(300);
    listAll();
    ASSERT_EQ(idsOnceFilled().size(), 300);
    list()->holdsOnlyAPart = true;
    addAddresses(5);
    lists::clickHeader(list(), 0);
    EXPECT_EQ(idsOnceFilled().size(), 305);
    EXPECT_FALSE(list()->holdsOnlyAPart);
}

// A server that drops every session of the program's and lets none be opened again, as one that has gone, or whose
// network has: the login is an account of the test's own, so that the sessions of other tests stay.
class LostServer : public ServerListing {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        m_admin = scratch().connect();
        m_admin->ExecuteSQL("CREATE USER " + account() + " IDENTIFIED BY 'lost' REQUIRE SSL");
        m_admin->ExecuteSQL("GRANT ALL PRIVILEGES ON *.* TO " + account() + " WITH GRANT OPTION");
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase(userName(), "lost"));
    }

    void TearDown() override
    {
        if (m_admin)
            m_admin->ExecuteSQL("DROP USER IF EXISTS " + account());
        ServerListing::TearDown();
    }

    QString userName() const { return "lost_" + scratch().name().right(24); }
    QString account() const { return "'" + userName() + "'@'%'"; }

    void loseTheServer() const
    {
        m_admin->ExecuteSQL("DROP USER " + account());
        cutTheConnections();
    }

    // As a restart of the server does: it answers a new login at once.
    void cutTheConnections() const
    {
        const auto sessions =
            m_admin->SelectSQL("SELECT ID FROM information_schema.PROCESSLIST WHERE USER = ?", {userName()});
        for (const RowSet& session : *sessions)
            m_admin->ExecuteSQL("KILL CONNECTION " + session.StringAt(0));
    }

    Ref<MySQLDatabase> m_admin;
};

// The session ends as the Parts of a lost connection have it where the host cannot be found: the user is told, and the
// login window comes in place of the main window, rather than a part of the list that all else then fails on.
TEST_F(LostServer, AListWhoseServerIsLostWhileItFillsEndsTheSession)
{
    expectTheSessionToEndOnceTheServerIsLost([&] { loseTheServer(); }, testing::_);
}

// Once the server is lost, a click on a row meets the loss in each statement that follows the selection: the load of
// the list's script, the record's folders and links, its detail. One message tells of the lost connection, and the
// login window follows; none of them says more, nor that a script failed where none ran.
TEST_F(LostServer, AClickOnARowOnceTheServerIsLostGivesOneMessage)
{
    addAddresses(2);
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling() && list()->RowCount() == 2; }, 30'000));
    settle();
    messages();
    loseTheServer();
    lists::clickCell(list(), 1);
    ASSERT_TRUE(waitUntil([&] { return !imDB::imServerIsConnected; }, 30'000));
    settle();
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
    EXPECT_FALSE(App().windows().hasMain());
}

// A list's column widths are read where it is set up, as for the linked lists of the first record clicked: once the
// server is lost, that read says nothing of its own, and the end of the session tells of the loss once.
TEST_F(LostServer, TheColumnWidthsReadOnceTheServerIsLostGiveOnlyTheSessionsMessage)
{
    settle();
    messages();
    loseTheServer();
    EXPECT_EQ(lists::storedColumnWidths("ListBoxAddresses", "addresses"), "*");
    ASSERT_TRUE(waitUntil([&] { return !imDB::imServerIsConnected; }, 30'000));
    settle();
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
    EXPECT_FALSE(App().windows().hasMain());
}

// A server that cut every connection of the session and takes a new login at once, as its restart while nothing was
// being done: the column widths, and the record that a click on a row opens, are read on a session opened anew, with
// nothing said, and the session goes on.
TEST_F(LostServer, ReadsAfterARestartGoOnOnASessionOpenedAnew)
{
    addAddresses(2);
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling() && list()->RowCount() == 2; }, 30'000));
    settle();
    messages();
    const QString widths = lists::storedColumnWidths("ListBoxAddresses", "addresses");
    cutTheConnections();
    EXPECT_EQ(lists::storedColumnWidths("ListBoxAddresses", "addresses"), widths);
    cutTheConnections();
    const QString id = list()->rowTagID(1);
    lists::clickCell(list(), 1);
    settle();
    ASSERT_TRUE(App().windows().hasMain());
    imMenuToolbarActions::imSwitchDetailAndListView();
    settle();
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_TRUE(imDB::imServerIsConnected);
    ASSERT_TRUE(App().windows().hasMain());
    EXPECT_EQ(QString::number(imDB::moduleControllers[imModul::address]->shownID()), id);
}

// A server that stops answering without a word, as one that was stopped or whose network went silent: the program
// reaches it through a link that can pass nothing on, and would speak again after a minute.
class SilentServer : public ServerListing {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInThroughALink());
    }

    // A long linked list fills, and `moduleListReads` the module's list as well, when the server stops answering.
    void expectOneErrorWhenALinkedListIsCutOff(bool moduleListReads)
    {
        addAddressesWithBirthdays(300000);
        execute("INSERT INTO im_events (id, Title) VALUES (7, 'Course')");
        execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT id, 7 FROM im_addresses");
        imDB::imDatabase->Commit();
        // The login's default columns are stored beside the window's events, and then the linked list follows the
        // selection again, in place of a fill asked for before.
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        settle();
        if (moduleListReads) {
            listAll();
            ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 60'000));
            holdTheReaderByIds();
            lists::clickHeader(list(), kBirthday);
            ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 60'000));
            ASSERT_NO_FATAL_FAILURE(waitUntilTheReaderIsHeld());
        }
        messages();
        const SteppedFeedClock clock(std::chrono::milliseconds(1));
        Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
        const Ref<imListboxLinkData> addresses = Main::WindowMain->imLinkedDataBox1->lists[imModul::address];
        // The list's reader reads every row as fast as the server sends it, whether the list has taken them or not:
        // only a part of them reaches it before the server falls silent, as if it stopped in the middle of its answer.
        m_link->holdAnswersBeyond(1 << 20, 60);
        imDB::linkController(imModul::event, imModul::address)->FillListbox("7", imModul::event);
        ASSERT_TRUE(waitUntil([&] { return addresses->arrivedRowCount() >= 600; }, 30'000));
        ASSERT_TRUE(addresses->isFilling());
        m_link->goSilent(60);
        // The module's list reads its next part from the silent server.
        letTheReaderGo();
        ASSERT_TRUE(waitUntil([&] { return !imDB::imServerIsConnected; }, 40'000));
        settle();
        EXPECT_THAT(messages(),
                    testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
        EXPECT_FALSE(App().windows().hasMain());
        // The session ended for the silent server: the watch found it so. Its reason in the log is the text of a
        // list's failure, which the list logs, or, where a statement of the window's met the silence first, as the
        // list's selection script that is read again while its rows come, the number of that failure, which the
        // window's statements log alone; the lists are closed with the session before their failures come.
        EXPECT_TRUE(sql::answers::serverIsSilent({.host = "127.0.0.1", .port = m_link->port()}));
        imLog::Flush();
        EXPECT_THAT(imLog::Files().back().readText().toStdString(),
                    testing::AnyOf(testing::HasSubstr("has given no answer"),
                                   testing::HasSubstr("\"source\":\"imDB_MySQL.SaveAPIError\",\"message\":\"MySQL "
                                                      "error number=2013\"")));
    }
};

// Where the server stops answering while a long list fills, the list's read and the window's next statement do not
// wait without end: the session ends as a lost connection does, with the reason in the log, and the login window comes.
// The main window's check of the connection, which knows of the silent server, adds no second message.
TEST_F(SilentServer, AListWhoseServerStopsAnsweringWhileItFillsEndsTheSession)
{
    expectTheSessionToEndOnceTheServerIsLost([&] { m_link->goSilent(60); }, testing::HasSubstr("has given no answer"),
                                             true);
}

// A statement of the window's whose failure is only logged meets the silent server before the list that fills, whose
// reader is cut off only once its own next statement has waited for the server: the linked views' following of the
// selection that then finds the server silent ends the session at once, while the list still reads, and the user is
// told of the lost connection once, rather than kept in a session that can do nothing until the list's error comes.
TEST_F(SilentServer, AWindowsStatementThatMeetsTheSilenceFirstEndsTheSessionAtOnce)
{
    bool listReadWhenTold = false;
    answerMessageWith([&] {
        listReadWhenTold = list()->isFilling();
        press(Qt::Key_Return);
    });
    ASSERT_NO_FATAL_FAILURE(fillALongListThatReadsByIds());
    m_link->goSilent(60);
    EXPECT_THROW(imDB::connection().SelectValue("SELECT 1"), DatabaseException);
    ASSERT_TRUE(list()->isFilling());
    imLink::imSyncLinkedData(imModul::address, false);
    EXPECT_FALSE(imDB::imServerIsConnected);
    EXPECT_TRUE(listReadWhenTold);
    settle();
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
    EXPECT_FALSE(App().windows().hasMain());
}

// So too for a long linked list that fills when the server stops answering, alone or while the module's list reads
// its rows again by their ids: the message of the lost connection once, however many lists it cuts off, and none of
// the lists' own.
TEST_F(SilentServer, ALinkedListWhoseServerStopsAnsweringWhileItFillsEndsTheSession)
{
    expectOneErrorWhenALinkedListIsCutOff(false);
}

TEST_F(SilentServer, TwoListsThatTheSilentServerCutsOffGiveOneError)
{
    expectOneErrorWhenALinkedListIsCutOff(true);
}

// A statement of the window's whose failure its caller only logs, as a linked list's, meets a server that has stopped
// answering: the main window's check of the connection ends the session, as for a host that can no longer be found,
// rather than leave the user with a session whose every action waits for the server.
TEST_F(SilentServer, TheConnectionCheckEndsTheSessionOfAServerFoundSilent)
{
    m_link->goSilent(60);
    try {
        imDB::connection().SelectValue("SELECT 1");
        ADD_FAILURE() << "answered";
    } catch (const DatabaseException& error) {
        EXPECT_THAT(error.Message.toStdString(), testing::HasSubstr("has given no answer"));
    }
    EXPECT_TRUE(waitUntil([&] { return !imDB::imServerIsConnected; }, 10'000));
    settle();
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("The network connection to the server was lost")));
    EXPECT_FALSE(App().windows().hasMain());
}

// The end of a session whose server was lost closes the database before its message, while the lists may read on and
// calls posted before may still come, as the linked views' following of the selection once the login's default columns
// are stored: a list's failure then is only logged, and the check of the connection answers that there is none, where
// asking the closed database gave "An unhandled exception occurred." after the message of the lost connection.
TEST_F(ServerListing, WhatComesOnceTheSessionHasClosedItsDatabaseSaysNothingMore)
{
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    settle();
    imDB::imServerIsConnected = false;
    imDB::imDatabase->Close();
    EXPECT_FALSE(im::CheckServerConnection());
    imLink::imSyncLinkedData(imModul::address, false);
    const DatabaseException cutOff("Lost connection to server during query", MySQLDatabase::kLostConnection);
    EXPECT_FALSE(records::reportSearchError(cutOff, 300));
    settle();
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// The tricky values of columns that the server cannot order as the list does, in tables of their own: the kept sort
// of each, in both directions, gives the rows of the list's own stable sort of the rows of its statement (by the keys
// of lists::ColumnKeys, in the order of the cells that the list shows), the whole list and ties included. The first
// page comes before the read of every row begins: it is found from each record's key, whose ties are named by ids or,
// beyond ten thousand, by the server's texts of their values; that of a column of dates, which the server orders as
// the list does, is found by that column first, and the read of every row begins beside it, as it gives no keys.
class ServerKeptSorts : public ServerListing {
protected:
    struct Column {
        const char* field;
        int index;
        const char* sortType;
        // Whether the server orders the column as the list does, so that the first page is found by it first.
        bool ofDates = false;
        // Where given, the field's control, as a field of whole numbers shows a code's number.
        const char* control = nullptr;
    };

    static void toList(const Column& column)
    {
        imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = 1, ListColumnIdx = ?, SortType = ?, "
                                       "ControlType = IFNULL(?, ControlType) WHERE ScreenFieldName = ?",
                                       {column.index, column.sortType,
                                        column.control ? QVariant(QString(column.control)) : QVariant(), column.field});
        imDB::imTempTables->ExecuteSQL("DELETE FROM listcolumns");
    }

    // The columns in the list and the records that `insert` adds, of which there are kLongList; then each column by
    // a header click, and the other way round by another.
    void expectEachInTheListsOwnOrder(const std::vector<Column>& columns, const QString& insert)
    {
        for (const Column& column : columns)
            toList(column);
        execute(insert + QString::number(kLongList));
        imDB::imDatabase->Commit();
        listAll();
        const QStringList statement = idsOnceFilled();
        ASSERT_EQ(statement.size(), kLongList);
        std::deque<lists::ColumnKeys> keysOf;
        for (const Column& column : columns) {
            lists::ColumnKeys& keys = keysOf.emplace_back(lists::ColumnKeys::kindOf(column.sortType));
            for (int row = 0; row < kLongList; ++row)
                keys.add(list()->CellTextAt(row, column.index));
        }
        for (size_t each = 0; each < columns.size(); ++each) {
            const Column& column = columns[each];
            const lists::ColumnKeys& keys = keysOf[each];
            for (const bool descending : {false, true}) {
                std::vector<int> order(static_cast<size_t>(kLongList));
                std::iota(order.begin(), order.end(), 0);
                std::ranges::stable_sort(
                    order, [&](int a, int b) { return (descending ? keys.compare(b, a) : keys.compare(a, b)) < 0; });
                QStringList expected;
                for (const int row : order)
                    expected << statement[row];

                int rowsBeforeTheRest = -1;
                bool pageByKeys = false;
                QStringList pagesByTheColumnFirst;
                // By the column and the ids alone, where ties keep the ids' order.
                const QString byTheColumn = QString(" ORDER BY %1").arg(QString(column.field).section(u'_', 2));
                imDB::connection().BeforeStatement = [&](const QString& sql) {
                    pageByKeys = pageByKeys || sql.contains(") AS listed WHERE ");
                    if (sql.contains(" AS byLeadingTerms") || sql.contains(" AS firstOnes") ||
                        (sql.startsWith("SELECT ") && sql.contains(byTheColumn) && sql.endsWith(" LIMIT 200")))
                        pagesByTheColumnFirst << sql;
                    if (sql.contains(",id,Linkbox FROM im_") && !sql.contains("LIMIT") && rowsBeforeTheRest < 0)
                        rowsBeforeTheRest = list()->arrivedRowCount();
                };
                const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
                lists::clickHeader(list(), column.index);
                const QStringList ids = idsOnceFilled();
                settle();
                imDB::connection().BeforeStatement = nullptr;
                messages(); // the warning of cells that show no number, once in a run
                const auto which = QString("%1 %2").arg(column.field, descending ? "descending" : "ascending");
                EXPECT_EQ(pageByKeys, !column.ofDates) << which.toStdString();
                EXPECT_EQ(!pagesByTheColumnFirst.isEmpty(), column.ofDates) << which.toStdString();
                if (column.ofDates) {
                    for (const QString& sql : pagesByTheColumnFirst) {
                        const QStringList page = idsOfRowsOf(sql);
                        EXPECT_EQ(page, expected.mid(0, page.size())) << which.toStdString();
                    }
                } else {
                    EXPECT_EQ(rowsBeforeTheRest, 200) << which.toStdString();
                }
                EXPECT_EQ(ids.size(), kLongList) << which.toStdString();
                EXPECT_TRUE(ids == expected) << which.toStdString() << ": first differs at "
                                             << std::ranges::mismatch(ids, expected).in1 - ids.begin();
            }
        }
    }
};

// Dates with many empty ones (12,000, named by the server's texts), yes and no with the empty ones as no (20,000
// ties) and as yes (10,000), numbers among texts, spaces, negatives and empty cells, dates of different forms in a
// text column, where case and an empty cell tie, and the times of changes that another program's import kept, a
// third of them empty. A yes or no compared as a plain text and in the order of the user's language, as a new
// database's layout sorts it, whole numbers with negatives and empty ones, which read as 0, and a date and time the
// server orders as the list does.
TEST_F(ServerKeptSorts, OfAddressesAreTheListsOwn)
{
    execute("DROP TRIGGER im_trg_addresses_insert");
    expectEachInTheListsOwnOrder(
        {
            {"imDC_adr_Birthday", 6, "DATE", true},
            {"imCB_adr_WantsNewsletter", 7, "TEXT", true},
            {"imTF_adr_Postcode", 8, "NUMBER"},
            {"imCO_adr_Occupation", 9, "DATE"},
            {"imCB_adr_HasOwnLabel", 10, "", true},
            {"imCO_adr_ReferralSource", 11, "NUMBER", true, "text"},
            {"imTF_adr_DateUpdated", 12, "DATE", true},
        },
        "INSERT INTO im_addresses (LastName, FirstName, Birthday, WantsNewsletter, Postcode, Occupation, HasOwnLabel, "
        "ReferralSource, DateUpdated, Linkbox) SELECT CONCAT('Name', seq * 7 % 997), CONCAT('F', seq % 3), IF(seq % 5 "
        "< 2, NULL, DATE_ADD('1999-12-30', INTERVAL seq % 40 DAY)), ELT(seq % 3 + 1, NULL, 0, 1), ELT(seq % 11 + 1, "
        "'12', '3', '-4', '007', '2.5', '', 'abc', ' 7', '7.0', '-0', NULL), ELT(seq % 8 + 1, '3.2.2001', "
        "'2001-02-03', '12/31/1999', '', NULL, 'Soon', 'soon', '2001-02-03 '), ELT(seq % 4 + 1, 1, NULL, 0, 0), "
        "ELT(seq % 7 + 1, NULL, -3, 0, 5, 12, 100, -1), IF(seq % 3 = 0, NULL, DATE_ADD('2026-12-31 23:59:58', "
        "INTERVAL seq % 5 SECOND)), CONCAT('L', seq) FROM seq_1_to_");
}

// Amounts that show alike once rounded, with the empty ones as 0.00 (15,000 ties of five stored values), too large to
// read, dates with many empty ones and dates without any, in a module whose statement has no order of its own: ties
// keep the ids'.
TEST_F(ServerKeptSorts, OfFinancesAreTheListsOwn)
{
    showModule(imModul::finance);
    expectEachInTheListsOwnOrder({{"imTF_fin_Amount", 4, "NUMBER", true},
                                  {"imDC_fin_EntryDate", 0, "DATE", true},
                                  {"imDC_fin_DueDate", 5, "DATE", true}},
                                 "INSERT INTO im_finances (Amount, EntryDate, DueDate, Linkbox) SELECT ELT(seq % 10 + "
                                 "1, NULL, 0, 0.004, -0.004, 0.001, 1.005, 2.675, 0.015, 1e300, 12345678.9), IF(seq % "
                                 "3 < 2, NULL, DATE_ADD('2026-01-01', INTERVAL seq % 9 DAY)), DATE_ADD('2026-02-01', "
                                 "INTERVAL seq * 7 % 400 DAY), CONCAT('Payment ', seq) FROM seq_1_to_");
}

// Amounts of three decimals, every other one a half cent, which the cell rounds away from zero where the server's
// rounding of a double goes to the even cent or to the binary value's side, with the empty ones among them as 0.00;
// below and above them a cent whose half rounds toward zero on the server, -1.005 and 1.005, beside twice as many of
// the cent next to it, -1.00 and 1.00, the ids of both mixed: each way the first page is of the half alone.
TEST_F(ServerKeptSorts, OfAmountsOnHalfCentsAreTheListsOwn)
{
    showModule(imModul::finance);
    expectEachInTheListsOwnOrder(
        {{"imTF_fin_Amount", 4, "NUMBER", true}},
        "INSERT INTO im_finances (Amount, Linkbox) SELECT IF(seq % 7 = 0, NULL, IF(seq <= "
        "6000, ELT(seq % 6 + 1, -1.005, -1, -1, 1.005, 1, 1), (CAST(seq * 7 % 398 AS SIGNED) - "
        "199) / 200)), CONCAT('Payment ', seq) FROM seq_1_to_");
}

// A cent whose rows lie on both sides of the half cent below, as -0.285 and -0.29 or -0.29 and -0.294, most of them
// on the far side, with the next cent's rows among them: the first rows read by the bound that the server makes
// sooner end within the cent, and those of it left out come before some of those read, by their ids. Two tables.
TEST_F(ServerKeptSorts, OfAmountsWhoseCentsLieOnBothSidesOfAHalfCentAreTheListsOwn)
{
    showModule(imModul::finance);
    for (const char* amounts : {"IF(seq % 100 = 0, -0.285, IF(seq % 3 = 0, -0.3, -0.29))",
                                "IF(seq % 100 = 0, -0.29, IF(seq % 3 = 0, -0.3, -0.294))"}) {
        SCOPED_TRACE(amounts);
        execute("DELETE FROM im_finances");
        expectEachInTheListsOwnOrder({{"imTF_fin_Amount", 4, "NUMBER", true}},
                                     QString("INSERT INTO im_finances (Amount, Linkbox) SELECT %1, CONCAT('Payment ', "
                                             "seq) FROM seq_1_to_")
                                         .arg(amounts));
    }
}

namespace {

// Each language in a process of its own, which keeps the first user's language that it was given.
template <QLocale::Language language>
class ServerListingIn : public ServerListing {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(language));
        if (text::LanguageOrder::user().language() != QLocale(language).name().section(u'_', 0, 0))
            GTEST_SKIP() << "The user's language was taken before this test: it runs in a process of its own.";
        ServerListing::SetUp();
    }

    // Addresses of the given last names and cities, few of them, so that ties are many.
    static void addNamedAddresses(const QStringList& lastNames, const QStringList& cities)
    {
        const auto choices = [](const QStringList& texts) {
            QStringList quoted;
            for (const QString& text : texts)
                quoted << "'" + text + "'";
            return quoted.join(u',');
        };
        execute(
            QString("INSERT INTO im_addresses (LastName, FirstName, City, Linkbox) SELECT ELT(MOD(seq, %1) + 1, %2), "
                    "CONCAT('F', MOD(seq, 3)), ELT(MOD(seq * 5, %3) + 1, %4), CONCAT('L', seq) FROM seq_1_to_%5")
                .arg(lastNames.size())
                .arg(choices(lastNames))
                .arg(cities.size())
                .arg(choices(cities))
                .arg(kLongList));
        imDB::imDatabase->Commit();
    }

    // The ids of the addresses in the order that the list's own sort gives: by the columns in the user's language,
    // then by id.
    static QStringList idsInTheListsOwnOrder(const QString& columns)
    {
        std::vector<QStringList> records;
        for (const QString& row : rows("SELECT " + columns + ", id FROM im_addresses"))
            records.push_back(row.split(u'|'));
        std::ranges::stable_sort(records, [](const QStringList& a, const QStringList& b) {
            for (int column = 0; column + 1 < a.size(); ++column) {
                if (const int order = text::LanguageOrder::user().compare(a[column], b[column]); order != 0)
                    return order < 0;
            }
            return a.last().toLongLong() < b.last().toLongLong();
        });
        QStringList ids;
        for (const QStringList& record : records)
            ids << record.last();
        return ids;
    }

    // The long list in its own order and after a header click on City, each as the list's own sort would give it.
    // `behindTheWindow`: where the server cannot order the language, the reader sorts the rows before the window
    // gets the first, with the kept sort as well.
    void expectTheListsOwnOrders(bool behindTheWindow = false)
    {
        const QStringList byName = idsInTheListsOwnOrder("LastName, FirstName");
        const FirstRows first = fillAndTakeFirstRows([&] { listAll(); });
        if (behindTheWindow)
            expectSortedBehindTheWindow(first, byName);
        EXPECT_EQ(idsOnceFilled(), byName);
        const int city = 3;
        ASSERT_EQ(list()->HeaderAt(city), "City");
        lists::clickHeader(list(), city);
        const QStringList byCity = idsInTheListsOwnOrder("City, LastName, FirstName");
        EXPECT_EQ(idsOnceFilled(), byCity);
        if (behindTheWindow)
            expectSortedBehindTheWindow(fillAndTakeFirstRows([&] { listAll(); }), byCity);
        EXPECT_EQ(idsOnceFilled(), byCity);
    }
};

} // namespace

// The server orders Swedish names in its Swedish collation, as the list would: Å, Ä and Ö after Z.
using ServerListingInSwedish = ServerListingIn<QLocale::Swedish>;
TEST_F(ServerListingInSwedish, ALongListComesInTheOrderOfTheUsersLanguage)
{
    EXPECT_FALSE(imDB::imDatabase->LeavesLanguageOrderToTheCaller());
    addNamedAddresses({"Öst", "Zorn", "Åberg", "ängel", "Adler", "Ceder", "Ek", "zetterlund", "Éklund"},
                      {"Örebro", "Umeå", "Åre", "Älmhult", "Arboga", "Zinkgruvan"});
    expectTheListsOwnOrders();
    const auto cities = lists::column(list(), 3);
    EXPECT_EQ(cities.back(), "Örebro");
    EXPECT_EQ(*std::ranges::find_if(cities, [](const std::string& c) { return c != "Arboga" && c != "Umeå"; }),
              "Zinkgruvan");
}

// Where the list is kept in the order of the birthdays, those without one come first in the order of their names in
// the user's language, which the server's index of the last names does not give: their page is found otherwise.
TEST_F(ServerListingInSwedish, ThoseWithoutABirthdayComeFirstInTheOrderOfTheUsersLanguage)
{
    showBirthdays();
    // Elsewhere Å is an A: those names come first there.
    QStringList names;
    for (int each = 10; each < 40; ++each)
        names << QString("Åb%1").arg(each) << QString("Ad%1").arg(each);
    addNamedAddresses(names, {"Umeå"});
    listAll();
    idsOnceFilled();
    QStringList pages;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        if (sql.endsWith(QString(" LIMIT %1").arg(kFirstPageRows)))
            pages << sql;
    };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    lists::clickHeader(list(), kBirthday);
    const QStringList expected = idsInTheListsOwnOrder("LastName, FirstName");
    EXPECT_EQ(idsOnceFilled(), expected);
    EXPECT_EQ(list()->CellTextAt(0, 0), "Ad10");
    // The pages read again below are not among them.
    imDB::connection().BeforeStatement = nullptr;
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& page : pages) {
        const QStringList read = idsOfRowsOf(page);
        EXPECT_EQ(read, expected.mid(0, read.size())) << page.toStdString();
    }
}

// The server's Hungarian collation orders the doubled letter groups otherwise than the program does (CCS for CS CS):
// the reader of the long list sorts the rows as the list would, with CS after every other C, and the kept sort too.
using ServerListingInHungarian = ServerListingIn<QLocale::Hungarian>;
TEST_F(ServerListingInHungarian, ALongListThatTheServerCannotOrderIsSortedAsTheListWouldBehindTheWindow)
{
    EXPECT_TRUE(imDB::imDatabase->LeavesLanguageOrderToTheCaller());
    addNamedAddresses({"Csaba", "Cukor", "Czakó", "Zsolt", "Zoltán", "Nyári", "Nagy", "Szabó", "Sánta"},
                      {"Szeged", "Sopron", "Cegléd", "Csorna", "Győr", "Gyula", "Gödöllő"});
    expectTheListsOwnOrders(true);
    ASSERT_EQ(list()->HeaderAt(0), "Last name");
    EXPECT_EQ(lists::column(list(), 0).front(), "Cukor");
}

// A folder's list whose read fails part-way does not count the records that came as the folder's: it keeps the number
// it had, as while the list filled.
TEST_F(ServerListing, AFolderWhoseListCannotBeReadToItsEndKeepsTheNumberItHad)
{
    constexpr int kRecords = 60'000;
    addAddressesWithBirthdays(kRecords);
    imFolderView& view = *imDB::folderViews[imModul::address];
    const qint64 choir = view.KeywordInsertNew(imFolderView::kTopLevel, "Choir");
    execute("INSERT INTO im_key_adr (adr_id, key_id) SELECT id, ? FROM im_addresses", {choir});
    imDB::imDatabase->Commit();
    view.Load_Tree();
    const auto tree = Main::WindowMain->imTreeViewBox1->trees[imModul::address];
    const auto folder = tree->findFolder(choir);
    ASSERT_TRUE(folder);
    listAll();
    lists::clickHeader(list(), kBirthday);
    ASSERT_EQ(idsOnceFilled().size(), kRecords);

    // As a click on the folder does.
    tree->SetSelectedNode(folder);
    holdTheReaderByIds();
    Main::WindowMain->imTreeViewBox1->imLoadRecords(imModul::address);
    ASSERT_TRUE(waitUntil([&] { return list()->arrivedRowCount() > 0; }, 30'000));
    ASSERT_TRUE(list()->isFilling());
    ASSERT_NO_FATAL_FAILURE(waitUntilTheReaderIsHeld());
    const qint64 before = folder->imKeywordsCount;
    const auto elsewhere = scratch().connect();
    elsewhere->ExecuteSQL("RENAME TABLE im_addresses TO im_addresses_gone");
    const auto back = qScopeGuard([&] { elsewhere->ExecuteSQL("RENAME TABLE im_addresses_gone TO im_addresses"); });
    letTheReaderGo();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    ASSERT_TRUE(list()->holdsOnlyAPart);
    EXPECT_THAT(messages(), testing::ElementsAre(testing::HasSubstr("it shows only the")));
    EXPECT_EQ(folder->imKeywordsCount, before);
}

// A long list kept sorted by a date gets an index of that column on the server once it has rested, where the login
// may make one: the server's administrator, and a member of the admin group, whose right comes from the group. A member
// of the user group makes none, and its list is sorted as well; a text column gets none, as its index would hold a
// prefix of each value only. An index that the server refuses is logged, and none is said to be made.
// A field of the screen that is neither listed nor searched, whose column another program dropped from the server's
// table: the list's statement that a script reads gives the records that the list shows with that column empty, after
// a fill of every record and after a search, where it named the missing column and failed.
TEST_F(ServerListing, TheListsStatementLeavesOutAColumnThatAnotherProgramDropped)
{
    execute("INSERT INTO im_addresses (LastName, AcademicTitle, Linkbox) VALUES ('Bern', 'Dr', 'Bern'), ('Aarau', "
            "'Prof', 'Aarau')");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }));
    server().connect(scratch().name())->ExecuteSQL("ALTER TABLE im_addresses DROP COLUMN AcademicTitle");
    const auto statementGives = [] {
        return rows("SELECT id, coalesce(Title, '') FROM (" + ActiveRecords::current->listStatement(imModul::address) +
                    ") AS listed ORDER BY id");
    };
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }));
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_EQ(lists::allIds(*list()), QStringList({"2", "1"}));
    EXPECT_EQ(statementGives(), QStringList({"1|", "2|"}));
    controller().FillListboxWithSearchResult("%Bern%");
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }));
    EXPECT_THAT(messages(), testing::IsEmpty());
    EXPECT_EQ(lists::allIds(*list()), QStringList{"1"});
    EXPECT_EQ(statementGives(), QStringList{"1|"});
    EXPECT_EQ(sessionLog().count("the table has no column AcademicTitle"), 1);
}

TEST_F(ServerListing, AKeptSortGetsAnIndexOnTheServerWhereTheLoginMayMakeOne)
{
    const ScopeExit restore([delay = imUI_ToSQL::KeptSortIndexDelayMs] { imUI_ToSQL::KeptSortIndexDelayMs = delay; });
    imUI_ToSQL::KeptSortIndexDelayMs = 50;
    constexpr int kCity = 3;
    // The list's column of the newsletter's yes or no, in place of the birthdays', for the last login.
    bool newsletter = false;
    const auto showDates = [&] {
        showBirthdays();
        if (newsletter)
            imDB::imTempTables->ExecuteSQL("UPDATE screen_fields SET IsListField = DBFieldName = 'WantsNewsletter', "
                                           "ListColumnIdx = ? WHERE Modul = 'address' AND DBFieldName IN "
                                           "('WantsNewsletter', 'Birthday')",
                                           {kBirthday});
    };
    addAddressesWithBirthdays(300);
    // The largest id makes the table a long one.
    execute("INSERT INTO im_addresses (id, LastName, Birthday) VALUES (30000, 'Zed', '1999-01-01')");
    imDB::imDatabase->Commit();
    QStringList members;
    auto& administrator = *imDB::imDatabase.as<imDB_MySQL>();
    for (const QString group : {"user", "admin"}) {
        members << group.left(1) + "_" + scratch().name().right(8);
        ASSERT_EQ(administrator.UserCreateWithPassword(members.last(), "pw-" + members.last()), "");
        ASSERT_TRUE(administrator.UserAddToGroup(members.last(), scratch().name() + "_" + group));
    }
    const auto other = server().connect(scratch().name());
    const ScopeExit dropMembers([&] {
        for (const QString& member : members)
            other->ExecuteSQL("DROP USER IF EXISTS " + imDB_MySQL::AccountLiteral(member) + "@'%'");
    });
    const auto keptIndexes = [&] {
        QStringList columns;
        const auto found = other->SelectSQL("SELECT COLUMN_NAME FROM information_schema.STATISTICS WHERE "
                                            "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='im_addresses' AND INDEX_NAME "
                                            "LIKE 'idx\\_%\\_kept' ORDER BY COLUMN_NAME");
        for (const RowSet& row : *found)
            columns << row.StringAt(0);
        return columns;
    };
    // Sorts the list by the column's header, rising, and lets it rest.
    const auto keptBy = [&](int column) {
        showDates();
        listAll();
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        if (list()->SortingColumn() != column || list()->ColumnSortDirectionAt(column) != ListSortDirection::Ascending)
            lists::clickHeader(list(), column);
        if (list()->ColumnSortDirectionAt(column) != ListSortDirection::Ascending)
            lists::clickHeader(list(), column);
        // A list this short sorts itself at a click; it is read in the kept sort at its next fill.
        listAll();
        ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
        ASSERT_EQ(list()->RowCount(), 301);
        wait(500);
    };
    // Logs in again through the login window, as the member or as the server's administrator.
    const auto logIn = [&](const QString& member) {
        WindowLoginClass::openForAnotherDatabase();
        settle();
        support::fillInServerLogin({"MySQL Server",
                                    server().host,
                                    server().port,
                                    scratch().name(),
                                    member.isEmpty() ? server().user : member,
                                    member.isEmpty() ? server().password : "pw-" + member,
                                    {}});
        click("PushButtonConnect");
        ASSERT_TRUE(waitUntil([] { return App().imSessionReady; }, 20000)) << testing::PrintToString(messages());
        messages();
    };

    ASSERT_NO_FATAL_FAILURE(keptBy(kCity));
    EXPECT_THAT(keptIndexes(), testing::IsEmpty());

    ASSERT_NO_FATAL_FAILURE(logIn(members[0]));
    ASSERT_NO_FATAL_FAILURE(keptBy(kBirthday));
    EXPECT_THAT(keptIndexes(), testing::IsEmpty());
    EXPECT_EQ(list()->CellTextAt(0, 0), "Zed");
    EXPECT_FALSE(sessionLog().contains("keepServerIndexWhenIdle"));

    ASSERT_NO_FATAL_FAILURE(logIn(members[1]));
    ASSERT_NO_FATAL_FAILURE(keptBy(kBirthday));
    EXPECT_TRUE(waitUntil([&] { return keptIndexes() == QStringList{"Birthday"}; }, 10'000))
        << keptIndexes().join(' ').toStdString();
    EXPECT_EQ(list()->CellTextAt(0, 0), "Zed");
    EXPECT_TRUE(
        waitUntil([] { return sessionLog().contains("addresses by Birthday for its list's kept sort is made"); }));

    // Another client has taken the name of the index of the newsletter's column for another one.
    other->ExecuteSQL("CREATE INDEX idx_WantsNewsletter_kept ON im_addresses (LastName)");
    newsletter = true;
    ASSERT_NO_FATAL_FAILURE(logIn({}));
    ASSERT_NO_FATAL_FAILURE(keptBy(kBirthday));
    ASSERT_EQ(list()->HeaderAt(kBirthday), "Wants the newsletter");
    EXPECT_TRUE(waitUntil([] {
        return sessionLog().contains("by WantsNewsletter for its list's kept sort was not made");
    })) << sessionLog().toStdString();
    EXPECT_FALSE(sessionLog().contains("by WantsNewsletter for its list's kept sort is made"));
}

// The linked list of a record whose table an older program or an administrator left in the older three-byte character
// set comes as that of one of the program's own tables, in the same order, where it came empty and said nothing.
TEST_F(ServerListing, ALinkedListOfATableInTheOlderCharacterSetComesAsOfTheProgramsOwnTables)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1, 'Given', 'Given'), (2, 'Zürich', 'Zürich'), "
            "(3, 'zurich', 'zurich'), (4, 'Apfel', 'Apfel'), (5, 'Zoo', 'Zoo')");
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (1, 2), (1, 3), (1, 4), (1, 5)");
    imDB::imDatabase->Commit();
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    settle();
    messages();
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    const Ref<imListboxLinkData> addresses = Main::WindowMain->imLinkedDataBox1->lists[imModul::address];
    const auto linkedTexts = [&] {
        imDB::linkController(imModul::address, imModul::address)->FillListbox("1", imModul::address);
        EXPECT_TRUE(waitUntil([&] { return !addresses->isFilling(); }, 30'000));
        settle();
        QStringList shown;
        for (int row = 0; row < addresses->RowCount(); ++row)
            shown << addresses->CellTextAt(row, 0);
        return shown;
    };
    const QStringList ofTheProgramsOwn = linkedTexts();
    ASSERT_EQ(ofTheProgramsOwn.size(), 4);
    execute("ALTER TABLE im_addresses CONVERT TO CHARACTER SET utf8mb3");
    execute("ALTER TABLE im_link_adr_adr CONVERT TO CHARACTER SET utf8mb3");
    EXPECT_EQ(linkedTexts(), ofTheProgramsOwn);
    EXPECT_THAT(messages(), testing::IsEmpty());
}
