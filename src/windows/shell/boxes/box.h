// What the boxes of the main window share. A box arranges its controls and looks after its own display; what a click, a
// key or a drag in one of its lists or trees means is for the owner to say, who connects to their events directly.
//
// A box keeps no contextual menu: a menu lives for one click only.
#pragma once

#include "core/modules.h"
#include "platform/ui/window/container.h"

#include <optional>

class DesktopCanvas;
class DesktopListBox;
class imTabBar;

class Box : public DesktopContainer {
public:
    // Also the height of a tab bar.
    static constexpr int imTitleBarHeight = 20;

    // A disabled box lies under a dark veil and takes no input.
    void imSetEnabled(bool enabled);

    QRect barBounds() const { return {0, 0, Width(), imTitleBarHeight}; }
    QRect contentBounds() const { return {0, imTitleBarHeight, Width(), Height() - imTitleBarHeight}; }

protected:
    using DesktopContainer::DesktopContainer;

    // The font of the program's lists, and no focus ring.
    static void setListLook(DesktopControl& list);
    // A secondary click, or a press while the Control key is held: both ask for a contextual menu.
    static bool isContextualPress();

private:
    Ref<DesktopCanvas> imCanvasDimm;
};

// A box with one tab and one list for each module. The active module is that of the active tab.
class ModuleTabBox : public Box {
public:
    // Makes a tab for each module that is available, and activates the first. The box does it when it opens.
    void fillTabs();
    // Nothing for a module without a tab, and for an index without one.
    std::optional<int> tabOf(imModul module) const;
    std::optional<imModul> moduleOfTab(int index) const;

    imModul imGetActiveModul() const;
    // "adr", "address" and "addresses".
    const QString& imGetActiveModulAlias() const { return moduleInfo(imGetActiveModul()).code; }
    const QString& imGetActiveModulName() const { return moduleInfo(imGetActiveModul()).word; }
    const QString& imGetActiveTableName() const { return moduleInfo(imGetActiveModul()).table; }

    Ref<imTabBar> imTabBar1;

    // A plain press on a tab, which is the active one by then.
    Event<void(int index)> TabClick;
    // Anywhere on the tab bar; the active tab stays.
    Event<void(int x, int y)> TabClickedContextual;
    // The list's MouseDown reaches no other handler then.
    Event<void(int x, int y, imModul module)> imListBoxHeaderContextualClick;

    void onOpening() override;

protected:
    using Box::Box;

    virtual QString tabCaption(imModul module) const = 0;
    // Tabs of that width, narrower where the box is too narrow for all of them beside `reserved` points at its right,
    // so that no tab lies out of reach. With `wholeCaptions` a tab is never narrower than the longest caption needs,
    // and the bar scrolls its tabs where they do not all fit.
    void addTabBar(int tabWidth, int reserved = 0, bool wholeCaptions = false);
    // Another width at the tabs' right, as for a control that is shown there only at times.
    void reserveBesideTabs(int reserved);
    // What a control at the tabs' right leaves them at least, so that one whole tab and the arrows that scroll the
    // others stay beside it; 0 where the tabs may narrow.
    int leastRoomForTabs() const;
    void setUpList(DesktopListBox& list, imModul module);

private:
    void fitTabs();

    // By tab. Captions would not do: two of them may be translated alike.
    QList<imModul> m_tabModules;
    int m_tabWidth = 0;
    int m_reservedForTabs = 0;
    bool m_wholeCaptions = false;
};
