/*
 * Turns rolls of the dice into input for the running program. In each turn act takes a window and
 * draws an action by weight; the action draws its controls, points, keys or text, prints what it
 * is about to do, and does it, mostly through Driver or drags. Pop-ups left open are dealt with
 * before the turn ends. The draws share one generator, m_dice, so adding, dropping or reordering a
 * draw changes the rest of a run with the same seed.
 */
#include "abuse/monkey.h"

#include "platform/ui/controls/label.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/lists/tree_view.h"
#include "platform/ui/menus/menu_dispatch.h"
#include "windows/mail/send_mail_window.h"

#include <QApplication>
#include <QWidget>

namespace {

using Controls = std::vector<Ref<DesktopControl>>;

// What its parents do not cut off.
QRect shownPartOf(const QWidget& widget)
{
    // A hidden widget starts with an empty area, which no intersection can enlarge.
    QRect area = widget.isVisible() ? widget.rect() : QRect();
    // Each parent's rectangle is brought into the widget's own coordinates. A widget 50 wide at x
    // = -10 sees its parent begin at 10, so 40 columns remain. The walk ends after the window,
    // because the parent of a window does not cut it off.
    for (const QWidget* parent = widget.parentWidget(); parent;
         parent = parent->isWindow() ? nullptr : parent->parentWidget())
        area &= QRect(widget.mapFrom(parent, QPoint()), parent->size());
    return area;
}

Controls controlsOnScreen(const DesktopWindow& window)
{
    Controls controls;
    // The search also descends into windows that are children of this one, hence the comparison of
    // window(). Comparing widget() keeps a control from being listed again for an inner widget
    // that leads back to it.
    for (const QWidget* widget : window.shell()->findChildren<QWidget*>()) {
        DesktopControl* control = DesktopControl::fromWidget(widget);
        if (control && control->widget() == widget && widget->window() == window.shell() &&
            !shownPartOf(*widget).isEmpty())
            controls.push_back(refTo(control));
    }
    return controls;
}

bool isListOrTree(const Ref<DesktopControl>& control)
{
    return control.as<DesktopListBox>() || control.as<DesktopTreeView>();
}

bool isFilledList(const Ref<DesktopControl>& control)
{
    const auto list = control.as<DesktopListBox>();
    return list && list->RowCount() > 0;
}

// Collects what can be chosen at any depth. A submenu adds its entries but not itself, and a
// hidden or disabled one is skipped with all that it holds. Items without a name go by their text.
void addCommands(const DesktopMenuItem& menu, QStringList& commands)
{
    for (const auto& item : menu.items()) {
        if (!item->Visible() || !item->Enabled() || item->isSeparator())
            continue;
        if (item->Count() > 0)
            addCommands(*item, commands);
        else
            commands << (item->Name().isEmpty() ? item->Text() : item->Name());
    }
}

// Chosen as often as the others, these would leave little time for the records.
bool endsTheSession(const QString& command)
{
    return QStringList{"FileQuit", "FileNew", "FileOpen", "AdminScreenFieldsRESET"}.contains(command);
}

QString describe(const Spot& spot)
{
    return QString("%1 at %2,%3").arg(spot.control->designedName()).arg(spot.point.x()).arg(spot.point.y());
}

// Such as "Ctrl+Shift+".
QString describe(Qt::KeyboardModifiers modifiers)
{
    // The A gives the sequence a key of one character, which is then cut off; without modifiers
    // nothing remains.
    return QKeySequence(modifiers | Qt::Key_A).toString().chopped(1);
}

} // namespace

