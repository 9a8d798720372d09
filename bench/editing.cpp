// The memory that switches into editing and out again leave behind. The fields take the colours of editing and give
// them back, and are drawn anew each time, as on every save: what they were drawn with before must not pile up.
#include "bench/support/figures.h"
#include "support/program_fixture.h"
#include "windows/main/main_window.h"
#include "windows/state/control_enabling.h"

#include <malloc.h>

namespace {

double allocatedMegabytes()
{
    const auto heap = mallinfo2();
    return double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
}

// Into editing and out again, the main window drawn after each.
void switchIntoEditing(int times)
{
    for (int time = 0; time < times; ++time)
        for (const bool editing : {true, false}) {
            imUI::imSetEditingColor(imModul::address, editing);
            (void)Driver::screenshot(Main::WindowMain);
        }
}

} // namespace

class Editing : public ProgramTest {};

// The first switches fill the caches that the fields are drawn from; the later ones must add nothing to them.
TEST_F(Editing, TheMemoryAfterManySwitchesIsThatAfterAFew)
{
    switchIntoEditing(50);
    switchIntoEditing(150);
    const double few = allocatedMegabytes();
    switchIntoEditing(1800);
    const double many = allocatedMegabytes();
    std::printf("allocated after 200 switches into editing %.1f MB, after 2,000 %.1f MB\n", few, many);
    bench::report("editing_memory_after_2000_vs_200_switches", many / few, 1.05);
}
