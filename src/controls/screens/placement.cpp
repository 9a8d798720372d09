#include "controls/screens/placement.h"

#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "platform/base/text.h"

namespace imUI {

// Existing layouts rely on each of these cases.
QPoint storedOrigin(const imField& field, const DesktopControl& host)
{
    if (dynamic_cast<const imGroupBox*>(&host))
        return host.originInWindow();
    const auto window = host.Window().as<ScreenWindow>();
    const bool isRoot = window && &host == window->screenRoot().get();
    // The corner of the data box or panel box, tab bar included; under a tab panel, that of the window.
    if (!window || window->isMain() || text::same(field.ControlType, "resubmit"))
        return host.Owner()->originInWindow() - (isRoot && window ? window->screenScrollOffset() : QPoint());
    // On the link window, a panel box's fields start below its tab bar.
    if (host.Owner().as<imContainerControl>())
        return host.originInWindow();
    const QPoint root = window->screenRoot()->originInWindow();
    if (text::same(field.ControlType, "panelbox"))
        return root;
    // Y counts from the top of the window as it stands unscrolled.
    return isRoot ? QPoint(root.x(), -window->screenScrollOffset().y()) : QPoint();
}

QString boundsProblem(const ScreenFieldRecord& field)
{
    constexpr int kFarthest = 10'000;
    const auto [least, most] = std::minmax({field.x, field.y, field.Width, field.Height});
    return least < -kFarthest || most > kFarthest
               ? QString("Position or size is beyond %1 logical units.").arg(kFarthest)
               : QString();
}

void placeControl(const imField& field)
{
    const auto placed = field.obj.lock();
    DesktopControl& control = placed->control();
    const QPoint inWindow = storedOrigin(field, *control.Parent()) + QPoint(field.x, field.y);
    control.SetBounds({inWindow - control.Owner()->originInWindow(), QSize(field.Width, field.Height)});
}

} // namespace imUI
