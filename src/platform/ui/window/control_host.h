// What windows and containers have in common: they own controls. A fixed window lists them as a table of members:
//
//     Ref<DesktopPagePanel> pages = add<DesktopPagePanel>({"pages", {0, 0, 400, 260}, Lock::All});
//     Ref<DesktopLabel> hint = add<DesktopLabel>({"hint", {20, 14, 360, 20}, Lock::LTR, "Name:", pages, 1});
//     Ref<DesktopButton> ok = add<DesktopButton>({"ok", {300, 266, 80, 20}, Lock::RB, "OK"});
//
// and connects their events in its constructor. The order of the table is the order of stacking, opening and tabbing.
#pragma once

#include "platform/ui/controls/control.h"

#include <QColor>

class Picture;
class QPainter;

struct ControlDesign {
    QString name = {};
    QRect bounds = {}; // in the owner's coordinates, also under a parent
    Lock locks = Lock::LT;
    QString text = {}; // the caption or content; the rows of a pop-up or the tabs of a tab panel, one a line
    Ref<DesktopControl> parent = {};
    int page = 0;
    QString tooltip = {};
    bool visible = true;
    bool enabled = true;
    int tabIndex = -1; // -1 follows the order of creation
};

class ControlHost : public DesktopControl {
public:
    ~ControlHost() override;

    // Makes a control or container on this host. It opens with the host, or at once if the host is open.
    template <class Control, class... Arguments>
    Ref<Control> add(const ControlDesign& design, Arguments&&... arguments)
    {
        const auto control = makeRef<Control>(std::forward<Arguments>(arguments)...);
        adopt(control, design);
        openIfDue(*control);
        return control;
    }

    // Every control that it owns, whatever the Parent, in the order of creation.
    int ControlCount() const { return int(m_controls.size()); }
    Ref<DesktopControl> ControlAt(int index) const;
    // A copy, so that controls may be made and closed during a walk.
    std::vector<Ref<DesktopControl>> Controls() const { return m_controls; }
    template <class Control>
    std::vector<Ref<Control>> controlsOf() const
    {
        std::vector<Ref<Control>> found;
        for (const auto& control : m_controls)
            if (auto match = control.template as<Control>())
                found.push_back(std::move(match));
        return found;
    }
    // Ignores case; nil if there is none. The index picks a member of a control set.
    Ref<DesktopControl> ControlByName(const QString& name, int index = -1) const;
    // The control inside it that has the focus, at any depth, or nil.
    Ref<DesktopControl> Focus() const;

    // An invalid colour, the default, lets the theme's background or what lies beneath show.
    QColor BackgroundColor() const { return m_background; }
    void SetBackgroundColor(const QColor& color);
    Ref<Picture> Backdrop() const { return m_backdrop; }
    void SetBackdrop(const Ref<Picture>& picture);

    // Beneath the controls.
    Event<void(Graphics& g)> Paint;
    // Both follow every change of size, from code too, once the locked controls have followed.
    Event<void()> Resizing;
    Event<void()> Resized;
    Event<void(int x, int y)> DoublePressed;

    virtual void onPaint(Graphics& g) { Paint(g); }
    virtual void onResizing() { Resizing(); }
    virtual void onResized() { Resized(); }
    virtual void onDoublePressed(int x, int y) { DoublePressed(x, y); }

protected:
    ControlHost();

    void sizeChanged() override;
    void showUsable(bool usable) override;
    void doubleClicked(int x, int y) override { onDoublePressed(x, y); }

private:
    friend class DesktopControl;
    friend class DesktopContainer;
    friend class DesktopWindow;
    friend class ControlSetBase;
    friend class ToolbarStrip;

    void adopt(const Ref<DesktopControl>& control, const ControlDesign& design, int index = -1);
    void openIfDue(DesktopControl& control);
    void release(const DesktopControl& control);
    void raiseOpening() override;
    void closeContents() override;
    void paint(QPainter& painter);
    // What the host draws of its own, over its background and under everything else.
    virtual void paintBeneath(Graphics&) {}

    std::vector<Ref<DesktopControl>> m_controls;
    QColor m_background;
    Ref<Picture> m_backdrop;
};
