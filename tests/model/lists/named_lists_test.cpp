#include "controls/fields/lists/row_tag.h"
#include "core/db/backend.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/named_list_store.h"
#include "platform/base/guard.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/menus/menu_item.h"
#include "support/failing_statement.h"
#include "support/personal_commit.h"
#include "support/records_fixture.h"
#include "support/stepped_feed_clock.h"
#include "windows/lists/list_selection.h"
#include "windows/lists/named_lists.h"
#include "windows/login/session/session_start.h"
#include "windows/shell/boxes/linked_data_box.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using imUI::imNamedLists;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class NamedLists : public RecordsTest {
protected:
    static JSONItem columnsOf(const QStringList& screenNames)
    {
        JSONItem columns = JSONItem::array();
        for (const QString& name : screenNames) {
            const auto row = imDB::imTempTables->SelectSQL(
                "SELECT *, '' IsLink FROM screen_fields WHERE ScreenFieldName = ?", {name});
            JSONItem column;
            for (const QString& member : namedLists::columnMembers())
                column.SetValue(member, row->Column(member).StringValue());
            columns.Add(column);
        }
        return columns;
    }

    static JSONItem cityAndName() { return columnsOf({"imTF_adr_City", "imTF_adr_LastName"}); }
    // Applies the columns and goes on with the window's events until they have been stored beside them: whether
    // they were stored and shown.
    static bool applyNow(const imNamedLists& named, const imNamedLists::ColumnSet& columns)
    {
        std::optional<bool> stored;
        if (!named.Apply(columns, [&](bool result) { stored = result; }))
            return false;
        WhileThePersonalSettingsAreCommitted::awaitWrites();
        return stored.value_or(false);
    }
    static Database& personal() { return *imDB::SUPRT->SupportDB; }
    // The stored columns of the addresses' list, in their order.
    static QString storedColumns()
    {
        return personal()
            .SelectValue("SELECT group_concat(DBFieldName) FROM (SELECT DBFieldName FROM listcolumns WHERE DBTableName "
                         "LIKE '%addresses' AND IFNULL(LinkTableName, '') = '' ORDER BY ColIndex)")
            .StringValue();
    }
    // The widths stored for the addresses' list, of each row that holds them.
    std::string storedWidths() const
    {
        return personal()
            .SelectValue("SELECT group_concat(ColumnWidths, ';') FROM list_columnwidths WHERE LinkTable = 'addresses' "
                         "AND ListBoxName = ?",
                         {list()->Name()})
            .StringValue()
            .toStdString();
    }
    // At the commit of the columns to the personal settings, `call` is queued to the window's thread, and the commit
    // waits up to 5 s for it to have run: it runs in time only where the window's thread goes on with its events
    // meanwhile. Whether it has run. Only that commit, and only once: the writes of the file before it, as the save
    // that the login asked for, which may still wait for its turn on a busy machine, and those that `call` itself
    // asks for, go by.
    static std::shared_ptr<std::atomic<bool>> atTheCommit(std::function<void()> call)
    {
        const auto done = std::make_shared<std::atomic<bool>>(false);
        // Each write of the file has a copy of the hook, on the thread that writes it.
        const auto queued = std::make_shared<std::atomic<bool>>(false);
        personal().BeforeStatement = [done, queued, call = std::move(call),
                                      columnsWritten = false](const QString& sql) mutable {
            if (sql.startsWith("BEGIN"))
                columnsWritten = false;
            else if (sql.contains("listcolumns") && !sql.startsWith("SELECT"))
                columnsWritten = true;
            if (sql != "COMMIT" || !columnsWritten || queued->exchange(true))
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [done, call] {
                    call();
                    *done = true;
                },
                Qt::QueuedConnection);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!*done && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        return done;
    }
};

