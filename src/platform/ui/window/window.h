// A top-level window. Its geometry is that of the content area, below the menu bar and toolbar, on the screen.
//
//     class NameDialog : public DesktopWindow {
//     public:
//         NameDialog() : DesktopWindow({.title = "Name", .size = {400, 100}, .type = Types::MovableModal})
//         {
//             ok->SetDefault(true);
//             ok->Pressed.connect([this] { Close(); });
//         }
//         Ref<DesktopButton> ok = add<DesktopButton>({"ok", {300, 66, 80, 20}, Lock::RB, "OK"});
//     };
//     makeWindow<NameDialog>()->ShowModal();
//
// An open window, shown or hidden, lives until it is closed, and stays readable afterwards while it is referenced.
#pragma once

#include "platform/ui/window/control_host.h"

#include <QDeadlineTimer>

#include <optional>

class DesktopMenuBar;
class WindowShell;

class DesktopWindow : public ControlHost {
public:
    enum class Types {
        Document,
        MovableModal, // a dialog; like a sheet it is modal only under ShowModal
        Sheet,        // a dialog centred over its parent, or the front window
        Floating,     // a palette that stays above the program's other windows
        Frameless,
        Overlay, // frameless, translucent and above all; takes no focus
    };

    struct Design {
        QString title = {};
        QSize size = {600, 400};
        Types type = Types::Document;
        bool resizeable = false;
        QSize minimumSize = {64, 64};
        QSize maximumSize = {32000, 32000};
        bool hasCloseButton = true;
        // The buttons of the window manager: minimise, which a document window has unless it says otherwise and a
        // sheet or a modal dialog only where it says so; and zoom, for a resizeable document window. Other kinds of
        // window have neither.
        std::optional<bool> hasMinimizeButton = {};
        bool hasZoomButton = true;
        QString name = {};
        // For a resizeable window whose boxes scroll by themselves: on a screen smaller than its minimum it shrinks
        // to the screen, where another window keeps its minimum and scrolls.
        bool minimumGivesWay = false;
        // For a resizeable window that arranges its controls anew when it is narrow: on a screen narrower than its
        // minimum it is as wide as the screen, and only its height scrolls, where the screen is lower too.
        bool minimumWidthGivesWay = false;
        // The width below which such a window gives way no further, where its controls no longer fit: on a screen
        // narrower still it keeps this width and scrolls sideways.
        int narrowestWidth = 0;
        // Without it a floating window is a bare pop-up: no frame, no title, no buttons of the window manager.
        bool hasTitleBar = true;

        bool minimizes() const
        {
            return type == Types::Document || type == Types::Sheet || type == Types::MovableModal
                       ? hasMinimizeButton.value_or(type == Types::Document)
                       : false;
        }
    };

    // Hidden, and centred on the main screen.
    explicit DesktopWindow(const Design& design);
    ~DesktopWindow() override;

    // Raises the Opening of the controls and then its own, once. makeWindow() and showing the window do that.
    void finishOpening();

    // The open windows from front to back, hidden ones too; and the foremost visible one, or nil.
    static std::vector<Ref<DesktopWindow>> all();
    static Ref<DesktopWindow> front();
    // The window that has the keyboard, or had it last.
    static Ref<DesktopWindow> keyboardWindow();

