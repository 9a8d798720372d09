// What the link window, which stands below the layout editor, asks of it to be designed: its toolbox and property list,
// a drop from the toolbox, the selection band and a container's own selection, and the history's state for its Save
// button and Edit menu. The layout editor installs itself at start-up (installLayoutEditing); without it the window
// has no toolbox and no property list, and nothing is being designed.
#pragma once

#include "platform/base/ref.h"

#include <QPoint>
#include <QString>

class DesktopListBox;
class DesktopMenuItem;
class DragItem;
class FieldControl;
class LinkWindowFace;
class ScreenWindow;
class imLayoutControls;
struct ControlDesign;

class LinkLayoutTools {
public:
    virtual ~LinkLayoutTools() = default;

    // Gives the toolbox list its columns, painting and dragging, and fills it.
    virtual Ref<imLayoutControls> attachToolbox(DesktopListBox& list) = 0;
    // Adds the property list to the window, which keeps it as its imSettingsListbox1; the list, as a list box.
    virtual Ref<DesktopListBox> addPropertyList(LinkWindowFace& window, const ControlDesign& design) = 0;
    // A control type dragged from the toolbox onto page `page` of the window's screen.
    virtual void dropToolboxEntry(DragItem& drag, int action, int page, const QString& containerName) = 0;
    virtual void selectContainerItself(FieldControl& container) = 0;
    // The band that selects the fields it touches.
    virtual void bandPress(ScreenWindow& window, QPoint point, bool shift) = 0;
    virtual void bandDrag(ScreenWindow& window, QPoint point) = 0;
    virtual void bandRelease(ScreenWindow& window) = 0;
    // Whether there is a changed layout to save, and the Edit menu's items of the history.
    virtual bool historyCanSave() const = 0;
    virtual void enableHistoryItems(const DesktopMenuItem& menuBar) const = 0;

    // The editor, once installed.
    static inline LinkLayoutTools* current = nullptr;
};
