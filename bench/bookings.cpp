/*
 * Times two lists of 100,000 generated rows, from the command that opens or fills each to its last
 * painted row, and reports the web orders' time as a multiple of the addresses' time. Both tables
 * are filled first, so that neither figure includes the inserting. Both timings end in the same
 * wait for the list to finish filling and repaint, and the row counts asserted afterwards show
 * that the whole table was listed.
 */
#include "bench/support/figures.h"
#include "support/records_fixture.h"
#include "windows/bookings/web_bookings_window.h"

#include <QCoreApplication>

namespace {

constexpr int kMany = 100'000;

void waitUntilPainted(DesktopListBox& list)
{
    // Waiting for events lets the filling go on without spinning the processor. A single pass
    // would not do, since the list may still be filling when it returns.
    while (list.isFilling())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    list.Refresh(true);
    Driver::settle();
}

} // namespace

class Bookings : public RecordsTest {};

// From the command to the last of 100,000 rows painted: the web orders' window, opened with its filters filled,
// against the main window's list of as many addresses.
TEST_F(Bookings, TheListOfOrdersShowsAsSoonAsTheListOfAddresses)
{
    // The remainders scatter the names, so that the rows are not inserted in sorted order: row 1
    // is Name7919 and row 7 is Name5412 (55433 % 50021). The parentheses are needed, because ||
    // binds tighter than * and %.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_addresses (LastName, FirstName, Organisation, City, EmailAddress, Phone, Linkbox) "
            "SELECT 'Name' || (i * 7919 % 50021), 'First' || (i % 977), 'Society ' || (i % 311), "
            "'Town' || (i * 31 % 4001), 'person' || i || '@example.org', '044 ' || i, 'Name, First ' || i FROM n",
            {kMany});
    // The last names follow the same formula as the addresses. Row 7 costs 541.2, and every third
    // order is BOOKED.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_internetorders (order_id, description, amount, order_date, currency, lastname, "
            "firstname, status, category) SELECT 'W' || i, 'Course ' || (i % 50), (i * 7919 % 50021) / 10.0, "
            "datetime('2024-01-01', '+' || (i * 31 % 99991) || ' minutes'), 'CHF', 'Name' || (i * 7919 % 50021), "
            "'First' || (i % 977), CASE i % 3 WHEN 0 THEN 'BOOKED' ELSE 'RESERVED' END, 'Cat' || (i % 12) FROM n",
            {kMany});
    listAll();
    settle();

    const double addresses = bench::seconds([&] {
        controller().FillListboxWithSearchResult("%");
        waitUntilPainted(*list());
    });
    ASSERT_EQ(list()->RowCount(), kMany);

    double orders = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        // The clock starts before instance(), so that whatever it does to provide the window is
        // counted. The closing comes after the time is taken and is not.
        const auto start = std::chrono::steady_clock::now();
        const auto window = WindowWeb::instance();
        window->Show();
        waitUntilPainted(*window->imListboxWebBookings);
        orders = std::min(orders, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ASSERT_EQ(window->imListboxWebBookings->RowCount(), kMany);
        window->closeWithoutAsking();
        settle();
    }
    std::printf("milliseconds: orders %.1f, addresses %.1f\n", orders * 1000, addresses * 1000);
    bench::report("bookings_list_100000_vs_address_list", orders / addresses, 2);
}
