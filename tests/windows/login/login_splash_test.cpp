/*
 * Sends the login's splash window three texts at once and checks that the calls return promptly,
 * while finish() waits for the earlier texts to be read.
 */
#include "platform/base/guard.h"
#include "support/driver.h"
#include "windows/login/session/login_splash.h"

#include <QElapsedTimer>

namespace {

using namespace std::chrono_literals;

TEST_F(WindowTest, EachSplashTextCanBeReadWithoutHoldingUpTheLogin)
{
    const ScopedValue slowly(LoginSplash::readingTime, 200ms);
    LoginSplash splash;
    splash.imShowSplash(true);
    QElapsedTimer clock;
    clock.start();
    for (const char* text : {"Connecting", "Initializing", "Checking Tables"})
        splash.imShowSplashMsg(text);
    EXPECT_LT(clock.elapsed(), 150) << "the login waited for the reader";
    EXPECT_EQ(splash.message(), "Connecting");

    splash.finish();
    // Two texts at 200 ms each make 400; waiting for the third too would reach 600.
    EXPECT_GE(clock.elapsed(), 2 * 200);
    EXPECT_LT(clock.elapsed(), 3 * 200) << "the last text held up the main window";
    EXPECT_EQ(splash.message(), "Checking Tables");
}

} // namespace