void Monkey::act()
{
    using Action = bool (Monkey::*)(const Window&);
    // The shares must add up to 100, or a high roll would find no row and the end of the table
    // would be dereferenced. runErrand must stay last, since the roll of 99 for the compose window
    // relies on it.
    static constexpr std::pair<Action, int> kPercentages[] = {
        {&Monkey::click, 22},    {&Monkey::doubleClick, 6},   {&Monkey::rightClick, 10},     {&Monkey::turnWheel, 1},
        {&Monkey::dragMouse, 4}, {&Monkey::dragAndDrop, 9},   {&Monkey::dropFromOutside, 2}, {&Monkey::pressKey, 9},
        {&Monkey::typeText, 7},  {&Monkey::pressShortcut, 8}, {&Monkey::chooseCommand, 7},   {&Monkey::resize, 1},
        {&Monkey::close, 3},     {&Monkey::pause, 1},         {&Monkey::runErrand, 10},
    };
    const Window window = someWindow();
    if (!window)
        return Driver::wait(10);
    // Chance alone would hardly fill in the compose window before it is closed.
    int roll = window.as<WindowSendMailClass>() && m_dice.percent(40) ? 99 : m_dice.below(100);
    // Takes each share off the roll until it falls below zero: 30 becomes 8, then 2, then -8,
    // which chooses rightClick.
    const auto chosen = std::ranges::find_if(kPercentages, [&](auto& row) { return (roll -= row.second) < 0; });
    try {
        // An action that found nothing to do returns false and is not counted; pop-ups are left in
        // either case.
        if ((this->*chosen->first)(window) && chosen->first != &Monkey::pause)
            ++m_actionsDone;
        leavePopUps();
    } catch (const RuntimeException& error) {
        // Only the driver throws this far, when a timer has taken its target away. The program's handlers are guarded.
        say("missed: " + error.className() + ' ' + error.Message);
    }
}

void Monkey::say(const QString& line)
{
    // Line breaks in random text are folded into spaces, so that each action stays on one line.
    // The flush gets the line out even if the action then crashes the program.
    std::printf("%s\n", qUtf8Printable(line.simplified().left(300)));
    std::fflush(stdout);
}

Monkey::Window Monkey::someWindow()
{
    Driver::settle();
    // A modal window keeps input from the others, so it is taken without a draw.
    if (const QWidget* modal = QApplication::activeModalWidget())
        return refTo(DesktopWindow::containing(modal));
    auto windows = DesktopWindow::all();
    // Overlays are no targets of their own. If nothing else is visible, the result is empty and
    // act merely waits.
    std::erase_if(windows, [](auto& w) { return !w->Visible() || w->Type() == DesktopWindow::Types::Overlay; });
    if (windows.empty())
        return {};
    const Window window = m_dice.percent(95) ? windows.front() : m_dice.among(windows);
    if (window->IsMinimized())
        window->Restore();
    Driver::activate(*window->shell());
    return window;
}

Spot Monkey::someSpot(const Window& window, int percentInLists)
{
    // Starts with all controls on the screen and narrows them step by step. A preference applies
    // only if some remaining control meets it, so it can never empty the list.
    Controls controls = controlsOnScreen(*window);
    const auto prefer = [&](int percent, auto isWanted) {
        if (m_dice.percent(percent) && std::ranges::any_of(controls, isWanted))
            std::erase_if(controls, std::not_fn(isWanted));
    };
    prefer(90, [](auto& control) { return control->isUsable(); });
    // Two draws in a row: 90 gives each a chance of 60, so if a filled list is still among the
    // controls, a list or tree is certain in at least 84 of 100 cases.
    prefer(percentInLists * 2 / 3, isFilledList);
    prefer(percentInLists * 2 / 3, isListOrTree);
    prefer(60, [](auto& control) { return control->children().empty() && !control.template as<DesktopLabel>(); });
    // A window without controls is itself the target.
    const Ref<DesktopControl> control = controls.empty() ? Ref<DesktopControl>(window) : m_dice.among(controls);
    return {control, somePointIn(control)};
}

