// A list of records in the link window: a header, one page with a list for each module, and a button bar that can give
// way to a search field. It reads no records; its owner fills the lists and decides what the buttons do.
//
// The columns are the hidden id, the module's icon, the record's text and a tick that only the program sets.
#pragma once

#include "controls/fields/field_control.h"
#include "core/modules.h"
#include "platform/ui/window/container.h"

#include <QColor>

class DesktopLabel;
class DesktopPagePanel;
class imBoxButtons;
class imLinkSearchContainer;
class imListbox;

class imLinkList : public Field<DesktopContainer> {
public:
    static constexpr int kIdColumn = 0;
    static constexpr int kIconColumn = 1;
    static constexpr int kTextColumn = 2;
    static constexpr int kTickColumn = 3;

    imLinkList();
    QString controlType() const override { return "linklist"; }

    // The module of the page that is shown, unless this is set: for a list that shows any module on its first page.
    std::optional<::imModul> fixedModule;
    // Whether the contextual menu runs and edits the list's script.
    bool hasScriptMenu = true;
    // The header's font size, taken once, when the header opens.
    int imListTitleTextSize = 10;
    // The one-point frame around the list.
    QColor imFrameColor{0xC0, 0xC0, 0xC0};
    ::imModul imGetModul() const;
    Ref<imListbox> imGetVisibleListbox() const;
    // Points the search field at a list and sets the buttons by its rows. It shows neither the page nor the field.
    void imSetSearchScope(const Ref<imListbox>& list, ::imModul module);

    Ref<DesktopLabel> imLabelHeader;
    Ref<DesktopPagePanel> ppLists;
    // By ModuleInfo::index, which is also their page. Owners connect to the lists' own events.
    std::vector<Ref<imListbox>> imListboxLinks;
    Ref<imBoxButtons> imLinkButtons;
    Ref<imLinkSearchContainer> searchfield;

    Event<void()> imButtonPlusClicked;
    Event<void()> imButtonMinusClicked;
    // With the point of the screen at which a menu should open.
    Event<void(QPoint at)> imButtonActionClicked;

    bool onKeyDown(const QString& key) override;
    void onPaint(Graphics& g) override;

protected:
    void buildMenu(FieldMenu& menu) override;

private:
    void addList(int page);
    void addButtons();
    void updateButtons(const imListbox& list);
};
