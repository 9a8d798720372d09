#include "platform/ui/toolbar/toolbar_strip.h"

#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/toolbar/toolbar.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "platform/ui/window/window.h"

#include <QFontMetrics>

namespace {

constexpr int kGap = 8;
constexpr int kViewTop = 5;
constexpr int kLabelBaseLine = 43;
constexpr int kLabelSize = 11;
constexpr int kOverflowWidth = 22;
constexpr int kWordPadding = 8;

QFontMetrics labelMetrics()
{
    return QFontMetrics(Fonts::make({}, kLabelSize));
}

// A segmented item whose label has one word for each segment names its segments: each word stands under its own.
QStringList segmentWords(const ToolbarItem& item)
{
    const auto segments = item.View().as<SegmentedControl>();
    if (!segments || segments->segmentCount() < 2)
        return {};
    QStringList words = item.Label().split(u' ', Qt::SkipEmptyParts);
    return words.size() == segments->segmentCount() ? words : QStringList();
}

// Segments grow to hold their words and never shrink again, so that the item keeps its place when the label changes.
void widenSegmentsForWords(SegmentedControl& segments, const QStringList& words)
{
    const QFontMetrics metrics = labelMetrics();
    for (int index = 0; index < std::ssize(words); ++index) {
        const int needed = metrics.horizontalAdvance(words[index]) + kWordPadding;
        if (segments.widthForSegment(index) < needed)
            segments.setWidthForSegment(index, needed);
    }
}

void addOverflowEntry(DesktopMenuItem& menu, const ToolbarItem& item)
{
    const auto segments = item.View().as<SegmentedControl>();
    // A label can be a word under each segment, which says nothing as one line of a menu; the item's name does.
    const auto entry = menu.addItem(item.PaletteLabel.isEmpty() ? item.Label() : item.PaletteLabel);
    entry->SetEnabled(segments && item.Enabled());
    for (int index = 0; segments && index < segments->segmentCount(); ++index) {
        const auto choice = segments->segmentCount() == 1 ? entry : entry->addItem(segments->toolTipForSegment(index));
        choice->SetEnabled(item.Enabled() && segments->isEnabledForSegment(index));
        choice->SetHasCheckMark(segments->isSelectedForSegment(index));
        choice->MenuItemSelected.connect([segments, index] {
            segments->pressSegment(index);
            return true;
        });
    }
}

} // namespace

ToolbarStrip::ToolbarStrip(Toolbar& toolbar) : DesktopContainer(0, kHeight), m_toolbar(weakRefTo(&toolbar))
{
    // Made before the items, so that it comes before them in the order of Tab as every other stop of the bar does,
    // although it stands after the search field: the bar is entered and left at the same places whichever is its stop.
    m_overflowButton =
        add<ToolbarButton>({"toolbarOverflow", {0, kViewTop, kOverflowWidth, 24}}, nullptr, kOverflowWidth);
    m_overflowButton->AllowTabStop = false;
    m_overflowButton->setLabelForSegment(0, "»");
    m_overflowButton->SetAccessibleName(toolbar.texts.moreItems);
    m_overflowButton->Action.connect([this] { showOverflowMenu(); });
    // The bar's buttons are one stop between them (chooseTabStop); a field, as the search field, is a stop of its own
    // after it, for Tab reaches every control that shows.
    for (const auto& item : toolbar.m_items) {
        if (const auto view = item->View()) {
            if (view.as<SegmentedControl>())
                view->AllowTabStop = false;
            adopt(view, {.name = item->ItemIdentifier(),
                         .bounds = view->Bounds(),
                         .tooltip = view->Tooltip(),
                         .enabled = view->Enabled()});
        }
    }
    // Above the items and after them for the tools that read the bar, as it stands; the order of Tab stays.
    m_overflowButton->widget()->raise();
    for (const auto& segments : controlsOf<SegmentedControl>()) {
        segments->LeftAtEnd.connect([this, control = segments.get()](bool forwards) { moveFocus(*control, forwards); });
        segments->FocusReceived.connect([this, control = segments.get()] {
            m_tabStop = weakRefTo(control);
            chooseTabStop();
        });
    }
}

