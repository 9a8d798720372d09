// Drives windows as a user would, with real mouse and key events, and answers their dialogs.
//
//     TEST_F(WindowTest, AsksBeforeDeleting)
//     {
//         makeWindow<Editor>()->Show();
//         type("name", "Meier\t");
//         answer("Delete");
//         choose("EditDelete");
//         EXPECT_THAT(messages(), ElementsAre(HasSubstr("Meier")));
//     }
//
// Dialogs block, so their answers are queued BEFORE the action that opens them. A message with a single button is
// acknowledged by itself; any other dialog, modal window or pop-up menu without an answer fails the test and is closed.
// So do an unused answer, a message that the test never looked at, and an exception that escapes a handler.
#pragma once

#include "platform/ui/window/window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DialogResponder;
class QFileDialog;
class QWidget;

// A control, or its name: the Name or designedName(), else the caption of a button; "box/list" looks inside "box".
// The front window is searched first, and shown controls win over hidden ones.
struct Target {
    Target(const char* name) : name(name) {}
    Target(QString name) : name(std::move(name)) {}
    template <class Control>
    Target(const Ref<Control>& control) : control(control)
    {}

    QString name;
    Ref<DesktopControl> control;
};

class Driver {
public:
    Driver();
    // Closes the windows that are still open, without asking them.
    ~Driver();

    // Connects to the offscreen display, once for the test program. Every Driver does; a test that has none, but needs
    // fonts, pictures or timers, calls this.
    static void startToolkit();

    // Throws if there is no such control.
    template <class Control = DesktopControl>
    static Ref<Control> find(const Target& target)
    {
        return resolve(target).template cast<Control>();
    }
    static bool exists(const QString& name);

    // Points count from the control. Without one, a click goes to the middle, or to the box of a check box. It lands on
    // whatever is topmost there, and throws if the control is not on the screen.
    static void click(const Target& target, Qt::KeyboardModifiers modifiers = {});
    static void click(const Target& target, QPoint point, Qt::KeyboardModifiers modifiers = {});
    static void doubleClick(const Target& target);
    static void doubleClick(const Target& target, QPoint point);
    static void rightClick(const Target& target);
    static void rightClick(const Target& target, QPoint point);
    // The middle of the largest part of the control that can be seen, where neither the edges of what holds it nor the
    // solid controls over it hide it, as of a wide field whose middle a small screen leaves out of view. Throws if no
    // part can be seen.
    static QPoint inSight(const Target& target);
    // Scrolls the window as its scroll bars do until the control is in view, or that area of it (counted from the
    // control), where the window is larger than the screen and the control lies in the part out of view.
    static void scrollTo(const Target& target);
    static void scrollTo(const Target& target, const QRect& area);
    // Presses, moves in steps and releases; `to` counts from where the control was at the press.
    static void drag(const Target& target, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {});
    static void mouseDown(const Target& target, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                          Qt::KeyboardModifiers modifiers = {});
    static void mouseMove(const Target& target, QPoint point, Qt::KeyboardModifiers modifiers = {});
    static void mouseUp(const Target& target, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                        Qt::KeyboardModifiers modifiers = {});
    // Notches of three lines each, positive downwards.
    static void wheel(const Target& target, int notches);

