// What the rooms below the layout editor ask of it: the property list of layout mode, for the link window and the main
// window's folder box, and for the link window to be designed its toolbox, a drop from the toolbox, the selection band
// and a container's own selection, and the history's state for its Save button and Edit menu. The layout editor
// installs itself at start-up (installProgramWindows); without it there is no toolbox and no property list, and
// nothing is being designed.
#pragma once

#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <QPoint>
#include <QString>

class DesktopListBox;
class DesktopMenuItem;
class DragItem;
class ControlHost;
class FieldControl;
class ScreenWindow;
class imLayoutControls;
class imSettingsListbox;
struct ControlDesign;

class LayoutTools {
public:
    virtual ~LayoutTools() = default;

    // Gives the toolbox list its columns, painting and dragging, and fills it.
    virtual Ref<imLayoutControls> attachToolbox(DesktopListBox& list) = 0;
    // Adds the property list to `host`, and keeps it in `kept`, where the editor finds it; the list, as a list box.
    virtual Ref<DesktopListBox> addPropertyList(ControlHost& host, const ControlDesign& design,
                                                Ref<imSettingsListbox>& kept) = 0;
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
    static constexpr HookedObject<"LayoutTools::current", LayoutTools> current{};
};
