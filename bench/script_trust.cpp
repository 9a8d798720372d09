// A stored script runs only while what the file holds is what its user allowed: the check right before each run against
// the same run without it, on a file of many long scripts (500 of 40 lines, about a megabyte), both as the runs follow
// each other and with a write of the program's own to the file before each run, as a record saved, which leaves the
// code as it was: the program knows that from its own count of the writes to the code, without reading it again.
#include "bench/support/figures.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/basic/script_engine.h"
#include "platform/sql/sqlite_database.h"
#include "support/program_fixture.h"
#include "windows/script/script.h"
#include "windows/script/window_context.h"

namespace {

constexpr int kScripts = 500;
constexpr int kLinesEach = 40;
constexpr int kRuns = 200;
// A run takes under a millisecond, so that a spell of a busy machine weighs on a few turns more than on a long work.
constexpr int kTurns = 5;
constexpr auto kSource = "Dim total As Integer = 1\nFor i As Integer = 1 To 20\n  total = total + i\nNext";

class StoredScriptRuns : public ProgramTest {
protected:
    static void fillScripts()
    {
        const QString line = QString("Dim n As Integer = 1 ' a line of a stored script\r");
        execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, ControlName, ControlType, RunOn, WindowName) "
                "SELECT 'bench-' || i, 'Bench ' || i, ? || i, 'none', 'none', 0, 'WindowMain' FROM n",
                {kScripts, line.repeated(kLinesEach)});
    }

    void measure(const std::string& figurePrefix)
    {
        ASSERT_TRUE(imDB::StoredScriptsRun);
        const auto [checked, bare] = bench::inTurns([] { runChecked(false); }, [] { runBare(false); }, kTurns);
        const auto [checkedAfterWrite, bareAfterWrite] =
            bench::inTurns([] { runChecked(true); }, [] { runBare(true); }, kTurns);
        EXPECT_THAT(messages(), testing::IsEmpty());
        RecordProperty(figurePrefix + "run_microseconds", int(checked / kRuns * 1e6));
        RecordProperty(figurePrefix + "bare_run_microseconds", int(bare / kRuns * 1e6));
        RecordProperty(figurePrefix + "run_after_write_microseconds", int(checkedAfterWrite / kRuns * 1e6));
        RecordProperty(figurePrefix + "bare_run_after_write_microseconds", int(bareAfterWrite / kRuns * 1e6));
        bench::report(figurePrefix + "stored_script_run_checked_vs_unchecked", checked / bare, 1.3);
        bench::report(figurePrefix + "stored_script_run_after_a_write_checked_vs_unchecked",
                      checkedAfterWrite / bareAfterWrite, 8);
    }

    static void runChecked(bool writeFirst)
    {
        imScript script;
        for (int run = 0; run < kRuns; ++run) {
            if (writeFirst)
                execute("UPDATE im_globalsettings SET setting = setting WHERE keyname = 'DB_GUID'");
            EXPECT_EQ(script.ExecuteSource(kSource, false, "Bench", false), "");
        }
    }

    static void runBare(bool writeFirst)
    {
        for (int run = 0; run < kRuns; ++run) {
            if (writeFirst)
                execute("UPDATE im_globalsettings SET setting = setting WHERE keyname = 'DB_GUID'");
            ScriptEngine engine;
            engine.Context = makeRef<script::WindowContext>(script::Window::main, "Bench");
            engine.Source = kSource;
            EXPECT_TRUE(engine.Run());
        }
    }
};

} // namespace

TEST_F(StoredScriptRuns, CheckingWhatTheFileHoldsAddsLittleToARun)
{
    fillScripts();
    measure("");
}

// The engine of encrypted files is an older one, on which the program counts its writes to the code as well.
TEST_F(StoredScriptRuns, CheckingWhatAnEncryptedFileHoldsAddsLittleToARun)
{
    fillScripts();
    const auto file = imDB::imDBProps->myDB.as<SQLiteDatabase>();
    ASSERT_TRUE(file);
    file->Encrypt("bench key");
    imDB::imDBProps->EncryptionKey = file->EncryptionKey;
    measure("encrypted_");
}
