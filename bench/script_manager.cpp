#include "bench/support/samples.h"
#include "controls/fields/code/script_field.h"
#include "richtext/document/rich_document.h"
#include "support/program_fixture.h"
#include "windows/script/manager/script_records.h"
#include "windows/script/manager_window/script_manager_window.h"

namespace {

constexpr int kLines = 5'000;
constexpr int kRuns = 5;
constexpr auto kGuid = "0B6C9D2E-5000-4000-8000-000000005000";

// The code field alone, as large as the script manager's.
class CodeWindow : public DesktopWindow {
public:
    CodeWindow() : DesktopWindow({.title = "Script", .size = {1024, 840}}) {}
    Ref<RichScriptField> field = add<RichScriptField>({"code", {-1, 171, 1024, 455}, Lock::All});
};

class ScriptManagerOpening : public ProgramTest {};

} // namespace

// The window reads the script's row, fills its form and lists, and puts the code into its code field, where colouring
// and indenting it is most of the work.
TEST_F(ScriptManagerOpening, OpensALongScriptAtTheCostOfReadingItIntoTheCodeField)
{
    const QString code = bench::scriptOf(kLines);
    execute("INSERT INTO im_scripts (GUID, ScriptName, ScriptCode, ControlName, ControlType, RunOn, WindowName) "
            "VALUES (?, 'Long', ?, 'none', 'none', 0, 'WindowMain')",
            {kGuid, code});
    const double field = bench::secondsToOpen(
        [&] {
            const auto window = makeWindow<CodeWindow>();
            window->field->setText(code);
            window->Show();
            return window;
        },
        kRuns);
    const double manager = bench::secondsToOpen(
        [] {
            const auto stored = scriptManager::ScriptRecords::load(kGuid);
            EXPECT_TRUE(stored);
            const auto window = WindowScriptClass::open(*stored);
            EXPECT_EQ(window->ScriptEditor->getDoc()->getParagraphCount(), kLines);
            return window;
        },
        kRuns);
    RecordProperty("milliseconds", int(manager * 1000));
    RecordProperty("field_milliseconds", int(field * 1000));
    bench::report("script_manager_open_5000_lines_vs_code_field", manager / field, 2);
}
