/*
 * Decides which items of a menu can be chosen and carries the chosen one out, by looking for
 * controls that answer to its name. Both jobs walk the list made by candidates(), whose order is
 * the order of precedence. A shortcut is looked up twice, before and after updateBar() refreshes
 * the states, and the second find goes to carryOut().
 */
#include "platform/ui/menus/menu_dispatch.h"

#include "platform/ui/controls/text_input_canvas.h"
#include "platform/ui/input/edit_gate.h"
#include "platform/ui/menus/edit_items.h"

#include <QKeyEvent>

namespace menus {

namespace {

using Controls = std::vector<Ref<DesktopControl>>;

void addOnce(Controls& controls, const Ref<DesktopControl>& control)
{
    if (std::find(controls.begin(), controls.end(), control) == controls.end())
        controls.push_back(control);
}

void addContainers(Controls& controls, const ControlHost& host)
{
    for (const auto& container : host.controlsOf<ControlHost>()) {
        addOnce(controls, container);
        addContainers(controls, *container);
    }
}

// With the focus on a field in a panel, the list runs: field, panel, window, then the containers
// not yet listed, depth first. The window is left out of the ancestors so that it follows both
// chains, the origin's and the focus's.
Controls candidates(const Ref<DesktopWindow>& window, const Ref<DesktopControl>& origin)
{
    Controls controls;
    if (!window)
        return controls;
    for (const auto& start : {origin, window->Focus()})
        if (start)
            for (const auto& control : start->withAncestors())
                if (control.get() != window.get())
                    addOnce(controls, control);
    controls.push_back(window);
    addContainers(controls, *window);
    return controls;
}

bool canEdit(const DesktopControl& control, std::optional<EditCommand> command)
{
    return command && control.isUsable() && control.canEdit(*command);
}

bool wouldBeCarriedOut(const DesktopMenuItem& item, const Controls& controls)
{
    // A subclass exists in order to act.
    if (item.Count() > 0 || item.MenuItemSelected.isConnected() || typeid(item) != typeid(DesktopMenuItem))
        return true;
    const auto command = editCommandOf(item.Name());
    return std::any_of(controls.begin(), controls.end(), [&](const auto& control) {
        return control->hasMenuHandler(item.Name()) || canEdit(*control, command);
    });
}

void enableItems(const DesktopMenuItem& menu, const Controls& controls)
{
    for (const auto& item : menu.items()) {
        item->SetEnabled(item->AutoEnabled() && wouldBeCarriedOut(*item, controls));
        enableItems(*item, controls);
    }
}

bool offer(DesktopMenuItem& item, const Controls& controls)
{
    if (item.onMenuItemSelected())
        return true;
    const auto command = editCommandOf(item.Name());
    for (const auto& control : controls) {
        if (control->runMenuHandler(item.Name()))
            return true;
        // A control's own editing comes before the next control's handler, so a focused field that
        // can copy takes EditCopy ahead of a handler on its window.
        if (canEdit(*control, command)) {
            editGate::perform(*control, *command);
            return true;
        }
    }
    // The default action does not count as a handler: the answer stays false even when the item
    // has acted.
    item.actByDefault();
    return false;
}

bool matches(QKeyCombination shortcut, const QKeyEvent& event)
{
    Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Some keyboards need Shift for digits and punctuation.
    const bool isSymbol = event.key() < Qt::Key_Escape && !QChar::isLetter(char32_t(event.key()));
    // Where "+" is typed with Shift, Ctrl and that key arrive as Ctrl+Shift and "+"; dropping
    // Shift lets them match "Ctrl++". Letters keep theirs, so Ctrl+S and Ctrl+Shift+S stay apart.
    if (isSymbol && !(shortcut.keyboardModifiers() & Qt::ShiftModifier))
        modifiers &= ~Qt::ShiftModifier;
    return shortcut.key() != Qt::Key_unknown && shortcut == QKeyCombination(modifiers, Qt::Key(event.key()));
}

// Quit stands for the application's own menu, which no window hides: its shortcut works even while the menu that
// shows it here is hidden or off.
Ref<DesktopMenuItem> findQuit(const DesktopMenuItem& menu, const QKeyEvent& event)
{
    for (const auto& item : menu.items()) {
        if (dynamic_cast<const DesktopQuitMenuItem*>(item.get()) && item->Enabled() && !item->Shortcut().isEmpty() &&
            matches(item->shortcutKeys(), event))
            return item;
        if (auto found = findQuit(*item, event))
            return found;
    }
    return {};
}

Ref<DesktopMenuItem> findShortcut(const DesktopMenuItem& menu, const QKeyEvent& event, bool choosableOnly)
{
    for (const auto& item : menu.items()) {
        // A hidden or disabled item shuts off its whole submenu, save for Quit. Of two items with
        // one shortcut, the first that gets past this wins.
        if (choosableOnly && !(item->Visible() && item->Enabled())) {
            if (auto quit = findQuit(*item, event))
                return quit;
            continue;
        }
        if (!item->Shortcut().isEmpty() && matches(item->shortcutKeys(), event))
            return item;
        if (auto found = findShortcut(*item, event, choosableOnly))
            return found;
    }
    return {};
}

} // namespace

void updateBar(DesktopWindow& window)
{
    const auto bar = window.MenuBar();
    if (!bar)
        return;
    enableItems(*bar, candidates(refTo(&window), nullptr));
    // A text-input canvas with the focus enables what its own state allows, and names the steps of Undo and Redo.
    if (const auto canvas = window.Focus().as<DesktopTextInputCanvas>())
        canvas->deliver([&] { canvas->onEnableMenuItems(); });
    // A title stays open even while its menu is empty: MenuBarSelected may be what fills it.
    for (const auto& title : bar->items())
        title->SetEnabled(title->AutoEnabled());
    // Raised last, so that a handler can overrule the states set above.
    window.deliver([&] { window.onMenuBarSelected(); });
}

bool carryOut(DesktopMenuItem& item, const Ref<DesktopWindow>& window, const Ref<DesktopControl>& origin)
{
    // A handler may take the item out of its menu; this reference keeps it alive until the call
    // ends.
    const auto alive = refTo(&item);
    const Controls controls = candidates(window, origin);
    // Negated here and again below, so that the false left by a handler that fails reads as
    // carried out.
    const bool passedOn = guarded([&] { return !offer(item, controls); });
    return !passedOn;
}

bool runShortcut(DesktopWindow& window, const QKeyEvent& event)
{
    const auto bar = window.MenuBar();
    // This first search spares other keys the work of updateBar() and the MenuBarSelected it
    // raises. It ignores the enabled states, which may be out of date until then.
    if (!bar || !findShortcut(*bar, event, false))
        return false;
    updateBar(window);
    const auto item = findShortcut(*bar, event, true);
    if (item)
        carryOut(*item, refTo(&window));
    return bool(item);
}

} // namespace menus
