/*
 * Keeps a set of guide lines over a host and ties them to the mouse events of its rulers. A press
 * on a ruler in layout mode makes a guide through pullFrom and add, the ruler's drag moves it, and
 * the release keeps or closes it. After that the guide is moved and deleted through the handlers
 * that add connects. Guides lie at host coordinates with the scroll offset already taken off; load
 * and positions convert between these and text counted from an origin.
 */
#include "windows/shell/boxes/data/layout_guides.h"

#include "controls/chrome/canvas_shadow.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/base/formats/numbers.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/window/control_host.h"
#include "windows/shell/boxes/data/line_canvas.h"
#include "windows/shell/menus/menu_bars.h"

#include <utility>

namespace {

// A ruler above or below the area gives horizontal guides, one at its side vertical ones.
Qt::Orientation orientationOf(const imCanvasShadow& ruler)
{
    using enum imCanvasShadow::Side;
    return ruler.Placement == above || ruler.Placement == below ? Qt::Horizontal : Qt::Vertical;
}

// The one coordinate that a guide of this orientation can change: y for a horizontal guide, x for
// a vertical one.
int across(Qt::Orientation orientation, QPoint point)
{
    return orientation == Qt::Horizontal ? point.y() : point.x();
}

// Mouse events count from the control's own corner, guides from the corner of their owner. A press
// at (5, 8) in a control at (100, 20) is the owner's point (105, 28).
QPoint inOwner(const DesktopControl& control, int x, int y)
{
    return control.Bounds().topLeft() + QPoint(x, y);
}

// The items of the layout editor follow below them.
void addMenuItems(DesktopMenuItem& base)
{
    base.addItem(arbStrings::Delete_Guideline(), MenuItem::ModifyScreenLayoutDeleteGuide);
    base.addItem(arbStrings::Delete_all_Guidelines(), MenuItem::ModifyScreenLayoutDeleteGuidesAll);
    base.addSeparator();
}

} // namespace

LayoutGuides::LayoutGuides(ControlHost& host, std::function<QRect()> area) : m_host(host), m_area(std::move(area)) {}

void LayoutGuides::addRuler(imCanvasShadow& ruler)
{
    // One thickness serves all four sides in span(), so the ruler that opened last decides it.
    // Until one opens it is 0 and span() is the whole area.
    ruler.Opening.connect(
        [this, &ruler] { m_rulerThickness = orientationOf(ruler) == Qt::Horizontal ? ruler.Height() : ruler.Width(); });
    ruler.imRulerMouseDown.connect([this, &ruler](int x, int y) {
        if (!imUI::isLayouting())
            return false;
        pullFrom(ruler, inOwner(ruler, x, y));
        return true;
    });
    ruler.MouseDrag.connect([this, &ruler](int x, int y) {
        // The reference is weak: if the guide has gone in the meantime, the rest of the drag does
        // nothing.
        if (const auto guide = m_pulled.lock())
            guide->dragTo(inOwner(ruler, x, y), m_area());
    });
    // A guide let go before it reached the area, as after a mere click on the ruler, would lie under the rulers where
    // nobody sees it or reaches its menu: it is not kept.
    ruler.MouseUp.connect([this](int, int) {
        // The exchange ends the pull whether or not the guide is kept, so that a later drag on a
        // ruler can't move it.
        if (const auto guide = std::exchange(m_pulled, {}).lock(); guide && !isInside(*guide)) {
            guide->Close();
            std::erase(m_guides, guide);
        }
    });
}

void LayoutGuides::pullFrom(const imCanvasShadow& ruler, QPoint point)
{
    const Qt::Orientation orientation = orientationOf(ruler);
    m_pulled = add(orientation, across(orientation, point));
}

Ref<imLineCanvas> LayoutGuides::add(Qt::Orientation orientation, int position)
{
    const QString name = orientation == Qt::Horizontal ? "imGuideH" : "imGuideV";
    const auto added = m_host.add<imLineCanvas>({.name = name, .visible = imUI::imLayoutShowRuler}, orientation);
    m_guides.push_back(added);

    imLineCanvas& guide = *added;
    guide.place(span(), position);
    guide.Paint.connect([&guide](Graphics& g) { guide.drawLine(g, 0, guide.length(), imUI::imLayoutGuidesColor); });
    guide.MouseDown.connect([](int, int) { return !IsContextualClick(); });
    guide.MouseDrag.connect([this, &guide](int x, int y) { guide.dragTo(inOwner(guide, x, y), m_area()); });
    guide.ConstructContextualMenu.connect([](DesktopMenuItem& base, int, int) {
        addMenuItems(base);
        return false;
    });
    guide.ContextualMenuItemSelected.connect([this, &guide](DesktopMenuItem& item) { return carryOut(item, guide); });
    return added;
}

