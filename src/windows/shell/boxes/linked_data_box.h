// The box under the data box that lists, module by module, the records linked to the selected one. It fills nothing
// itself.
//
// The owner connects to `lists[module]` (MouseDown, MouseUp, CellPressed, DoublePressed, HeaderPressed, DragRow, the
// drag events, ColumnsResized, imRowsAdded, imRowsCleared) and to the Search of SearchControl1. Keys pressed anywhere
// in the box arrive at its own KeyDown. When TabClick is raised, the tab's list is shown already.
#pragma once

#include "windows/shell/boxes/box.h"

#include <functional>

class DesktopPagePanel;
class DesktopSearchField;
class imListboxLinkData;

namespace imUI {
class imLinkedListSort;
}

class imLinkedDataBox : public ModuleTabBox {
public:
    imLinkedDataBox();

    // Shows the module's tab and list, and raises nothing. Ignored for a module without a tab.
    void imSetActiveModul(imModul module);
    Ref<imListboxLinkData> imGetActiveListbox() const { return lists[imGetActiveModul()]; }
    // Empties the lists of the modules that the database offers.
    void imClearListboxes();

    // Puts the sort in the place of the one for the same two modules and database, and stores them all in the personal
    // settings. A sort without a field key is ignored.
    void imLinkedListSortSave(const Ref<imUI::imLinkedListSort>& sort);

    Ref<DesktopPagePanel> PagePanelBottom;
    PerModule<Ref<imListboxLinkData>> lists;
    Ref<DesktopSearchField> SearchControl1;

    std::vector<Ref<imUI::imLinkedListSort>> imLinkedListSort;

    // Puts a sort among the stored ones for imLinkedListSortSave, and gives them all as the text of the personal
    // setting; empty for a sort that is not kept. The lists, which know a sort's parts, say how at start-up
    // (installProgramWindows).
    using SortKeeper = std::function<QString(std::vector<Ref<imUI::imLinkedListSort>>& stored,
                                             const Ref<imUI::imLinkedListSort>& sort)>;
    static void setSortKeeper(SortKeeper keeper);

protected:
    QString tabCaption(imModul module) const override;
};