    // Types into the front window; "\t", "\n" and "\b" are Tab, Return and Backspace.
    static void type(const QString& text);
    // Focuses the control and replaces its text by typing.
    static void type(const Target& target, const QString& text);
    // Such as press(Qt::Key_Escape) or press(Qt::Key_S, Qt::ControlModifier).
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // As the bridge to a screen reader hands a key on once the reader has heard it: a copy without a time, come after
    // the toolkit has seen Ctrl, Shift and Alt let go.
    static void pressSentOn(Qt::Key key, Qt::KeyboardModifiers modifiers);
    // Types the letters in one go, as a word is typed: each key comes 10 ms of the keyboard's time after the one
    // before, however long the window takes over each, and the first long after any key before. What tells keys typed
    // together by the time between them takes them so on a loaded machine too. Events are handled after each key.
    static void typeInOneGo(const QString& letters);
    static void keyDown(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    static void keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // An input method's event for the focused widget: text being composed (shown, not yet final), and text that it
    // commits; a dead key is a composed accent followed by the committed letter.
    static void compose(const QString& preedit, const QString& commit = {});
    // Holds the key down until the window system has repeated it so often.
    static void hold(Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = {});
    // The repeats of a key held down since an earlier keyDown, without its release.
    static void repeat(Qt::Key key, int repeats);
    // Opens the list of a pop-up menu control or combo box by a click on its arrow, and throws if it does not open. The
    // list is open as the click ends, before the window's turns after it.
    static void openList(const Target& popup);
    // Opens a pop-up menu control or combo box and picks the row with that text.
    static void pick(const Target& popup, const QString& rowText);
    // What the open list of a pop-up menu control or combo box shows: its first row, and the row marked in it. Both are
    // -1 while the list is closed.
    struct ShownList {
        int top = -1;
        int current = -1;
    };
    static ShownList shownList(const Target& popup);

    // An item of the front window's menu bar, by name or text. choose() throws if it is missing, hidden or disabled.
    static void choose(const QString& item);
    static bool canChoose(const QString& item);
    // The name of the menu of a window's bar that is open, as a click on its title or its access key opens it; empty
    // while none is.
    static QString openMenu();

    // Answers, used in the order given. The next message gets the button with that caption; empty closes it.
    void answer(const QString& button);
    // The next file dialog gets that path; empty cancels.
    void answerFile(const QString& path);
    // Runs while the next file dialog is shown, in place of a path, and must end it.
    void answerFileWith(std::function<void(QFileDialog&)> operate);
    // The next pop-up or contextual menu gets the item with that name or text, at any depth; empty dismisses it.
    void answerMenu(const QString& item);
    // Runs while the next modal window (or other dialog that has no answer) is shown, and must end it.
    void answerWindow(std::function<void()> operate);
    // Runs while the next message is shown, also a notice with a single button, and must end it.
    void answerMessageWith(std::function<void()> operate);

    // The messages shown since the last call: the text, and the explanation on a new line.
    std::vector<std::string> messages();
    // The texts of the items of the last pop-up menu; "-" is a separator, and disabled items are in brackets.
    std::vector<std::string> lastMenu() const;
    // Where on the screen the last pop-up or contextual menu opened: its top left corner.
    QPoint lastMenuAt() const;
    // The text of the item of the last pop-up menu that was highlighted as it showed; empty where none was.
    std::string lastMenuHighlighted() const;
    // The name by which the desktop's assistive tools read the last pop-up menu as it showed.
    std::string lastMenuName() const;
    // The exceptions that escaped handlers since the last call, as "Class: message". An application object that is
    // made after the driver takes them for itself.
    std::vector<std::string> unhandledExceptions();

    // Handles the events that are waiting. Every action above ends with it.
    static void settle();
    static void wait(int milliseconds);
    static bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000);
    // Handles events until `ended` holds, however long a loaded machine takes: for work that comes to an end whatever
    // it finds, as a read that ends with its rows or with its error, after which the test looks at what it left. Work
    // that never ends is a fault, which the test's own time limit reports.
    static void waitUntilEnded(const std::function<bool()>& ended);
    // Handles events until every timer of the program's that is due within `milliseconds` from now has had its turn,
    // however long a loaded machine takes: a call asked now for a little later comes after them, as timers come in the
    // order that they are due. For a check that something has not happened, made once what would have made it happen
    // has had its turn, where a wait of as many milliseconds of a busy machine could end before that turn.
    static void waitOutTimersOf(int milliseconds);

    // The picture of a control, or of a window with its bars; saved as well if a path is given.
    static QImage screenshot(const Target& target, const QString& path = {});
    // The picture as the control is drawn at this moment, with no event handled first: for a state that a timer of the
    // program's own may change, as the blink of a caret, whose next turn could come in the handling of the waiting
    // events and undo the state before the picture is taken.
    static QImage screenshotNow(const Target& target);
    // The colours of the control's picture at those points of the control, whatever the scale.
    static std::vector<QColor> colorsAt(const Target& target, const std::vector<QPoint>& points);
    // How often the control's widget was painted while `during` ran; it must be shown.
    static int paintsOf(const Target& target, const std::function<void()>& during);
    static int paintsOf(const QWidget& widget, const std::function<void()>& during);
    // Where the control's widget is shown in the content area of its window; empty while the widget is hidden.
    static QRect shownBounds(const DesktopControl& control);

    // Gives a top-level widget the keyboard, as the window manager would; there is none offscreen.
    static void activate(QWidget& window);
    // Puts the window's frame there, as a user's drag of its title bar would, onto another screen too.
    static void moveByHand(const DesktopWindow& window, QPoint topLeft);

private:
    static Ref<DesktopControl> resolve(const Target& target);
    static void releaseInput();

    std::unique_ptr<DialogResponder> m_responder;
};

class WindowTest : public testing::Test, public Driver {};