    const QString& Title() const { return m_title; }
    void SetTitle(const QString& title);
    // What the desktop's assistive tools call the window in place of its title, as a sheet without a title that a
    // heading names.
    void SetAccessibleName(const QString& name);
    // What the tools tell of the window after its name, as the text that a message explains itself with.
    void SetAccessibleDescription(const QString& description);
    // For a window that asks or tells `text`, once its title is set: without a title the tools call it by the text,
    // with one the text describes it.
    void SetAccessibleMessage(const QString& text);
    // Marks the title, and does nothing else.
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed);
    Types Type() const { return m_design.type; }
    bool hasCloseButton() const { return m_design.hasCloseButton; }
    bool isResizeable() const { return m_design.resizeable; }
    // The size below which a resizeable window's content does not shrink, which its frame may still do.
    QSize minimumOnScreen() const;

    // The size of a resizeable window is cut to the limits.
    void SetBounds(const QRect& bounds) override;
    int MinimumWidth() const { return m_design.minimumSize.width(); }
    int MinimumHeight() const { return m_design.minimumSize.height(); }
    int MaximumWidth() const { return m_design.maximumSize.width(); }
    int MaximumHeight() const { return m_design.maximumSize.height(); }
    void SetMinimumWidth(int width);
    void SetMinimumHeight(int height);
    void SetMaximumWidth(int width);
    void SetMaximumHeight(int height);
    // Bounds() with the menu bar and the toolbar above the content, without the frame of the window manager.
    QRect outerBounds() const;

    // Brings it to the front and raises Activated. A parent keeps it above itself.
    void Show(const Ref<DesktopWindow>& parent = {});
    // Returns once the window is hidden or closed.
    void ShowModal(const Ref<DesktopWindow>& parent = {});
    // Show() for a program that will not return to the event loop soon: waits until the window is painted.
    void showAtOnce();
    // For a window that goes on beside the others, as the progress of work in the background: while it is shown it
    // stays above the document window that was active last, since the one that it was shown over may close, and a
    // window shown later would cover it.
    void SetKeptAboveDocuments(bool kept) { m_keptAboveDocuments = kept; }
    // False for a window that has nothing to type into or press, such as the progress of a script: shown, it leaves the
    // keyboard with the window that has it, which stays the front window, the one that dialogs stand over, and if the
    // window system gives it the keyboard all the same, it hands it back. The window system keeps it above that window.
    // Shown modally it takes the keyboard.
    virtual bool takesKeyboard() const { return true; }
    // The window that takes the keyboard as this one hides while it has it, as the window beneath that the user goes
    // back to: it gets the keyboard before this one leaves the screen. None leaves the choice to the window system,
    // which gives typed keys to the desktop until its window manager has chosen.
    virtual Ref<DesktopWindow> keyboardHeir() const { return {}; }
    // The window that this one gave the keyboard to as it hid, while this one stays hidden and that one shows: keys
    // that the window system gave this one before, as those typed right after the command that hid it, go there.
    Ref<DesktopWindow> keyboardHandedTo() const;
    // Over the whole window, where a control has no shape of its own.
    void SetMouseCursor(MouseCursor cursor);
    // Tells the desktop's assistive tools what happened, as that work was saved, after what the focus tells, or that
    // many milliseconds later.
    void Announce(const QString& text, int delay = 0) const;
    // The same, once this window is in front and a screen reader has read what its opening, or a page that it has
    // just built, told before.
    void AnnounceOnceRead(const QString& text) const;
    void Hide() { SetVisible(false); }
    // Takes effect from the event loop, so a window that is hidden again before then never flashes.
    void SetVisible(bool visible) override;
    // Asks CancelClosing first, as the close button does.
    void Close() override;
    // Closes unless CancelClosing objects, and tells whether the window is closed now.
    bool tryClose(bool appQuitting);
    void closeWithoutAsking();

    // The size after Maximize can be read at once, also while the window is hidden.
    void Minimize();
    void Maximize();
    void Restore();
    bool IsMinimized() const { return m_state & Qt::WindowMinimized; }
    bool IsZoomed() const { return m_state & Qt::WindowMaximized; }
    bool FullScreen() const { return m_state & Qt::WindowFullScreen; }
    void SetFullScreen(bool fullScreen);

    // The control whose contextual menu the keyboard's menu key (Menu, or Shift+F10) opens, in the middle of what can
    // be seen of it: the one with the focus, unless the window knows better. Nil opens the menu of what lies under the
    // pointer, or in the middle of the window while the pointer is elsewhere.
    virtual Ref<DesktopControl> contextualMenuControl() const { return Focus(); }

    // How far the toolbar reaches down into the content area: the band above that line is drawn beneath the controls
    // and the Paint event as part of the toolbar, whose lower edge moves to the band's foot. 0, the default, ends the
    // toolbar at its own edge.
    int ToolbarBandHeight() const { return m_toolbarBand; }
    void SetToolbarBandHeight(int height);

    // One bar may be shown by several windows. Without one, the editing keys still work in fields.
    Ref<DesktopMenuBar> MenuBar() const { return m_menuBar; }
    void SetMenuBar(const Ref<DesktopMenuBar>& bar);

    Event<void()> Activated;
    Event<void()> Deactivated;
    // True keeps the window open, and the program running.
    Event<bool(bool appQuitting)> CancelClosing;
    Event<void()> Moved;
    Event<void()> Minimized;
    Event<void()> Maximized;
    Event<void()> Restored;
    // Before a menu opens or a shortcut fires, after the automatic enabling: the place to enable and rebuild items.
    Event<void()> MenuBarSelected;

    virtual void onActivated() { Activated(); }
    virtual void onDeactivated() { Deactivated(); }
    virtual bool onCancelClosing(bool appQuitting) { return CancelClosing(appQuitting); }
    virtual void onMoved() { Moved(); }
    virtual void onMinimized() { Minimized(); }
    virtual void onMaximized() { Maximized(); }
    virtual void onRestored() { Restored(); }
    virtual void onMenuBarSelected() { MenuBarSelected(); }

    // The rest is for the platform layer and the test driver.

    // The top-level widget; widget() is the content area.
    QWidget* shell() const;
    static DesktopWindow* containing(const QWidget* widget);
    // Shows a widget between the menu bar and the content, at the height of its size hint, and takes it over.
    // Null removes it.
    void setToolbarWidget(QWidget* toolbar);
    // The shown controls under a point of the content area, the topmost first and the window itself last.
    std::vector<Ref<DesktopControl>> controlsAt(QPoint point) const;
    // A point of the top-level widget in the coordinates of the content, which counts from the content's corner however
    // far it is scrolled; over the toolbar it counts from the corner of the visible content, and is negative. None over
    // the menu bar and the scroll bars, which take the mouse themselves.
    std::optional<QPoint> pointInContent(QPoint inShell) const;
    // Where the corner of the content lies on the screen, which scrolling moves away from Left and Top.
    QPoint contentOnScreen() const;
    // Scrolls a content that is larger than the window by lines of the mouse wheel; true if it moved.
    bool scrollContentBy(QPoint lines);
    // Scrolls a content that is larger than the window as little as it takes to show `area` of the control, in the
    // control's coordinates.
    void revealInContent(const DesktopControl& control, const QRect& area);
    bool isActiveWindow() const;
    // Whether the window system keeps it above that window.
    bool isKeptAbove(const DesktopWindow& beneath) const;
    // Gives the focus to the first shown field that takes it, else to the default or the first button, as the window
    // does when it is first shown.
    void focusFirstField();
    // Moves the focus to the next stop of the window's round of Tab, or to the one before, as Tab and Shift+Tab do: a
    // control that takes Tab itself is left by this.
    bool focusNext(bool forwards);

