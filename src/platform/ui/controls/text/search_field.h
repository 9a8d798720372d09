// A text field with a magnifier, which may open a menu, and a button that empties it. Also a toolbar item's view.
#pragma once

#include "platform/ui/controls/text/text_controls.h"

#include <QStringList>

class QAction;

class DesktopSearchField : public DesktopTextField {
public:
    // 200 by 24 pixels at first.
    DesktopSearchField();

    // The magnifier shows the items of `menu`, which are dispatched like those of any pop-up menu; so does Alt+Down, as
    // it opens the list of a combo box.
    const Ref<DesktopMenuItem>& SearchMenu() const { return m_menu; }
    void SetSearchMenu(const Ref<DesktopMenuItem>& menu) { m_menu = menu; }
    void showSearchMenu();

    // Remembers so many confirmed texts and, while there are any, lists them at the end of the menu.
    void keepRecentSearches(int maximum, const QString& title, const QString& clearText);

    // Only when the user confirms with Return, picks a recent search, or empties the field with its button or Escape.
    Event<void()> Search;
    virtual void onSearch() { Search(); }

    bool onKeyDown(const QString& key) override;
    static bool opensMenu(const QString& key);

    // What the tools call the magnifier and the button that empties the field; they show no text.
    void SetButtonNames(const QString& menu, const QString& clear);

private:
    void search(const QString& text);
    void remember(const QString& text);
    void addRecents(DesktopMenuItem& menu);

    Ref<DesktopMenuItem> m_menu;
    QAction* m_magnifier;
    QAction* m_clear;
    QStringList m_recents;
    QString m_recentsTitle;
    QString m_clearText;
    int m_maximumRecents = 0;
};
