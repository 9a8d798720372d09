#include "windows/layout_editor/overlay_gestures.h"

#include "controls/containers/panel_box.h"
#include "controls/containers/resubmit.h"
#include "controls/containers/tab_bar.h"
#include "controls/fields/container_fields.h"
#include "controls/fields/field_control.h"
#include "controls/fields/field_menu.h"
#include "controls/screens/field.h"
#include "controls/screens/layout_editing.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/layout_editor/container_edits.h"
#include "windows/layout_editor/deleting.h"
#include "windows/layout_editor/dragging.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/info_window.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_mode.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/moving.h"
#include "windows/layout_editor/property_sheets.h"
#include "windows/layout_editor/selection.h"
#include "windows/layout_editor/sheets/sheet_rows.h"
#include "windows/layout_editor/toolbox.h"
#include "windows/shell/menus/menu_bars.h"

namespace imScreenEditor {
namespace {

using Handle = LayoutOverlay::Handle;

constexpr int kArrowStep = 1;
constexpr int kShiftArrowStep = 10;

// What a drag of each handle does to the selection's frames: which of the pointer's steps move its left and top edges,
// and which change its width and height.
struct HandleRule {
    bool movesLeft, movesTop, growsRight, growsBottom;
};
constexpr HandleRule ruleOf(Handle handle)
{
    switch (handle) {
    case Handle::none: return {true, true, false, false};
    case Handle::topLeft: return {true, true, false, false};
    case Handle::top: return {false, true, false, false};
    case Handle::topRight: return {false, true, true, false};
    case Handle::right: return {false, false, true, false};
    case Handle::bottomRight: return {false, false, true, true};
    case Handle::bottom: return {false, false, false, true};
    case Handle::bottomLeft: return {true, false, false, true};
    case Handle::left: return {true, false, false, false};
    }
    return {};
}

bool isLinkOverlay(const LayoutOverlay& overlay)
{
    return text::same(overlay.WindowName, kLinkWindowName);
}

template <class Control>
Ref<Control> childAs(const LayoutOverlay& overlay)
{
    return overlay.childControl.lock().as<Control>();
}

// The field under the overlay, when it runs a script of its own.
FieldControl* scriptedField(const LayoutOverlay& overlay)
{
    auto* field = dynamic_cast<FieldControl*>(overlay.childControl.lock().get());
    return field && field->HasScript ? field : nullptr;
}

void clearOthers(const LayoutOverlay& overlay)
{
    if (isLinkOverlay(overlay))
        DoClearOtherSelectedOverlaysWindowLink(overlay.imName);
    else
        DoClearOtherSelectedOverlays(overlay.imName);
}

// The selection work of a press, common to both kinds of overlay. False if a Shift-click took the overlay out of the
// selection, which ends the press there.
bool select(LayoutOverlay& overlay)
{
    if (Keyboard::ShiftKey()) {
        overlay.SetSelected(!overlay.Selected());
        overlay.Refresh(true);
        return overlay.Selected();
    }
    if (!overlay.Selected()) {
        overlay.SetSelected(true);
        overlay.Refresh(true);
        clearOthers(overlay);
    }
    return true;
}

// One step of a drag of the body or a handle, for the whole selection. True if the fields were written.
std::optional<bool> dragStep(LayoutOverlay& overlay, int x, int y)
{
    const QPoint step = QPoint(x, y) - overlay.lastDrag;
    if (step.isNull())
        return std::nullopt;
    overlay.lastDrag = {x, y};
    const HandleRule rule = ruleOf(overlay.DraggingHandle);
    const bool isBody = overlay.DraggingHandle == Handle::none;
    const int mx = rule.movesLeft ? step.x() : 0;
    const int my = rule.movesTop ? step.y() : 0;
    const int dw = isBody ? 0 : (rule.growsRight ? step.x() : 0) - (rule.movesLeft ? step.x() : 0);
    const int dh = isBody ? 0 : (rule.growsBottom ? step.y() : 0) - (rule.movesTop ? step.y() : 0);
    // The overlay is about to move by (mx, my): the next position comes in its new coordinates.
    overlay.lastDrag -= QPoint(mx, my);
    return DoDragResizeOverlays(mx, my, dw, dh, false);
}

// The mouse was released somewhere else than pressed: the move or resize of the selection ends.
bool finishMove(const LayoutOverlay& overlay)
{
    if (System::mousePosition() == overlay.LastMouseDown)
        return false;
    Cursors::setApplicationCursor(MouseCursor::None);
    return DoDragResizeOverlays(0, 0, 0, 0, true);
}

bool movesByKey(const QString& key)
{
    const auto code = Keys::code(key);
    return code == Keys::Up.unicode() || code == Keys::Down.unicode() || code == Keys::Left.unicode() ||
           code == Keys::Right.unicode();
}

// Backspace, Delete and the arrows, common to both kinds of overlay. The key is always taken.
void editByKey(LayoutOverlay& overlay, const QString& key, const std::function<void(int, int)>& move)
{
    if (!imUI::isLayouting())
        return;
    if (key == Keys::Backspace || key == Keys::Delete) {
        if (overlay.SysRequired)
            return;
        if (isLinkOverlay(overlay))
            return DoDeleteOnWindowLink();
        return DoDelete(LayoutSurface::current->shownModule());
    }
    const int step = Keyboard::ShiftKey() ? kShiftArrowStep : kArrowStep;
    switch (Keys::code(key)) {
    case Keys::Up.unicode(): return move(0, -step);
    case Keys::Down.unicode(): return move(0, step);
    case Keys::Left.unicode(): return move(-step, 0);
    case Keys::Right.unicode(): return move(step, 0);
    default: return;
    }
}

// The sheet of whatever a container is, refilled after a click, move or resize of its overlay.
void showContainerSheet(const imContainerOverlay& overlay)
{
    if (const auto control = overlay.childControl.lock(); control && imUI::isLayouting())
        if (auto* field = dynamic_cast<FieldControl*>(control.get()))
            showPropertySheet(*field);
}

QString informationOf(const LayoutOverlay& overlay)
{
    const std::pair<const char*, QString> lines[] = {
        {"Name : ", overlay.Name()},           {"imName : ", overlay.imName},
        {"WindowName : ", overlay.WindowName}, {"imModul : ", overlay.imModul},
        {"ParentName : ", overlay.ParentName}, {"ChildEnabled : ", overlay.ChildEnabled ? "True" : "False"},
    };
    QString text;
    for (const auto& [label, value] : lines)
        text += label + value + u'\n';
    return text;
}

// The overlays among which a click inside a container looks for the field under the pointer: those of the screen
// shown, in the order of their creation.
std::vector<Ref<imOverlay>> candidatesOf(const LayoutOverlay& overlay)
{
    if (isLinkOverlay(overlay))
        return imLayoutOverlays(kLinkWindowName, {});
    return imLayoutOverlays(kMainWindowName, LayoutSurface::current->shownScreen());
}

// Whether the field of `inner` lies inside the container of `outer`.
bool liesInside(const imOverlay& inner, const imOverlay& outer)
{
    return outer.fld && imLayoutDescendant(inner.fld, outer.fld->ScreenFieldName);
}

// The field whose overlay holds the point of the common coordinates, edges included, and is seen: its own control and
// every container around it visible, on the pages shown. Where several do, the one drawn over the others, as a field
// moved onto another is: the click takes what the user sees there, whatever the order of the fields' creation. A field
// is seen over the container that holds it, whichever of their overlays came first.
Ref<imOverlay> fieldAt(const std::vector<Ref<imOverlay>>& candidates, QPoint point,
                       const std::function<bool(const imOverlay&)>& isCandidate)
{
    const auto isSeenOver = [](const imOverlay& candidate, const imOverlay& hit) {
        if (liesInside(candidate, hit))
            return true;
        return !liesInside(hit, candidate) && candidate.isDrawnOver(hit);
    };
    Ref<imOverlay> hit;
    for (const auto& candidate : candidates) {
        if (!isCandidate(*candidate))
            continue;
        const QRect frame = candidate->Bounds();
        const bool holds = frame.left() <= point.x() && point.x() <= frame.left() + frame.width() &&
                           frame.top() <= point.y() && point.y() <= frame.top() + frame.height();
        if (holds && candidate->fld && imLayoutVisible(candidate->fld) && (!hit || isSeenOver(*candidate, *hit)))
            hit = candidate;
    }
    return hit;
}

void showSheetOfHit(const imOverlay& hit)
{
    if (const auto control = hit.fld ? hit.fld->obj.lock() : nullptr)
        showPropertySheet(*control);
}

// Selected and on a page that is shown.
bool isSelectedOnScreen(const LayoutOverlay& overlay)
{
    return overlay.Selected() && overlay.IsOnTopPanel && overlay.isShown();
}

class Editing : public LayoutEditing {
public:
    bool historyBusy() const override { return imHistoryBusy(); }
    void layoutChanged() override { imHistoryChanged(); }
    void layoutWriteFailed() override { imHistoryFailed(); }
    void commitLayoutMemory() override { imCommitLayoutMemory(); }
    void showOverlays() override { imShowOverlays(); }
    QString kindOf(const imUI::imField& field) const override
    {
        const sheets::Sheet* sheet = sheets::sheetOf(field.ControlType);
        return sheet ? sheet->typeWord.toString() : QString();
    }
    bool renameContainer(imUI::imField& container, const QString& newName) override
    {
        return imLayoutRenameContainer(container, newName);
    }
    bool historyCanStep(bool forward) const override { return forward ? imHistoryCanRedo() : imHistoryCanUndo(); }

