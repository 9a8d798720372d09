// Menu items, menu bars and pop-up menus.
//
// A choice is carried out by the item's Name, from pop-ups too. It is offered, up to the first true, to the item's own
// MenuItemSelected; the control that was clicked (pop-ups) and the focused one, each with its containers; the window;
// the window's other containers; and for a contextual menu last to ContextualMenuItemSelected. "EditUndo", "EditRedo",
// "EditCut", "EditCopy", "EditPaste", "EditClear" and "EditSelectAll" act on a focused text control by themselves.
#pragma once

#include "platform/base/event.h"
#include "platform/base/ref.h"
#include "platform/ui/menus/menu_name.h"

#include <QKeyCombination>
#include <QPoint>
#include <QVariant>

#include <vector>

class Picture;

class DesktopMenuItem : public Object {
public:
    static constexpr char kSeparator[] = "-";

    explicit DesktopMenuItem(const QString& text = {}, const QVariant& tag = {});
    DesktopMenuItem(const DesktopMenuItem&) = delete;
    ~DesktopMenuItem() override;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // "-" is a separator. The text is shown as it is, unless HasAccessKey makes "&" mark the access key.
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    bool HasAccessKey() const { return m_hasAccessKey; }
    void SetHasAccessKey(bool has);
    bool isSeparator() const { return m_text == kSeparator; }
    const QVariant& Tag() const { return m_tag; }
    void SetTag(const QVariant& tag) { m_tag = tag; }
    // Such as "Cmd+Shift+P" or "Option+N"; the case of the letter does not matter, and a bare letter means Cmd.
    const QString& Shortcut() const { return m_shortcut; }
    void SetShortcut(const QString& shortcut) { m_shortcut = shortcut; }
    QKeyCombination shortcutKeys() const;
    const QString& Tooltip() const { return m_tooltip; }
    void SetTooltip(const QString& tooltip) { m_tooltip = tooltip; }
    Ref<Picture> Icon() const { return m_icon; }
    void SetIcon(const Ref<Picture>& icon) { m_icon = icon; }
    bool HasCheckMark() const { return m_checked; }
    void SetHasCheckMark(bool checked) { m_checked = checked; }

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Before each MenuBarSelected, an item of a bar is enabled if this is on and something would carry it out (or it
    // has a submenu); with this off it is disabled. Items of pop-up menus keep their Enabled.
    bool AutoEnabled() const { return m_autoEnabled; }
    void SetAutoEnabled(bool autoEnabled) { m_autoEnabled = autoEnabled; }

    // Each returns the item that it added.
    Ref<DesktopMenuItem> AddMenu(const Ref<DesktopMenuItem>& item);
    Ref<DesktopMenuItem> AddMenuAt(int index, const Ref<DesktopMenuItem>& item);
    Ref<DesktopMenuItem> addItem(const QString& text, const MenuName& name = {}, const QVariant& tag = {});
    Ref<DesktopMenuItem> addSeparator() { return addItem(kSeparator); }
    void RemoveMenuAt(int index);
    void removeAll();
    int Count() const { return int(m_items.size()); }
    Ref<DesktopMenuItem> MenuAt(int index) const;
    const std::vector<Ref<DesktopMenuItem>>& items() const { return m_items; }
    // By name, ignoring case: among the direct items, or at any depth. Nil if there is none.
    Ref<DesktopMenuItem> Child(const MenuName& name) const;
    Ref<DesktopMenuItem> find(const MenuName& name) const;
    // Whether the item has this name, ignoring case.
    bool is(const MenuName& name) const;

    // Shows the items at the pointer or at a point of the screen and waits. The choice is carried out and returned;
    // nil if there was none.
    Ref<DesktopMenuItem> PopUp();
    Ref<DesktopMenuItem> PopUp(int screenX, int screenY);

    Event<bool()> MenuItemSelected;
    virtual bool onMenuItemSelected() { return MenuItemSelected(); }
    // What happens when no handler has answered true.
    virtual void actByDefault() {}

protected:
    // Called when an item of this menu has come, gone or changed its look.
    virtual void itemsChanged() {}

private:
    void tellMenu();

    QString m_name;
    QString m_text;
    QString m_shortcut;
    QString m_tooltip;
    QVariant m_tag;
    Ref<Picture> m_icon;
    std::vector<Ref<DesktopMenuItem>> m_items;
    WeakRef<DesktopMenuItem> m_menu;
    bool m_hasAccessKey = false;
    bool m_checked = false;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_autoEnabled = true;
};

class DesktopQuitMenuItem : public DesktopMenuItem {
public:
    using DesktopMenuItem::DesktopMenuItem;
    void actByDefault() override;
};

// A row of the table that describes a menu bar. "&" in its text marks the access key.
struct MenuDesign {
    QString name = {};
    QString text = DesktopMenuItem::kSeparator;
    QString shortcut = {};
    std::vector<MenuDesign> items = {};
    bool quits = false;
};

//     makeRef<DesktopMenuBar>(std::vector<MenuDesign>{
//         {"FileMenu", "&File", "", {{"FileOpen", "Open...", "Cmd+O"}, {}, {"FileQuit", "Quit", "Cmd+Q", {}, true}}},
//     });
class DesktopMenuBar : public DesktopMenuItem {
public:
    explicit DesktopMenuBar(const std::vector<MenuDesign>& menus = {});

    // For the windows that show it.
    Event<void()> TitlesChanged;

protected:
    void itemsChanged() override { TitlesChanged(); }
};
