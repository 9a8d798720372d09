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
    // Row colours that the host's layout carries; the list's own drawing does not use them.
    QColor imListBoxRowEvenColor{0xEC, 0xF3, 0xFE};
    QColor imListBoxRowOddColor{0xFF, 0xFF, 0xFF};
    ::imModul imGetModul() const;
    Ref<imListbox> imGetVisibleListbox() const;
    // Points the search field at a list and sets the buttons by its rows. It shows neither the page nor the field.
    void imSetSearchScope(const Ref<imListbox>& list, ::imModul module);
    // Tells the host of the list's selection, as a change of it does.
    void imRaiseListboxSelectionChanged(imListbox& list);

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
    // The edit position of the bar, which shows the help picture.
    Event<void()> imButtonHelpClicked;

    // What happens in the six lists, each with the list, so that the host hears all of them in one place. A Boolean
    // result goes back to the list. A click on the tick column stays with the list.
    Event<bool(Graphics& g, int row, int column, imListbox& list)> imCellBackgroundPaint;
    Event<void(imListbox& list)> imLinkListGotFocus;
    Event<bool(int row, int column, int x, int y, imListbox& list)> imListboxCellClick;
    Event<void(imListbox& list)> imListboxDoubleClick;
    Event<bool(int x, int y, imListbox& list)> imListboxMouseDown;
    Event<void(imListbox& list)> imListboxMouseExit;
    // After the bar has followed the rows.
    Event<void(imListbox& list)> imListboxRowsAdded;
    Event<void(imListbox& list)> imListboxRowsCleared;
    Event<void(imListbox& list, int selectedRow, int selectedCount)> imListboxSelectionChanged;
    // The last step of the list's opening.
    Event<void()> Open;

    void onOpening() override;

    bool onKeyDown(const QString& key) override;
    void onPaint(Graphics& g) override;

protected:
    void buildMenu(FieldMenu& menu) override;

private:
    void addList(int page);
    void passOnEvents(imListbox& list);
    void addButtons();
    void updateButtons(const imListbox& list);
};
