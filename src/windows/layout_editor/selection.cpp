/*
 * Keeps the selection among the overlays of layout mode: which of them are selected, and which
 * group box and panel box overlays are hidden so that the fields inside can be reached. Two mode
 * flags in the shared editor state record that such boxes have given way, and most functions here
 * read them or switch them together with the overlays' visibility. A rubber band runs through
 * press, drag and release: the press stores the start point and what was selected, each drag step
 * judges the overlays against the band anew, and the release only takes the rectangle away.
 */
#include "windows/layout_editor/selection.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/screens/selection_rect.h"
#include "controls/state/edit_state.h"
#include "platform/base/text.h"
#include "platform/ui/input/keyboard.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/overlay_gestures.h"
#include "windows/layout_editor/property_sheets.h"

namespace imScreenEditor {
namespace {

bool isLinkName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName);
}

// The field overlays of the main window's screen of the module that the data box shows.
std::vector<Ref<imOverlay>> activeMainOverlays()
{
    // With no main window there is no screen to ask for, so the layout surface is not consulted.
    if (!ScreenWindow::main())
        return {};
    return imLayoutOverlays(kMainWindowName, LayoutSurface::current->shownScreen());
}

void deselect(LayoutOverlay& overlay)
{
    overlay.SetSelected(false);
    overlay.Refresh();
}

// The overlay of a container control, on the window that shows it.
template <class Overlay>
Ref<Overlay> overlayOf(const std::vector<Ref<Overlay>>& overlays, const DesktopControl& control)
{
    // Compared by identity, not by name. An overlay whose control is gone yields null here and so
    // matches nothing.
    const auto found = std::ranges::find_if(
        overlays, [&](const auto& overlay) { return overlay->childControl.lock().get() == &control; });
    return found == overlays.end() ? nullptr : *found;
}

bool isPanelBoxOverlay(const imContainerOverlay& overlay)
{
    return bool(overlay.childControl.lock().as<imPanelBox>());
}

// The list is filled by a band press with Shift and is empty after one without. Kept entries whose
// overlay has since gone yield null and match nothing.
bool wasSelectedBefore(const LayoutOverlay& overlay)
{
    return std::ranges::any_of(state().PreviouslySelected,
                               [&](const auto& kept) { return kept.lock().get() == &overlay; });
}

// Selects the overlay if its control lies in the band or it was selected before the press; deselects it otherwise.
void judge(LayoutOverlay& overlay, const QRect& band)
{
    const auto control = overlay.childControl.lock();
    // Hidden overlays and those on other pages keep their selection state: the band neither
    // selects nor deselects them.
    if (!overlay.Visible() || !overlay.IsOnTopPanel || !control)
        return;
    if (ControlInSelection(*control, band) || wasSelectedBefore(overlay)) {
        overlay.SetSelected(true);
        overlay.SetFocus();
        overlay.Refresh(true);
    } else {
        overlay.SetSelected(false);
    }
}

} // namespace

// The named overlay is left just as it is, so the caller must have selected it. An empty name
// spares no named overlay, which is how a band press clears the whole selection. The property list
// is emptied too, so a sheet has to be shown after this call, not before it.
void DoClearOtherSelectedOverlays(const QString& overlayName)
{
    clearPropertySheet(kMainWindowName);
    for (const auto& overlay : activeMainOverlays())
        if (!text::same(overlay->imName, overlayName))
            deselect(*overlay);
    for (const auto& overlay : imLayoutContainerOverlays(kMainWindowName))
        if (!text::same(overlay->imName, overlayName))
            deselect(*overlay);
}

// Unlike its counterpart for the main window, this also selects and shows the field overlay of the
// given name. A container overlay of that name is merely left alone.
void DoClearOtherSelectedOverlaysWindowLink(const QString& overlayName)
{
    clearPropertySheet(kLinkWindowName);
    for (const auto& overlay : imLayoutOverlays(kLinkWindowName, {})) {
        if (text::same(overlay->imName, overlayName)) {
            overlay->SetSelected(true);
            overlay->SetVisible(true);
        } else {
            overlay->SetSelected(false);
        }
        overlay->Refresh();
    }
    for (const auto& overlay : imLayoutContainerOverlays(kLinkWindowName))
        if (!text::same(overlay->imName, overlayName))
            deselect(*overlay);
}

