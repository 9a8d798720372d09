/*
 * Lays out, paints and switches a row of equally wide tabs. Where the tabs need more than room()
 * gives, two arrows take the end of that room and m_firstShown tells which tab comes first.
 * Painting, hit testing and the accessible parts take their places from tabBounds(), so a change
 * to the layout belongs there. A plain click, a page key and the accessible action all go through
 * imSetPage(), which marks the tab, scrolls it into view and switches the linked panel, before
 * Clicked is raised.
 */
#include "controls/containers/tab_bar.h"

#include "controls/chrome/painting.h"
#include "controls/state/field_look.h"
#include "core/app/app.h"
#include "core/app/ui_constants.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "platform/base/text.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kMarkSize = 16;
constexpr int kArrowWidth = imTabBar::kArrowsWidth / 2;
constexpr QPoint kMarkOffset(5, 2);
// Between a caption and its light or the tab's edge, so that no caption runs into the next tab.
constexpr int kCaptionMargin = 2;

Ref<Picture> pictureOf(imTabBar::Mark mark)
{
    // Indexed by the value of Mark, so the names must keep the order of that enum.
    constexpr const char* kNames[] = {nullptr, "ico_grey", "ico_yellow", "ico_green"};
    return mark == imTabBar::Mark::none ? nullptr : pictures::named(kNames[int(mark)], kMarkSize);
}

// What the light on a tab tells, for the assistive tools, which cannot see its colour.
QString descriptionOf(imTabBar::Mark mark)
{
    switch (mark) {
    case imTabBar::Mark::green: return imStrings::imLinkedDataBoxTabHasRecords();
    case imTabBar::Mark::grey: return imStrings::imLinkedDataBoxTabHasNoRecords();
    default: return {};
    }
}

// White stands out on the dark gradient, but not on the light grey of the flat look.
QColor inactiveCaptionColor()
{
    return App().imFlatView() ? QColor(0x4C4C4C) : QColor(Qt::white);
}

} // namespace

imTabBar::imTabBar()
{
    releaseOnClose(Clicked, ClickedNoTab);
    KeepsInSightAcross = true;
}

void imTabBar::onOpening()
{
    SetHeight(imUI::imTabBarHeight);
    DesktopCanvas::onOpening();
}

void imTabBar::fitTabWidth(int padding)
{
    imTabWidth = captionsWidth(padding);
    Refresh();
}

int imTabBar::captionsWidth(int padding) const
{
    double widest = 0;
    for (const QString& caption : imTabs)
        widest = std::max(widest, im::imStringWidth(caption, "System", imTabBarCaptionTextSize));
    // The fraction is dropped before the padding is added: a widest caption of 41.7 with a padding
    // of 16 gives 57.
    return int(widest) + padding;
}

void imTabBar::imSetTab(int index)
{
    // Comes before the test for a change, so that the active tab is scrolled back into view even
    // when it is set again. An index without a tab is still stored, and leaves no tab lit.
    showTab(index);
    if (std::exchange(imTabsActiveIndex, index) == index)
        return;
    Refresh();
    if (index >= 0 && index < imTabs.size())
        announceAccessibly(AccessibleChange::Selection, index);
}

void imTabBar::imSetPage(int index)
{
    if (index < 0 || index >= imTabs.size())
        return;
    imSetTab(index);
    if (const auto pages = myPagePanel.lock())
        pages->SetSelectedPanelIndex(index);
}

int imTabBar::imGetTabIndex(const QString& caption) const
{
    if (caption.isEmpty())
        return 0;
    // Without a match this is imTabs.size(), which imSetPage() ignores.
    return int(std::ranges::find_if(imTabs, [&](const QString& tab) { return text::same(tab, caption); }) -
               imTabs.begin());
}

QRect imTabBar::tabBounds(int index) const
{
    const int first = scrollsTabs() ? m_firstShown : 0;
    // With tabs 50 wide, a room of 200 and tab 2 as the first shown, tab 3 lies at 50. Out of
    // view, tab 0 lies at -100 and tab 6 at 400.
    if (index >= first && index < first + tabsInView())
        return {(index - first) * imTabWidth, 0, imTabWidth, Height()};
    // Out of view: left of the bar or past its room.
    return {index < first ? -imTabWidth * (first - index) : room() + (index - first) * imTabWidth, 0, imTabWidth,
            Height()};
}

