// Layout mode in the main window.
#include "windows/layout_editor/toolbox.h"
#include "windows/main/boxes/tree_box.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"

namespace mainWindow {

void connectLayoutEditing(WindowMainClass& window)
{
    imTreeBox& tools = *window.imTreeViewBox1;
    tools.CtrlHandler = imLayoutControls::attach(*tools.imListboxImControls);
}

} // namespace mainWindow
