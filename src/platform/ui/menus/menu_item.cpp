/*
 * Keeps the tree of items behind menu bars and pop-up menus, and reads the shortcuts from their
 * text. A menu owns its items, while an item points back weakly to the menu it was last added to,
 * which tellMenu() informs of a change. PopUp() has the view ask for a choice and only then hands
 * it to the dispatcher.
 */
#include "platform/ui/menus/menu_item.h"

#include "platform/base/text.h"
#include "platform/ui/app/application.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/input/mouse_router.h"
#include "platform/ui/menus/edit_items.h"
#include "platform/ui/menus/menu_dispatch.h"
#include "platform/ui/menus/menu_view.h"

#include <QKeySequence>

namespace {

// An empty row {} takes the default text "-" and becomes a separator. An item gets its submenu
// before it joins its menu, so a bar announces a title that is already complete.
void build(DesktopMenuItem& menu, const std::vector<MenuDesign>& designs)
{
    for (const MenuDesign& design : designs) {
        const Ref<DesktopMenuItem> item = design.quits ? Ref<DesktopMenuItem>(makeRef<DesktopQuitMenuItem>(design.text))
                                                       : makeRef<DesktopMenuItem>(design.text);
        item->SetName(design.name);
        item->SetShortcut(design.shortcut);
        item->SetHasAccessKey(true);
        build(*item, design.items);
        menu.AddMenu(item);
    }
}

} // namespace

QString editItemName(EditCommand command)
{
    switch (command) {
#define EDIT_ITEM(item, does)                                                                                          \
    case EditCommand::does: return QStringLiteral(#item);
#include "platform/ui/menus/edit_items.def"
#undef EDIT_ITEM
    }
    return {};
}

// The table also serves editItemName(), so names and commands cannot drift apart. A name outside
// it yields an empty optional: no edit command.
std::optional<EditCommand> editCommandOf(const QString& itemName)
{
    static const TextMap<std::optional<EditCommand>> commands = {
#define EDIT_ITEM(item, does) {QStringLiteral(#item), EditCommand::does},
#include "platform/ui/menus/edit_items.def"
#undef EDIT_ITEM
    };
    return lookup(commands, itemName);
}

DesktopMenuItem::DesktopMenuItem(const QString& text, const QVariant& tag) : m_text(text), m_tag(tag) {}

DesktopMenuItem::~DesktopMenuItem() = default;

void DesktopMenuItem::SetText(const QString& text)
{
    if (std::exchange(m_text, text) != text)
        tellMenu();
}

void DesktopMenuItem::SetHasAccessKey(bool has)
{
    if (std::exchange(m_hasAccessKey, has) != has)
        tellMenu();
}

void DesktopMenuItem::SetVisible(bool visible)
{
    if (std::exchange(m_visible, visible) != visible)
        tellMenu();
}

void DesktopMenuItem::SetEnabled(bool enabled)
{
    if (std::exchange(m_enabled, enabled) != enabled)
        tellMenu();
}

// Just the direct menu hears of it. A bar passes it on to the windows that show it; a plain item
// does nothing, since its submenu is filled afresh on opening.
void DesktopMenuItem::tellMenu()
{
    if (const auto menu = m_menu.lock())
        menu->itemsChanged();
}

QKeyCombination DesktopMenuItem::shortcutKeys() const
{
    static const std::pair<const char*, Qt::KeyboardModifier> prefixes[] = {
        {"Cmd+", Qt::ControlModifier}, {"Ctrl+", Qt::ControlModifier}, {"Shift+", Qt::ShiftModifier},
        {"Option+", Qt::AltModifier},  {"Alt+", Qt::AltModifier},
    };
    QString rest = m_shortcut;
    Qt::KeyboardModifiers modifiers;
    // Passes repeat until one strips nothing, so the prefixes may stand in any order:
    // "Shift+Cmd+P" loses "Shift+" in the first pass and "Cmd+" in the second, and the third
    // leaves "P" as it is.
    for (qsizetype length = 0; std::exchange(length, rest.size()) != rest.size();) {
        for (const auto& [prefix, modifier] : prefixes) {
            if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
                modifiers |= modifier;
                rest.remove(0, qsizetype(std::strlen(prefix)));
            }
        }
    }
    const QKeySequence key(rest);
    if (key.isEmpty())
        return Qt::Key_unknown;
    // A lone character without modifiers gets Ctrl, so "N" means Ctrl+N, while "F5" has two
    // characters and stays bare.
    return QKeyCombination(!modifiers && rest.size() == 1 ? Qt::ControlModifier : modifiers, key[0].key());
}