private:
    friend class DesktopControl;
    friend class ControlHost;
    friend class WindowShell;
    friend class KeyRouter;

    void pushFrame() override;
    void closeContents() override;
    void paintBeneath(Graphics& g) override;
    void present(const Ref<DesktopWindow>& parent, bool modal);
    void placeOver(const Ref<DesktopWindow>& parent, bool modal);
    // The foremost shown window but this one.
    QWidget* frontBehind() const;
    // The first time, waits until the window system shows the window; true when it is shown. `painted` tells whether
    // this wait brought the first exposure, which painted the whole window as it now stands.
    bool awaitExposure(bool* painted = nullptr);
    void applyLimits();
    void moveToFront();
    void noteActive(bool active);
    // As it hides, where it has the keyboard: gives it to keyboardHeir() first.
    void handKeyboardOn();
    // Puts the shown windows that are kept above documents above this one, which has the keyboard and asks for it no
    // more: two windows that had both asked for it and each asked again when it came would take it from each other
    // without end, the kept windows shown again above each in turn and so hardly ever on the screen.
    void takeKeptWindowsAbove();
    void noteState(Qt::WindowStates state);
    void noteFrame(const QRect& frame);
    // The focus moved while a key that goes from field to field is handled has come by the keys.
    void moveFocusTo(DesktopControl* control, Qt::FocusReason reason);
    void noteFocus(DesktopControl* control, FocusCause cause);
    // Scrolls the content to show the control, and the containers that scroll it as well where the cause is theirs.
    void reveal(const DesktopControl& control, FocusCause cause);
    // The keyboard is used on the focus: it comes into view if none of it is.
    void revealFocusWhenOutOfView();

    Design m_design;
    WindowShell* m_shell;
    QString m_title;
    Ref<DesktopMenuBar> m_menuBar;
    WeakRef<DesktopControl> m_focus;
    WeakRef<DesktopWindow> m_keyboardHandedTo;
    Qt::WindowStates m_state;
    QRect m_normalFrame;
    int m_focusChanges = 0;
    int m_toolbarBand = 0;
    bool m_changed = false;
    bool m_awaitedExposure = false;
    bool m_placed = false;
    bool m_wasShown = false;
    bool m_askingToClose = false;
    bool m_keptAboveDocuments = false;
    bool m_minimizing = false;
    // Shown again above another document window just now: the keyboard, if the window system gives it, goes back.
    QDeadlineTimer m_reshownAbove;
};

// Constructs a window and raises the Opening events.
template <class Window, class... Arguments>
Ref<Window> makeWindow(Arguments&&... arguments)
{
    const auto window = makeRef<Window>(std::forward<Arguments>(arguments)...);
    window->finishOpening();
    return window;
}

// The open window of that class, or nil.
template <class Window>
Ref<Window> existingWindow()
{
    for (const auto& window : DesktopWindow::all())
        if (auto match = window.template as<Window>())
            return match;
    return {};
}

// The one shared window of a class: made on first use, and anew after it has been closed.
template <class Window>
Ref<Window> implicitInstance()
{
    const auto window = existingWindow<Window>();
    return window ? window : makeWindow<Window>();
}