int imTabBar::room() const
{
    return imTabsRoom < 0 ? Width() : std::min(imTabsRoom, Width());
}

bool imTabBar::scrollsTabs() const
{
    // Compares with the whole room, not the room less the arrows: four tabs of 50 fit in 200 and
    // need no arrows.
    return imTabWidth > 0 && imTabs.size() * imTabWidth > room();
}

int imTabBar::roomForTabs() const
{
    return scrollsTabs() ? std::max(room() - 2 * kArrowWidth, 0) : room();
}

int imTabBar::tabsInView() const
{
    if (!scrollsTabs())
        return int(imTabs.size());
    // Five tabs of 50 in a room of 200 leave 168 beside the arrows, so three are in view. At least
    // one counts as in view, however narrow the bar is.
    return std::max(roomForTabs() / std::max(imTabWidth, 1), 1);
}

void imTabBar::scrollTabs(int by)
{
    // With five tabs and three in view the first stays within 0 to 2, so no empty place opens
    // after the last tab.
    const int first = std::clamp(m_firstShown + by, 0, std::max(int(imTabs.size()) - tabsInView(), 0));
    if (std::exchange(m_firstShown, first) != first)
        Refresh();
}

void imTabBar::showTab(int index)
{
    if (index < 0 || index >= imTabs.size())
        return;
    // Scrolls no further than needed: with three in view from tab 0, asking for tab 4 scrolls by 2
    // and shows tabs 2 to 4.
    if (index < m_firstShown)
        scrollTabs(index - m_firstShown);
    else if (index >= m_firstShown + tabsInView())
        scrollTabs(index - m_firstShown - tabsInView() + 1);
}

int imTabBar::tabAt(int x, int y) const
{
    // Rules out the arrows and whatever lies to the right of the tabs' room.
    if (x >= roomForTabs())
        return -1;
    // The separator at a tab's left edge and the bar's top and bottom rows belong to no tab.
    for (int index = 0; index < imTabs.size(); ++index)
        if (tabBounds(index).adjusted(1, 1, 0, 0).contains(x, y))
            return index;
    return -1;
}

void imTabBar::imTabBarClick(int x, int y)
{
    const int index = tabAt(x, y);
    if (index < 0)
        return;
    // A contextual click changes no page, but Clicked below still tells which tab it hit.
    if (!IsContextualClick())
        imSetPage(index);
    Clicked(x, y, imTabs.value(index), index);
}

int imTabBar::pageTurnedToBy(const QString& key) const
{
    if (!Keyboard::ControlKey() || (key != Keys::PageUp && key != Keys::PageDown) || imTabs.isEmpty() || !isShown())
        return -1;
    const int count = int(imTabs.size());
    // Going back adds count - 1 instead of taking 1 away, so the remainder does not turn negative:
    // from tab 0 of 4, (0 + 3) % 4 gives tab 3.
    return (imTabsActiveIndex + (key == Keys::PageDown ? 1 : count - 1)) % count;
}

bool imTabBar::turnPage(const QString& key, Told told)
{
    const int page = pageTurnedToBy(key);
    if (page < 0)
        return false;
    // Picks the tab first, since the announcement reads the caption from the active index.
    pressAccessiblePart(page);
    announceTurnedPage(told);
    return true;
}

void imTabBar::announceTurnedPage(Told told) const
{
    const auto window = Window();
    if (!window || imTabsActiveIndex < 0 || imTabsActiveIndex >= imTabs.size())
        return;
    const QString page = imStrings::imAnnouncePage().replace("{page}", imTabs[imTabsActiveIndex]);
    if (told == Told::atOnce)
        window->Announce(page);
    else
        window->AnnounceOnceRead(page);
}

