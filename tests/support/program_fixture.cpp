#include "support/program_fixture.h"

#include "controls/dialogs/notices/first_steps.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/sqlite_backend.h"
#include "core/settings/global_preferences.h"
#include "core/util/file_helpers.h"
#include "windows/login/session/login_splash.h"
#include "windows/records/module_controller.h"
#include "windows/shell/toolbar/main_toolbar.h"

#include <filesystem>

ProgramRunner::ProgramRunner()
{
    LoginSplash::readingTime = {};
}

void ProgramRunner::start(support::Launch launch)
{
    app.emplace(std::move(launch));
    settle();
}

void ProgramRunner::startPastFirstSteps()
{
    start();
    ASSERT_TRUE(App().imSessionReady);
    existingWindow<WindowFirstSteps>()->Close();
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
    constexpr auto kEverything =
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing;
    // A first start takes longer than most tests, so its outcome is made once and copied.
    const auto home = QDir::home().filesystemAbsolutePath();
    const auto kept = QDir::temp().filesystemAbsolutePath() / "home after the first start";
    if (std::filesystem::exists(kept)) {
        std::filesystem::copy(kept, home, kEverything);
    } else {
        start();
        ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
        App().vMODUL_ITEM = App().vMODUL_LOCATION = true;
        ASSERT_TRUE(imDB::imGlobalPrefs->SaveToDB());
        stop();
        std::filesystem::copy(home, kept, kEverything);
    }
    // By how soon the last fill came, a fill would read every row at once on a fast machine and behind the window on a
    // slow one: a test that wants it asks for it.
    imUI_ToSQL::ReadAtOnceWithinMs = -1;
    start();
    ASSERT_TRUE(App().imSessionReady) << testing::PrintToString(messages());
}

// A local database has no accounts, so the level comes from a backend that is there only to be asked.
void ProgramTest::become(Level level)
{
    struct Backend : imDB_SQLITE {
        Level granted = Level::none;
        Level imPermissionLevel() override { return granted; }
    };
    const auto backend = makeRef<Backend>();
    backend->granted = level;
    {
        const ScopedValue<Ref<imDBInterface>> asked(imDB::imDatabase, backend);
        imDB::imPermit = makeRef<imPermissions>();
    }
    imUI::imSetOSXToolbar();
}