TEST_F(NamedLists, ChoosingOneChangesTheColumnsAndKeepsRecordsAndSelection)
{
    execute("INSERT INTO im_addresses (LastName, City) VALUES ('A', 'Zug'), ('B', 'Bern'), ('C', 'Chur')");
    controller().FillListboxForID("1,2");
    list()->SetSelectedRowIndex(1);
    ASSERT_TRUE(imNamedLists(false).SaveList(" Towns ", cityAndName()));

    const auto menu = makeRef<DesktopMenuItem>();
    imNamedLists(false).AppendMenu(*menu);
    answerMenu("Towns");
    menu->PopUp();
    // The list shows the columns once they have been stored beside the window's events.
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    EXPECT_EQ(list()->ColumnCount(), 2);
    EXPECT_THAT(column(), ElementsAre("Zug", "Bern"));
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre("2"));
    EXPECT_EQ(list()->ColumnWidths(), "*,*");

    personal().ExecuteSQL("UPDATE list_columnwidths SET ColumnWidths = '70,*'");
    EXPECT_TRUE(applyNow(imNamedLists(false), cityAndName()));
    EXPECT_EQ(list()->ColumnWidths(), "70,*");
}

// The column menus read the user's own lists where the file holds them and create nothing, as a statement that creates
// waits for the file's write lock, which a commit of the settings beside the window's events holds for seconds on a
// busy disk; the first list the user saves makes the tables.
TEST_F(NamedLists, TheMenusCreateNoTablesUntilTheFirstListIsSaved)
{
    personal().ExecuteSQL("DROP TABLE IF EXISTS named_lists");
    personal().ExecuteSQL("DROP TABLE IF EXISTS named_list_contexts");
    QStringList statements;
    personal().BeforeStatement = [&](const QString& sql) { statements << sql; };
    const ScopeExit unhook([] { personal().BeforeStatement = nullptr; });
    const auto menu = makeRef<DesktopMenuItem>();
    imNamedLists(false).AppendMenu(*menu);
    EXPECT_THAT(imNamedLists(false).Names(), IsEmpty());
    EXPECT_FALSE(statements.join('\n').contains("CREATE")) << statements.join('\n').toStdString();
    EXPECT_THAT(messages(), IsEmpty());

    ASSERT_TRUE(imNamedLists(false).SaveList("Towns", cityAndName()));
    EXPECT_THAT(imNamedLists(false).Names(), ElementsAre("Towns"));
    EXPECT_THAT(messages(), IsEmpty());
}

// A short list of a file is read again by the ids of its rows as one value too, where the text of its ids held the
// window; rows that a script added, which name no record by its number, are not read again, and the others are, a
// record whose id a script's own INSERT put below zero among them.
TEST_F(NamedLists, AShortListIsReadAgainByTheIdsOfItsRowsAndPassesOverRowsThatNameNoRecord)
{
    execute("INSERT INTO im_addresses (LastName, City) VALUES ('A', 'Zug'), ('B', 'Bern'), ('C', 'Chur')");
    execute("INSERT INTO im_addresses (id, LastName, City) VALUES (-7, 'D', 'Davos')");
    controller().FillListboxForID("1,2,3,-7");
    ASSERT_THAT(lists::allIds(*list()), ElementsAre("1", "2", "3", "-7"));
    for (const char* id : {"x1", "", "-", "--7"}) {
        list()->AddRow({"Added"});
        list()->SetRowTagAt(list()->LastAddedRowIndex(), makeRef<imRowTag>(imRowTag{.ID = id}));
    }
    list()->SetSelectedRowIndex(1);
    QStringList recorded;
    imDB::connection().BeforeStatement = [&](const QString& sql) { recorded << sql; };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    controller().ReloadListColumns();
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_THAT(lists::allIds(*list()), ElementsAre("1", "2", "3", "-7"));
    EXPECT_THAT(lists::selectedIds(*list()), ElementsAre("2"));
    for (const QString& statement : recorded)
        EXPECT_FALSE(statement.contains("IN (1,2,3,-7)")) << statement.toStdString();
    EXPECT_THAT(list()->statementForScripts().toStdString(), HasSubstr("WHERE id IN (1,2,3,-7)"));
}