std::vector<AccessiblePart> imTabBar::accessibleParts() const
{
    std::vector<AccessiblePart> tabs;
    // Tabs out of view stay in the list with empty bounds, because pressAccessiblePart() takes a
    // part's index as the tab's index.
    for (int index = 0; index < imTabs.size(); ++index)
        tabs.push_back(
            {.role = AccessibleRole::PageTab,
             .name = imTabs[index],
             .description = index < std::ssize(imTabsMarked) ? descriptionOf(imTabsMarked[index]) : QString(),
             .bounds = tabBounds(index).intersected({0, 0, roomForTabs(), Height()}),
             .enabled = isUsable(),
             .selected = index == imTabsActiveIndex});
    return tabs;
}

void imTabBar::pressAccessiblePart(int index)
{
    if (index < 0 || index >= imTabs.size())
        return;
    // Taken before imSetPage(), which may scroll the tabs: the point handed to Clicked is where
    // the tab lay until then.
    const QPoint middle = tabBounds(index).center();
    imSetPage(index);
    Clicked(middle.x(), middle.y(), imTabs.value(index), index);
}

bool imTabBar::onMouseDown(int x, int y)
{
    // In a scrolling bar with a room of 200, a press from 168 to 183 scrolls back and one from 184
    // to 199 scrolls on. Neither changes the active tab.
    if (scrollsTabs() && x >= roomForTabs() && x < room() && !IsContextualClick()) {
        scrollTabs(x < roomForTabs() + kArrowWidth ? -1 : 1);
        return true;
    }
    const int index = tabAt(x, y);
    if (index < 0)
        ClickedNoTab(x, y);
    else if (Keyboard::AsyncControlKey())
        // A press with the Control key asks for the host's menu, as a secondary click does: the active tab stays.
        Clicked(x, y, imTabs.value(index), index);
    else
        imTabBarClick(x, y);
    return !IsContextualClick();
}

void imTabBar::onPaint(Graphics& g)
{
    imUI::BoxTitleBar(g, {0, 0, Width(), Height()});
    g.SetFontSize(imTabBarCaptionTextSize);
    // The scroll stays in range as the room changes.
    if (const int last = std::max(int(imTabs.size()) - tabsInView(), 0); m_firstShown > last || !scrollsTabs())
        m_firstShown = scrollsTabs() ? last : 0;
    // Worked out once for the whole bar, as each caption's form depends on the others, and after
    // the font size is set, as the captions are measured with g.
    const QStringList captions = captionsShown(g);
    for (int index = 0; index < imTabs.size(); ++index)
        if (!scrollsTabs() || (tabBounds(index).left() >= 0 && tabBounds(index).right() < roomForTabs()))
            paintTab(g, index, captions.value(index));
    if (scrollsTabs())
        paintArrows(g);
    DesktopCanvas::onPaint(g);
}

void imTabBar::paintTab(Graphics& g, int index, const QString& caption) const
{
    const bool isActive = index == imTabsActiveIndex;
    const QRect tab = tabBounds(index);
    // This column is the first of the next tab. The active tab's background covers it too, so no
    // line shows at its right end.
    const QRect separator(tab.left() + tab.width(), 0, 1, tab.height());
    imUI::BoxTitleBarInverse(g, isActive ? tab.united(separator) : separator);

    int captionLeft = tab.left() + kCaptionMargin;
    if (const auto light = index < std::ssize(imTabsMarked) ? pictureOf(imTabsMarked[index]) : nullptr) {
        g.DrawPicture(light, tab.left() + kMarkOffset.x(), kMarkOffset.y());
        captionLeft = tab.left() + kMarkOffset.x() + kMarkSize + kCaptionMargin;
    }

    g.SetDrawingColor(isActive ? imTabBarFontsColor : inactiveCaptionColor());
    // Kept at 1 or more, because a narrow tab with a light can leave its caption less than
    // nothing.
    const int room = std::max(captionRoom(index), 1);
    const double margin = std::max((room - g.TextWidth(caption)) / 2, 0.0);
    const double baseLine = (Height() - g.TextHeight()) / 2 + g.FontAscent();
    g.DrawText(caption, captionLeft + int(margin), int(baseLine), room, true);
}

