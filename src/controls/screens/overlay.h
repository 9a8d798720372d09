// The transparent canvas that lies over each field in layout mode, with the selection frame and its eight handles.
// Every field has one, hidden outside layout mode. Closing an overlay closes its field's control. What the mouse and
// the keys do on it is the layout editor's (LayoutEditing, layout_editing.h).
#pragma once

#include "platform/ui/controls/canvas.h"

#include <QColor>
#include <QPoint>

namespace imUI {
class imField;
}

class LayoutOverlay : public DesktopCanvas {
public:
    // How far an overlay reaches beyond its control on every side, and the size of a handle.
    static constexpr int kMargin = 7;

    enum class Handle { none, topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

    Ref<imUI::imField> fld;
    WeakRef<DesktopControl> childControl;
    // "imOV_" and the field's name.
    QString imName;
    QString GUID;
    QString imModul;
    QString ParentName;
    QString WindowName;
    bool SysRequired = false;
    bool IsListField = false;
    // Shown by the information menu only.
    bool ChildEnabled = false;
    // False while the field lies on a page that is not shown.
    bool IsOnTopPanel = true;
    Handle DraggingHandle = Handle::none;
    // The pointer at the last press, on the screen; and during a gesture, in the overlay's own coordinates.
    QPoint LastMouseDown;
    QPoint lastDrag;

    // Takes the field's names and lies down over its control.
    void cover(const Ref<imUI::imField>& field);
    // Takes the control's parent, page and place again.
    void followControl();
    static QString nameFor(const QString& screenFieldName) { return "imOV_" + screenFieldName; }

    bool Selected() const { return m_selected; }
    // Selecting also takes the focus, so that the keys come here; deselecting leaves it where it is.
    void SetSelected(bool selected);
    // The mouse has been released on it once; only then can it be dragged, which the frame's colour shows.
    bool IsSecondClick() const { return m_secondClick; }
    void SetIsSecondClick(bool secondClick);

    // Sets DraggingHandle by a point of the overlay.
    void CheckDragHandle(int x, int y);

    QString designedName() const override { return imName; }
    void onPaint(Graphics& g) override;
    void onClosing() override;
    bool onMouseDown(int x, int y) override;
    void onMouseDrag(int x, int y) override;
    void onMouseUp(int x, int y) override;
    bool onKeyDown(const QString& key) override;
    void onKeyUp(const QString& key) override;
    void onFocusLost() override;
    bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y) override;
    bool onContextualMenuItemSelected(DesktopMenuItem& item) override;
    // The desktop's assistive tools read a selected overlay, which has the focus, as the field that it stands for.
    AccessibleRole accessibleRole() const override { return AccessibleRole::Grouping; }

protected:
    LayoutOverlay();

    QString ownAccessibleName() const override;

    virtual QColor frameColor() const = 0;
    virtual bool takesFocusWhenSelected() const { return true; }

private:
    QPoint cornerOf(Handle handle) const;
    void DrawHandles(Graphics& g) const;

    bool m_selected = false;
    bool m_secondClick = false;
};

// Over an ordinary field, a group box or a tab panel.
class imOverlay : public LayoutOverlay {
protected:
    QColor frameColor() const override;
};

// Over a panel box or a resubmission box.
class imContainerOverlay : public LayoutOverlay {
protected:
    QColor frameColor() const override;
    bool takesFocusWhenSelected() const override;
};
