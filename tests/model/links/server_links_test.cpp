#include "controls/containers/tab_bar.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "model/folders/folder_tree.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "platform/sql/mysql_database.h"
#include "support/driver_lists.h"
#include "support/progress_counts.h"
#include "support/server_records_fixture.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/linked_records.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>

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

// Which kinds of links the selected record has is asked in one statement, one round trip to the server at each load of
// the linked views where one for each kind went before it; the tabs are marked as each kind's own look marks them.
TEST_F(ServerLinks, ASelectionAsksInOneStatementWhichKindsOfLinksItsRecordHas)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1, 'Arnold', 'Arnold'), (2, 'Brunner', "
            "'Brunner'), (3, 'Zeller', 'Zeller'), (4, 'Ohne', 'Ohne')");
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (2, 3)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (1, 7)");
    execute("INSERT INTO im_link_adr_fin (id_adr, id_fin) VALUES (1, 9)");
    execute("INSERT INTO im_link_adr_inf (id_adr, id_inf) VALUES (3, 5)");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    // The linked views of the first row, which the fill selected.
    settle();
    const imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    const auto marked = [&] {
        std::vector<imModul> green;
        for (const imModul module : {imModul::address, imModul::event, imModul::info, imModul::finance})
            if (const auto tab = box.tabOf(module); tab && size_t(*tab) < box.imTabBar1->imTabsMarked.size() &&
                                                    box.imTabBar1->imTabsMarked[size_t(*tab)] == imTabBar::Mark::green)
                green.push_back(module);
        return green;
    };
    // The statements that look whether there are links, of one kind and of each; a change of the selection may load
    // the views more than once.
    int looksAtOneKind = 0;
    int looksAtEach = 0;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        looksAtOneKind += sql.startsWith("SELECT 1 FROM im_link_");
        looksAtEach += sql.startsWith("SELECT (SELECT 1 FROM im_link_");
    };
    const ScopeExit noting([] { imDB::connection().BeforeStatement = nullptr; });
    const struct {
        const char* name;
        std::vector<imModul> linked;
    } cases[] = {
        // The fill selected the first, Arnold: each is another.
        {"Brunner", {imModul::address}},
        {"Zeller", {imModul::address, imModul::info}},
        {"Ohne", {}},
        {"Arnold", {imModul::event, imModul::finance}},
    };
    for (const auto& each : cases) {
        looksAtOneKind = looksAtEach = 0;
        lists::clickCell(list(), lists::rowWith(list(), each.name));
        settle();
        EXPECT_EQ(marked(), each.linked) << each.name;
        EXPECT_EQ(looksAtOneKind, 0) << each.name;
        EXPECT_GT(looksAtEach, 0) << each.name;
    }
}

// A member new to the database, whose first login copies the database's default columns to the personal file behind
// the window.
class ServerLinksOfANewMember : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
    }
};

// The copy may end after the user has selected a record. The shown linked list, read before it without columns of its
// own, is read again with them; the rest of the views of that selection, which the columns do not change, is not: a
// click is one look at the kinds of its record's links.
TEST_F(ServerLinksOfANewMember, AClickAsTheCopyOfTheDefaultColumnsEndsLoadsTheLinkedViewsOnce)
{
    // The copy waits for its turn behind a write held until the click has been handled.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bool releasedInTime = true;
    std::optional<ScopeExit<std::function<void()>>> releasing;
    ASSERT_NO_FATAL_FAILURE(logInToANewDatabase({}, {}, 0, [&] {
        releasing.emplace(std::function<void()>([&release] { release.set_value(); }));
        imDB::SUPRT->WriteBesideEvents([released, &releasedInTime](SQLiteDatabase&) {
            releasedInTime = released.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
        });
    }));
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1, 'Arnold', 'Arnold'), (2, 'Brunner', "
            "'Brunner')");
    execute("INSERT INTO im_infos (id) VALUES (5)");
    execute("INSERT INTO im_link_adr_inf (id_adr, id_inf) VALUES (2, 5)");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    settle();
    ASSERT_TRUE(imDB::SUPRT->WritesWaiting());
    int looks = 0;
    imDB::connection().BeforeStatement = [&](const QString& sql) {
        looks += sql.startsWith("SELECT (SELECT 1 FROM im_link_");
    };
    const ScopeExit noting([] { imDB::connection().BeforeStatement = nullptr; });
    lists::clickCell(list(), lists::rowWith(list(), "Brunner"));
    settle();
    EXPECT_EQ(looks, 1);
    releasing.reset();
    ASSERT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }, 30'000));
    settle();
    EXPECT_TRUE(releasedInTime);
    EXPECT_EQ(looks, 1);
    const imLinkedDataBox& box = *Main::WindowMain->imLinkedDataBox1;
    EXPECT_EQ(box.imGetActiveModul(), imModul::info);
    EXPECT_EQ(box.imGetActiveListbox()->RowCount(), 1);
    EXPECT_THAT(messages(), testing::IsEmpty());
}