void imTabBar::paintArrows(Graphics& g) const
{
    const int left = roomForTabs();
    imUI::BoxTitleBarInverse(g, {left, 0, 1, Height()});
    const int middle = Height() / 2;
    for (const int direction : {-1, 1}) {
        const int centre = left + (direction < 0 ? kArrowWidth / 2 : kArrowWidth + kArrowWidth / 2);
        const bool usable = direction < 0 ? m_firstShown > 0 : m_firstShown < int(imTabs.size()) - tabsInView();
        g.SetDrawingColor(usable ? inactiveCaptionColor() : QColor(0x999999));
        // Four upright lines, reaching 0 to 3 points above and below the middle, form a triangle
        // whose tip points in the scroll direction.
        for (int step = 0; step < 4; ++step)
            g.DrawLine(centre + direction * (2 - step), middle - step, centre + direction * (2 - step), middle + step);
    }
}

int imTabBar::captionRoom(int index) const
{
    const bool lit = index >= 0 && index < std::ssize(imTabsMarked) && imTabsMarked[index] != Mark::none;
    // Must agree with where paintTab() starts the caption: a lit tab 80 wide leaves 80 - 4 - 21 =
    // 55, from 23 to 78, with the margin of 2 after it.
    return imTabWidth - 2 * kCaptionMargin - (lit ? kMarkOffset.x() + kMarkSize : 0);
}

bool imTabBar::captionsFit(const QStringList& captions, Graphics& g) const
{
    for (int index = 0; index < captions.size(); ++index)
        if (g.TextWidth(captions[index]) > captionRoom(index))
            return false;
    return true;
}

QStringList imTabBar::captionsShown(Graphics& g) const
{
    if (captionsFit(imTabs, g))
        return imTabs;
    QStringList shown;
    for (int index = 0; index < imTabs.size(); ++index)
        shown << shortCaption(index);
    if (captionsFit(shown, g))
        return shown;
    // Each is cut after as many letters as the others, one less than the shortest has, so that none stands whole
    // beside the others cut: "ADD…", "EVE…", "INF…" where they read "ADDR…", "EVEN…", "INFO".
    qsizetype shortest = std::numeric_limits<qsizetype>::max();
    for (const QString& caption : shown)
        shortest = std::min(shortest, caption.size());
    // Each round cuts from these whole words, not from the last round's result, which already ends
    // in an ellipsis.
    const QStringList words = shown;
    // Takes one letter less each round until all captions fit. It ends at one letter even if that
    // is still too wide.
    for (qsizetype letters = std::max<qsizetype>(shortest - 1, 1); letters >= 1; --letters) {
        for (int index = 0; index < shown.size(); ++index) {
            QString cut = words[index].left(letters);
            // Keeps a blank from standing before the ellipsis.
            while (cut.endsWith(' '))
                cut.chop(1);
            shown[index] = cut + QChar(0x2026);
        }
        if (captionsFit(shown, g))
            break;
    }
    return shown;
}

QString imTabBar::captionShown(int index, Graphics& g) const
{
    return captionsShown(g).value(index);
}

QString imTabBar::shortCaption(int index) const
{
    const QString caption = imTabs.value(index);
    // A lone caption would agree with itself and lose every word but its last.
    if (imTabs.size() < 2)
        return caption;
    // The words up to the last blank before which all the captions agree, and that leave each a word of its own.
    qsizetype shared = 0;
    // For "LINKED EVENTS" beside "LINKED INFO" the blank is at 6, both begin with the same 7
    // characters and go on after them, so shared becomes 7 and "EVENTS" is left. The blank is part
    // of the comparison, so "NEW ITEM" shares nothing with "NEWS".
    for (qsizetype blank = caption.indexOf(' '); blank > 0; blank = caption.indexOf(' ', blank + 1)) {
        const QStringView words = QStringView(caption).left(blank + 1);
        if (!std::ranges::all_of(
                imTabs, [&](const QString& tab) { return tab.startsWith(words) && tab.size() > words.size(); }))
            break;
        shared = blank + 1;
    }
    return caption.mid(shared);
}