// In a list mostly where its rows are.
QPoint Monkey::somePointIn(const Ref<DesktopControl>& control)
{
    QRect area = shownPartOf(*control->widget());
    int lastRowEnd = area.bottom();
    // The test for rows guards the call, as an empty list has no last row to measure.
    if (const auto list = control.as<DesktopListBox>(); isFilledList(control))
        lastRowEnd = list->cellBounds(list->LastRowIndex(), 0).bottom();
    if (const auto tree = control.as<DesktopTreeView>(); tree && !tree->NodesOnScreen().empty())
        lastRowEnd = tree->rowBounds(int(tree->NodesOnScreen().size()) - 1).bottom();
    // One time in ten the empty space below the rows may be hit too. The minimum keeps the point
    // in the visible part when the rows reach further down.
    if (m_dice.percent(90))
        area.setBottom(std::min(area.bottom(), lastRowEnd));
    // An area without width or height yields its top left corner, because below gives 0 when there
    // is no choice.
    return area.topLeft() + QPoint(m_dice.below(area.width()), m_dice.below(area.height()));
}

Qt::KeyboardModifiers Monkey::someModifiers()
{
    constexpr Qt::KeyboardModifier kModifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
    return m_dice.percent(20) ? m_dice.among(kModifiers) : Qt::NoModifier;
}

QString Monkey::someText()
{
    // Mixes plain input with wildcards, quotes, a number too large for a double, a day and a time
    // that do not exist, markup, placeholders and a very wide word.
    static const QStringList texts = {"a",          "Meier",      "%",
                                      "_",          "'",          "\"; --",
                                      "5--3",       "0",          "-1",
                                      "12.50",      "1e999",      "9999999999999999999999",
                                      "31.02.2024", "1/2/3",      "2024-02-29",
                                      "25:61",      "Ärger ß 😀", "}{ {evt} ,",
                                      "\\",         "../x",       "<b>&amp;",
                                      " ",          "%1 ?",       "a@b.ch",
                                      "(((",        "x\ty",       QString(40, 'W')};
    return m_dice.among(texts);
}

bool Monkey::click(const Window& window)
{
    const Spot spot = someSpot(window, 35);
    const auto modifiers = someModifiers();
    say(describe(modifiers) + "click " + describe(spot));
    Driver::click(spot.control, spot.point, modifiers);
    return true;
}

bool Monkey::doubleClick(const Window& window)
{
    const Spot spot = someSpot(window, 70);
    say("double click " + describe(spot));
    Driver::doubleClick(spot.control, spot.point);
    return true;
}

bool Monkey::rightClick(const Window& window)
{
    const Spot spot = someSpot(window, 70);
    say("right click " + describe(spot));
    Driver::rightClick(spot.control, spot.point);
    return true;
}

bool Monkey::turnWheel(const Window& window)
{
    const Spot spot = someSpot(window, 50);
    say("wheel " + describe(spot));
    Driver::wheel(spot.control, m_dice.between(-20, 20));
    return true;
}

bool Monkey::dragMouse(const Window& window)
{
    const Spot spot = someSpot(window, 30);
    // The way is not limited to the control, so a drag may well end outside it.
    const QPoint way{m_dice.between(-400, 400), m_dice.between(-300, 300)};
    say(QString("drag by %1,%2 from ").arg(way.x()).arg(way.y()) + describe(spot));
    Driver::drag(spot.control, spot.point, spot.point + way, someModifiers());
    return true;
}

bool Monkey::dragAndDrop(const Window& window)
{
    // The start is drawn towards lists and trees more strongly than the end, so that rows are
    // often what is dragged.
    const Spot from = someSpot(window, 90);
    const Spot to = someSpot(window, 60);
    say("drag " + describe(from) + " to " + describe(to));
    if (m_dice.percent(10))
        drags::dragAndCancel(from, {to});
    else
        drags::dragAndDrop(from, to, someModifiers());
    return true;
}