std::vector<Ref<SegmentedControl>> ToolbarStrip::keyedItems() const
{
    std::vector<Ref<SegmentedControl>> items;
    for (const auto& cell : m_cells)
        if (const auto segments = cell.item->View().as<SegmentedControl>();
            segments && segments->isUsable() && segments->hasEnabledSegment())
            items.push_back(segments);
    if (m_overflowButton && m_overflowButton->Visible())
        items.push_back(m_overflowButton);
    return items;
}

void ToolbarStrip::chooseTabStop()
{
    const auto items = keyedItems();
    const auto kept = m_tabStop.lock();
    const auto stop = std::ranges::find(items, kept) != items.end() ? kept
                      : items.empty()                               ? Ref<SegmentedControl>()
                                                                    : items.front();
    for (const auto& segments : controlsOf<SegmentedControl>())
        segments->AllowTabStop = segments == stop;
}

void ToolbarStrip::moveFocus(const SegmentedControl& from, bool forwards)
{
    const auto items = keyedItems();
    const auto here = std::ranges::find_if(items, [&](const auto& each) { return each.get() == &from; });
    if (here == items.end() || items.size() < 2)
        return;
    const auto index = std::distance(items.begin(), here);
    const auto count = std::ssize(items);
    const auto& next = items[size_t((index + (forwards ? 1 : count - 1)) % count)];
    next->focusFromEnd(forwards);
    next->SetFocus();
}

ToolbarStrip::Cell ToolbarStrip::measure(const Ref<ToolbarItem>& item) const
{
    if (!item->View())
        return {item};
    if (const QStringList words = segmentWords(*item); !words.isEmpty()) {
        widenSegmentsForWords(*item->View().as<SegmentedControl>(), words);
        const int width = item->preferredWidth();
        return {item, 0, width, width};
    }
    const int label = labelMetrics().horizontalAdvance(item->Label()) + 1;
    const int width = item->preferredWidth();
    return {item, 0, std::max(label, width), std::max(label, item->MinimumWidth > 0 ? item->MinimumWidth : width)};
}

// Items that can shrink do so first, then buttons move into the menu from the right, and fields only after them all.
void ToolbarStrip::fit()
{
    const auto spare = [this](int Cell::*width) {
        int room = Width() - kGap - (m_overflow.empty() ? 0 : kOverflowWidth + kGap);
        for (const auto& cell : m_cells)
            room -= cell.item->View() ? cell.*width + kGap : 0;
        return room;
    };
    while (spare(&Cell::narrowest) < 0 && !m_cells.empty()) {
        const auto button = std::find_if(m_cells.rbegin(), m_cells.rend(), [](const Cell& cell) {
            return bool(cell.item->View().as<SegmentedControl>());
        });
        const auto leaving = button != m_cells.rend() ? std::prev(button.base()) : std::prev(m_cells.end());
        if (leaving->item->View())
            m_overflow.insert(m_overflow.begin(), leaving->item);
        m_cells.erase(leaving);
    }
    for (auto& cell : m_cells)
        cell.width = std::max(cell.narrowest, cell.width + std::min(0, spare(&Cell::width)));

    const int rest = spare(&Cell::width);
    int left = kGap;
    for (auto& cell : m_cells) {
        cell.left = left;
        left += cell.item->View() ? cell.width + kGap : rest;
    }
}

void ToolbarStrip::place(const Cell& cell)
{
    const auto view = cell.item->View();
    const int width = std::min(cell.item->preferredWidth(), cell.width);
    view->SetBounds({cell.left + (cell.width - width) / 2, kViewTop, width, view->Height()});
}

