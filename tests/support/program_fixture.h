// The whole program after its first start: logged in on a new database with the default layout, with the main window
// in front and all six modules switched on. Drive it by real input, and look into the database afterwards.
//
//     TEST_F(ProgramTest, FindsWhatWasStored)
//     {
//         execute("INSERT INTO im_addresses (LastName, Linkbox) VALUES ('Meier', 'Meier')");
//         restart();
//         ...
//     }
#pragma once

#include "core/db/session/permissions.h"
#include "support/base/paths.h"
#include "support/driver.h"
#include "support/running_app.h"
#include "support/session_fixture.h"

#include <optional>

// Starts and stops the program, for tests of the start itself.
class ProgramRunner : public WindowTest, public support::SessionQueries {
protected:
    ProgramRunner();

    void start(support::Launch launch = {});
    // A first start on a new database, with the window of first steps that greets it closed, as by a user who goes
    // on to another database. Call it inside ASSERT_NO_FATAL_FAILURE.
    void startPastFirstSteps();
    // Without asking about anything.
    void stop();
    void restart();
    static FolderItem dataFolder();

    std::optional<support::RunningApp> app;
};

class ProgramTest : public ProgramRunner {
protected:
    using Level = imPermissions::level;

    void SetUp() override;

    // Gives the user that level for the rest of the session.
    static void become(Level level);
};
