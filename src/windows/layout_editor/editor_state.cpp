#include "windows/layout_editor/editor_state.h"

#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/screens/selection_rect.h"

namespace imScreenEditor {

EditorState& state()
{
    // Never destroyed: it may hold controls, which must not outlive the toolkit.
    static auto* editor = new EditorState;
    return *editor;
}

bool isDesigningLinkWindow()
{
    const auto main = ScreenWindow::main();
    return main && main->imWindowLinkIsVisible;
}

QString designedWindowName()
{
    return isDesigningLinkWindow() ? kLinkWindowName : kMainWindowName;
}

} // namespace imScreenEditor
