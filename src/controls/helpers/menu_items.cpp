/*
 * Two menu items that do their own work when chosen, one showing a window, the other running a
 * stored function.
 */
#include "controls/helpers/menu_items.h"

#include "controls/state/edit_state.h"
#include "platform/ui/window/window.h"

WindowMenuItem::WindowMenuItem(const Ref<DesktopWindow>& window) : m_window(window) {}

bool WindowMenuItem::IsWindow(const Ref<DesktopWindow>& window) const
{
    return m_window.lock() == window;
}

bool WindowMenuItem::onMenuItemSelected()
{
    if (const auto window = m_window.lock())
        window->Show();
    return false;
}

imNamedListMenuItem::imNamedListMenuItem(const QString& listName, std::function<void()> apply)
    : DesktopMenuItem(listName), m_apply(std::move(apply))
{}

bool imNamedListMenuItem::onMenuItemSelected()
{
    // The function leaves the member before the checks, so any later selection, even one made
    // while apply() runs, finds nothing to call.
    const auto apply = std::exchange(m_apply, nullptr);
    if (apply && !imUI::isLayouting() && !imUI::isEditingRecord())
        apply();
    return true;
}
