// The colour schemes of the drawn toolbar and the splitters.
#include "windows/state/view_state.h"

#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/tool_states.h"

namespace imUI {
namespace {

struct ColorScheme {
    const char* pattern;
    QRgb splitterColor;
};

// From scheme 1 on. The last scheme has no row: it is the plain look, whose colour the user can change.
constexpr ColorScheme kPatternedSchemes[] = {
    {"imTBar_bg_blue01", 0x62C6F7}, {"imTBar_bg_blue02", 0x77CDFE}, {"imTBar_bg_blue03", 0x74C4F7},
    {"imTBar_bg_blue04", 0x70C6F7}, {"imTBar_bg_blue05", 0x0080FF}, {"imTBar_bg_green01", 0x9AC714},
    {"imTBar_bg_grey01", 0x272727}, {"imTBar_bg_grey02", 0x9D9D9D}, {"imTBar_bg_orange01", 0xF18B05},
    {"imTBar_bg_red01", 0xF82222},
};
constexpr int kPlainScheme = imNumColorSchemes;
static_assert(std::size(kPatternedSchemes) == kPlainScheme - 1);

} // namespace

void imToolbarColorChange()
{
    MainWindowFace& window = *Main::face();
    if (imColorSchemeIdx == kPlainScheme) {
        ToolStates::current->setPattern(nullptr);
        imSplitterColor = imOSXHighlightedONColor;
    } else if (imColorSchemeIdx >= 1 && imColorSchemeIdx < kPlainScheme) {
        const ColorScheme& scheme = kPatternedSchemes[imColorSchemeIdx - 1];
        ToolStates::current->setPattern(pictures::named(scheme.pattern));
        imSplitterColor = QColor(scheme.splitterColor);
    }
    window.refreshDividers();
}

} // namespace imUI
