// A paragraph's own tab stops, extended by the document's default stops beyond the last of them.
#include "richtext/model/rich_paragraph.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_tab.h"

#include <algorithm>

// Removes the stops marked as default and leaves the order of the rest as it was.
void RichParagraph::removeDefaultTabStops()
{
    std::erase_if(m_tabStops, [](const auto& stop) { return stop->isDefault(); });
}

// Merges the default stops in on demand, once after each change that sets the flag. Old defaults
// go first, or a repeated merge would add them twice.
const std::vector<Ref<RichTabStop>>& RichParagraph::getTabStops()
{
    if (!m_addDefaultTabStops)
        return m_tabStops;
    removeDefaultTabStops();
    const double after = m_tabStops.size() >= 2 ? m_tabStops.back()->getTabStop() : 0;
    for (const auto& stop : getDocument()->getDefaultTabStops())
        if (stop->getTabStop() > after)
            m_tabStops.push_back(stop);
    m_addDefaultTabStops = false;
    return m_tabStops;
}

std::vector<Ref<RichTabStop>> RichParagraph::getOwnTabStops() const
{
    std::vector<Ref<RichTabStop>> own;
    for (const auto& stop : m_tabStops)
        if (!stop->isDefault())
            own.push_back(stop);
    return own;
}

// Compares in units 72 times finer than the stops' own, but answers in the stops' units. The first
// stop strictly beyond x wins, which relies on ascending order: with stops at 0.5 and 1, an x of
// 36 sits on the first and gives 1.
double RichParagraph::findTabStop(double x)
{
    for (const auto& stop : getTabStops())
        if (stop->getTabStop() * 72 > x)
            return stop->getTabStop();
    return getDocument()->getMarginWidth();
}

// Must search exactly as findTabStop() does, so that the leader belongs to the stop found there.
Tab_Leader_Type RichParagraph::findTabStopLeader(double x)
{
    for (const auto& stop : getTabStops())
        if (stop->getTabStop() * 72 > x)
            return stop->GetTabLeader();
    return Tab_Leader_Type::None;
}

// Defaults are taken out before the sorted insert and merged back by the next getTabStops(). A
// stop at an occupied position goes in after the existing one and replaces nothing.
void RichParagraph::addTabStop(RichTabStop::TabStopType type, double position, Tab_Leader_Type leader)
{
    removeDefaultTabStops();
    m_addDefaultTabStops = true;
    auto stop = makeRef<RichTabStop>(getParentControl(), type, position, false, leader);
    const auto at = std::upper_bound(m_tabStops.begin(), m_tabStops.end(), position,
                                     [](double value, const auto& existing) { return value < existing->getTabStop(); });
    m_tabStops.insert(at, stop);
}

void RichParagraph::clearTabStops()
{
    // An empty list returns early, so the paragraph is not marked dirty for nothing.
    if (m_tabStops.empty())
        return;
    m_tabStops.clear();
    m_addDefaultTabStops = true;
    makeDirty();
}

// Takes the list as given, without sorting it or touching the flag for the defaults.
void RichParagraph::SetTabStops(std::vector<Ref<RichTabStop>> stops)
{
    m_tabStops = std::move(stops);
}

// An interval of 0 or less would never reach the page's edge: it gives no stops.
void RichParagraph::SetDefaultTabStops(double interval)
{
    // Drops the paragraph's own stops too, even when the interval then yields none.
    m_tabStops.clear();
    if (interval <= 0)
        return;
    // An interval of 0.5 on a page 8.5 wide gives stops from 0.5 to 8, unless the upper limit ends
    // the loop sooner. A very small interval is what that limit guards against.
    for (qint64 k = 1; k <= RichTabStop::MostGenerated; ++k) {
        const double position = double(k) * interval;
        if (position >= getDocument()->getPageWidth())
            break;
        m_tabStops.push_back(makeRef<RichTabStop>(getParentControl(), 1, position, true, Tab_Leader_Type::None));
    }
}

bool RichParagraph::hasTabs() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const auto& item) { return bool(item.template as<RichTab>()); });
}
