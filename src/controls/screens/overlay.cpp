/*
 * Ties an overlay to a field and its control, keeps it 7 pixels larger on each side, and turns
 * events on it into calls of the layout editor. cover() comes first, since it sets the field, the
 * control and the bounds that the other methods work with. cornerOf() gives the handle positions
 * to both DrawHandles() and CheckDragHandle(), so that what is drawn and what is hit stay
 * together. The event methods test LayoutEditing::current on each call, because it can be null;
 * then the canvas's own behaviour remains, or nothing happens.
 */
#include "controls/screens/overlay.h"

#include "controls/fields/field_control.h"
#include "controls/screens/field.h"
#include "controls/screens/layout_editing.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"

namespace {

using Handle = LayoutOverlay::Handle;

// Where the handles of a small overlay overlap, the earlier one is hit.
constexpr Handle kHandles[] = {Handle::topLeft, Handle::top,        Handle::topRight, Handle::left,
                               Handle::right,   Handle::bottomLeft, Handle::bottom,   Handle::bottomRight};
constexpr int kFrameWidth = 3;

} // namespace

LayoutOverlay::LayoutOverlay()
{
    // SetSelected() calls SetFocus() to bring the keys here, so the overlay has to accept the
    // focus.
    SetAllowFocus(true);
    SetAllowFocusRing(false);
    // Hidden outside layout mode, where every field has one; the tools walk the window over them no longer.
    SetOfferedToToolsOnlyWhileShown(true);
}

void LayoutOverlay::cover(const Ref<imUI::imField>& field)
{
    fld = field;
    field->ov = refTo(this);
    childControl = refTo(&field->obj->control());
    imName = nameFor(field->ScreenFieldName);
    GUID = field->GUID;
    imModul = field->imModul;
    ParentName = field->ParentName;
    WindowName = field->WindowName;
    SysRequired = field->SysRequired;
    IsListField = field->IsListField;
    TabIndex = field->TabIndex;
    // Comes after childControl is set, because followControl() reads the parent, page and bounds
    // from that control.
    followControl();
    accessibleTextChanged();
}

// The tools read it as the field that it covers; a field that the tools know by no name, as a separator, by its caption
// or else by its kind, as the editor names it, never by the name that the layout knows it by.
QString LayoutOverlay::ownAccessibleName() const
{
    const auto child = childControl.lock();
    // Without a field the result is returned even when empty, which keeps the lines below from
    // reading a null fld.
    if (QString covered = child ? child->accessibleName() : QString(); !covered.isEmpty() || !fld)
        return covered;
    if (QString caption = fld->Caption.simplified(); !caption.isEmpty())
        return caption;
    const QString kind = LayoutEditing::current ? LayoutEditing::current->kindOf(*fld) : QString();
    return kind.isEmpty() ? fld->ControlType : kind;
}

void LayoutOverlay::followControl()
{
    const auto child = childControl.lock();
    if (Parent() != child->Parent())
        SetParent(child->Parent());
    SetPanelIndex(child->PanelIndex());
    // A container counts its place from another owner than its overlay does.
    const QRect covered(child->originInWindow(), child->Bounds().size());
    // A control of 80 x 20 at (100, 50) gets an overlay of 94 x 34 at (93, 43).
    SetBounds(covered.adjusted(-kMargin, -kMargin, kMargin, kMargin));
}

void LayoutOverlay::SetSelected(bool selected)
{
    // The field's label may have been tied to it since the overlay came.
    if (selected)
        accessibleTextChanged();
    if (selected && takesFocusWhenSelected())
        SetFocus();
    // The flag changes after the focus call, so whatever SetFocus() sets off still reads the old
    // Selected().
    m_selected = selected;
    Refresh();
}

void LayoutOverlay::SetIsSecondClick(bool secondClick)
{
    m_secondClick = secondClick;
    Refresh();
}

QPoint LayoutOverlay::cornerOf(Handle handle) const
{
    const int right = Width() - kMargin;
    const int bottom = Height() - kMargin;
    // Half a handle, 7 / 2 = 3, is taken off to centre it: at a width of 94, centre is 44 and the
    // handle covers 44 to 50, while right is 87.
    const int centre = Width() / 2 - kMargin / 2;
    const int middle = Height() / 2 - kMargin / 2;
    const QPoint corners[] = {
        {},          {0, 0},     {centre, 0}, {right, 0}, {right, middle}, {right, bottom}, {centre, bottom},
        {0, bottom}, {0, middle}};
    // The array follows the order of the Handle enum, clockwise from topLeft after an entry for
    // none; the two must change together.
    return corners[int(handle)];
}