// A long list is read again by the ids of its rows, as one value of its statements, behind the window, and selects
// the records that were selected once they are in: a record changed out of its search since stays, one deleted goes. A
// script is given a statement that names each id, and a refresh reads the same ids again.
TEST_F(NamedLists, ALongListIsReadAgainByTheIdsOfItsRowsAndKeepsItsSelection)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO im_addresses (LastName, City) SELECT 'Name' || i, 'Town' || i FROM n");
    execute("UPDATE im_addresses SET LastName = 'Other' WHERE id % 10 = 0");
    controller().FillListboxWithSearchResult("%Name%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_EQ(list()->RowCount(), 27000);
    list()->selectRows({26990});
    const QStringList selected = lists::selectedIds(*list());
    execute("UPDATE im_addresses SET LastName = 'Gone' WHERE id = 1");
    // One of the records that the list shows first, which it reads first again.
    const qint64 deleted = lists::numberAt(*list(), 1);
    execute("DELETE FROM im_addresses WHERE id = " + QString::number(deleted));

    QStringList recorded;
    imDB::connection().BeforeStatement = [&](const QString& sql) { recorded << sql; };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    {
        // The rows read again are held until the check, where the window's events that the apply goes on with while
        // the settings are committed, for seconds on a busy disk, could take every row of a fast reader.
        const HeldFeed held;
        ASSERT_TRUE(applyNow(imNamedLists(false), cityAndName()));
        EXPECT_TRUE(list()->isFilling());
    }
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_EQ(list()->ColumnCount(), 2);
    EXPECT_EQ(list()->RowCount(), 26999);
    EXPECT_EQ(list()->CellTextAt(0, 1), "Gone");
    EXPECT_FALSE(lists::allIds(*list()).contains(QString::number(deleted)));
    EXPECT_EQ(lists::selectedIds(*list()), selected);
    const int row = list()->SelectedRowIndex();
    EXPECT_EQ(list()->CellTextAt(row, 0), "Town" + selected.first());
    EXPECT_EQ(list()->CellTextAt(row, 1), "Name" + selected.first());
    // The text of 26,999 ids would be some 160 kB.
    for (const QString& statement : recorded)
        EXPECT_LT(statement.size(), 2000) << statement.left(300).toStdString();

    const QString forScripts = list()->statementForScripts();
    EXPECT_THAT(forScripts.toStdString(), HasSubstr("FROM im_addresses WHERE id IN (1,"));
    EXPECT_EQ(imDB::connection().SelectSQL(forScripts)->RowCount(), 26999);
    execute("DELETE FROM im_addresses WHERE id = 3");
    controller().FillListboxRefresh();
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_EQ(list()->RowCount(), 26998);
    EXPECT_EQ(list()->ColumnCount(), 2);
}

