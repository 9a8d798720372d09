/*
 * Turns a pointer position during a drag into the container that would take the field, and works
 * out whether the field's outline fits there. The choice gathers group boxes and panel boxes from
 * the overlays, asks for each one's geometry, and keeps the best one whose content and surrounding
 * containers hold the pointer. The outline is then tested against that container, its ancestors
 * and the viewport. Nothing is stored between calls, so each result reflects the screen as it
 * stands at that moment.
 */
#include "windows/layout_editor/drop_target.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/screens/screen_window.h"
#include "platform/base/text.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/shell/link_window_face.h"

#include <climits>

namespace imScreenEditor {
namespace {

// Only the size comes from Bounds; the position comes from originInWindow, so controls nested at
// different levels can be compared.
QRect inWindow(const DesktopControl& control)
{
    return {control.originInWindow(), control.Bounds().size()};
}

// The field's control would stand at `at` and keep its size: it keeps the margin to every edge of `area`.
bool fits(const QRect& area, QPoint at, QSize size)
{
    // With an area from x 100, 200 wide, and a field 50 wide, x may run from 107 to 243, since 243
    // + 50 + 7 = 300.
    return at.x() - kDropMargin >= area.left() && at.y() - kDropMargin >= area.top() &&
           at.x() + size.width() + kDropMargin <= area.left() + area.width() &&
           at.y() + size.height() + kDropMargin <= area.top() + area.height();
}

} // namespace

QRect imLayoutViewport(const QString& windowName)
{
    // Without a link window the rectangle is empty and contains no point, so no target can become
    // valid. Any other name gets the viewport of the current layout surface.
    if (text::same(windowName, kLinkWindowName))
        return Main::linkFace() ? Main::linkFace()->visibleScreenArea() : QRect();
    return LayoutSurface::current->viewport();
}

std::optional<ParentGeometry> imLayoutParentGeometry(const LayoutScreen& screen, const Ref<imUI::imField>& container,
                                                     const imUI::imField& moving)
{
    if (!container) {
        const auto root = imLayoutRoot(screen.windowName());
        if (!root)
            return std::nullopt;
        return ParentGeometry{imLayoutViewport(screen.windowName()), imUI::storedOrigin(moving, *root), root,
                              root->SelectedPanelIndex()};
    }
    const auto control = container->obj.lock();
    if (const auto group = control.as<imGroupBox>())
        return ParentGeometry{inWindow(*group), imUI::storedOrigin(moving, *group), group, int(container->PanelIndex)};
    if (const auto box = control.as<imPanelBox>()) {
        const auto& pages = box->PagePanel1;
        const int page = pages->SelectedPanelIndex();
        // Guards against a box with no page selected; it then offers no geometry and drops out as
        // a candidate.
        if (page < 0 || page >= pages->PanelCount())
            return std::nullopt;
        // The tab bar is cut off the top, so the margin is measured from below the tabs.
        const int tabs = box->imTabBar1->Height();
        return ParentGeometry{inWindow(*box).adjusted(0, tabs, 0, 0), imUI::storedOrigin(moving, *pages), pages, page};
    }
    return std::nullopt;
}

bool imLayoutPointInAncestors(const LayoutScreen& screen, const Ref<imUI::imField>& field, QPoint point,
                              const imUI::imField& moving)
{
    if (!screen.visible(field))
        return false;
    // Names already met end the walk, so parents that refer to each other in a circle cannot loop
    // forever.
    TextSet met;
    for (Ref<imUI::imField> current = field; current && met.insert(current->ScreenFieldName).second;
         current = screen.parentOf(*current)) {
        // Containers without geometry, such as tab panels, are passed over and do not fail the
        // test.
        if (const auto geometry = imLayoutParentGeometry(screen, current, moving);
            geometry && !geometry->content.contains(point))
            return false;
    }
    return true;
}

DropTarget imLayoutChooseTarget(const LayoutScreen& screen, const Ref<imUI::imField>& moving, QPoint controlLeftTop,
                                QPoint pointer)
{
    DropTarget target{.hint = "Invalid target - Esc cancels"};
    // The moving field must still have its control here, as its size is read without a check.
    const auto movingControl = moving->obj.lock();
    const QSize size = movingControl->control().Bounds().size();

    const auto root = imLayoutParentGeometry(screen, nullptr, *moving);
    if (!root || !root->content.contains(pointer))
        return target;

    std::vector<Ref<imUI::imField>> candidates;
    for (const auto& overlay : screen.overlays())
        if (overlay->fld && overlay->fld->obj.lock().as<imGroupBox>())
            candidates.push_back(overlay->fld);
    for (const auto& overlay : screen.containerOverlays())
        if (overlay->fld && overlay->fld->obj.lock().as<imPanelBox>() &&
            text::same(overlay->fld->imModul, screen.modul()))
            candidates.push_back(overlay->fld);

    // Depth decides before priority: a box at depth 2 with priority 0 beats one at depth 1 with
    // priority 9. The very low starting priority lets a candidate of depth 0 win too.
    int bestDepth = 0;
    qint64 bestPriority = -INT_MAX;
    for (const auto& candidate : candidates) {
        // The moving field's name is passed so that it and its contents come back negative. This
        // must precede the strip test, or a dragged panel box would be blocked by its own tabs.
        const int depth = screen.depth(candidate, moving->ScreenFieldName);
        if (depth < 0 || !screen.visible(candidate))
            continue;
        const auto geometry = imLayoutParentGeometry(screen, candidate, *moving);
        if (!geometry)
            continue;
        const QRect& content = geometry->content;
        if (const auto box = candidate->obj.lock().as<imPanelBox>()) {
            const QRect strip(content.left(), content.top() - box->imTabBar1->Height(), content.width(),
                              box->imTabBar1->Height());
            // Ends the whole search, even if an earlier candidate was already chosen; valid stays
            // false and the name empty.
            if (strip.contains(pointer))
                return target;
        }
        // With equal depth and priority, >= lets the later candidate win.
        if (content.contains(pointer) && imLayoutPointInAncestors(screen, candidate, pointer, *moving) &&
            (depth > bestDepth || (depth == bestDepth && candidate->Priority >= bestPriority))) {
            bestDepth = depth;
            bestPriority = candidate->Priority;
            target.container = candidate;
        }
    }

    const auto chosen = imLayoutParentGeometry(screen, target.container, *moving);
    if (!chosen)
        return target;
    // Filled in before the fit is tested, so an invalid target still tells which container was
    // chosen.
    target.geometry = *chosen;
    target.name = target.container                                   ? target.container->ScreenFieldName
                  : text::same(screen.windowName(), kLinkWindowName) ? kLinkRootName
                                                                     : kMainRootName;
    // The pointer picked the container, but the whole outline must fit, so a pointer well inside
    // can still give an invalid target.
    bool valid = fits(chosen->content, controlLeftTop, size);
    TextSet met;
    for (auto parent = target.container ? screen.parentOf(*target.container) : nullptr;
         parent && valid && met.insert(parent->ScreenFieldName).second; parent = screen.parentOf(*parent)) {
        if (const auto geometry = imLayoutParentGeometry(screen, parent, *moving))
            valid = fits(geometry->content, controlLeftTop, size);
    }
    // The loop covers only container fields, so the window's visible area needs its own test.
    valid = valid && fits(imLayoutViewport(screen.windowName()), controlLeftTop, size);
    target.valid = valid;
    if (valid) {
        target.hint = "Move to: " + target.name;
        if (target.container && target.container->obj.lock().as<imPanelBox>())
            target.hint += QString(" / Panel %1").arg(target.geometry.page);
    }
    return target;
}

} // namespace imScreenEditor
