// A control that the program paints. What it leaves unpainted shows the controls beneath, yet it takes the mouse in
// its whole rectangle. A disabled canvas still paints, and lets the mouse through.
#pragma once

#include "platform/ui/controls/control.h"

class PaintedWidget;
class Picture;
class QPainter;

class DesktopCanvas : public DesktopControl {
public:
    DesktopCanvas();

    // Drawn at the top left, before Paint.
    Ref<Picture> Backdrop() const { return m_backdrop; }
    void SetBackdrop(const Ref<Picture>& picture);
    // Whether Tab and an unclaimed click give it the focus. SetFocus works without.
    bool AllowFocus() const;
    void SetAllowFocus(bool allow);
    // For frames and decorations over live controls: the mouse goes to what lies beneath, and only the contextual menu
    // is still asked of the canvas.
    void SetPassesMouse(bool passes);
    // Keeps the canvas from the desktop's assistive tools, as one beneath other controls that draws nothing and takes
    // only the presses that pass them: the tools, which seek what lies at a point among the controls in their order,
    // would find it in place of what lies above it.
    void SetHiddenFromTools(bool hidden);
    bool hiddenFromTools() const { return m_hiddenFromTools; }
    // Offers the canvas to the tools only while it is shown, as an aid of a mode that lies over other controls: hidden,
    // it is none of its parent's children to them, and its hiding and showing tell them nothing, where a few tens of
    // such aids that go at once each told a screen reader so ahead of the keys typed meanwhile.
    void SetOfferedToToolsOnlyWhileShown(bool onlyWhileShown) { m_offeredOnlyWhileShown = onlyWhileShown; }
    bool offeredToToolsOnlyWhileShown() const { return m_offeredOnlyWhileShown; }

    Event<void(Graphics& g)> Paint;
    Event<void(int x, int y)> DoublePressed;

    virtual void onPaint(Graphics& g) { Paint(g); }
    virtual void onDoublePressed(int x, int y) { DoublePressed(x, y); }

protected:
    // For a subclass with a widget of its own, painted as this canvas paints.
    DesktopCanvas(PaintedWidget* widget, Behaviour behaviour);

    void showUsable(bool usable) override;
    void doubleClicked(int x, int y) override { onDoublePressed(x, y); }
    MouseRole mouseRole() const override;
    bool isDisabledBy(const DesktopControl& ancestor) const override;

private:
    void paint(QPainter& painter);

    Ref<Picture> m_backdrop;
    bool m_passesMouse = false;
    bool m_hiddenFromTools = false;
    bool m_offeredOnlyWhileShown = false;
};

// A canvas that draws a button. The tools read it as a push button, named by its help tag where nothing else names
// it. Tab reaches it, while a click leaves the focus where it is, as in a field being filled; Space, Return and Enter
// press it, and so do the tools, as a click in its middle does. While it has the focus it shows a ring.
class DesktopCanvasButton : public DesktopCanvas {
public:
    DesktopCanvasButton();

    void onPaint(Graphics& g) override;
    bool onKeyDown(const QString& key) override;
    void onFocusReceived() override;
    void onFocusLost() override;

    AccessibleRole accessibleRole() const override { return AccessibleRole::PushButton; }
    void pressAccessiblePart(int) override;

protected:
    QString ownAccessibleName() const override { return Tooltip(); }

private:
    // A press in the middle and, where MouseDown claims it, the release there.
    void press();
};