    Ref<LayoutOverlay> selectedOverlay(const ScreenWindow& window) const override
    {
        // Outside layout mode the menu is the focused control's own, and the main window's data box is not asked which
        // screen it shows: a window of screens may have none.
        if (!imUI::isLayouting())
            return nullptr;
        const DesignedScreen designed = designedScreen();
        if (designed.window.get() != &window)
            return nullptr;
        if (auto focused = window.Focus().as<LayoutOverlay>(); focused && isSelectedOnScreen(*focused))
            return focused;
        for (const auto& overlay : imLayoutOverlays(designed.windowName, designed.modul))
            if (isSelectedOnScreen(*overlay))
                return overlay;
        for (const auto& overlay : imLayoutContainerOverlays(designed.windowName))
            if (isSelectedOnScreen(*overlay) && text::same(overlay->imModul, designed.modul))
                return overlay;
        return nullptr;
    }
    void historyStep(bool forward) override { forward ? imHistoryRedo() : imHistoryUndo(); }

    bool overlayMouseDown(LayoutOverlay& overlay, int x, int y) override
    {
        if (auto* field = dynamic_cast<imOverlay*>(&overlay))
            return fieldMouseDown(*field, x, y);
        return containerMouseDown(static_cast<imContainerOverlay&>(overlay), x, y);
    }

