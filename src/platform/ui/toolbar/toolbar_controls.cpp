/*
 * Implements rows of joined buttons, and the single button and menu button built on them.
 * SegmentedControl holds the segments and their state, while SegmentsWidget paints them and turns
 * mouse events into segment indexes. Mouse, keyboard and assistive tools all end in pressSegment,
 * which updates the selection and then calls onAction; the popup button overrides that to open its
 * menu. Painting, hit testing and the control's width all follow from segmentBounds, so they stay
 * in step.
 */
#include "platform/ui/toolbar/toolbar_controls.h"

#include "platform/ui/accessibility/accessibility.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/shapes.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"

#include <QHelpEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr int kHeight = 24;
// What the rounded ends add to the first and the last segment.
constexpr int kEndWidth = 3;
constexpr int kCornerSize = 9;
constexpr int kMenuMarkWidth = 10;

} // namespace

// The widget's own state is just m_held, the segment under a mouse button that is still down, or
// -1. The rest is read from the control at each event, and the handlers allow for there being
// none.
class SegmentsWidget : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        if (auto* control = owner(); control && event->type() == QEvent::ToolTip) {
            const auto& help = static_cast<QHelpEvent&>(*event);
            // A segment without a tip leaves the event to QWidget. ToolbarButton relies on this,
            // as its tip belongs to the control and not to the segment.
            if (const int index = segmentAt(help.pos()); index >= 0 && !control->toolTipForSegment(index).isEmpty()) {
                Tooltips::Show(control->toolTipForSegment(index), help.globalX(), help.globalY());
                return true;
            }
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        const auto* control = owner();
        if (!control)
            return;
        QPainter painter(this);
        Graphics g(painter, QSizeF(size()));
        for (int index = 0; index < control->segmentCount(); ++index) {
            paintFace(*control, g, index);
            paintContent(*control, g, index);
        }
        // The frame and the dividers come after the faces, which would otherwise cover their
        // edges.
        g.SetDrawingColor(SystemColors::FrameColor());
        g.DrawRoundRectangle(0, 0, width(), height(), kCornerSize, kCornerSize);
        for (int index = 1; index < control->segmentCount(); ++index) {
            // The pixel before a segment is the gap that segmentBounds leaves between neighbours.
            const int x = control->segmentBounds(index).left() - 1;
            g.DrawLine(x, 1, x, height() - 2);
        }
        if (hasFocus() && control->segmentCount() > 0) {
            const QRect ring = control->segmentBounds(control->focusedSegment()).adjusted(2, 2, -3, -3);
            g.SetDrawingColor(SystemColors::HighlightColor());
            g.SetPenSize(2);
            g.DrawRoundRectangle(ring.x(), ring.y(), ring.width(), ring.height(), kCornerSize - 3, kCornerSize - 3);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusInEvent(event);
        // The tools read the segment that has the focus, not only the group.
        if (auto* control = owner())
            accessibility::announceFocusLater(*control, [](const DesktopControl& focused) {
                const auto& segments = static_cast<const SegmentedControl&>(focused);
                // -1 stands for the control itself: a single segment is announced as the button,
                // not as a part of a group.
                return segments.segmentCount() > 1 ? segments.focusedSegment() : -1;
            });
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !owner())
            return;
        // A menu opens while the button is still going down, so nothing is held and the release
        // has nothing left to press.
        if (owner()->hasMenu())
            press(segmentAt(event->pos()));
        else
            m_held = segmentAt(event->pos());
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        update();
        // The press counts only if the mouse is released over the segment where it went down.
        // Pressed and released outside the segments, both values are -1, which press() ignores.
        // m_held is cleared first, so that the segment no longer looks held while its action runs.
        if (const int held = std::exchange(m_held, -1); held == segmentAt(event->pos()))
            press(held);
    }