namespace {

// The statements that the program's session asks while `act` runs, and how many of them it had the server prepare,
// each a round trip of its own before the statement's.
struct AskedOfTheServer {
    QStringList statements;
    qint64 prepared = 0;
};

AskedOfTheServer askedWhile(const std::function<void()>& act)
{
    Database& connection = imDB::connection();
    const auto prepares = [&] {
        return connection
            .SelectValue("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = "
                         "'COM_STMT_PREPARE'")
            .IntegerValue();
    };
    AskedOfTheServer asked;
    const qint64 before = prepares();
    connection.BeforeStatement = [&](const QString& sql) { asked.statements.push_back(sql); };
    {
        const ScopeExit noting([&] { connection.BeforeStatement = nullptr; });
        act();
    }
    asked.prepared = prepares() - before;
    return asked;
}

} // namespace

// Where the copy of the database's default columns to the personal file of a member new to it ends after a click,
// the shown linked list is read again: the statements of a click are those of the click alone once it has ended.
class ServerSelections : public ServerLinks {
protected:
    void SetUp() override
    {
        ServerLinks::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            ASSERT_TRUE(waitUntil([] { return !imDB::SUPRT->WritesWaiting(); }, 30'000));
        }
    }

    void select(const char* name)
    {
        lists::clickCell(list(), lists::rowWith(list(), name));
        settle();
    }
};

// A selection on a server asks each of its statements in one round trip, and only what its record needs: the list's
// script, the record's folders and one look at its kinds of links; the whole folder table only for a record in a
// folder, and the links of the shown kind only where the look found some.
TEST_F(ServerSelections, AskOnlyWhatTheirRecordNeedsEachInOneRoundTrip)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1, 'Arnold', 'Arnold'), (2, 'Brunner', "
            "'Brunner'), (3, 'Ohne', 'Ohne'), (4, 'Zeller', 'Zeller'), (5, 'Kurs', 'Kurs')");
    execute("INSERT INTO im_keyword_adr (id, parent_id, keyword) VALUES (900, 0, 'Club')");
    execute("INSERT INTO im_key_adr (adr_id, key_id) VALUES (2, 900)");
    execute("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (4, 3)");
    execute("INSERT INTO im_events (id, Title, Linkbox) VALUES (7, 'Course', 'Course')");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (5, 7)");
    imDB::imDatabase->Commit();
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    settle();
    const QString script = "SELECT * FROM im_scripts WHERE GUID = '" + list()->GUID + "'";
    const QString folders = "select distinct o.key_id As key_id";
    const QString looks = "SELECT (SELECT 1 FROM im_link_adr_adr";
    const QString addresses = "SELECT count(1) numrec FROM im_link_adr_adr";
    const QString addressesUpToALongList = "SELECT count(1) FROM (SELECT 1 FROM im_link_adr_adr";
    const QString events = "SELECT count(1) FROM (SELECT 1 FROM im_link_adr_evt";
    const struct {
        const char* name;
        // The tab of the linked-data box before the click; a record with links of another kind only goes to it.
        imModul shown;
        std::vector<QString> asked;
    } cases[] = {
        // The fill selected the first, Arnold: each is another.
        {"Brunner",
         imModul::address,
         {script, folders, "SELECT id, parent_id, keyword, depth FROM im_keyword_adr",
          "select id, parent_id, keyword from im_keyword_adr WHERE id IN (900)", looks}},
        {"Zeller", imModul::address, {script, folders, looks, addresses, addressesUpToALongList, "SELECT adr2.id"}},
        {"Ohne", imModul::address, {script, folders, looks, addresses, addressesUpToALongList, "SELECT adr2.id"}},
        {"Arnold", imModul::address, {script, folders, looks}},
        {"Kurs", imModul::address, {script, folders, looks, events, "SELECT evt.id ID_TO$"}},
        {"Arnold", imModul::event, {script, folders, looks}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << each.name << " on the tab of " << moduleInfo(each.shown).word.toStdString());
        LinkedRecords::current->showModule(each.shown);
        settle();
        const AskedOfTheServer asked = askedWhile([&] { select(each.name); });
        EXPECT_EQ(asked.statements.size(), each.asked.size()) << asked.statements.join("\n").toStdString();
        for (qsizetype at = 0; at < std::min(asked.statements.size(), qsizetype(each.asked.size())); ++at)
            EXPECT_TRUE(asked.statements[at].startsWith(each.asked[size_t(at)])) << asked.statements[at].toStdString();
        EXPECT_EQ(asked.prepared, 0);
    }
    // The list of events shows its columns and keeps the statement that lists the links, as a read that found none.
    const imListboxLinkData& listed = *Main::WindowMain->imLinkedDataBox1->lists[imModul::event];
    EXPECT_EQ(listed.RowCount(), 0);
    EXPECT_GT(listed.ColumnCount(), 0);
    EXPECT_TRUE(listed.statementForScripts().startsWith("SELECT evt.id ID_TO$"));
    EXPECT_TRUE(listed.statementForScripts().contains("lnk.id_adr IN (1)"));
    EXPECT_THAT(messages(), testing::IsEmpty());
}