void ToolbarStrip::layOut()
{
    const auto toolbar = m_toolbar.lock();
    if (!toolbar || !m_overflowButton)
        return;
    m_cells.clear();
    m_overflow.clear();
    for (const auto& identifier : toolbar->arrangement())
        if (const auto item = toolbar->item(identifier))
            m_cells.push_back(measure(item));
    fit();

    for (const auto& item : toolbar->m_items) {
        const auto cell = std::ranges::find_if(m_cells, [&](const Cell& each) { return each.item == item; });
        if (!item->View())
            continue;
        if (cell != m_cells.end())
            place(*cell);
        item->View()->SetVisible(cell != m_cells.end());
    }
    m_overflowButton->SetLeft(Width() - kGap - kOverflowWidth);
    m_overflowButton->SetVisible(!m_overflow.empty());
    chooseTabStop();
    Refresh();
}

void ToolbarStrip::onPaint(Graphics& g)
{
    // A band of the window below continues the bar, and has the lower edge.
    const auto window = Window();
    if (!window || window->ToolbarBandHeight() == 0) {
        g.SetDrawingColor(SystemColors::FrameColor());
        g.DrawLine(0, kHeight - 1, Width(), kHeight - 1);
    }
    g.SetFontSize(kLabelSize);
    for (const auto& cell : m_cells) {
        if (!cell.item->View())
            continue;
        g.SetDrawingColor(cell.item->Enabled() ? SystemColors::TextColor() : SystemColors::DisabledTextColor());
        const QStringList words = segmentWords(*cell.item);
        if (words.isEmpty()) {
            g.DrawText(cell.item->Label(), cell.left + (cell.width - g.TextWidth(cell.item->Label())) / 2,
                       kLabelBaseLine);
            continue;
        }
        const auto& view = cell.item->View();
        const auto segments = view.as<SegmentedControl>();
        for (int index = 0; index < std::ssize(words); ++index) {
            const bool enabled = cell.item->Enabled() && segments->isEnabledForSegment(index);
            g.SetDrawingColor(enabled ? SystemColors::TextColor() : SystemColors::DisabledTextColor());
            const QRect bounds = segments->segmentBounds(index);
            const int centre = view->Left() + bounds.left() + bounds.width() / 2;
            g.DrawText(words[index], centre - g.TextWidth(words[index]) / 2, kLabelBaseLine);
        }
    }
}

void ToolbarStrip::refreshLabelOf(const ToolbarItem& item)
{
    // A label is centred in its cell, which is as wide as the label at least; half the gap to each side takes in what
    // the smoothing of its letters lays beside it.
    const auto cell = std::ranges::find_if(m_cells, [&](const Cell& each) { return each.item.get() == &item; });
    if (cell != m_cells.end())
        Refresh(QRect(cell->left - kGap / 2, 0, cell->width + kGap, kHeight));
}

// A press beside the items is none of the window's business.
bool ToolbarStrip::onMouseDown(int, int)
{
    return !IsContextualClick();
}

bool ToolbarStrip::onConstructContextualMenu(DesktopMenuItem& base, int x, int y)
{
    // A field keeps its editing menu.
    for (const auto& field : controlsOf<DesktopTextControl>())
        if (field->Visible() && field->Bounds().contains(x, y))
            return false;
    if (const auto toolbar = m_toolbar.lock()) {
        const auto entry = base.addItem(toolbar->texts.customize);
        entry->SetEnabled(toolbar->AllowsUserCustomization);
        entry->MenuItemSelected.connect([toolbar] {
            toolbar->RunCustomizationDialog();
            return true;
        });
    }
    return true;
}

void ToolbarStrip::showOverflowMenu()
{
    // Named as its button, by which the tools tell the menu as it opens.
    const auto toolbar = m_toolbar.lock();
    const auto menu = makeRef<DesktopMenuItem>(toolbar ? toolbar->texts.moreItems : QString());
    for (const auto& item : m_overflow)
        addOverflowEntry(*menu, *item);
    const QPoint below = m_overflowButton->originOnScreen() + QPoint(0, m_overflowButton->Height());
    menu->PopUp(below.x(), below.y());
}