private:
    // Also null while the DesktopControl base is being built or destroyed, because the object is
    // not a SegmentedControl then and the cast fails.
    SegmentedControl* owner() const { return dynamic_cast<SegmentedControl*>(DesktopControl::fromWidget(this)); }

    int segmentAt(QPoint point) const
    {
        // The divider between two segments belongs to neither, so a click on it gives -1.
        for (int index = 0; owner() && index < owner()->segmentCount(); ++index)
            if (owner()->segmentBounds(index).contains(point))
                return index;
        return -1;
    }

    void press(int index)
    {
        if (auto* control = owner(); control && index >= 0)
            control->deliver([&] { control->pressSegment(index); });
    }

    void paintFace(const SegmentedControl& control, Graphics& g, int index) const
    {
        const QRect bounds = control.segmentBounds(index);
        // A selected segment looks pressed even when it is disabled; one that is merely held does
        // so only when it is enabled.
        const bool down =
            control.isSelectedForSegment(index) || (index == m_held && control.isEnabledForSegment(index));
        g.SaveState();
        // The shape filled is that of the whole control, clipped to one segment. So the outer
        // segments get the round corners and the inner ones stay square, without a case for each.
        g.ClipToRectangle(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        g.SetDrawingColor(down ? SystemColors::InactiveHighlightColor() : faceColor());
        g.FillRoundRectangle(0, 0, width(), height(), kCornerSize, kCornerSize);
        g.RestoreState();
    }

    void paintContent(const SegmentedControl& control, Graphics& g, int index) const
    {
        QRect area = control.segmentBounds(index);
        const bool enabled = control.isUsable() && control.isEnabledForSegment(index);
        // The Active group is named so that the ink does not change when the window loses its
        // activation. The colour must be set before the picture is drawn, since the tint is taken
        // from it.
        g.SetDrawingColor(enabled ? palette().color(QPalette::Active, QPalette::ButtonText) : disabledInk());
        if (control.hasMenu()) {
            // The mark takes its room from the right, and the picture is centred in the rest. In a
            // button 40 wide the area shrinks to 30, a 14 pixel picture starts at x = 8 and the
            // chevron is given x = 30.
            area.setWidth(area.width() - kMenuMarkWidth);
            shapes::drawChevron(g, QPointF(area.right() + 1, height() / 2.0), Qt::DownArrow);
        }
        if (const auto image = control.imageForSegment(index)) {
            g.DrawPicture(makeRef<Picture>(image->tinted(g.DrawingColor())),
                          area.x() + (area.width() - image->Width()) / 2, (height() - image->Height()) / 2);
        } else {
            const QString label = control.labelForSegment(index);
            g.DrawText(label, area.x() + (area.width() - g.TextWidth(label)) / 2,
                       (height() - g.TextHeight()) / 2 + g.FontAscent());
        }
    }

    // The theme's grey for disabled text is close to black on a thick picture such as a plus sign, which then looks as
    // if it could be pressed: a segment that cannot be drawn halfway to its face.
    QColor disabledInk() const
    {
        // The ink is the mean of both colours in each channel: 120 on a face of 240 gives 180.
        const QColor ink = palette().color(QPalette::Disabled, QPalette::ButtonText);
        const QColor face = faceColor();
        return QColor((ink.red() + face.red()) / 2, (ink.green() + face.green()) / 2, (ink.blue() + face.blue()) / 2);
    }

    QColor faceColor() const { return palette().button().color().lighter(106); }

    int m_held = -1;
};

SegmentedControl::SegmentedControl(Tracking tracking)
    : DesktopControl(new SegmentsWidget, {.usesPresses = true}), m_tracking(tracking)
{
    // Tab and the arrows reach it; a click leaves the focus where it is, as in the field being edited.
    widget()->setFocusPolicy(Qt::TabFocus);
    releaseOnClose(Action);
    releaseOnClose(LeftAtEnd);
}

bool SegmentedControl::hasEnabledSegment() const
{
    return std::ranges::any_of(m_segments, &Segment::enabled);
}

int SegmentedControl::enabledSegmentFrom(int index, bool forwards) const
{
    // A start outside the range is allowed and gives -1, so callers can pass the index next to the
    // focused one without checking it. With segments on, off, on, a search forwards from 1 gives 2
    // and from 3 gives -1.
    for (; index >= 0 && index < segmentCount(); index += forwards ? 1 : -1)
        if (isEnabledForSegment(index))
            return index;
    return -1;
}

int SegmentedControl::focusedSegment() const
{
    // The segment last focused may have been turned off since: the nearest that is on takes its place.
    const int kept = std::clamp(m_focused, 0, std::max(0, segmentCount() - 1));
    // Later segments go first, however far away: with only 0 and 3 on and the focus kept at 1, the
    // answer is 3. If none is on the answer is 0, which need not be an enabled segment, nor exist
    // at all.
    if (const int after = enabledSegmentFrom(kept, true); after >= 0)
        return after;
    return std::max(0, enabledSegmentFrom(kept, false));
}

void SegmentedControl::focusFromEnd(bool forwards)
{
    // Entering forwards starts at the first segment, entering backwards at the last.
    m_focused = std::max(0, enabledSegmentFrom(forwards ? 0 : segmentCount() - 1, forwards));
    Refresh();
}

