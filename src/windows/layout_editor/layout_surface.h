// What layout mode needs of the main window's data box, in which it lays out the main window's screens, beside what
// every ScreenWindow offers (its fields, overlays and mark of a change): the module shown, the guides, the lines of
// the minimum size, the scroll position and the tabs, and the window's own arrangement for the mode. The main window
// installs it at start-up (installProgramWindows); a call while there is no main window fails as an unset hook does,
// by the name "Main::WindowMain" (UnsetHookException), except where an empty answer is noted.
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class LayoutSurface {
public:
    virtual ~LayoutSurface() = default;

    // The module whose screens the data box shows: the module, its screen's word ("address") and its table.
    virtual imModul shownModule() const = 0;
    virtual QString shownScreen() const = 0;
    virtual QString shownTable() const = 0;
    // Where the screen shows, in the window's coordinates; empty without a main window.
    virtual QRect viewport() const = 0;
    // The height of the tabs above the screens, which a new panel box is placed below.
    virtual int tabsHeight() const = 0;

    // The guides at their positions in the screen, as stored with the layout; read again from the layout; taken away.
    virtual QString guidePositions(Qt::Orientation orientation) const = 0;
    virtual void loadGuides() = 0;
    virtual void removeGuides() = 0;

    // The data box's minimum size, which its two lines set in layout mode; the lines are there for the mode only.
    virtual QSize minimumSize() const = 0;
    virtual void setMinimumSize(QSize size) = 0;
    virtual void showMinimumSizeLines(bool shown) = 0;
    // While named, the screens are known to the desktop's assistive tools by the title of the module shown, which
    // they read as the keyboard comes to the screen being designed.
    virtual void nameScreens(bool named) = 0;

    // How far the screens are scrolled; the scroll bars that the fields placed now need; the widths that the detail
    // screens keep for their fields forgotten, before the screens are made again.
    virtual QPoint scrollPosition() const = 0;
    virtual void setScrollPosition(QPoint position) = 0;
    virtual void fitScrollBars() = 0;
    virtual void resetDetailWidths() = 0;
    // Paints the screens again at once, after an overlay was closed.
    virtual void repaintScreens() = 0;

    // The window for the mode: the toolbox on the left, the property list on the right, the data box between them;
    // the menus that the mode takes away, for the main window's screens or the link window's, and back.
    virtual void arrangeForLayoutMode() = 0;
    virtual void showMenus(bool show) = 0;
    virtual void showLinkMenus(bool show) = 0;
    // After the mode: the tabs take the mouse again; the screens are emptied, to be built anew.
    virtual void enableTabs() = 0;
    virtual void clearScreens() = 0;

    static constexpr HookedObject<"LayoutSurface::current", LayoutSurface> current{};
};
