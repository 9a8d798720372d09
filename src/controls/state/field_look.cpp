#include "controls/state/field_look.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"

namespace imUI {
namespace {

QSize panelSize{0, 0};

Ref<imPagePanel> panelToResize()
{
    const auto window = ScreenWindow::main();
    return window && !isLayouting() ? window->screenRoot() : nullptr;
}

} // namespace

int imDataBoxPanelWidth()
{
    return panelSize.width();
}

int imDataBoxPanelHeight()
{
    return panelSize.height();
}

void SetimDataBoxPanelWidth(int width)
{
    panelSize.setWidth(width);
    if (const auto panel = panelToResize())
        panel->SetWidth(width);
}

void SetimDataBoxPanelHeight(int height)
{
    panelSize.setHeight(height);
    if (const auto panel = panelToResize())
        panel->SetHeight(height);
}

} // namespace imUI