// A header click on a long list read again by the ids of its rows, and a refresh after a deletion, give the rows and
// order that a fresh read of those records gives, and the first page comes by a walk of the order's index that asks
// each record whether it is listed, rather than after the engine has gathered every id into a set of its own.
TEST_F(NamedLists, ALongListReadAgainByItsIdsReadsTheFirstPageOfAHeaderClickByTheColumnsIndex)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
            "INSERT INTO im_addresses (LastName, FirstName, City) "
            "SELECT 'Name' || (i * 7919 % 25013), 'First' || (i % 97), 'Town' || (i % 401) FROM n");
    execute("UPDATE im_addresses SET LastName = 'Other' WHERE id % 10 = 0");
    listAll();
    controller().FillListboxWithSearchResult("%Name%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_TRUE(applyNow(imNamedLists(false), cityAndName()));
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_EQ(list()->RowCount(), 22500);
    // Now out of the search, and still listed.
    execute("UPDATE im_addresses SET LastName = 'Aaron' WHERE id = 7");

    QStringList recorded;
    imDB::connection().BeforeStatement = [&](const QString& sql) { recorded << sql; };
    const ScopeExit forget([] { imDB::connection().BeforeStatement = nullptr; });
    constexpr int kLastName = 1;
    lists::clickHeader(list(), kLastName);
    waitUntilEnded([&] { return !list()->isFilling(); });
    const QStringList shown = lists::allIds(*list());
    ASSERT_EQ(shown.size(), 22500);
    EXPECT_EQ(shown.first(), "7");
    const QString listed = "SELECT id FROM im_addresses WHERE LastName LIKE '%Name%' OR id = 7 "
                           "ORDER BY LastName COLLATE LANGUAGE, FirstName COLLATE LANGUAGE, id";
    QStringList fresh;
    const auto freshRows = imDB::connection().SelectSQL(listed);
    for (const RowSet& row : *freshRows)
        fresh << row.ColumnAt(0).StringValue();
    EXPECT_TRUE(shown == fresh);
    const auto isFirstPage = [](const QString& sql) { return sql.startsWith("SELECT") && sql.endsWith("LIMIT 200"); };
    const auto firstPage = std::ranges::find_if(recorded, isFirstPage);
    ASSERT_NE(firstPage, recorded.end()) << recorded.join("\n").toStdString();
    QStringList plan;
    const auto steps = imDB::connection().SelectSQL("EXPLAIN QUERY PLAN " + *firstPage, {QByteArray()});
    for (const RowSet& step : *steps)
        plan << step.ColumnAt(3).StringValue();
    EXPECT_THAT(plan.join(" | ").toStdString(),
                testing::AllOf(HasSubstr("USING INDEX"), testing::Not(HasSubstr("id_list")),
                               testing::Not(HasSubstr("TEMP B-TREE FOR ORDER BY"))));

    execute("DELETE FROM im_addresses WHERE id = 7");
    const QString firstPageRead = *firstPage;
    recorded.clear();
    controller().FillListboxRefresh();
    waitUntilEnded([&] { return !list()->isFilling(); });
    fresh.removeFirst();
    EXPECT_TRUE(lists::allIds(*list()) == fresh);
    const auto refreshed = std::ranges::find_if(recorded, isFirstPage);
    ASSERT_NE(refreshed, recorded.end());
    EXPECT_EQ(*refreshed, firstPageRead);
}

// A long list without a selected row has none once it is read again by its ids, as a short one, where the fill would
// select its first row; and a reload that cannot read its fields leaves nothing of it to the next fill of the list.
TEST_F(NamedLists, ALongListWithoutSelectionHasNoneAfterItIsReadAgainAndAFailedReloadLeavesNothingBehind)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
            "INSERT INTO im_addresses (LastName, City) SELECT 'Name' || i, 'Town' || i FROM n");
    controller().FillListboxWithSearchResult("%Name%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    ASSERT_EQ(list()->RowCount(), 25000);
    list()->selectRows({});
    ASSERT_TRUE(applyNow(imNamedLists(false), cityAndName()));
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_EQ(list()->RowCount(), 25000);
    EXPECT_EQ(list()->ColumnCount(), 2);
    EXPECT_EQ(list()->SelectedRowIndex(), -1);
    EXPECT_EQ(list()->selectedRowCountUpTo(2), 0);

    list()->SetSelectedRowIndex(3);
    // The fields are read anew once the session's copy of the layout has changed, as by a save in layout mode.
    imDB::imTempTables->ExecuteSQL(
        "UPDATE screen_fields SET Caption = Caption WHERE rowid = (SELECT min(rowid) FROM screen_fields)");
    {
        const FailingStatement failure(*imDB::imTempTables, FailingStatement::kEvery, "FROM screen_fields a");
        controller().ReloadListColumns();
        EXPECT_TRUE(failure.happened());
    }
    waitUntilEnded([&] { return !list()->isFilling(); });
    messages();
    controller().FillListboxWithSearchResult("%Name2%");
    waitUntilEnded([&] { return !list()->isFilling(); });
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(list()->RowCount(), 6112);
    EXPECT_EQ(list()->SelectedRowIndex(), 0);
}