void LayoutOverlay::CheckDragHandle(int x, int y)
{
    // The sensitive square is one pixel larger than the drawn one.
    const auto hit = std::ranges::find_if(kHandles, [&](Handle handle) {
        // The extra pixel lies to the right and below: topLeft is hit for x and y from 0 to 7.
        return QRect(cornerOf(handle), QSize(kMargin + 1, kMargin + 1)).contains(x, y);
    });
    DraggingHandle = hit == std::end(kHandles) ? Handle::none : *hit;
}

void LayoutOverlay::DrawHandles(Graphics& g) const
{
    g.SetDrawingColor(frameColor());
    g.SetPenSize(kFrameWidth);
    g.DrawRectangle(kFrameWidth, kFrameWidth, Width() - kMargin, Height() - kMargin);
    // Back to 1, or the handles would be outlined as thickly as the frame. They are drawn after it
    // and so cover it at the corners.
    g.SetPenSize(1);
    for (const Handle handle : kHandles) {
        const QPoint corner = cornerOf(handle);
        g.SetDrawingColor(Qt::white);
        g.FillRectangle(corner.x(), corner.y(), kMargin, kMargin);
        g.SetDrawingColor(Qt::black);
        g.DrawRectangle(corner.x(), corner.y(), kMargin, kMargin);
    }
}

void LayoutOverlay::onPaint(Graphics& g)
{
    // If the editor answers true, both the handles and the canvas's own painting are skipped.
    if (LayoutEditing::current && LayoutEditing::current->overlayPaint(*this, g))
        return;
    if (m_selected)
        DrawHandles(g);
    DesktopCanvas::onPaint(g);
}

void LayoutOverlay::onClosing()
{
    // The editor is told before the control is closed below. The control may be gone already,
    // hence the lock.
    if (LayoutEditing::current)
        LayoutEditing::current->overlayClosing(*this);
    if (const auto child = childControl.lock())
        child->Close();
    DesktopCanvas::onClosing();
}

bool LayoutOverlay::onMouseDown(int x, int y)
{
    return LayoutEditing::current && LayoutEditing::current->overlayMouseDown(*this, x, y);
}

void LayoutOverlay::onMouseDrag(int x, int y)
{
    if (LayoutEditing::current)
        LayoutEditing::current->overlayMouseDrag(*this, x, y);
}

void LayoutOverlay::onMouseUp(int x, int y)
{
    if (LayoutEditing::current)
        LayoutEditing::current->overlayMouseUp(*this, x, y);
}

bool LayoutOverlay::onKeyDown(const QString& key)
{
    // While there is an editor its answer is final: a key that it refuses does not go on to the
    // canvas.
    return LayoutEditing::current ? LayoutEditing::current->overlayKeyDown(*this, key) : DesktopCanvas::onKeyDown(key);
}

void LayoutOverlay::onKeyUp(const QString& key)
{
    // Unlike a press, a release goes to the canvas as well, whatever the editor did with it.
    if (LayoutEditing::current)
        LayoutEditing::current->overlayKeyUp(*this, key);
    DesktopCanvas::onKeyUp(key);
}

void LayoutOverlay::onFocusLost()
{
    if (LayoutEditing::current)
        LayoutEditing::current->overlayFocusLost(*this);
    DesktopCanvas::onFocusLost();
}

bool LayoutOverlay::onConstructContextualMenu(DesktopMenuItem& base, int x, int y)
{
    return LayoutEditing::current ? LayoutEditing::current->overlayContextualMenu(*this, base)
                                  : DesktopCanvas::onConstructContextualMenu(base, x, y);
}

bool LayoutOverlay::onContextualMenuItemSelected(DesktopMenuItem& item)
{
    // The canvas is asked only if there is no editor or the editor did not take the item.
    return (LayoutEditing::current && LayoutEditing::current->overlayMenuItemChosen(*this, item)) ||
           DesktopCanvas::onContextualMenuItemSelected(item);
}

QColor imOverlay::frameColor() const
{
    return IsSecondClick() ? SystemColors::HighlightColor() : QColor(0x66, 0xCC, 0xFF);
}

QColor imContainerOverlay::frameColor() const
{
    return IsSecondClick() ? QColor(0x33, 0x99, 0x00) : QColor(0x80, 0xFF, 0x00);
}

bool imContainerOverlay::takesFocusWhenSelected() const
{
    // The key is read at the moment of selecting; while it is held, a container is selected and
    // the focus stays where it was.
    return !Keyboard::AsyncOptionKey();
}