    void overlayMouseDrag(LayoutOverlay& overlay, int x, int y) override
    {
        if (imHistoryBusy() || !overlay.IsSecondClick())
            return;
        auto* field = dynamic_cast<imOverlay*>(&overlay);
        if (field && overlay.DraggingHandle == Handle::none && imLayoutDragMove(*field))
            return;
        if (!overlay.Selected())
            return;
        const auto written = dragStep(overlay, x, y);
        if (!written.value_or(false))
            return;
        if (field)
            ShowProperties(*field);
        else
            showContainerSheet(static_cast<imContainerOverlay&>(overlay));
    }

    void overlayMouseUp(LayoutOverlay& overlay, int, int) override
    {
        if (imHistoryBusy())
            return;
        auto* field = dynamic_cast<imOverlay*>(&overlay);
        if (field && imLayoutDragFinish(*field))
            return;
        // The gesture ends also when the release fails.
        const ScopeExit endGesture([] { imHistoryEndGesture(); });
        if (!field) {
            Cursors::setApplicationCursor(MouseCursor::None);
            overlay.SetIsSecondClick(true);
            if (!(childAs<imPanelBox>(overlay) && SelectOverlaysWithinPanelBox()))
                showContainerSheet(static_cast<imContainerOverlay&>(overlay));
            if (finishMove(overlay))
                showContainerSheet(static_cast<imContainerOverlay&>(overlay));
            return;
        }
        if (!overlay.IsSecondClick())
            overlay.SetIsSecondClick(true);
        if (finishMove(overlay))
            ShowProperties(overlay);
    }

