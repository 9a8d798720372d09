// DesktopControl is the base of every control, and of containers and windows too: geometry, state, the mouse, key,
// focus, menu and drag events, and the protected interface by which a subclass supplies its widget.
//
// Left and Top count from the window or container that owns the control, whatever its Parent. Mouse coordinates count
// from the control. A closed control stays readable for as long as it is referenced, but raises no more events.
#pragma once

#include "platform/base/event.h"
#include "platform/base/guard.h"
#include "platform/base/ref.h"
#include "platform/ui/accessibility/accessible_part.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/menus/menu_name.h"

#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class ControlHost;
class DesktopMenuItem;
class DesktopWindow;
class DragItem;
class Graphics;
class QKeyEvent;
class QWidget;

// The edges of its parent from which a control keeps its distance. `Lock::LTR` is left, top and right.
enum class Lock {
    None = 0,
    L = 1,
    T = 2,
    R = 4,
    B = 8,
    LT = L | T,
    LB = L | B,
    TR = T | R,
    RB = R | B,
    LTR = LT | R,
    LTB = LT | B,
    LRB = LB | R,
    TRB = TR | B,
    All = LT | RB,
};

enum class TextAlignments { Default = 0, Left = 1, Center = 2, Right = 3, Justified = 4 };
Qt::Alignment toQtAlignment(TextAlignments alignment);

// What a focused control does by itself for the menu items "EditUndo" to "EditSelectAll".
enum class EditCommand { Undo, Redo, Cut, Copy, Paste, Clear, SelectAll };

// Why the focus came to a control: the keys that move from field to field, Tab and Shift+Tab, whether the toolkit or a
// handler of the key moves it; or anything else, as a click, a window coming to the front or the program's own choice
// after a dialog or as a window opens. A view that scrolls follows only the keys, as the desktop's scroll areas do.
enum class FocusCause { program, keys };

