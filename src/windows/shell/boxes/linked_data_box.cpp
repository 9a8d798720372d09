/*
 * Builds a tab bar, a search field and a page panel that holds one list for each module, and keeps
 * tab and page in step. A click on a tab and a call from outside both go through imSetActiveModul.
 * Sorts are handed to an installed keeper, and the text it returns is saved in the personal
 * settings, so setSortKeeper has to run before the first sort is saved.
 */
#include "windows/shell/boxes/linked_data_box.h"

#include "controls/containers/tab_bar.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/hook.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/text/search_field.h"

namespace {

constexpr int kTabWidth = 160;
constexpr int kSearchWidth = 120;

using Keeper = Hook<"imLinkedDataBox::sortKeeper",
                    QString(std::vector<Ref<imUI::imLinkedListSort>>& stored, const Ref<imUI::imLinkedListSort>& sort)>;

Keeper& sortKeeper()
{
    return hooks::stored<Keeper>();
}

} // namespace

imLinkedDataBox::imLinkedDataBox() : ModuleTabBox(483, 235)
{
    // In a narrow box the last tab would lie out of reach under the search field.
    addTabBar(kTabWidth, kSearchWidth);
    PagePanelBottom = add<DesktopPagePanel>({"PagePanelBottom", contentBounds(), Lock::All}, kModuleCount);
    for (const ModuleInfo& info : modules()) {
        // Each list sits on the page with its module's index, the same index by which
        // imSetActiveModul selects the page.
        lists[info.module] =
            add<imListboxLinkData>({info.listBox, contentBounds(), Lock::All, {}, PagePanelBottom, info.index});
        setUpList(*lists[info.module], info.module);
    }
    // The field takes the width that the tab bar was told of above. In a box 483 wide it starts at
    // 363, and its lock keeps it at the right edge.
    SearchControl1 = add<DesktopSearchField>(
        {"SearchControl1", {Width() - kSearchWidth, 0, kSearchWidth, imTitleBarHeight}, Lock::TR});
    SearchControl1->SetAllowFocusRing(false);
    SearchControl1->SetButtonNames(arbStrings::Search_Menu(), arbStrings::Clear());
    SearchControl1->SetAccessibleName(arbStrings::Search());

    // The click has already changed the active module; setting it again brings the page along.
    TabClick.connect([this](int) { imSetActiveModul(imGetActiveModul()); });
}

QString imLinkedDataBox::tabCaption(imModul module) const
{
    using namespace imStrings;
    constexpr PerModule<QString (*)()> kCaptions{{imLinkedDataBoxTab01, imLinkedDataBoxTab02, imLinkedDataBoxTab03,
                                                  imLinkedDataBoxTab04, imLinkedDataBoxTab05, imLinkedDataBoxTab06}};
    // The captions are picked by module, so their order in the table has to follow that of
    // PerModule.
    return kCaptions[module]();
}

void imLinkedDataBox::imSetActiveModul(imModul module)
{
    // The tab's place and the page's index are separate numbers: the first is looked up and may be
    // absent, the second comes from the module's fixed entry.
    const auto tab = tabOf(module);
    if (!tab)
        return;
    imTabBar1->imSetTab(*tab);
    PagePanelBottom->SetSelectedPanelIndex(moduleInfo(module).index);
}

void imLinkedDataBox::imClearListboxes()
{
    // The list of a module that the database does not offer keeps its rows.
    for (const ModuleInfo& info : modules()) {
        // The address list is emptied without asking what the database offers.
        if (info.module == imModul::address || App().offersModule(info.module))
            lists[info.module]->DeleteAllRows();
    }
}

void imLinkedDataBox::setSortKeeper(SortKeeper keeper)
{
    sortKeeper() = std::move(keeper);
}

void imLinkedDataBox::imLinkedListSortSave(const Ref<imUI::imLinkedListSort>& sort)
{
    // The keeper gets the stored sorts by reference and may change them in place. An empty text
    // means there is nothing to save, and the settings stay as they were.
    const QString settings = sortKeeper()(imLinkedListSort, sort);
    if (settings.isEmpty())
        return;
    imDB::SUPRT->LinkedListSortSettings = settings;
    imDB::SUPRT->SaveBesideEvents();
}
