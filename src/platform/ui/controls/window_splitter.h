// A bar that the user drags to resize the controls on its two sides, and that can dock at either edge of its owner.
// It is horizontal when it is wider than high. "Before" is above or to the left. The bars of a window are no stops of
// its Tab round: F8 takes the focus to them in turn (Shift+F8 back), the arrow keys move the one that has it, and
// Escape or Tab gives the focus back to where it was before the first F8.
#pragma once

#include "platform/ui/controls/control.h"

#include <optional>
#include <vector>

class DesktopWindowSplitter : public DesktopControl {
public:
    enum class DoubleClickActions { None = 0, DockBefore = 1, DockAfter = 2 };

    DesktopWindowSplitter();

    // The control's near edge follows the bar, and its far edge stays.
    void AddControl(const Ref<DesktopControl>& control, bool before);
    void RemoveControl(const Ref<DesktopControl>& control);

    // Left or Top. Setting it takes the attached controls along (SetLeft and SetTop move only the bar) and raises
    // nothing; on a docked splitter it says where Undock opens.
    int Position() const;
    void SetPosition(int position);

    // The room that the bar leaves at the owner's edges, also when it is docked.
    int MinBeforeArea = 0;
    int MinAfterArea = 0;
    // Whether dragging the bar nearer to an edge than the size docks it there.
    bool DockBefore = false;
    bool DockAfter = false;
    int DockBeforeSize = 40;
    int DockAfterSize = 40;
    // A double click on a docked splitter undocks it instead.
    DoubleClickActions DoubleClickAction = DoubleClickActions::None;

    bool IsDocked() const { return m_dockedBefore.has_value(); }
    // Where the bar stands between its owner's edges, from 0 to 100, as the assistive tools are told.
    int placeInPercent() const;
    // They raise their events only when the state changes.
    void Dock(bool before);
    void Undock();

    // The user has moved the bar by so much.
    Event<void(int deltaX, int deltaY)> SplitterMoved;
    Event<void(bool before)> Docked;
    Event<void(bool before)> Undocked;
    Event<void(Graphics& g)> Paint;

    virtual void onSplitterMoved(int deltaX, int deltaY) { SplitterMoved(deltaX, deltaY); }
    virtual void onDocked(bool before) { Docked(before); }
    virtual void onUndocked(bool before) { Undocked(before); }
    virtual void onPaint(Graphics& g) { Paint(g); }

    // F8 in the window: the focus goes to its next bar that can be used, after the one that has it or else the first;
    // false where the window has none.
    static bool focusNextIn(DesktopWindow& window, bool backwards);

protected:
    void sizeChanged() override;
    bool onKeyDown(const QString& key) override;
    void onKeyUp(const QString& key) override;

private:
    friend class SplitterBar;

    struct Attachment {
        WeakRef<DesktopControl> control;
        bool before;
    };

    bool isHorizontal() const { return m_horizontal; }
    int ownerExtent() const;
    int limit(bool before) const;
    std::optional<bool> dockingSide(int position) const;
    void rememberOpenPosition(int position);
    int openPosition() const;
    void moveTo(int position);
    void setDocked(std::optional<bool> side);
    void dragTo(int position);
    void toggleDocking();
    void giveFocusBack();

    std::vector<Attachment> m_attachments;
    std::optional<bool> m_dockedBefore;
    std::optional<int> m_openPosition;
    bool m_horizontal = false;
    // Where the focus was before F8 brought it to the bars, and goes back to.
    WeakRef<DesktopControl> m_focusCameFrom;
    // Escape or Tab was pressed here: the focus goes back as it is let go.
    bool m_leaving = false;
};