bool SegmentedControl::onKeyDown(const QString& key)
{
    if (DesktopControl::onKeyDown(key))
        return true;
    // focusedSegment would answer 0 here, which is no segment of an empty control.
    if (segmentCount() == 0)
        return false;
    if (key == Keys::Left || key == Keys::Right) {
        const bool forwards = key == Keys::Right;
        // Segments that are turned off are passed over, as the items that are.
        if (const int next = enabledSegmentFrom(focusedSegment() + (forwards ? 1 : -1), forwards); next < 0) {
            // The focus in this control stays where it was, and the key counts as handled whether
            // or not a listener moves on.
            LeftAtEnd(forwards);
        } else {
            m_focused = next;
            Refresh();
            if (segmentCount() > 1)
                announceAccessibly(AccessibleChange::Focus, next);
        }
        return true;
    }
    if (key == " " || Keys::isReturnOrEnter(key) || (hasMenu() && (key == Keys::Down || key == Keys::Up))) {
        pressSegment(focusedSegment());
        return true;
    }
    return false;
}

int SegmentedControl::addSegment(const Ref<Picture>& image, int width, const QString& tooltip)
{
    // The count is read before the segment is added, so the tag equals the new index. The empty
    // braces are the label.
    m_segments.push_back({image, {}, tooltip, segmentCount(), width});
    fitWidth();
    return segmentCount() - 1;
}

QRect SegmentedControl::segmentBounds(int index) const
{
    // Every segment before this one takes its width and one pixel for the divider. Two segments of
    // width 30 cover x 0 to 32 and 34 to 66, with the divider at 33 and a total width of 67. A
    // single segment gets both end pieces: 34 becomes 40.
    int left = kEndWidth;
    for (int before = 0; before < index; ++before)
        left += widthForSegment(before) + 1;
    const QRect bounds(left, 0, widthForSegment(index), kHeight);
    return bounds.adjusted(index == 0 ? -kEndWidth : 0, 0, index == segmentCount() - 1 ? kEndWidth : 0, 0);
}

void SegmentedControl::fitWidth()
{
    // QRect::right() is the last pixel inside, hence the 1. At least one segment must exist.
    SetBounds({Left(), Top(), segmentBounds(segmentCount() - 1).right() + 1, kHeight});
    Refresh();
}

// The setters paint again only what they change: the state of the toolbar is set anew after every change of the
// selection, mostly to what it was.
void SegmentedControl::setImageForSegment(int index, const Ref<Picture>& image)
{
    if (std::exchange(at(m_segments, index).image, image) != image)
        Refresh();
}

void SegmentedControl::setLabelForSegment(int index, const QString& label)
{
    // The width does not follow the text; setWidthForSegment has to make room for a longer one.
    at(m_segments, index).label = label;
    Refresh();
}

void SegmentedControl::setWidthForSegment(int index, int width)
{
    at(m_segments, index).width = width;
    fitWidth();
}

void SegmentedControl::setEnabledForSegment(int index, bool enabled)
{
    if (std::exchange(at(m_segments, index).enabled, enabled) == enabled)
        return;
    Refresh();
    // A toolbar may write the segment's name under it, in the segment's state, within the segment's width.
    if (const auto parent = Parent())
        parent->Refresh(QRect(Left(), 0, Width(), parent->Height()));
}

void SegmentedControl::setSelectedForSegment(int index, bool selected)
{
    // Tested before the selection is cleared, so that the old one still stands when a wrong index
    // is met.
    checkIndex(index, segmentCount());
    if (selected && m_tracking != Tracking::SelectAny)
        setSelectedSegment(-1);
    const bool changed = std::exchange(m_segments[index].selected, selected) != selected;
    // Noted even if the segment was on already: with SelectAny, selecting it again makes it the
    // one that selectedSegment reports.
    if (selected)
        m_lastSelected = index;
    if (!changed)
        return;
    Refresh();
    if (m_tracking != Tracking::Momentary)
        announceAccessibly(AccessibleChange::State, segmentCount() > 1 ? index : -1);
}

int SegmentedControl::selectedSegment() const
{
    if (m_pressed >= 0)
        return m_pressed;
    // The last one selected goes before the first in the row. With SelectAny, if 0, 1 and 2 are
    // selected in turn, the answer is 2; once 2 is switched off it is 0, not 1. Segments are not
    // removed, so the index stays valid.
    if (m_lastSelected >= 0 && isSelectedForSegment(m_lastSelected))
        return m_lastSelected;
    const auto found = std::ranges::find_if(m_segments, &Segment::selected);
    return found == m_segments.end() ? -1 : int(found - m_segments.begin());
}

