// Show Registrations on a database of the test server: the registration window lists the registrations of the selected
// address, whether they are few and read at once or so many that they come behind the window.
#include "controls/fields/lists/list_field.h"
#include "support/driver_lists.h"
#include "support/server_records_fixture.h"
#include "windows/link/link_list.h"
#include "windows/link/link_window.h"
#include "windows/main/main_window.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"

namespace {

// Skips its tests where takeServer() gives no server; otherwise each test starts logged in to a
// new database.
class ServerRegistrations : public support::RecordsOnTestServer {
protected:
    void SetUp() override
    {
        if (!takeServer())
            GTEST_SKIP();
        ASSERT_NO_FATAL_FAILURE(logInToANewDatabase());
    }

    static Ref<imListbox> listB() { return Main::WindowLink->imLinkListB->imGetVisibleListbox(); }
};

// Runs four passes, Meier then Roth in the list view and the same again in the detail view.
// Meier's second pass follows Roth's 2,500 rows, so its count of 1 also shows that list B dropped
// the earlier ones.
TEST_F(ServerRegistrations, ShowRegistrationsListsThoseOfTheSelectedAddress)
{
    constexpr int kMany = 2'500;
    execute("INSERT INTO im_addresses (id, LastName, Linkbox) VALUES (101, 'Meier', 'Meier'), (102, 'Roth', 'Roth')");
    // The server's sequence table seq_1_to_2500 yields 1 to 2500, which makes events 1001 to 3500.
    execute("INSERT INTO im_events (id, Title, Linkbox) SELECT 1000 + seq, CONCAT('Course ', seq), "
            "CONCAT('Course ', seq) FROM seq_1_to_" +
            QString::number(kMany));
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) VALUES (101, 1002)");
    execute("INSERT INTO im_link_adr_evt (id_adr, id_evt) SELECT 102, 1000 + seq FROM seq_1_to_" +
            QString::number(kMany));
    // Ends the transaction, so that a reader on another connection would see the rows too.
    imDB::imDatabase->Commit();
    const struct {
        const char* name;
        int registrations;
    } cases[] = {{"Meier", 1}, {"Roth", kMany}};
    for (const bool listView : {true, false}) {
        for (const auto& each : cases) {
            SCOPED_TRACE(testing::Message() << each.name << ", list view " << listView);
            const auto main = Main::WindowMain;
            imMenuToolbarActions::switchWindowToModule(imModul::address);
            if (!main->imDataBox1->imIsListView())
                imMenuToolbarActions::imSwitchDetailAndListView();
            imDB::moduleControllers[imModul::address]->FillListboxForID("101,102");
            const auto addresses = main->imDataBox1->lists[imModul::address];
            // The row can be looked up by name only once the list has all its rows.
            waitUntilEnded([&] { return !addresses->isFilling(); });
            lists::clickCell(addresses, lists::rowWith(addresses, each.name), 0);
            // Toggles to the record just selected; the next pass toggles back to the list before
            // it fills it.
            if (!listView)
                imMenuToolbarActions::imSwitchDetailAndListView();
            press(Qt::Key_L, Qt::ControlModifier);
            ASSERT_TRUE(Main::WindowLink->Visible());
            // Stops the test if the rows are still coming after 30 seconds, as a count taken
            // earlier could fall short.
            ASSERT_TRUE(waitUntil([] { return !listB()->isFilling(); }, 30'000));
            settle();
            EXPECT_EQ(listB()->RowCount(), each.registrations);
            if (each.registrations == 1) {
                // Meier's event 1002 is 1000 + 2, hence "Course 2".
                EXPECT_EQ(listB()->CellTextAt(0, imLinkList::kTextColumn), "Course 2");
            }
            click("imLinkPushButtonClose");
            ASSERT_FALSE(Main::WindowLink->Visible());
        }
    }
    // Covers all four passes: none may have raised a message.
    EXPECT_THAT(messages(), testing::IsEmpty());
}

} // namespace