// Leaves the given overlay selected alone, with the boxes around its field out of the way. The
// flags are written directly, not through their setters, because a setter would switch every box
// at once, while here only the boxes that hold the field hide and the others follow the visibility
// of their own field. A flag ends up true when at least one box of its kind holds the field.
void imLayoutRefreshSelection(imOverlay& overlay)
{
    EditorState& editor = state();
    editor.mSelectOverlaysWithinGroupBox = false;
    editor.mSelectOverlaysWithinPanelBox = false;
    const LayoutScreen screen(overlay.WindowName, overlay.imModul);
    const auto& moved = overlay.fld;
    for (const auto& other : screen.overlays()) {
        if (other.get() != &overlay)
            other->SetSelected(false);
        if (other->fld && other->childControl.lock().as<imGroupBox>()) {
            const bool inside = moved && screen.descendant(moved, other->fld->ScreenFieldName);
            other->SetVisible(screen.visible(other->fld) && !inside);
            editor.mSelectOverlaysWithinGroupBox |= inside;
        }
    }
    for (const auto& container : screen.containerOverlays()) {
        // The window's containers include those of other modules' screens, which must keep their
        // state.
        if (!container->fld || !text::same(container->fld->imModul, overlay.imModul))
            continue;
        container->SetSelected(false);
        if (isPanelBoxOverlay(*container)) {
            const bool inside = moved && screen.descendant(moved, container->fld->ScreenFieldName);
            container->SetVisible(screen.visible(container->fld) && !inside);
            editor.mSelectOverlaysWithinPanelBox |= inside;
        }
    }
    // Done after the loops, because the overlay may itself be a group box whose visibility was
    // just set there.
    overlay.SetVisible(true);
    overlay.IsOnTopPanel = true;
    overlay.SetSelected(true);
    overlay.SetIsSecondClick(true);
    overlay.Refresh();
}

// True only for a control that lies wholly within the band. The left and top edges may touch, the
// right and bottom ones may not: with a band from 10 and 100 wide, a control at 10 passes with a
// width of 99 (109 < 110) but not with 100. A band without width or height thus takes in nothing.
bool ControlInSelection(const DesktopControl& control, const QRect& band)
{
    if (control.Left() < 0 || !control.Parent())
        return false;
    const QRect area(control.originInWindow(), control.Bounds().size());
    return area.left() >= band.left() && area.top() >= band.top() &&
           area.left() + area.width() < band.left() + band.width() &&
           area.top() + area.height() < band.top() + band.height();
}

bool SelectOverlaysWithinGroupBox()
{
    return state().mSelectOverlaysWithinGroupBox;
}

// Switching on hides the overlays of the designed screen's group boxes, so that clicks reach the
// fields inside; switching off shows them again. An unchanged value returns at once and does not
// touch overlays that were shown or hidden one by one.
void SetSelectOverlaysWithinGroupBox(bool on)
{
    EditorState& editor = state();
    if (on == editor.mSelectOverlaysWithinGroupBox)
        return;
    // Also on the link window, whose group boxes would otherwise keep their overlays over the fields inside.
    const DesignedScreen designed = designedScreen();
    for (const auto& overlay : imLayoutOverlays(designed.windowName, designed.modul))
        if (overlay->childControl.lock().as<imGroupBox>())
            overlay->SetVisible(!on);
    editor.mSelectOverlaysWithinGroupBox = on;
}

bool SelectOverlaysWithinPanelBox()
{
    return state().mSelectOverlaysWithinPanelBox;
}

// The two directions differ: on hides only the panel boxes on the page now shown, off shows those
// of every page of the designed module. The flag is set even when no box was hidden.
void SetSelectOverlaysWithinPanelBox(bool on)
{
    EditorState& editor = state();
    if (on == editor.mSelectOverlaysWithinPanelBox)
        return;
    const DesignedScreen designed = designedScreen();
    const auto root = imLayoutRoot(designed.windowName);
    // The panel boxes of the screens of other modules stay as they are, hidden.
    for (const auto& overlay : imLayoutContainerOverlays(designed.windowName)) {
        const auto box = overlay->childControl.lock().as<imPanelBox>();
        if (!box || !overlay->fld || !text::same(overlay->fld->imModul, designed.modul))
            continue;
        if (!on)
            overlay->SetVisible(true);
        else if (root && designed.window && designed.window->pageOf(*box) == root->SelectedPanelIndex())
            overlay->SetVisible(false);
    }
    editor.mSelectOverlaysWithinPanelBox = on;
}

// Sets the flags alone; no overlay is shown or hidden, so the caller answers for their visibility.
void storeSelectionModes(bool withinGroupBoxes, bool withinPanelBoxes)
{
    state().mSelectOverlaysWithinGroupBox = withinGroupBoxes;
    state().mSelectOverlaysWithinPanelBox = withinPanelBoxes;
}

// Takes the field's name, not the overlay's, and ignores windows other than the two that are
// designed.
void HideOverlay(const QString& fieldName, const QString& windowName)
{
    if (!text::isOneOf(windowName, {kMainWindowName, kLinkWindowName}))
        return;
    const QString name = LayoutOverlay::nameFor(fieldName);
    const auto window = ScreenWindow::named(windowName);
    if (!window)
        return;
    for (const auto& overlay : window->overlays()) {
        if (text::same(overlay->imName, name)) {
            overlay->SetVisible(false);
            // Only one overlay was hidden, yet the mode must be on: otherwise a later
            // SetSelectOverlaysWithinGroupBox(false) would see no change, return early and leave
            // it hidden.
            state().mSelectOverlaysWithinGroupBox = true;
            return;
        }
    }
}

