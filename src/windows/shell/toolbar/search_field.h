// The toolbar's quick search in the module that the data box shows. It searches when Return, Enter or the Down key is
// released, never while the user types. Its menu chooses how the text is to match, and the module.
#pragma once

#include "platform/ui/controls/text/search_field.h"

class ToolbarSearchField : public DesktopSearchField {
public:
    // Starts with the match mode of the last search.
    ToolbarSearchField();

    void imCreateSearchMenu();

    bool onKeyDown(const QString& key) override;
    void onKeyUp(const QString& key) override;

private:
    void addMatchModes(DesktopMenuItem& menu);
    void DoSearch();

    int m_matchMode;
    // A key that was pressed elsewhere may be released here, when the focus has moved meanwhile.
    QString m_pressedKey;
};