bool Monkey::dropFromOutside(const Window& window)
{
    const Spot spot = someSpot(window, 50);
    const bool isFile = m_dice.percent(70);
    const QString content = isFile ? someFile() : someText();
    say("drop " + content + " on " + describe(spot));
    if (isFile)
        drags::dropFiles(spot, {content});
    else
        drags::dropText(spot, content);
    return true;
}

// The window is not used: keys go to Driver without a target. The parameter is there because the
// table in act needs one signature for all actions.
bool Monkey::pressKey(const Window&)
{
    using namespace Qt;
    // A key listed twice comes twice as often: Tab has 2 chances in 20, Escape 1.
    constexpr Key kKeys[] = {Key_Tab,    Key_Tab,    Key_Return, Key_Return,   Key_Enter, Key_Escape, Key_Up,
                             Key_Down,   Key_Down,   Key_Left,   Key_Right,    Key_Home,  Key_End,    Key_Backspace,
                             Key_Delete, Key_PageUp, Key_Menu,   Key_PageDown, Key_Space, Key_F2};
    const Key key = m_dice.among(kKeys);
    const auto modifiers = someModifiers();
    say("press " + QKeySequence(modifiers | key).toString());
    Driver::press(key, modifiers);
    return true;
}

// The characters can be cast because Qt's codes for capital letters and digits equal their
// character codes. Q is not among them, so that Ctrl+Q is left to pressQuit.
bool Monkey::pressShortcut(const Window&)
{
    // Inserting, modifying and saving come more often than the rest.
    const auto key = Qt::Key(m_dice.among(std::string_view("IIMMMSSSSEEDRRLLFYPACVXZ123456")));
    // A second modifier is rare: someModifiers is asked in 30 of 100 cases and gives one in 20 of
    // 100, a third of them Control again, which leaves about 4 in 100.
    const auto modifiers = Qt::ControlModifier | (m_dice.percent(30) ? someModifiers() : Qt::NoModifier);
    say("press " + QKeySequence(modifiers | key).toString());
    Driver::press(key, modifiers);
    return true;
}

bool Monkey::typeText(const Window&)
{
    // Half of the texts end as they are, a quarter with a tab and a quarter with a line break.
    const QString text = someText() + m_dice.among(QStringList{"", "", "\t", "\n"});
    say("type " + text);
    Driver::type(text);
    return true;
}

bool Monkey::chooseCommand(const Window& window)
{
    QStringList commands;
    // Has to come before addCommands, which picks items by their current visible and enabled
    // state.
    menus::updateBar(*window);
    if (window->MenuBar())
        addCommands(*window->MenuBar(), commands);
    if (m_dice.percent(80))
        commands.removeIf(endsTheSession);
    // Also reached without a menu bar, or when only commands that end the session were left.
    if (commands.isEmpty())
        return false;
    const QString command = m_dice.among(commands);
    say("choose " + command);
    Driver::choose(command);
    return true;
}

bool Monkey::resize(const Window& window)
{
    QWidget* shell = window->shell();
    // Equal limits mean a window of fixed size.
    if (shell->minimumSize() == shell->maximumSize())
        return false;
    const QSize size{m_dice.between(200, 1900), m_dice.between(200, 1150)};
    say(QString("resize to %1x%2 ").arg(size.width()).arg(size.height()) + window->Title());
    shell->resize(size);
    Driver::settle();
    return true;
}

bool Monkey::close(const Window& window)
{
    // Unlike someWindow, this counts visible overlays too. The last window is mostly spared, so
    // that the run keeps something to work on.
    const bool isLast = std::ranges::count_if(DesktopWindow::all(), &DesktopWindow::Visible) == 1;
    if (isLast && m_dice.percent(90))
        return false;
    say("close " + window->Title());
    window->shell()->close();
    Driver::settle();
    return true;
}

// Lets timers fire and background jobs get on.
bool Monkey::pause(const Window&)
{
    say("pause");
    // Up to 399 milliseconds. act leaves this action out of its count although it returns true.
    Driver::wait(m_dice.below(400));
    return true;
}
