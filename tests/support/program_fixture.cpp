#include "support/program_fixture.h"

#include "core/app/app.h"
#include "core/settings/global_preferences.h"
#include "core/util/file_helpers.h"
#include "db/session/session.h"
#include "windows/login/session/login_splash.h"

ProgramRunner::ProgramRunner()
{
    LoginSplash::readingTime = {};
}

void ProgramRunner::start(support::Launch launch)
{
    app.emplace(std::move(launch));
    settle();
}

void ProgramRunner::stop()
{
    app.reset();
}

void ProgramRunner::restart()
{
    stop();
    start();
}

FolderItem ProgramRunner::dataFolder()
{
    return im::imGetDataFolderItem();
}

void ProgramTest::SetUp()
{
    start();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
    App().vMODUL_ITEM = App().vMODUL_LOCATION = true;
    ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
    restart();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
}