// A long list read again by its ids comes in the order that it showed, in a kept sort with ties and empty cells too,
// of a plain file and of an encrypted one, whose sorts stay in memory and so read the rows by their ids.
TEST_F(NamedLists, ALongListReadAgainByItsIdsKeepsItsOrderInAKeptSort)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24000) "
            "INSERT INTO im_addresses (LastName, City) SELECT 'Name' || (i % 97), "
            "CASE i % 5 WHEN 0 THEN 'Zug' WHEN 1 THEN '' WHEN 2 THEN NULL ELSE 'Town' || (i * 31 % 401) END FROM n");
    constexpr int kCity = 3;
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        if (encrypted)
            dynamic_cast<SQLiteDatabase&>(imDB::connection()).Encrypt("a key");
        listAll();
        for (int click = 0; click < 2; ++click) {
            lists::clickHeader(list(), kCity);
            waitUntilEnded([&] { return !list()->isFilling(); });
        }
        const QStringList shown = lists::allIds(*list());
        ASSERT_EQ(shown.size(), 24000);
        list()->selectRows({5, 23990});
        const QStringList selected = lists::selectedIds(*list());
        controller().ReloadListColumns();
        waitUntilEnded([&] { return !list()->isFilling(); });
        EXPECT_TRUE(lists::allIds(*list()) == shown);
        EXPECT_EQ(lists::selectedIds(*list()), selected);
    }
}

// The list is read again with the new columns, and the links selected in it stay selected: the links', not their
// records' (each link's id here differs from its address's).
TEST_F(NamedLists, ALinkedListTakesWhatAColumnChooserHoldsAndKeepsItsSelectedLinks)
{
    execute("INSERT INTO im_addresses (LastName, City) VALUES ('A', 'Zug'), ('B', 'Bern')");
    execute("INSERT INTO im_events (Title, Linkbox) VALUES ('Course', 'Course')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (2, 1), (1, 1)");
    showModule(imModul::event);
    Main::WindowMain->imLinkedDataBox1->imSetActiveModul(imModul::address);
    listAll();
    const auto linked = [this] { return controller().pLinkedListBox(); };
    ASSERT_EQ(linked()->RowCount(), 2);
    // The row that a fill would not select by itself.
    const QString lastLink = lists::allIds(*linked()).value(1);
    lists::selectIds(*linked(), {lastLink});
    ASSERT_THAT(lists::selectedIds(*linked()), ElementsAre(lastLink));
    const JSONItem columns = cityAndName();
    for (const JSONValue& column : columns.values())
        column.item().SetValue("IsLink", "To");

    const imNamedLists named(true);
    const auto chooser = makeRef<imListbox>();
    chooser->SetColumnCount(2);
    named.Display(columns, *chooser);
    ASSERT_TRUE(applyNow(named, imNamedLists::Capture(*chooser)));
    EXPECT_THAT(lists::column(linked(), 0), UnorderedElementsAre("Zug", "Bern"));
    EXPECT_THAT(lists::selectedIds(*linked()), ElementsAre(lastLink));
}

