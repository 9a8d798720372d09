/*
 * Adds a menu, a clear button and a list of recent searches to a text field. The clear button,
 * Escape and a picked recent search all go through search(), which sets the text, remembers it and
 * raises the event. Return leaves the text alone, but remembers it before any key handler runs.
 * The recent searches are put into the menu just before it opens and taken out again afterwards,
 * so the caller's menu keeps only its own items.
 */
#include "platform/ui/controls/text/search_field.h"

#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/menus/menu_item.h"
#include "platform/ui/toolbar/toolbar_controls.h"

#include <QAction>
#include <QLineEdit>

DesktopSearchField::DesktopSearchField()
{
    releaseOnClose(Search);
    SetBounds({0, 0, 200, 24});

    auto* line = static_cast<QLineEdit*>(widget());
    const QColor grey = SystemColors::DisabledTextColor();
    m_magnifier = line->addAction(standardIcon(StandardImage::Search, grey), QLineEdit::LeadingPosition);
    m_clear = line->addAction(standardIcon(StandardImage::Stop, grey), QLineEdit::TrailingPosition);
    // The field starts empty, and from here on the button follows the text through textChanged.
    m_clear->setVisible(false);
    onSignal(m_magnifier, &QAction::triggered, [this] { showSearchMenu(); });
    onSignal(m_clear, &QAction::triggered, [this] { search({}); });
    QObject::connect(line, &QLineEdit::textChanged, m_clear,
                     [clear = m_clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    SetButtonNames("Search Menu", "Clear");
}

// The buttons' own texts would show as their tips: the names go to the buttons that the field makes for them.
void DesktopSearchField::SetButtonNames(const QString& menu, const QString& clear)
{
    // An action's associated objects include the line edit itself, which is passed over so that it
    // does not get a button's name.
    for (const auto& [action, name] : {std::pair{m_magnifier, menu}, std::pair{m_clear, clear}})
        for (QObject* shown : action->associatedObjects())
            if (auto* button = qobject_cast<QWidget*>(shown); button && button != widget())
                button->setAccessibleName(name);
}

bool DesktopSearchField::opensMenu(const QString& key)
{
    return key == Keys::Down && Keyboard::AltKey() && !Keyboard::ControlKey();
}

bool DesktopSearchField::onKeyDown(const QString& key)
{
    if (opensMenu(key)) {
        showSearchMenu();
        return true;
    }
    const bool confirms = Keys::isReturnOrEnter(key);
    // Whoever searches on the key itself has made a recent search too.
    if (confirms)
        remember(Text());
    // A Return that the base takes raises no Search, though its text has been remembered above.
    if (DesktopTextField::onKeyDown(key))
        return true;
    if (confirms) {
        onSearch();
        // Return counts as taken only if Search has a handler.
        return Search.isConnected();
    }
    // Escape is taken only while there is text to remove: the first press empties the field, a
    // second one is left to others.
    if (key != Keys::Escape || Text().isEmpty())
        return false;
    search({});
    return true;
}

void DesktopSearchField::search(const QString& text)
{
    // TextChanged therefore comes before Search, and handlers of both find the new text in place.
    SetText(text);
    remember(text);
    onSearch();
}

void DesktopSearchField::keepRecentSearches(int maximum, const QString& title, const QString& clearText)
{
    // A smaller maximum shortens the list only when the next text is remembered. Until this is
    // called the maximum is 0, and nothing is kept.
    m_maximumRecents = maximum;
    m_recentsTitle = title;
    m_clearText = clearText;
}

void DesktopSearchField::remember(const QString& text)
{
    // Blank texts are not listed, but others keep the blanks around them.
    if (text.trimmed().isEmpty())
        return;
    // A text searched again moves to the front instead of appearing twice. With a maximum of 3, c,
    // b, a becomes a, c, b after a, and then d, a, c after d.
    m_recents.removeAll(text);
    m_recents.prepend(text);
    m_recents = m_recents.mid(0, m_maximumRecents);
}

void DesktopSearchField::addRecents(DesktopMenuItem& menu)
{
    menu.addItem(m_clearText)->MenuItemSelected.connect(this, [this] {
        m_recents.clear();
        return true;
    });
    menu.addSeparator();
    menu.addItem(m_recentsTitle)->SetEnabled(false);
    // Each handler holds its own copy of the text, since search() reorders the list that it came
    // from.
    for (const QString& text : std::as_const(m_recents))
        menu.addItem(text)->MenuItemSelected.connect(this, [this, text] {
            search(text);
            return true;
        });
}

void DesktopSearchField::showSearchMenu()
{
    // A handler may replace the menu while it is open.
    const auto menu = m_menu ? m_menu : makeRef<DesktopMenuItem>();
    const int ownItems = menu->Count();
    // Runs on every way out, also by an exception. Items after the removed one move up, so the
    // index stays the same: two own items and three recents make eight, and index 2 is removed six
    // times.
    const ScopeExit removeRecents([&] {
        while (menu->Count() > ownItems)
            menu->RemoveMenuAt(ownItems);
    });
    if (!m_recents.isEmpty())
        addRecents(*menu);
    const QPoint below = originOnScreen() + QPoint(0, Height());
    // With neither own items nor recent searches there is nothing to open.
    if (menu->Count() > 0)
        menu->PopUp(below.x(), below.y());
}
