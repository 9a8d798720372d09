#include "windows/layout_editor/editor_state.h"

#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/selection_rect.h"
#include "windows/shell/main_window_face.h"

namespace imScreenEditor {

EditorState& state()
{
    // Never destroyed: it may hold controls, which must not outlive the toolkit.
    static auto* editor = new EditorState;
    return *editor;
}

bool isDesigningLinkWindow()
{
    return Main::face() && Main::face()->imWindowLinkIsVisible;
}

QString designedWindowName()
{
    return isDesigningLinkWindow() ? kLinkWindowName : kMainWindowName;
}

} // namespace imScreenEditor