// The columns are stored beside the window's events: while the disk takes its time over the commit, the window's
// thread goes on with them, and reads the list's file and the settings file meanwhile without waiting for it.
TEST_F(NamedLists, TheWindowAnswersAndReadsWhileTheColumnsAreCommitted)
{
    addAddresses({"A", "B"});
    listAll();
    std::atomic<bool> read = false;
    std::atomic<bool> readInTime = false;
    std::atomic<int> commitsOnTheWindowsThread = 0;
    qint64 counted = -1;
    personal().BeforeStatement = [&](const QString& sql) {
        if (sql != "COMMIT")
            return;
        if (isMainThread()) {
            ++commitsOnTheWindowsThread;
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                counted = imDB::connection().SelectValue("SELECT count(*) FROM im_addresses").IntegerValue() +
                          personal().SelectValue("SELECT count(*) FROM listcolumns WHERE 0").IntegerValue();
                read = true;
            },
            Qt::QueuedConnection);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!read && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        readInTime = bool(read);
    };
    const ScopeExit unhook([] { personal().BeforeStatement = nullptr; });
    EXPECT_TRUE(applyNow(imNamedLists(false), cityAndName()));
    EXPECT_TRUE(readInTime) << "the window's thread waited for the commit";
    EXPECT_EQ(counted, 2);
    EXPECT_EQ(commitsOnTheWindowsThread, 0);
    EXPECT_EQ(list()->ColumnCount(), 2);
    EXPECT_EQ(storedColumns(), "City,LastName");
}

// The windows take their input while the columns are committed: a session ended meanwhile, as by opening another
// database or closing the main window, leaves the columns stored and nothing to show them in, which is no failure.
// So does a connection lost meanwhile, whose message is on screen while the main window is still there: nothing reads
// from the session that has ended.
class NamedListsEndedAtTheCommit : public NamedLists, public testing::WithParamInterface<void (*)()> {};

TEST_P(NamedListsEndedAtTheCommit, LeavesTheColumnsStoredAndReadsNothingOfTheSession)
{
    const auto ended = atTheCommit(GetParam());
    bool applied = false;
    EXPECT_NO_THROW(applied = applyNow(imNamedLists(false), cityAndName()));
    personal().BeforeStatement = nullptr;
    ASSERT_TRUE(*ended);
    EXPECT_TRUE(applied);
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_EQ(storedColumns(), "City,LastName");
}

INSTANTIATE_TEST_SUITE_P(Endings, NamedListsEndedAtTheCommit,
                         testing::Values([] { login::abandonSession(); },
                                         [] {
                                             imDB::imDatabase->Close();
                                             imDB::imServerIsConnected = false;
                                         }));

// A width dragged while an earlier drag is committed waits for its turn, with the columns that the list showed: columns
// chosen after it, meanwhile, are stored after it, and the file ends with their own widths.
TEST_F(NamedLists, ColumnsChosenWhileADraggedWidthWaitsForItsTurnKeepTheirOwnWidths)
{
    addAddresses({"A", "B"});
    listAll();
    ASSERT_NE(list()->ColumnCount(), 2);
    bool applied = false;
    const WhileThePersonalSettingsAreCommitted commit([&] {
        lists::dragDivider(list(), 0, 20);
        applied = imNamedLists(false).Apply(cityAndName());
    });
    lists::dragDivider(list(), 0, 30);
    commit.awaitWrites();
    ASSERT_TRUE(commit.answeredInTime);
    EXPECT_TRUE(applied);
    EXPECT_EQ(list()->ColumnWidths(), "*,*");
    EXPECT_EQ(storedWidths(), "*,*");
    EXPECT_THAT(messages(), IsEmpty());
}

// A width dragged during the commit of the columns chosen is of the columns that the list showed until then: once
// the list shows the chosen ones, it is not stored over their own widths.
TEST_F(NamedLists, AWidthDraggedWhileTheChosenColumnsAreCommittedLeavesThemTheirOwnWidths)
{
    addAddresses({"A", "B"});
    listAll();
    ASSERT_NE(list()->ColumnCount(), 2);
    // The whole drag, from the press to the release, comes while the commit waits.
    const auto dragged = atTheCommit([&] { lists::dragDivider(list(), 0, 20); });
    EXPECT_TRUE(applyNow(imNamedLists(false), cityAndName()));
    personal().BeforeStatement = nullptr;
    ASSERT_TRUE(*dragged);
    // The drag's turn comes from the events that follow the commit.
    QCoreApplication::processEvents();
    WhileThePersonalSettingsAreCommitted::awaitWrites();
    EXPECT_EQ(list()->ColumnWidths(), "*,*");
    EXPECT_EQ(storedWidths(), "*,*");
    EXPECT_THAT(messages(), IsEmpty());
}

