#include "windows/layout_editor/moving.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/placement.h"
#include "controls/screens/screen_window.h"
#include "platform/base/text.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"

#include <set>
#include <span>
#include <tuple>

namespace imScreenEditor {
namespace {

constexpr int kMargin = LayoutOverlay::kMargin;
// How far a field resized inside a group box or panel box stays from its edges.
constexpr int kInset = 3;
// The smallest overlay: a control of 1 point.
constexpr int kSmallestOverlay = 2 * kMargin + 1;

QRect inWindow(const DesktopControl& control)
{
    return {control.originInWindow(), control.Bounds().size()};
}

// The selected overlays of the designed screen that lie on the pages shown.
template <class Overlay>
std::vector<Ref<Overlay>> takingPart(const std::vector<Ref<Overlay>>& overlays)
{
    std::vector<Ref<Overlay>> taking;
    for (const auto& overlay : overlays)
        if (overlay->Visible() && overlay->IsOnTopPanel && overlay->Selected())
            taking.push_back(overlay);
    return taking;
}

struct Selection {
    std::vector<Ref<imOverlay>> fields;
    std::vector<Ref<imContainerOverlay>> containers;
};

Selection selectionOfDesignedScreen()
{
    const DesignedScreen designed = designedScreen();
    return {takingPart(imLayoutOverlays(designed.windowName, designed.modul)),
            takingPart(imLayoutContainerOverlays(designed.windowName))};
}

// The fields whose container moves too: they go along with it, and keep their place in it, instead of moving once
// with it and once more by themselves.
std::set<const LayoutOverlay*> carriedAlong(const Selection& selection)
{
    std::set<const DesktopControl*> moving;
    for (const auto& overlay : selection.fields)
        moving.insert(overlay->childControl.lock().get());
    for (const auto& overlay : selection.containers)
        moving.insert(overlay->childControl.lock().get());
    std::set<const LayoutOverlay*> carried;
    const auto note = [&](const LayoutOverlay& overlay) {
        const auto control = overlay.childControl.lock();
        if (!control)
            return;
        const auto around = control->withAncestors();
        if (std::any_of(around.begin() + 1, around.end(),
                        [&](const auto& each) { return moving.contains(each.get()); }))
            carried.insert(&overlay);
    };
    for (const auto& overlay : selection.fields)
        note(*overlay);
    for (const auto& overlay : selection.containers)
        note(*overlay);
    return carried;
}

// Where an overlay may stand: inside the rectangle of the control that holds its field's control. A field whose
// container cannot be found stays where it is.
std::optional<QRect> limitsOf(const LayoutOverlay& overlay)
{
    const auto control = overlay.childControl.lock();
    const auto parent = control ? control->Parent() : nullptr;
    if (!parent)
        return std::nullopt;
    return inWindow(*parent);
}

// One coordinate moved by `step` between the nearest and the farthest place its limits allow. A step stops at the
// edge it moves toward; an overlay that already lies beyond that edge (one larger than its container, or placed there
// by a typed value) stays where it is on that axis, and an axis that does not move is left alone, so that a press or a
// small drag never throws a field across its container.
int clampedStep(int position, int step, int nearest, int farthest)
{
    const int wanted = position + step;
    if (step < 0 && wanted < nearest)
        return std::min(position, nearest);
    if (step > 0 && wanted > farthest)
        return std::max(position, farthest);
    return wanted;
}

// Moves the overlay by (dx, dy), its edges kept inside `limits` as far as the moves go.
void clampedMove(LayoutOverlay& overlay, int dx, int dy, const QRect& limits)
{
    const QRect frame = overlay.Bounds();
    const int x = clampedStep(frame.x(), dx, limits.left(), limits.left() + limits.width() - frame.width());
    const int y = clampedStep(frame.y(), dy, limits.top(), limits.top() + limits.height() - frame.height());
    overlay.SetBounds({x, y, frame.width(), frame.height()});
}

// The overlay's size changes, but never below that of a 1-point control; a left or top edge that moved stops where
// the size runs out, so that the opposite edge stays.
void resize(LayoutOverlay& overlay, int dx, int dy, int dw, int dh)
{
    QRect frame = overlay.Bounds();
    const auto keep = [](int size, int change, int move, int& position) {
        const int wanted = size + change;
        if (wanted >= kSmallestOverlay)
            return wanted;
        if (move != 0)
            position -= kSmallestOverlay - wanted;
        return kSmallestOverlay;
    };
    int x = frame.x();
    int y = frame.y();
    const int width = keep(frame.width(), dw, dx, x);
    const int height = keep(frame.height(), dh, dy, y);
    overlay.SetBounds({x, y, width, height});
}

// Stores the control's place, counted from its container's origin, and optionally its size. Only values that differ
// from the field's are written: true if one was, so that a gesture which moved nothing leaves the layout unchanged.
bool store(imUI::imField& field, const DesktopControl& control, bool withSize)
{
    const QPoint stored = control.originInWindow() - imUI::storedOrigin(field, *control.Parent());
    const std::tuple<const char*, int, int> values[] = {{"X", stored.x(), field.x},
                                                        {"Y", stored.y(), field.y},
                                                        {"Width", control.Width(), field.Width},
                                                        {"Height", control.Height(), field.Height}};
    bool wrote = false;
    for (const auto& [column, value, current] : std::span(values).first(withSize ? 4 : 2))
        if (value != current)
            wrote = field.UpdateScreenFields(column, QString::number(value), false) || wrote;
    return wrote;
}

// The control takes the frame inside its overlay; a container counts its Left and Top from its own owner.
void followOverlay(DesktopControl& control, const LayoutOverlay& overlay, bool withSize)
{
    const QRect inner = overlay.Bounds().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QPoint at = inner.topLeft() - control.Owner()->originInWindow() + overlay.Owner()->originInWindow();
    control.SetBounds({at, withSize ? inner.size() : control.Bounds().size()});
    control.Refresh(true);
}

void markChanged(bool changed)
{
    if (const auto main = ScreenWindow::main(); changed && main)
        main->SetChanged(true);
}

} // namespace

void DoMoveOverlays(int dx, int dy)
{
    if (imHistoryBusy())
        return;
    const HistoryStep step;
    const Selection selection = selectionOfDesignedScreen();
    const auto carried = carriedAlong(selection);
    bool moved = false;
    const auto moveOne = [&](LayoutOverlay& overlay) {
        const auto limits = limitsOf(overlay);
        if (!limits || carried.contains(&overlay))
            return;
        clampedMove(overlay, dx, dy, *limits);
        const auto control = overlay.childControl.lock();
        if (!control || !overlay.fld)
            return;
        followOverlay(*control, overlay, false);
        moved = store(*overlay.fld, *control, false) || moved;
    };
    for (const auto& overlay : selection.fields)
        moveOne(*overlay);
    for (const auto& overlay : selection.containers)
        moveOne(*overlay);
    markChanged(moved);
}

bool DoDragResizeOverlays(int dx, int dy, int dw, int dh, bool finishing)
{
    const Selection selection = selectionOfDesignedScreen();
    // Only a move carries fields along; the release writes every field where it then stands.
    const auto carried = dw == 0 && dh == 0 && !finishing ? carriedAlong(selection) : std::set<const LayoutOverlay*>();
    bool changed = false;
    const auto stepOne = [&](LayoutOverlay& overlay, bool mayKeepInside) {
        if (carried.contains(&overlay))
            return;
        const auto limits = limitsOf(overlay);
        auto* field = dynamic_cast<imOverlay*>(&overlay);
        if (!(mayKeepInside && field && imLayoutResizeWithinParent(*field, dx, dy, dw, dh))) {
            if (limits)
                clampedMove(overlay, dx, dy, *limits);
            resize(overlay, dx, dy, dw, dh);
        }
        const auto control = overlay.childControl.lock();
        if (!finishing || !control || !overlay.fld)
            return;
        followOverlay(*control, overlay, true);
        changed = store(*overlay.fld, *control, true) || changed;
    };
    for (const auto& overlay : selection.fields)
        stepOne(*overlay, true);
    for (const auto& overlay : selection.containers)
        stepOne(*overlay, false);
    markChanged(changed);
    return changed;
}

bool imLayoutResizeWithinParent(imOverlay& overlay, int dLeft, int dTop, int dWidth, int dHeight)
{
    if (overlay.DraggingHandle == LayoutOverlay::Handle::none || !overlay.fld)
        return false;
    const auto control = overlay.childControl.lock();
    const auto parent = control ? control->Parent() : nullptr;
    const bool inContainer = parent.as<imGroupBox>() || (parent && parent->Parent().as<imPanelBox>());
    if (!inContainer)
        return false;
    const QRect inner = inWindow(*parent).adjusted(kInset, kInset, -kInset, -kInset);
    if (inner.width() < 1 || inner.height() < 1)
        return true;

    const QRect frame = overlay.Bounds();
    const int wantedLeft = frame.x() + kMargin + dLeft;
    const int wantedTop = frame.y() + kMargin + dTop;
    const int wantedWidth = std::max(1, frame.width() - 2 * kMargin + dWidth);
    const int wantedHeight = std::max(1, frame.height() - 2 * kMargin + dHeight);

    const int innerRight = inner.left() + inner.width();
    const int left = std::min(std::max(wantedLeft, inner.left()), innerRight - 1);
    const int right = std::min(std::max(wantedLeft + wantedWidth, left + 1), innerRight);
    const int height = std::min(wantedHeight, inner.height());
    const int top = std::min(std::max(wantedTop, inner.top()), inner.top() + inner.height() - height);
    overlay.SetBounds({left - kMargin, top - kMargin, right - left + 2 * kMargin, height + 2 * kMargin});
    return true;
}

} // namespace imScreenEditor