Ref<DesktopMenuItem> DesktopMenuItem::AddMenu(const Ref<DesktopMenuItem>& item)
{
    return AddMenuAt(Count(), item);
}

Ref<DesktopMenuItem> DesktopMenuItem::AddMenuAt(int index, const Ref<DesktopMenuItem>& item)
{
    // An index equal to Count() appends, hence the one more.
    checkIndex(index, Count() + 1);
    item->m_menu = refTo(this);
    m_items.insert(m_items.begin() + index, item);
    itemsChanged();
    return item;
}

Ref<DesktopMenuItem> DesktopMenuItem::addItem(const QString& text, const MenuName& name, const QVariant& tag)
{
    const auto item = makeRef<DesktopMenuItem>(text, tag);
    item->SetName(name);
    return AddMenu(item);
}

void DesktopMenuItem::RemoveMenuAt(int index)
{
    // Unlinked first, so that an item still held elsewhere no longer tells this menu of its
    // changes.
    MenuAt(index)->m_menu.reset();
    m_items.erase(m_items.begin() + index);
    itemsChanged();
}

void DesktopMenuItem::removeAll()
{
    while (Count() > 0)
        RemoveMenuAt(Count() - 1);
}

Ref<DesktopMenuItem> DesktopMenuItem::MenuAt(int index) const
{
    return at(m_items, index);
}

Ref<DesktopMenuItem> DesktopMenuItem::Child(const MenuName& name) const
{
    for (const auto& item : m_items)
        if (text::same(item->Name(), name))
            return item;
    return {};
}

bool DesktopMenuItem::is(const MenuName& name) const
{
    return text::same(m_name, name);
}

// Depth first: a match inside the first submenu comes before one of the same name further along
// this level.
Ref<DesktopMenuItem> DesktopMenuItem::find(const MenuName& name) const
{
    for (const auto& item : m_items) {
        if (text::same(item->Name(), name))
            return item;
        if (auto found = item->find(name))
            return found;
    }
    return {};
}

Ref<DesktopMenuItem> DesktopMenuItem::PopUp()
{
    return PopUp(System::MouseX(), System::MouseY());
}

Ref<DesktopMenuItem> DesktopMenuItem::PopUp(int screenX, int screenY)
{
    const auto origin = MouseRouter::pressedControl();
    const auto window = origin && origin->Window() ? origin->Window() : DesktopWindow::front();
    // Opened by a key, the menu is for the control that has the keys.
    const auto openedFor = origin ? origin : window ? window->Focus() : Ref<DesktopControl>();
    const auto item = menus::askForItem(*this, {screenX, screenY}, openedFor.get());
    // The origin is passed on, not openedFor: without a pressed control it is null, and
    // candidates() looks up the focus anew once the menu has closed.
    if (item)
        menus::carryOut(*item, window, origin);
    return item;
}

// Reached after the handlers have declined, so one that answers true keeps the program from
// quitting here.
void DesktopQuitMenuItem::actByDefault()
{
    if (DesktopApplication* application = DesktopApplication::current())
        application->Quit();
}

DesktopMenuBar::DesktopMenuBar(const std::vector<MenuDesign>& menus)
{
    // Nothing is connected to TitlesChanged yet; a view reads the finished titles when it is made.
    build(*this, menus);
}