TEST_F(NamedLists, AFailedApplicationChangesNothing)
{
    const QString stored =
        "SELECT (SELECT count(*) FROM listcolumns) || group_concat(ColumnWidths) FROM list_columnwidths";
    const QString before = personal().SelectValue(stored).StringValue();
    const FailingStatement failure(personal(), 2, "ColIndex");
    EXPECT_FALSE(applyNow(imNamedLists(false), cityAndName()));
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("operation failed")));
    EXPECT_EQ(personal().SelectValue(stored).StringValue(), before);
}

TEST_F(NamedLists, RefusesColumnsThatDoNotFit)
{
    JSONItem removedField = cityAndName();
    removedField.ChildAt(0).SetValue("GUID", "gone");
    JSONItem withSide = cityAndName();
    withSide.ChildAt(0).SetValue("IsLink", "From");
    for (const JSONItem& columns : {removedField, withSide, columnsOf({"imTF_adr_City", "imTF_adr_City"}),
                                    columnsOf({"imCV_adr_Photo"}), columnsOf({"imTF_fin_Amount"})}) {
        EXPECT_FALSE(imNamedLists(false).SaveList("Bad", columns));
        EXPECT_THAT(messages(), ElementsAre(HasSubstr("missing or duplicate")));
    }
    // What no column chooser can give is refused without a word.
    EXPECT_FALSE(imNamedLists(false).SaveList("Bad", JSONItem::parse(R"(["City"])")));
    EXPECT_THAT(messages(), IsEmpty());
    EXPECT_FALSE(imNamedLists(false).SaveList("Bad", JSONItem::array()));
    EXPECT_THAT(messages(), ElementsAre("Select at least one column."));
}

TEST_F(NamedLists, OwnListsHideThePublishedOnesUntilTheyAreRestored)
{
    const imNamedLists named(false);
    // Long enough to be stored in parts, and with characters that a cut could split.
    const QString longName = QString("😀").repeated(5000);
    named.SaveList("Towns", cityAndName());
    named.SaveList(longName, cityAndName());
    answer("OK");
    named.SaveList("TOWNS", columnsOf({"imTF_adr_City"}));
    answer("OK");
    named.PublishDefaults();
    EXPECT_THAT(messages(),
                ElementsAre("Replace list TOWNS?", HasSubstr("Replace the"), HasSubstr("saved as defaults")));
    EXPECT_EQ(count("im_globalsettings WHERE keyname LIKE 'NamedListsDefaultsV1Part%'"), 2);

    answer("OK");
    EXPECT_TRUE(named.DeleteList("towns"));
    EXPECT_THAT(named.Names(), ElementsAre(longName));
    answer("OK");
    EXPECT_TRUE(named.RestoreDefaults());
    EXPECT_EQ(messages().size(), 2);
    EXPECT_THAT(named.Names(), ElementsAre("TOWNS", longName));
    EXPECT_EQ(named.Columns(" towns")->Count(), 1);

    execute("DELETE FROM im_globalsettings WHERE keyname = 'NamedListsDefaultsV1Part1'");
    EXPECT_THAT(named.Names(), IsEmpty());
    EXPECT_THAT(messages(), ElementsAre(HasSubstr("operation failed")));
}

TEST_F(NamedLists, AnObjectOfAnotherModuleDoesNothing)
{
    const imNamedLists named(false);
    named.SaveList("Towns", cityAndName());
    showModule(imModul::event);
    EXPECT_THAT(named.Names(), IsEmpty());
    EXPECT_FALSE(named.Apply(cityAndName()));
    EXPECT_THAT(imNamedLists(false).Names(), IsEmpty());
}