// Goes back from the fields inside a box to the box itself. It acts only while the mode for that
// kind of box is on, and switches it off first, which brings the box overlays back; the mode of
// the other kind stays as it is.
void selectContainerItself(FieldControl& container)
{
    if (!imUI::isLayouting())
        return;
    const auto window = container.screenWindow();
    if (!window)
        return;
    const QString windowName = window->isMain() ? kMainWindowName : kLinkWindowName;
    Ref<LayoutOverlay> overlay;
    if (dynamic_cast<imGroupBox*>(&container)) {
        if (!SelectOverlaysWithinGroupBox())
            return;
        SetSelectOverlaysWithinGroupBox(false);
        overlay = overlayOf(imLayoutOverlays(windowName, container.imModul), container.control());
    } else if (dynamic_cast<imPanelBox*>(&container)) {
        if (!SelectOverlaysWithinPanelBox())
            return;
        SetSelectOverlaysWithinPanelBox(false);
        overlay = overlayOf(imLayoutContainerOverlays(windowName), container.control());
    }
    if (!overlay)
        return;
    overlay->SetVisible(true);
    overlay->SetSelected(true);
    if (isLinkName(windowName))
        DoClearOtherSelectedOverlaysWindowLink(overlay->imName);
    else
        DoClearOtherSelectedOverlays(overlay->imName);
    // Must follow the clearing above, which empties the property list.
    ShowProperties(*overlay);
    overlay->SetFocus();
}

// With Shift, the selected overlays are remembered so that the drag keeps them even where the band
// does not reach; without it, the selection is cleared at once.
void imLayoutBandPress(ScreenWindow& window, QPoint point, bool shift)
{
    EditorState& editor = state();
    editor.PreviouslySelected.clear();
    if (shift) {
        const DesignedScreen designed = designedScreen();
        for (const auto& overlay : imLayoutOverlays(designed.windowName, designed.modul))
            if (overlay->IsOnTopPanel && overlay->Visible() && overlay->Selected())
                editor.PreviouslySelected.push_back(overlay);
        for (const auto& overlay : imLayoutContainerOverlays(designed.windowName))
            if (overlay->IsOnTopPanel && overlay->Visible() && overlay->Selected())
                editor.PreviouslySelected.push_back(overlay);
    } else if (window.isMain()) {
        DoClearOtherSelectedOverlays({});
    } else {
        DoClearOtherSelectedOverlaysWindowLink({});
    }
    editor.DragXStart = point.x();
    editor.DragYStart = point.y();
    if (editor.SelectionRectangle && !editor.SelectionRectangle->isClosed())
        editor.SelectionRectangle->Close();
    // Created hidden, so a press without a drag shows no rectangle; the first drag step makes it
    // visible.
    editor.SelectionRectangle = window.add<imSelectionRect>({.name = "Template_SelectionRect", .visible = false});
}

void imLayoutBandDrag(ScreenWindow& window, QPoint point)
{
    EditorState& editor = state();
    const auto& band = editor.SelectionRectangle;
    if (!band || band->isClosed() || band->Window().get() != &window)
        return;
    const QPoint start(editor.DragXStart, editor.DragYStart);
    // The pointer may go any way from the start: from (100, 80) to (60, 120) gives a band at (60,
    // 80), 40 wide and 40 high.
    const QRect area(std::min(point.x(), start.x()), std::min(point.y(), start.y()), std::abs(point.x() - start.x()),
                     std::abs(point.y() - start.y()));
    band->SetBounds(area);
    band->SetVisible(true);

    const DesignedScreen designed = designedScreen();
    const QString root = window.isMain() ? kMainRootName : kLinkRootName;
    const auto overlays = imLayoutOverlays(designed.windowName, designed.modul);
    if (area.height() > 0) {
        for (const auto& overlay : overlays) {
            // Alt decides which fields the band can take: held, those inside containers, and the
            // box overlays give way; not held, those directly on the screen. A field whose parent
            // is the root gives true != false and is judged without Alt, but true != true and is
            // skipped with it. Skipped fields keep their state. The setters may be called for each
            // overlay, as they return early when nothing changes.
            const bool inside = Keyboard::AsyncAltKey();
            SetSelectOverlaysWithinPanelBox(inside);
            SetSelectOverlaysWithinGroupBox(inside);
            if (text::same(overlay->ParentName, root) != inside)
                judge(*overlay, area);
        }
    }
    // With Alt the band is meant for the fields inside, so the containers themselves are not
    // judged.
    if (!Keyboard::AsyncAltKey())
        for (const auto& overlay : imLayoutContainerOverlays(designed.windowName))
            judge(*overlay, area);
}

// The selection already stands from the last drag step. The closed rectangle stays in the editor
// state, which is why its users test isClosed as well as null.
void imLayoutBandRelease(ScreenWindow& window)
{
    const auto& band = state().SelectionRectangle;
    if (!band || band->isClosed() || band->Window().get() != &window)
        return;
    band->Close();
    window.Refresh(true);
}

// An empty rectangle when no band is open.
QRect SelectionRectangle()
{
    const auto& band = state().SelectionRectangle;
    return band && !band->isClosed() ? band->Bounds() : QRect();
}

} // namespace imScreenEditor