QRect LayoutGuides::span() const
{
    // The area without a ruler's thickness on each side: 500 by 300 at (0, 0) with rulers of 20
    // gives 460 by 260 at (20, 20).
    return m_area() - QMargins(m_rulerThickness, m_rulerThickness, m_rulerThickness, m_rulerThickness);
}

void LayoutGuides::followArea()
{
    for (const auto& guide : m_guides)
        guide->place(span(), guide->position());
}

void LayoutGuides::scrollTo(QPoint scrolled)
{
    // Only the difference to the last offset counts. Going from 0 to 30 moves a guide at 100 to
    // 70, and going back to 0 returns it to 100. The new offset is stored even if nothing moves.
    const QPoint moved = scrolled - std::exchange(m_scrolled, scrolled);
    if (moved.isNull())
        return;
    for (const auto& guide : m_guides) {
        guide->moveTo(guide->position() - across(guide->orientation, moved));
        showIfInside(*guide);
    }
}

// Over the rulers or the tab bar a guide would only be in the way.
bool LayoutGuides::isInside(const imLineCanvas& guide) const
{
    // QRect's bottom and right are the last pixels inside, hence the inclusive comparisons: a span
    // with top 20 and height 260 takes positions 20 to 279.
    const QRect inside = span();
    const int position = guide.position();
    return guide.orientation == Qt::Horizontal ? inside.top() <= position && position <= inside.bottom()
                                               : inside.left() <= position && position <= inside.right();
}

void LayoutGuides::showIfInside(imLineCanvas& guide) const
{
    // Hiding needs no condition, but showing does: scrolling must not bring up guides outside
    // layout mode or while the rulers are switched off.
    if (!isInside(guide))
        guide.SetVisible(false);
    else if (imUI::isLayouting() && imUI::imLayoutShowRuler)
        guide.SetVisible(true);
}

bool LayoutGuides::carryOut(const DesktopMenuItem& item, imLineCanvas& guide)
{
    if (item.is(MenuItem::ModifyScreenLayoutDeleteGuidesAll)) {
        removeAll();
        return true;
    }
    if (item.is(MenuItem::ModifyScreenLayoutDeleteGuide)) {
        guide.Close();
        // Only a plain reference to the guide is at hand, so its entry is found by its closed
        // state. Closing therefore has to come first.
        std::erase_if(m_guides, [](const auto& each) { return each->isClosed(); });
        return true;
    }
    return false;
}

void LayoutGuides::load(const QString& horizontal, const QString& vertical, QPoint origin)
{
    const auto addAll = [this, origin](Qt::Orientation orientation, const QString& positions) {
        // Far beyond any screen, and small enough for the sums of geometry.
        constexpr qint64 kFarthest = 1'000'000;
        if (positions.isEmpty())
            return;
        // The offset is taken off here and added back in positions(). With an origin of 50 and a
        // scroll of 30, a stored 100 lands at 50 - 30 + 100 = 120, and positions() gives 100
        // again.
        for (const QString& position : positions.split(','))
            add(orientation, across(orientation, origin - m_scrolled) +
                                 int(std::clamp(number::toInteger(position), -kFarthest, kFarthest)));
    };
    addAll(Qt::Horizontal, horizontal);
    addAll(Qt::Vertical, vertical);
}

QString LayoutGuides::positions(Qt::Orientation orientation, QPoint origin) const
{
    QStringList found;
    for (const auto& guide : m_guides)
        if (guide->orientation == orientation)
            found.append(QString::number(guide->position() - across(orientation, origin - m_scrolled)));
    return found.join(',');
}

void LayoutGuides::removeAll()
{
    // The member is empty before the first guide closes, and the list taken out of it keeps the
    // guides alive until the loop is done.
    for (const auto& guide : std::exchange(m_guides, {}))
        guide->Close();
}
