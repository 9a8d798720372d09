#include "windows/shell/boxes/box.h"

#include "controls/containers/tab_bar.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/lists/list_box.h"

void Box::imSetEnabled(bool enabled)
{
    // Made on demand, so that it lies above every other control.
    if (!imCanvasDimm && !enabled) {
        imCanvasDimm = add<DesktopCanvas>({"imCanvasDimm", {0, 0, Width(), Height()}, Lock::All});
        imCanvasDimm->Paint.connect([](Graphics& g) {
            g.SetDrawingColor(imUI::imDimmerColor);
            g.SetTransparency(imUI::imDimmerTransparency);
            g.FillRectangle(0, 0, g.Width(), g.Height());
        });
    }
    if (imCanvasDimm)
        imCanvasDimm->SetVisible(!enabled);
    SetEnabled(enabled);
}

void Box::setListLook(DesktopControl& list)
{
    list.SetFontName(imUI::imFontListMac);
    list.SetFontSize(imUI::imFontSizeMacLists);
    list.SetAllowFocusRing(false);
}

bool Box::isContextualPress()
{
    return IsContextualClick() || Keyboard::AsyncControlKey();
}

void ModuleTabBox::addTabBar(int tabWidth, int reserved, bool wholeCaptions)
{
    releaseOnClose(TabClick, TabClickedContextual, imListBoxHeaderContextualClick);
    imTabBar1 = add<imTabBar>({"imTabBar1", barBounds(), Lock::LTR});
    m_tabWidth = tabWidth;
    m_reservedForTabs = reserved;
    m_wholeCaptions = wholeCaptions;
    imTabBar1->imTabWidth = tabWidth;
    Resized.connect([this] { fitTabs(); });
    imTabBar1->imTabBarFontsColor = SystemColors::TextColor();
    imTabBar1->Clicked.connect([this](int x, int y, const QString&, int index) {
        if (isContextualPress())
            TabClickedContextual(x, y);
        else
            TabClick(index);
    });
    imTabBar1->ClickedNoTab.connect([this](int x, int y) {
        if (isContextualPress())
            TabClickedContextual(x, y);
    });
}

void ModuleTabBox::setUpList(DesktopListBox& list, imModul module)
{
    setListLook(list);
    list.SetHasBorder(false);
    list.SetHasHeader(true);
    list.SetAccessibleName(tabCaption(module));
    // Widths that a user dragged may add up to more than the box, which a smaller window or a pane beside it makes
    // narrower: the bar, shown only then, reaches the columns past its edge.
    list.SetHasHorizontalScrollbar(true);
    list.SetGridLinesHorizontal(DesktopListBox::GridLines::None);
    list.SetGridLinesVertical(DesktopListBox::GridLines::ThinDotted);
    list.RowSelectionType = DesktopListBox::RowSelectionTypes::Multiple;
    list.AllowRowDragging = true;
    list.AcceptTextDrop();
    list.MouseDown.connect([this, &list, module](int x, int y) {
        if (y >= list.HeaderHeight() || !isContextualPress())
            return false;
        imListBoxHeaderContextualClick(x, y, module);
        return true;
    });
}

void ModuleTabBox::onOpening()
{
    fillTabs();
    Box::onOpening();
}

void ModuleTabBox::fillTabs()
{
    m_tabModules.clear();
    imTabBar1->imTabs.clear();
    for (const ModuleInfo& info : modules()) {
        if (!imUI::isAvailable(info.module))
            continue;
        m_tabModules.append(info.module);
        imTabBar1->imTabs.append(tabCaption(info.module));
    }
    imTabBar1->imTabsActiveIndex = 0;
    fitTabs();
    imTabBar1->Refresh();
}

void ModuleTabBox::reserveBesideTabs(int reserved)
{
    if (reserved == m_reservedForTabs)
        return;
    m_reservedForTabs = reserved;
    fitTabs();
    imTabBar1->Refresh();
}

int ModuleTabBox::leastRoomForTabs() const
{
    return m_wholeCaptions ? imTabBar1->captionsWidth() + imTabBar::kArrowsWidth + 1 : 0;
}

void ModuleTabBox::fitTabs()
{
    const int tabs = std::max(int(imTabBar1->imTabs.size()), 1);
    int least = 1;
    if (m_wholeCaptions) {
        // Never narrower than the longest caption needs: where all of them do not fit, the bar scrolls them.
        least = imTabBar1->captionsWidth();
        imTabBar1->imTabsRoom = Width() - m_reservedForTabs;
    }
    imTabBar1->imTabWidth = std::clamp((Width() - m_reservedForTabs) / tabs, least, std::max(least, m_tabWidth));
}

std::optional<int> ModuleTabBox::tabOf(imModul module) const
{
    const int index = int(m_tabModules.indexOf(module));
    return index < 0 ? std::nullopt : std::optional(index);
}

std::optional<imModul> ModuleTabBox::moduleOfTab(int index) const
{
    return index < 0 || index >= m_tabModules.size() ? std::nullopt : std::optional(m_tabModules[index]);
}

imModul ModuleTabBox::imGetActiveModul() const
{
    return moduleOfTab(imTabBar1->imTabsActiveIndex).value_or(imModul::address);
}