// What another client writes is seen at the next selection of a record that the program has shown before: the folders
// it files the record in, the links it makes, the script of the list that it stores and the database's widths of a
// linked list that the personal settings hold none of, which are asked in one round trip; and so is what it takes
// away.
TEST_F(ServerSelections, SeeWhatAnotherClientChanges)
{
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (1, 'Arnold', 'Arnold'), (2, 'Brunner', "
            "'Brunner')");
    imDB::imDatabase->Commit();
    const QString ofTheLinkedList = " WHERE ListBoxName = 'ListboxAddresses' AND LinkTable = 'link_adr_adr'";
    imDB::SUPRT->SupportDB->ExecuteSQL("DELETE FROM list_columnwidths" + ofTheLinkedList);
    imDB::StoredScriptsRun = true;
    listAll();
    ASSERT_TRUE(waitUntil([&] { return !list()->isFilling(); }, 30'000));
    settle();
    const Ref<imTreeView> folders = Main::WindowMain->imTreeViewBox2->trees[imModul::address];
    const Ref<imListboxLinkData> linked = Main::WindowMain->imLinkedDataBox1->lists[imModul::address];
    select("Brunner");
    select("Arnold");
    ASSERT_TRUE(trees::rows(folders).empty());
    ASSERT_EQ(linked->RowCount(), 0);

    const Ref<MySQLDatabase> other = scratch().connect();
    other->ExecuteSQL("INSERT INTO im_keyword_adr (id, parent_id, keyword, depth) VALUES (900, 0, 'Club', 1)");
    other->ExecuteSQL("INSERT INTO im_key_adr (adr_id, key_id) VALUES (1, 900)");
    other->ExecuteSQL("INSERT INTO im_link_adr_adr (id_adr_from, id_adr_to) VALUES (1, 2)");
    other->ExecuteSQL("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, RunOn) VALUES (?, 'list', "
                      "'MsgBox(\"selected\")', 1)",
                      {list()->GUID});
    other->ExecuteSQL("DELETE FROM im_list_columnwidths" + ofTheLinkedList);
    other->ExecuteSQL("INSERT INTO im_list_columnwidths (ListBoxName, LinkTable, ModulLinkFrom, ModulLinkTo, DB_GUID, "
                      "ColumnWidths) VALUES ('ListboxAddresses', 'link_adr_adr', 'address', 'address', ?, '70,40,*')",
                      {imDB::imGlobalPrefs->DB_GUID});
    const AskedOfTheServer asked = askedWhile([&] { select("Brunner"); });
    EXPECT_THAT(messages(), testing::ElementsAre("selected"));
    EXPECT_THAT(lists::column(linked), testing::ElementsAre("Arnold"));
    EXPECT_EQ(linked->ColumnWidths(), "70,40,*");
    EXPECT_EQ(asked.statements.filter("im_list_columnwidths WHERE ListBoxName = 'ListboxAddresses'").size(), 1)
        << asked.statements.join("\n").toStdString();
    EXPECT_EQ(asked.prepared, 0);
    select("Arnold");
    EXPECT_THAT(messages(), testing::ElementsAre("selected"));
    EXPECT_THAT(trees::rows(folders), testing::ElementsAre("CLUB"));
    EXPECT_THAT(lists::column(linked), testing::ElementsAre("Brunner"));

    other->ExecuteSQL("DELETE FROM im_key_adr");
    other->ExecuteSQL("DELETE FROM im_link_adr_adr");
    other->ExecuteSQL("DELETE FROM im_scripts WHERE GUID = ?", {list()->GUID});
    other->ExecuteSQL("DELETE FROM im_list_columnwidths" + ofTheLinkedList);
    select("Brunner");
    select("Arnold");
    EXPECT_TRUE(trees::rows(folders).empty());
    EXPECT_EQ(linked->RowCount(), 0);
    EXPECT_EQ(linked->ColumnWidths(), "*");
    EXPECT_THAT(messages(), testing::IsEmpty());
}
