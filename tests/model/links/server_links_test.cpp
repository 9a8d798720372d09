#include "controls/containers/tab_bar.h"
#include "core/app/main_windows.h"
#include "core/db/mysql/mysql_backend.h"
#include "core/settings/support.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/guard.h"
#include "support/driver_lists.h"
#include "support/progress_counts.h"
#include "support/server_records_fixture.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"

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