class DesktopControl : public Object {
public:
    DesktopControl(const DesktopControl&) = delete;
    ~DesktopControl() override;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name);
    // The name that users know it by, where that is another: all members of a control set share one Name.
    virtual QString designedName() const { return m_name; }
    // The place in its control set, -1 outside of one.
    int Index() const { return m_index; }

    // The window or container that made the control, and the top-level window that shows it.
    Ref<ControlHost> Owner() const;
    Ref<DesktopWindow> Window() const;

    // The parent clips the control, takes it along when it moves, and hides and disables it with itself. Assigning one
    // keeps Left and Top and puts the control on top of its new siblings. Nil stands for the owner.
    Ref<DesktopControl> Parent() const;
    void SetParent(const Ref<DesktopControl>& parent);
    // The page, from 0, under a page or tab panel (-1 for all of them); under any other parent it is only stored.
    int PanelIndex() const { return m_panelIndex; }
    void SetPanelIndex(int page);

    int Left() const { return Bounds().x(); }
    int Top() const { return Bounds().y(); }
    int Width() const { return m_frame.width(); }
    int Height() const { return m_frame.height(); }
    QRect Bounds() const;
    void SetLeft(int left) { SetBounds({left, Top(), Width(), Height()}); }
    void SetTop(int top) { SetBounds({Left(), top, Width(), Height()}); }
    void SetWidth(int width) { SetBounds({Left(), Top(), width, Height()}); }
    void SetHeight(int height) { SetBounds({Left(), Top(), Width(), height}); }
    virtual void SetBounds(const QRect& bounds);
    // The top left corner in the content area of the top-level window, and on the screen.
    QPoint originInWindow() const;
    QPoint originOnScreen() const;
    // The pointer, relative to this control.
    int MouseX() const;
    int MouseY() const;

    bool LockLeft = true;
    bool LockTop = true;
    bool LockRight = false;
    bool LockBottom = false;
    void SetLocks(Lock locks);
    // A bar whose parts lie at its left, as a row of page tabs: placed at the top left of its window, where the
    // window's content scrolls sideways on a screen too small for it, it keeps to the left of the area in view, so that
    // each of its parts stays in sight while the fields at the right are. Elsewhere it scrolls with the content.
    bool KeepsInSightAcross = false;

    // The control's own flags, whatever the state of its parents.
    bool Visible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // With parents and pages taken into account, but not whether the window is shown.
    bool isShown() const;
    bool isUsable() const;
    // Usable, and in the active window.
    bool Active() const;

    // The help tag, which the desktop's assistive tools read as the description.
    const QString& Tooltip() const { return m_tooltip; }
    void SetTooltip(const QString& text);

    // What the desktop's assistive tools read. A name set here wins over a label and over what the control shows
    // itself; a description set here wins over the help tag. An empty text gives the place back to those.
    void SetAccessibleName(const QString& text);
    void SetAccessibleDescription(const QString& text);
    // Names the control by the text of `label`, kept in step while the label's text changes; the tools learn that
    // the one labels the other. A label of a group, as of radio buttons, labels each of them, which keeps its own name.
    enum class Labels { Control, Group };
    void SetAccessibleLabel(DesktopControl& label, Labels labels = Labels::Control);
    // The control that names this one, and those that this one names.
    DesktopControl* accessibleLabel() const;
    std::vector<DesktopControl*> accessiblyLabelled() const;
    // The name that the tools read: the one set, the label's text, or the control's own.
    QString accessibleName() const;
    QString accessibleDescription() const;
    MouseCursor Cursor() const { return m_cursor; }
    void SetMouseCursor(MouseCursor cursor);

    // Sizes are pixels; "System" and 0 are the application's font.
    const QString& FontName() const { return m_font.name; }
    double FontSize() const { return m_font.size; }
    bool Bold() const { return m_font.bold; }
    bool Italic() const { return m_font.italic; }
    bool Underline() const { return m_font.underline; }
    void SetFontName(const QString& name);
    void SetFontSize(double size);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    void SetUnderline(bool underline);

    // Tab visits the controls of a window or container by TabIndex, then in the order of their creation.
    int TabIndex = 0;
    bool AllowTabStop = true;
    bool AllowFocusRing() const { return m_allowFocusRing; }
    void SetAllowFocusRing(bool allow);
    // Raises FocusLost and FocusReceived before it returns. Does nothing on a hidden or disabled control.
    void SetFocus();
    bool HasFocus() const;

    // An immediate refresh paints before it returns, unless something is being painted already.
    void Refresh(bool immediately = false);
    void Refresh(const QRect& area, bool immediately = false);
    void DrawInto(Graphics& graphics, int x, int y);

    // Raises Closing, closes the children and leaves the owner. Safe within the control's own handlers, and twice.
    virtual void Close();
    bool isClosed() const { return m_closed; }

    struct AcceptedDrops {
        bool text = false;
        bool pictures = false;
        bool files = false;
        QStringList rawTypes;
    };
    void AcceptTextDrop() { m_acceptedDrops.text = true; }
    void AcceptPictureDrop() { m_acceptedDrops.pictures = true; }
    void AcceptFileDrop() { m_acceptedDrops.files = true; }
    void AcceptRawDataDrop(const QString& type) { m_acceptedDrops.rawTypes.append(type); }
    const AcceptedDrops& acceptedDrops() const { return m_acceptedDrops; }

    // Runs when a menu item of that name is chosen, from the bar or a pop-up; true ends the search for handlers.
    void AddMenuHandler(const MenuName& itemName, std::function<bool()> handler);
    bool hasMenuHandler(const MenuName& itemName) const;
    bool runMenuHandler(const MenuName& itemName);

    // Controls open in the order of their creation, then their container or window.
    Event<void()> Opening;
    Event<void()> Closing;
    // True claims the press, and MouseDrag and MouseUp follow. Otherwise the control acts on it, or the parent gets it.
    Event<bool(int x, int y)> MouseDown;
    Event<void(int x, int y)> MouseDrag;
    Event<void(int x, int y)> MouseUp;
    Event<void(int x, int y)> MouseMove;
    Event<void()> MouseEnter;
    Event<void()> MouseExit;
    // Deltas are lines, positive downwards and to the right. True consumes.
    Event<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;
    // Keys are one-character texts (see Keys in input/keyboard.h). True swallows. Both go on to parents and window.
    Event<bool(const QString& key)> KeyDown;
    Event<void(const QString& key)> KeyUp;
    Event<void()> FocusReceived;
    Event<void()> FocusLost;
    // Add items to `base`. True shows the menu now, false lets the parents add theirs. An empty menu is not shown.
    Event<bool(DesktopMenuItem& base, int x, int y)> ConstructContextualMenu;
    Event<bool(DesktopMenuItem& item)> ContextualMenuItemSelected;
    // True from DragEnter and DragOver REFUSES the drag.
    Event<bool(DragItem& item, int action)> DragEnter;
    Event<bool(int x, int y, DragItem& item, int action)> DragOver;
    Event<void(DragItem& item, int action)> DragExit;
    Event<void(DragItem& item, int action)> DropObject;

    // What the layer calls. An override calls the base to raise the event.
    virtual void onOpening() { Opening(); }
    virtual void onClosing() { Closing(); }
    virtual bool onMouseDown(int x, int y) { return MouseDown(x, y); }
    virtual void onMouseDrag(int x, int y) { MouseDrag(x, y); }
    virtual void onMouseUp(int x, int y) { MouseUp(x, y); }
    virtual void onMouseMove(int x, int y) { MouseMove(x, y); }
    virtual void onMouseEnter() { MouseEnter(); }
    virtual void onMouseExit() { MouseExit(); }
    virtual bool onMouseWheel(int x, int y, int deltaX, int deltaY) { return MouseWheel(x, y, deltaX, deltaY); }
    virtual bool onKeyDown(const QString& key) { return KeyDown(key); }
    virtual void onKeyUp(const QString& key) { KeyUp(key); }
    virtual void onFocusReceived() { FocusReceived(); }
    virtual void onFocusLost() { FocusLost(); }
    virtual bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y)
    {
        return ConstructContextualMenu(base, x, y);
    }
    virtual bool onContextualMenuItemSelected(DesktopMenuItem& item) { return ContextualMenuItemSelected(item); }
    virtual bool onDragEnter(DragItem& item, int action) { return DragEnter(item, action); }
    virtual bool onDragOver(int x, int y, DragItem& item, int action) { return DragOver(x, y, item, action); }
    virtual void onDragExit(DragItem& item, int action) { DragExit(item, action); }
    virtual void onDropObject(DragItem& item, int action) { DropObject(item, action); }

    // The rest is for the platform layer and the test driver.

    // What the assistive tools read of a control that the program draws: its role and the parts it draws, which the
    // tools' action presses (-1 for the control itself). A control of the Default role keeps its widget's own.
    virtual AccessibleRole accessibleRole() const { return AccessibleRole::Default; }
    virtual std::vector<AccessiblePart> accessibleParts() const { return {}; }
    virtual void pressAccessiblePart(int) {}
    // Tells the tools that the control, or one of its parts, has changed.
    void announceAccessibly(AccessibleChange change, int part = -1) const;

    virtual bool canEdit(EditCommand) const { return false; }
    virtual void edit(EditCommand) {}
    // A control inside this one has taken the focus: one that scrolls what it shows may bring it into view, as the
    // cause asks.
    virtual void revealFocused(const DesktopControl&, FocusCause) {}
    // What the keyboard's menu key opens the menu for, in the control's coordinates; the menu comes in the middle of
    // what can be seen of it. A list's current row, the whole control by default.
    virtual QRect keyboardMenuArea() const { return {{}, Bounds().size()}; }

    QWidget* widget() const { return m_widget; }
    // The control that a widget, or a part of one, belongs to.
    static DesktopControl* fromWidget(const QWidget* widget);

    // The way from Qt into the program: keeps the control and its owners alive and reports exceptions. On a closed
    // control nothing is called; then, and after an exception, the result is false or 0.
    template <class Function>
    auto deliver(Function&& function) -> decltype(function())
    {
        if (m_closed)
            return decltype(function())();
        const Delivery delivery; // outlives `alive`, so that a control dropped at its end leaves its widget be
        const auto alive = withAncestors();
        return guarded(function);
    }

    // Marks a stretch in which Qt's code of a widget may be on the stack below the program's: while one lasts, a
    // control that is destroyed leaves the deletion of its widget to the event loop. Outside every one, the widget
    // goes with its control, so that controls made and dropped without an event loop leave nothing behind.
    class Delivery {
    public:
        Delivery() { ++s_deliveries; }
        ~Delivery() { --s_deliveries; }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;
    };

    // This control, its parents and its window, from the inside out.
    std::vector<Ref<DesktopControl>> withAncestors() const;
    // The controls directly inside this one, from the bottom of the stack to the top.
    const std::vector<DesktopControl*>& children() const { return m_children; }
    // Where the two overlap, whether this one is drawn over `other`, and so is the first to be offered the mouse: the
    // one whose branch stands higher among the children of the nearest control that holds both. A control is drawn
    // over those that hold it.
    bool isDrawnOver(const DesktopControl& other) const;

    // How the widget takes part in the routing of input.
    struct Behaviour {
        bool usesPresses = false;         // a press that MouseDown does not claim goes to the widget, not to the parent
        bool usesWheel = false;           // the same for the wheel
        bool reportsRelease = false;      // MouseUp follows even a press that MouseDown did not claim
        bool pressesWhenDisabled = false; // MouseDown is raised while the control is disabled
        bool takesText = false;           // Ctrl shortcuts bypass KeyDown
    };
    const Behaviour& behaviour() const { return m_behaviour; }

    // Called by a widget that has dealt with the current press in full, so that no contextual menu follows.
    static void suppressContextualMenu();

