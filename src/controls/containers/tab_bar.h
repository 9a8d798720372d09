// The program's own row of tabs, all of one width. It can switch a page panel along with its active tab.
#pragma once

#include "platform/ui/controls/canvas.h"

#include <QColor>
#include <QStringList>

class DesktopPagePanel;

class imTabBar : public DesktopCanvas {
public:
    // The light at the left of a tab.
    enum class Mark { none, grey, yellow, green };

    imTabBar();

    // Changing these does not repaint.
    QStringList imTabs;
    // By tab; a tab without an entry has no light.
    std::vector<Mark> imTabsMarked;
    int imTabsActiveIndex = 0;
    int imTabWidth = 50;
    int imTabBarCaptionTextSize = 10;
    QColor imTabBarFontsColor = Qt::black;
    WeakRef<DesktopPagePanel> myPagePanel;
    // The points at the bar's left that its tabs may take, as when a control lies on its right end; below 0 the whole
    // bar. Tabs that are too many for them keep their width: two arrows at the end of that room scroll them.
    int imTabsRoom = -1;

    // Two arrows at the end of the room for the tabs, while they scroll.
    static constexpr int kArrowsWidth = 32;

    // Makes the tabs as wide as the longest caption needs.
    void fitTabWidth(int padding = 16);
    int captionsWidth(int padding = 16) const;
    // Lights the tab; imSetPage also shows its page, and ignores an index without a tab.
    void imSetTab(int index);
    void imSetPage(int index);
    // The number of tabs if no caption matches; 0 for an empty caption.
    int imGetTabIndex(const QString& caption) const;
    // Empty if no tab is active.
    QString imGetActiveTabTitle() const { return imTabs.value(imTabsActiveIndex); }
    // Where the tab lies, out of the bar's room while it is scrolled out of view.
    QRect tabBounds(int index) const;
    bool scrollsTabs() const;
    // The first tab in view; an arrow's press moves it by one tab, and a tab made active is scrolled into view.
    int firstTabShown() const { return m_firstShown; }
    void scrollTabs(int by);
    // The points that the tab leaves its caption: its width less its light and a margin at each end.
    int captionRoom(int index) const;
    // What the tab shows of its caption, drawn with g's font. Where a caption of the bar does not fit its tab whole,
    // every tab leaves out the words that all the captions begin with, which tell no tab from another ("LINKED" of
    // "LINKED EVENTS" beside "LINKED INFO"), so that the bar reads alike; where one of those does not fit either,
    // every caption is cut after as many letters as the others, and ends in an ellipsis.
    QString captionShown(int index, Graphics& g) const;
    QStringList captionsShown(Graphics& g) const;
    // Acts as a plain click at that point would.
    void imTabBarClick(int x, int y);
    // How a page turned to is told: see announceTurnedPage().
    enum class Told { onceRead, atOnce };
    // The bar takes no focus, so its window hands it the keys: Ctrl+Page Down and Ctrl+Page Up pick the next and the
    // previous tab, round the end, as a click on it would. False for any other key, which the window keeps.
    bool turnPage(const QString& key, Told told = Told::onceRead);
    // The tab that such a key would pick; -1 for any other key.
    int pageTurnedToBy(const QString& key) const;
    // Tells the desktop's assistive tools the page that the keys turned to, or that its window opens on, after the
    // field in it that takes the focus (the page is no control that the focus passes). Once read: after what the
    // window that opens, or a page built as it is first shown, tells. At once: right after the focus, for a page of a
    // window that is open and whose pages are built, which tells little more.
    void announceTurnedPage(Told told = Told::onceRead) const;

    // A plain click has made the tab the active one; a contextual click leaves that as it was, and goes on to the
    // contextual menu.
    Event<void(int x, int y, const QString& caption, int index)> Clicked;
    Event<void(int x, int y)> ClickedNoTab;

    void onOpening() override;
    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;

    // Its tabs are page tabs, which the tools' action picks as a click does.
    AccessibleRole accessibleRole() const override { return AccessibleRole::PageTabList; }
    std::vector<AccessiblePart> accessibleParts() const override;
    void pressAccessiblePart(int index) override;

private:
    int tabAt(int x, int y) const;
    int room() const;
    int roomForTabs() const;
    int tabsInView() const;
    void showTab(int index);
    void paintArrows(Graphics& g) const;

    // Whether each tab has room for its caption of these.
    bool captionsFit(const QStringList& captions, Graphics& g) const;
    QString shortCaption(int index) const;

    int m_firstShown = 0;
    void paintTab(Graphics& g, int index, const QString& caption) const;
};