void SegmentedControl::setSelectedSegment(int index)
{
    if (index != -1) {
        setSelectedForSegment(index, true);
        return;
    }
    // setSelectedForSegment calls this with -1 to clear the row, and the call ends here instead of
    // going back to it. m_lastSelected may keep its value, because selectedSegment checks that the
    // segment is still on.
    for (auto& segment : m_segments)
        segment.selected = false;
    Refresh();
}

void SegmentedControl::pressSegment(int index)
{
    if (!isUsable() || !isEnabledForSegment(index))
        return;
    // With SelectOne, pressing the selected segment leaves it on; with SelectAny each press
    // toggles. The selection changes before the action, so handlers see the new state.
    if (m_tracking != Tracking::Momentary)
        setSelectedForSegment(index, m_tracking == Tracking::SelectOne || !isSelectedForSegment(index));
    // A handler may drop the last other reference to the control. This one is declared before the
    // scoped value and so released after it, when m_pressed has been dealt with.
    const auto alive = refTo(this);
    const ScopedValue pressed(m_pressed, index);
    onAction();
}

AccessibleRole SegmentedControl::accessibleRole() const
{
    if (segmentCount() > 1)
        return AccessibleRole::Grouping;
    return m_tracking == Tracking::Momentary ? AccessibleRole::PushButton : AccessibleRole::ToggleButton;
}

std::vector<AccessiblePart> SegmentedControl::accessibleParts() const
{
    const bool toggles = m_tracking != Tracking::Momentary;
    std::vector<AccessiblePart> parts;
    // A part's place in the list is its segment's index, the number that announceAccessibly and
    // pressAccessiblePart use too.
    for (int index = 0; index < segmentCount(); ++index) {
        const Segment& segment = m_segments[size_t(index)];
        // A segment that shows a picture alone is named by its help tag.
        const QString& name = segment.label.isEmpty() ? segment.tooltip : segment.label;
        // A tip that already serves as the name is not repeated as the description. A momentary
        // button has no checked state at all, which differs from being unchecked.
        parts.push_back({.role = toggles ? AccessibleRole::ToggleButton : AccessibleRole::PushButton,
                         .name = name,
                         .description = name == segment.tooltip ? QString() : segment.tooltip,
                         .bounds = segmentBounds(index),
                         .enabled = segment.enabled,
                         .focused = HasFocus() && focusedSegment() == index,
                         .checked = toggles ? std::optional(segment.selected) : std::nullopt});
    }
    return parts;
}

QString SegmentedControl::ownAccessibleName() const
{
    // A single button goes by its label, then its segment's tip, then the control's Tooltip, where
    // ToolbarButton keeps its text. A group is named by the Tooltip alone, as its parts have names
    // of their own.
    if (segmentCount() == 1 && !m_segments.front().label.isEmpty())
        return m_segments.front().label;
    if (segmentCount() == 1 && !m_segments.front().tooltip.isEmpty())
        return m_segments.front().tooltip;
    return Tooltip();
}

ToolbarButton::ToolbarButton(const Ref<Picture>& image, int width, const QString& tooltip)
    : SegmentedControl(Tracking::Momentary)
{
    // segmentBounds adds both ends again, so the button is exactly as wide as asked: 40 - 6 = 34,
    // and 34 + 6 = 40.
    addSegment(image, width - 2 * kEndWidth);
    SetTooltip(tooltip);
}

ToolbarPopupButton::ToolbarPopupButton(const Ref<Picture>& image, int width, const QString& tooltip)
    : ToolbarButton(image, width, tooltip)
{
    releaseOnClose(EntryChosen);
}

void ToolbarPopupButton::addEntry(const QString& title, qint64 tag)
{
    m_entries.emplace_back(title, tag);
}

void ToolbarPopupButton::onAction()
{
    // Replaces the base method without calling it, so Action is not raised for this button, only
    // EntryChosen. The menu is built at each press and thus shows entries added since the last.
    const auto menu = makeRef<DesktopMenuItem>();
    for (const auto& [title, tag] : m_entries)
        menu->addItem(title, {}, tag);
    // A button that is not on screen has no place to drop the menu from, so it opens at the mouse.
    const QPoint below = isShown() ? originOnScreen() + QPoint(0, Height()) : System::mousePosition();
    // Nothing is raised if the menu is closed without a choice.
    if (const auto chosen = menu->PopUp(below.x(), below.y()))
        onEntryChosen(chosen->Tag().toLongLong());
}
