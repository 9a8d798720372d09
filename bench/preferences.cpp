/*
 * Times the opening of the preferences window over a database of 100,000 addresses and reports it
 * as a multiple of the time for an empty window. The table is filled by one statement and the
 * program restarted on it; then both windows go through the same helper with the same number of
 * runs.
 */
#include "bench/support/samples.h"
#include "core/app/main_windows.h"
#include "support/program_fixture.h"
#include "windows/main/main_window.h"
#include "windows/preferences/preferences_window.h"

#include <QGuiApplication>

namespace {

constexpr int kAddresses = 100'000;
constexpr int kRuns = 7;

class Preferences : public ProgramTest {};

} // namespace

// The window makes and fills the controls of the page that it opens on, and nothing of that grows with the records.
TEST_F(Preferences, OpensNearlyAsFastAsAnEmptyWindowOverALargeDatabase)
{
    ASSERT_NE(QGuiApplication::platformName(), QString("offscreen"))
        << "tools/bench runs this on a display with a window manager";
    // The numbers run from 1 to kAddresses. Row 7 gets 'Name5412', as 7 * 7919 % 50021 is 5412,
    // and last names repeat after 50,021 rows.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
            "INSERT INTO im_addresses (LastName, FirstName, City, EmailAddress, Linkbox) SELECT 'Name' || (i * 7919 % "
            "50021), 'First' || (i % 977), 'Town' || (i * 31 % 4001), 'person' || i || '@example.org', 'Name ' || i "
            "FROM n",
            {kAddresses});
    restart();
    ASSERT_EQ(count("im_addresses"), kAddresses);
    // The empty sheet is shown on the main window, so the test must stop here without one.
    ASSERT_TRUE(Main::WindowMain);

    const double empty = bench::secondsToOpen(
        [] {
            const auto window = makeWindow<DesktopWindow>(
                DesktopWindow::Design{.title = "Preferences", .size = {878, 630}, .type = DesktopWindow::Types::Sheet});
            window->Show(Main::WindowMain);
            return window;
        },
        kRuns);
    const double preferences = bench::secondsToOpen(
        [] {
            WindowSettings::open(WindowSettings::kUserPage);
            const auto window = existingWindow<WindowSettings>();
            // An ASSERT would not compile here, since it returns without a value and this lambda
            // returns the window.
            EXPECT_TRUE(window && window->Visible());
            return window;
        },
        kRuns);
    RecordProperty("milliseconds", int(preferences * 1000));
    RecordProperty("empty_milliseconds", int(empty * 1000));
    bench::report("preferences_open_100000_addresses_vs_empty_window", preferences / empty, 3);
}