protected:
    // Takes over `widget`, which has no parent yet and is hidden. Its focus policy says whether Tab stops here and
    // whether a click focuses it. Dropped during a Delivery, the widget outlives the control by a moment: code in it
    // finds the control through fromWidget(), which is null by then.
    DesktopControl(QWidget* widget, Behaviour behaviour);

    // Connects a Qt signal to a lambda without arguments, through deliver() and for the life of the control.
    template <class Sender, class Signal, class Function>
    void onSignal(Sender* sender, Signal signal, Function function)
    {
        QObject::connect(sender, signal, &m_signalContext, [this, function] { deliver(function); });
    }
    // The receiver for any other connection: it dies with the control.
    QObject* signalContext() { return &m_signalContext; }
    // Before a refresh: a paint that the control would ask for between events is asked for now.
    virtual void beforeRefresh() {}

    // Names events that lose their handlers on closing, which breaks the cycles that handlers form.
    template <class... Events>
    void releaseOnClose(Events&... events)
    {
        (m_releasedOnClose.push_back(&events), ...);
    }

    QFont font() const;
    bool isOpen() const { return m_opened && !m_closed; }

    // The `text` of a ControlDesign: the caption or content.
    virtual void setInitialText(const QString&) {}
    // The text by which the control names another that it labels: a label's text, a button's caption.
    virtual QString labelText() const { return {}; }
    // The name that the control gives itself where nothing names it: a button's caption, or the help tag of one that
    // shows only a picture. Empty leaves the name to the widget's own accessibility.
    virtual QString ownAccessibleName() const { return {}; }
    // To be called when labelText() or ownAccessibleName() has changed.
    void accessibleTextChanged();
    // For a control made of several widgets, which names those that the tools reach by the control's name.
    virtual void accessibleNameShown(const QString&) {}
    // The same for the description, which the tools read after the name.
    virtual void accessibleDescriptionShown(const QString&) {}
    // Called when the size, the font or isUsable() has changed.
    virtual void sizeChanged() {}
    virtual void fontChanged() {}
    virtual void showUsable(bool usable);
    virtual void showFont(const QFont& font);
    // Whether a press on `part` of the widget is the widget's own business; by default as Behaviour says.
    virtual bool usesPressOn(const QWidget* part) const;
    // True leaves a key wholly to Qt, without KeyDown and KeyUp: for an editor that is open inside the control.
    virtual bool takesRawKey(const QKeyEvent&) const { return false; }
    // The second press of a double click that the widget does not use, after its MouseDown.
    virtual void doubleClicked(int, int) {}
    // Shown at a screen point when nobody has built a contextual menu.
    virtual void showStandardMenu(QPoint) {}

    enum class MouseRole {
        Solid,      // takes the mouse, and passes on to its parent what it leaves
        SeeThrough, // passes on to whatever lies beneath
        MenuOnly,   // is asked for the contextual menu and nothing else
        Absent,
    };
    virtual MouseRole mouseRole() const { return MouseRole::Solid; }
    virtual bool showsChild(const DesktopControl&) const { return true; }
    virtual bool isDisabledBy(const DesktopControl& ancestor) const { return !ancestor.m_enabled; }
    void updateChildVisibility();

