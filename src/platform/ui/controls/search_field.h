// A one-line field with a magnifier, which may open a menu, and a button that empties it. Also a toolbar item's view.
#pragma once

#include "platform/ui/controls/control.h"

#include <QStringList>

class QLineEdit;

class DesktopSearchField : public DesktopControl {
public:
    // 200 by 24 pixels at first.
    DesktopSearchField();

    QString Text() const;
    void SetText(const QString& text);
    void SetHint(const QString& hint);
    void SelectAll();

    // The magnifier shows the items of `menu`, which are dispatched like those of any pop-up menu.
    const Ref<DesktopMenuItem>& SearchMenu() const { return m_menu; }
    void SetSearchMenu(const Ref<DesktopMenuItem>& menu);
    void showSearchMenu();

    // Remembers so many confirmed texts and, while there are any, lists them at the end of the menu.
    void keepRecentSearches(int maximum, const QString& title, const QString& clearText);
    const QStringList& RecentSearches() const { return m_recents; }

    // Only when the user confirms with Return, picks a recent search, or empties the field with its button or Escape.
    Event<void()> Search;
    Event<void()> TextChanged;
    virtual void onSearch() { Search(); }
    virtual void onTextChanged() { TextChanged(); }

    bool onKeyDown(const QString& key) override;
    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

protected:
    void setInitialText(const QString& text) override { SetText(text); }

private:
    QLineEdit& field() const;
    void search(const QString& text);
    void addRecents(DesktopMenuItem& menu);

    Ref<DesktopMenuItem> m_menu;
    QStringList m_recents;
    QString m_recentsTitle;
    QString m_clearText;
    int m_maximumRecents = 0;
};