    bool overlayKeyDown(LayoutOverlay& overlay, const QString& key) override
    {
        if (imHistoryBusy())
            return true;
        auto* field = dynamic_cast<imOverlay*>(&overlay);
        if (field && imLayoutDragKey(*field, key))
            return true;
        if (key == Keys::Tab && imUI::isLayouting()) {
            if (!Keyboard::ShiftKey() || !focusPropertyList())
                focusToolbox();
            return true;
        }
        editByKey(overlay, key, [&](int dx, int dy) {
            DoMoveOverlays(dx, dy);
            // The arrows move the selection: a field that has the keys and is not selected stays where it is.
            m_arrowed = overlay.Selected() ? Arrowed::moved : Arrowed::notSelected;
            if (field)
                ShowProperties(overlay);
            else
                showContainerSheet(static_cast<imContainerOverlay&>(overlay));
        });
        return true;
    }

    // A field that the arrows moved tells where it stands once the key is let go, as its property sheet shows it,
    // and once however often the key repeated: a screen reader heard nothing of the move. One that they could not
    // move, as it is not selected, says so, where its place told as before would pass for a move.
    void overlayKeyUp(LayoutOverlay& overlay, const QString& key) override
    {
        const Arrowed arrowed = movesByKey(key) ? std::exchange(m_arrowed, Arrowed::no) : Arrowed::no;
        const auto window = overlay.Window();
        if (arrowed == Arrowed::no || !overlay.fld || !imUI::isLayouting() || !window)
            return;
        window->Announce(arrowed == Arrowed::moved ? imStrings::imAnnounceFieldPlace()
                                                         .replace("{left}", QString::number(overlay.fld->x))
                                                         .replace("{top}", QString::number(overlay.fld->y))
                                                   : imStrings::imAnnounceFieldNotSelected());
    }

    void overlayFocusLost(LayoutOverlay& overlay) override
    {
        m_arrowed = Arrowed::no;
        imHistoryEndGesture();
        if (auto* field = dynamic_cast<imOverlay*>(&overlay)) {
            imLayoutCancelDrag(*field);
            if (childAs<imGroupBox>(overlay) && overlay.IsSecondClick())
                overlay.SetIsSecondClick(false);
        } else if (childAs<imPanelBox>(overlay) && overlay.IsSecondClick()) {
            overlay.SetIsSecondClick(false);
        }
    }

    bool overlayContextualMenu(LayoutOverlay& overlay, DesktopMenuItem& base) override
    {
        bool offered = false;
        if (Keyboard::ShiftKey()) {
            base.addItem(arbStrings::Show_Info() + " …", MenuItem::MenuShowInfo);
            offered = true;
        }
        // A field's script is edited from the field while its screen is designed, as from its menu outside.
        if (scriptedField(overlay) && imDB::imUserMeetsMinimumPermission(imPermissions::level::superuser)) {
            base.addItem(arbStrings::Edit_Script(), FieldMenuItem::MenuScriptEdit);
            offered = true;
        }
        return offered;
    }

    bool overlayMenuItemChosen(LayoutOverlay& overlay, const DesktopMenuItem& item) override
    {
        if (item.is(FieldMenuItem::MenuScriptEdit)) {
            if (FieldControl* field = scriptedField(overlay))
                field->editScript();
            return true;
        }
        if (!item.is(MenuItem::MenuShowInfo))
            return false;
        showInformation(informationOf(overlay), System::mousePosition());
        return true;
    }

    void overlayClosing(LayoutOverlay& overlay) override
    {
        if (overlay.imName == kDragPreviewName)
            imLayoutPreviewClosed(overlay);
        imLayoutCancelDrag(overlay);
    }

    bool overlayPaint(LayoutOverlay& overlay, Graphics& g) override
    {
        if (overlay.imName != kDragPreviewName)
            return false;
        imLayoutPaintDrag(g, overlay);
        return true;
    }

private:
    // What the arrows last did to the field that has the keys, told once the key is let go.
    enum class Arrowed { no, moved, notSelected };
    Arrowed m_arrowed = Arrowed::no;

