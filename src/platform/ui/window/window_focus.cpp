// Which control of a window has the focus. The window keeps track of that itself, because Qt reports changes only
// while a window is active, and reports every message box as a loss.
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/input/key_router.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/window/window.h"
#include "platform/ui/window/window_shell.h"

#include <QtWidgets>

namespace {

// The tab index orders the controls of one parent. A container and a page panel are parents of their own: each is a
// stop of its parent's order, where its own controls follow in theirs, so a window's controls beside its pages do not
// come in among those on a page. A group box does not divide the order. A control without room, such as a pane that
// its splitter has pushed shut or a list squeezed to its headings, shows nothing of itself or of what it holds, so the
// focus would vanish there.
bool dividesTheOrder(const DesktopControl* control)
{
    return dynamic_cast<const ControlHost*>(control) || dynamic_cast<const DesktopPagePanel*>(control);
}

bool hasRoom(const DesktopControl& control)
{
    if (control.Width() <= 0 || control.Height() <= 0)
        return false;
    const auto* list = dynamic_cast<const DesktopListBox*>(&control);
    const auto* rows = list ? qobject_cast<const QAbstractScrollArea*>(list->widget()) : nullptr;
    return !rows || rows->viewport()->height() > list->HeaderHeight();
}

void collectTabGroup(const DesktopControl& parent, std::vector<DesktopControl*>& group)
{
    for (DesktopControl* child : parent.children()) {
        if (!child->isShown() || !hasRoom(*child))
            continue;
        group.push_back(child);
        if (!dividesTheOrder(child))
            collectTabGroup(*child, group);
    }
}

void collectTabOrder(const DesktopControl& host, std::vector<DesktopControl*>& order)
{
    std::vector<DesktopControl*> group;
    collectTabGroup(host, group);
    std::stable_sort(group.begin(), group.end(), [](auto* a, auto* b) { return a->TabIndex < b->TabIndex; });
    for (DesktopControl* control : group) {
        order.push_back(control);
        if (dividesTheOrder(control))
            collectTabOrder(*control, order);
    }
}

bool isTabStop(const DesktopControl* control)
{
    return control->AllowTabStop && control->isUsable() && (control->widget()->focusPolicy() & Qt::TabFocus);
}

} // namespace

void DesktopWindow::moveFocusTo(DesktopControl* control, Qt::FocusReason reason)
{
    const auto target = refTo(control);
    const int change = m_focusChanges;
    const FocusCause cause = KeyRouter::focusCause();
    (control ? control->widget() : m_shell)->setFocus(reason);
    // If Qt has reported the change, its handlers have run, and may have moved the focus on.
    if (change == m_focusChanges)
        noteFocus(target.get(), cause);
}

void DesktopWindow::noteFocus(DesktopControl* control, FocusCause cause)
{
    const auto previous = m_focus.lock();
    const auto next = refTo(control);
    if (previous == next || m_closing)
        return;
    const int change = ++m_focusChanges;
    m_focus = next;
    if (next)
        reveal(*next, cause);
    const auto alive = refTo(this);
    if (previous)
        previous->deliver([&] { previous->onFocusLost(); });
    if (next && change == m_focusChanges)
        next->deliver([&] { next->onFocusReceived(); });
}

void DesktopWindow::reveal(const DesktopControl& control, FocusCause cause)
{
    for (const auto& enclosing : control.withAncestors())
        if (enclosing.get() != &control)
            enclosing->revealFocused(control, cause);
    m_shell->reveal(control.widget());
}

void DesktopWindow::revealFocusWhenOutOfView()
{
    // A window that must scroll opens at its top left, where its focus may not be.
    if (const auto focus = m_focus.lock(); focus && !m_shell->showsPartOf(focus->widget()))
        reveal(*focus, FocusCause::program);
}

void DesktopWindow::focusFirstField()
{
    std::vector<DesktopControl*> order;
    collectTabOrder(*this, order);
    const auto first = std::find_if(order.begin(), order.end(), [](const DesktopControl* control) {
        return isTabStop(control) && (control->widget()->focusPolicy() & Qt::ClickFocus);
    });
    if (first != order.end())
        return moveFocusTo(*first, Qt::TabFocusReason);
    // A window of buttons alone, such as a progress window or a question, gives the focus to its default button, or
    // else to its first one, so that Space presses a button there as it does in the dialogs of this desktop.
    std::vector<DesktopControl*> buttons;
    std::ranges::copy_if(order, std::back_inserter(buttons), [](const DesktopControl* control) {
        return isTabStop(control) && dynamic_cast<const DesktopButton*>(control);
    });
    const auto isDefault = [](const DesktopControl* button) {
        return static_cast<const DesktopButton*>(button)->Default();
    };
    if (const auto chosen = std::ranges::find_if(buttons, isDefault); chosen != buttons.end())
        moveFocusTo(*chosen, Qt::TabFocusReason);
    else if (!buttons.empty())
        moveFocusTo(buttons.front(), Qt::TabFocusReason);
}

bool DesktopWindow::focusNext(bool forwards)
{
    std::vector<DesktopControl*> order;
    collectTabOrder(*this, order);
    if (!forwards)
        std::reverse(order.begin(), order.end());
    if (const auto holder = std::find(order.begin(), order.end(), m_focus.lock().get()); holder != order.end())
        std::rotate(order.begin(), holder + 1, order.end());
    const auto next = std::find_if(order.begin(), order.end(), isTabStop);
    if (next != order.end())
        moveFocusTo(*next, forwards ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