private:
    friend class ControlHost;
    friend class DesktopContainer;
    friend class DesktopWindow;
    friend class MouseRouter;
    friend class KeyRouter;

    struct Accessibility;
    void showAccessibleName();
    void showAccessibleDescription();

    struct FontSettings {
        QString name = "System";
        double size = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
    };

    virtual void raiseOpening();
    virtual void closeContents();
    virtual void pushFrame();
    // Painting code moves and hides controls, which their widgets can follow only afterwards.
    bool deferIfPainting(void (DesktopControl::*step)());
    QPoint parentInOwner() const;
    void setFrame(const QRect& frame);
    void followResize(QSize growth);
    void attachTo(DesktopControl* parent);
    void detach();
    void applyFont();
    void updateVisibility();
    void updateUsable();
    void giveUpFocus();

    static inline int s_deliveries = 0;

    QWidget* m_widget;
    Behaviour m_behaviour;
    QObject m_signalContext;
    ControlHost* m_owner = nullptr;
    DesktopControl* m_parent = nullptr;
    std::vector<DesktopControl*> m_children;
    QRect m_frame; // relative to m_parent, so that moving a parent costs nothing; for a window, to the screen
    QString m_name;
    QString m_tooltip;
    FontSettings m_font;
    AcceptedDrops m_acceptedDrops;
    std::map<QString, std::function<bool()>> m_menuHandlers;
    std::vector<EventBase*> m_releasedOnClose;
    std::unique_ptr<Accessibility> m_accessibility; // made by the first use
    MouseCursor m_cursor = MouseCursor::None;
    int m_index = -1;
    int m_panelIndex = 0;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_allowFocusRing = true;
    bool m_opened = false;
    bool m_closing = false;
    bool m_closed = false;
};
