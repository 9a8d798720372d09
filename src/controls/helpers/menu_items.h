// Menu items that carry their own action, for menus that are built at run time.
#pragma once

#include "platform/ui/menus/menu_item.h"

#include <functional>

class DesktopWindow;

// Brings a window to the front. The caller sets the text.
class WindowMenuItem : public DesktopMenuItem {
public:
    explicit WindowMenuItem(const Ref<DesktopWindow>& window);

    bool IsWindow(const Ref<DesktopWindow>& window) const;
    bool onMenuItemSelected() override;

private:
    WeakRef<DesktopWindow> m_window;
};

// Applies a named list of columns: at most once, and not while a record or the layout is being edited.
class imNamedListMenuItem : public DesktopMenuItem {
public:
    imNamedListMenuItem(const QString& listName, std::function<void()> apply);

    bool onMenuItemSelected() override;

private:
    std::function<void()> m_apply;
};