    static bool fieldMouseDown(imOverlay& overlay, int x, int y)
    {
        imLayoutDragMouseDown(overlay);
        if (imHistoryBusy() || IsContextualClick())
            return false;
        overlay.LastMouseDown = System::mousePosition();
        const bool isGroupBox = bool(childAs<imGroupBox>(overlay));
        if (!(isGroupBox && SelectOverlaysWithinGroupBox())) {
            overlay.SetFocus();
            Cursors::setApplicationCursor(MouseCursor::None);
            overlay.lastDrag = {x, y};
            if (!select(overlay))
                return true;
            overlay.CheckDragHandle(x, y);
            ShowProperties(overlay);
        }
        if (isGroupBox && SelectObjectWithinGroupBox(overlay, x, y))
            overlay.SetIsSecondClick(false);
        overlay.Refresh(true);
        imHistoryBeginGesture();
        return true;
    }

    static bool containerMouseDown(imContainerOverlay& overlay, int x, int y)
    {
        if (imHistoryBusy() || IsContextualClick())
            return false;
        overlay.LastMouseDown = System::mousePosition();
        if (SelectOverlaysWithinPanelBox() && !childAs<imResubmit>(overlay)) {
            imHistoryBeginGesture();
            return true;
        }
        overlay.SetFocus();
        overlay.lastDrag = {x, y};
        if (!select(overlay))
            return true;
        overlay.CheckDragHandle(x, y);
        if (SelectObjectWithinPanelBox(overlay, x, y)) {
            SetSelectOverlaysWithinPanelBox(true);
            overlay.SetIsSecondClick(false);
        }
        imHistoryBeginGesture();
        return true;
    }
};

} // namespace

void installLayoutEditing()
{
    static Editing editing;
    LayoutEditing::current.set(&editing);
}

void ShowProperties(const LayoutOverlay& overlay)
{
    if (!imUI::isLayouting())
        return;
    if (const auto control = overlay.fld ? overlay.fld->obj.lock() : nullptr)
        showPropertySheet(*control);
}

bool SelectObjectWithinGroupBox(imOverlay& overlay, int x, int y)
{
    const auto box = childAs<imGroupBox>(overlay);
    if (!box)
        return false;
    const QPoint point = overlay.Bounds().topLeft() + QPoint(x, y);
    const auto hit = fieldAt(candidatesOf(overlay), point, [&](const imOverlay& candidate) {
        return candidate.IsOnTopPanel && &candidate != &overlay && text::same(candidate.ParentName, box->imName);
    });
    if (!hit)
        return false;
    hit->SetSelected(true);
    HideOverlay(box->imName, overlay.WindowName);
    hit->SetFocus();
    hit->Refresh(true);
    showSheetOfHit(*hit);
    return true;
}

bool SelectObjectWithinPanelBox(imContainerOverlay& overlay, int x, int y)
{
    const auto box = childAs<imPanelBox>(overlay);
    if (!box)
        return false;
    constexpr int kTabStrip = imUI::imTabBarHeight + LayoutOverlay::kMargin;
    if (y < kTabStrip) {
        box->imTabBar1->imTabBarClick(x - LayoutOverlay::kMargin, y - LayoutOverlay::kMargin);
        return false;
    }
    box->MarkTopPanelOverlays();
    const QPoint point = overlay.Bounds().topLeft() + QPoint(x, y);
    // Only the fields of this box: another field whose frame reaches over the point is no part of the click.
    const auto candidates = candidatesOf(overlay);
    const auto hit = fieldAt(candidates, point, [&](const imOverlay& candidate) {
        return candidate.IsOnTopPanel && candidate.fld && imLayoutDescendant(candidate.fld, box->imName);
    });
    if (!hit)
        return false;
    // The group boxes around the field give way to it, as a click into a group box does: the next click on it, as to
    // drag it, is its own.
    for (const auto& around : candidates)
        if (childAs<imGroupBox>(*around) && liesInside(*hit, *around))
            HideOverlay(around->fld->ScreenFieldName, overlay.WindowName);
    hit->SetSelected(true);
    SetSelectOverlaysWithinPanelBox(true);
    hit->SetFocus();
    hit->Refresh(true);
    showSheetOfHit(*hit);
    return true;
}

} // namespace imScreenEditor
