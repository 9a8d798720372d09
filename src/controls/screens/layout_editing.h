// What the designed screens and their overlays ask of the layout editor, which stands on the windows floor above them:
// the editor (windows/layout_editor/) implements this class and installs itself at start-up. Without it nothing is
// being designed: the history is never busy, and an overlay does nothing with the mouse and the keys.
#pragma once

#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <QString>

class DesktopMenuItem;
class Graphics;
class LayoutOverlay;
class ScreenWindow;

namespace imUI {
class imField;
}

class LayoutEditing {
public:
    virtual ~LayoutEditing() = default;

    // The layout history, for the write-back of a single field (imUI::imField::UpdateScreenFields). While it is busy,
    // a restore is queued or runs, and nothing may change the layout memory.
    virtual bool historyBusy() const = 0;
    // The layout memory was changed and committed; the history records it after the event.
    virtual void layoutChanged() = 0;
    // A write into the layout memory failed: the history can no longer be trusted.
    virtual void layoutWriteFailed() = 0;
    virtual void commitLayoutMemory() = 0;
    // Gives a panel box, group box or tab panel a new name, which the fields inside follow, as one undoable step.
    // False if it was refused or failed, which the user has been told.
    virtual bool renameContainer(imUI::imField& container, const QString& newName) = 0;
    // Undo (false) and Redo (true) of the Edit menu, which in layout mode move through the history.
    virtual bool historyCanStep(bool forward) const = 0;
    virtual void historyStep(bool forward) = 0;

    // The events of an overlay, each answering as that event does (True takes the press, swallows the key, shows the
    // menu, handles the item).
    virtual bool overlayMouseDown(LayoutOverlay& overlay, int x, int y) = 0;
    virtual void overlayMouseDrag(LayoutOverlay& overlay, int x, int y) = 0;
    virtual void overlayMouseUp(LayoutOverlay& overlay, int x, int y) = 0;
    virtual bool overlayKeyDown(LayoutOverlay& overlay, const QString& key) = 0;
    virtual void overlayKeyUp(LayoutOverlay&, const QString&) {}
    virtual void overlayFocusLost(LayoutOverlay& overlay) = 0;
    virtual bool overlayContextualMenu(LayoutOverlay& overlay, DesktopMenuItem& base) = 0;
    virtual bool overlayMenuItemChosen(LayoutOverlay& overlay, const DesktopMenuItem& item) = 0;
    // Before the overlay closes its field's control.
    virtual void overlayClosing(LayoutOverlay& overlay) = 0;
    // True if the editor has painted the overlay itself, as it paints the preview of a field that is dragged into
    // another container.
    virtual bool overlayPaint(LayoutOverlay& overlay, Graphics& g) = 0;
    // While the window's screen is designed, the selected overlay whose menu the keyboard's menu key opens: the one
    // with the focus if it is selected, else the first that is selected; nil if none is, or the screen is not being
    // designed.
    virtual Ref<LayoutOverlay> selectedOverlay(const ScreenWindow& /*window*/) const { return nullptr; }

    // The word by which the editor names the field's kind of control, as its property sheet is headed ("Separator");
    // empty for a kind that it has no sheet for.
    virtual QString kindOf(const imUI::imField& /*field*/) const { return {}; }

    // In layout mode, after the data box has shown another module's page: the frames over the fields of its screen.
    virtual void showOverlays() = 0;
    // The editor, once installed.
    static constexpr HookedObject<"LayoutEditing::current", LayoutEditing> current{};
};
