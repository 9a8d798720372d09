#include "controls/containers/panel_box.h"

#include "controls/containers/tab_bar.h"
#include "controls/fields/field_menu.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/app/ui_constants.h"
#include "core/db/session/field_translations.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"

imPanelBox::imPanelBox() : imContainerControl(406, 293)
{
    imTabBar1 = add<imTabBar>({"imTabBar1", {0, 0, 406, imUI::imTabBarHeight}, Lock::LTR});
    PagePanel1 =
        add<imPagePanel>({"PagePanel1", {0, imUI::imTabBarHeight, 406, 293 - imUI::imTabBarHeight}, Lock::All});
    imTabBar1->myPagePanel = PagePanel1;
    // Narrow, until the captions widen it.
    imTabBar1->imTabWidth = 10;
    imTabBar1->Clicked.connect([this](int, int, const QString&, int index) { SetPanelTab(index); });
    imTabBar1->ClickedNoTab.connect([this](int, int) { pressedInLayoutMode(); });
    PagePanel1->PanelChanged.connect([this] {
        if (imUI::isLayouting())
            MarkTopPanelOverlays();
        Change();
    });
    AcceptTextDrop();
    releaseOnClose(Change);
}

void imPanelBox::applyLook(const imUI::imField& field)
{
    imContainerControl::applyLook(field);
    UpdatePages(imDB::imJSONValue(field.JSON, "FieldNames", field.FieldNames));
}

int imPanelBox::GetMaxUsedPanelIndex() const
{
    // A damaged layout must not make millions of pages.
    constexpr int kMostPages = 100;
    // Each screen has its own fields, and the same box name may stand on the screens of other modules.
    const QString sql = "SELECT MAX(PagePanelIdx) FROM screen_fields WHERE ParentName = ? AND Modul = ? AND "
                        "WindowName = ? AND PagePanelIdx < ?";
    if (!imDB::imTempTables)
        return 0;
    try {
        return int(imDB::imTempTables->SelectValue(sql, {imName, imModul, WindowName, kMostPages}).IntegerValue());
    } catch (const DatabaseException& error) {
        // The named tabs are still built; a page beyond them stays hidden until the layout can be read again.
        im::logError("[imPanelBox.GetMaxUsedPanelIndex] imTempTables.ErrorMessage: " + error.Message);
        im::logError("[imPanelBox.GetMaxUsedPanelIndex] SQL : " + sql);
        return -1;
    }
}

void imPanelBox::UpdatePages(const QString& names)
{
    QStringList captions = names.split('*');
    captions.resize(std::max(int(captions.size()), GetMaxUsedPanelIndex() + 1));
    const int count = int(captions.size());

    while (PagePanel1->PanelCount() > count)
        PagePanel1->RemovePanelAt(PagePanel1->PanelCount() - 1);
    while (PagePanel1->PanelCount() < count)
        PagePanel1->AddPanel();
    imTabBar1->imTabs = captions;
    // The tabs widen for a longer caption, but keep their width while the box lives.
    const int width = imTabBar1->imTabWidth;
    imTabBar1->fitTabWidth();
    imTabBar1->imTabWidth = std::max(width, imTabBar1->imTabWidth);
    SetPanelTab(std::clamp(imTabBar1->imTabsActiveIndex, 0, count - 1));
}

QString imPanelBox::TabNames() const
{
    return imTabBar1->imTabs.join('*');
}

void imPanelBox::SetPanelTab(int index)
{
    imTabBar1->imSetPage(index);
}

void imPanelBox::showPagesHolding(const DesktopControl& control)
{
    for (const auto& enclosing : control.withAncestors()) {
        const auto pages = enclosing->Parent();
        const auto box = pages ? pages->Parent().as<imPanelBox>() : nullptr;
        if (box && pages == box->PagePanel1 && box->PagePanel1->SelectedPanelIndex() != enclosing->PanelIndex())
            box->SetPanelTab(enclosing->PanelIndex());
    }
}

QString imPanelBox::GetPanelName() const
{
    return imTabBar1->imGetActiveTabTitle();
}

void imPanelBox::MarkTopPanelOverlays()
{
    const auto window = screenWindow();
    if (!window)
        return;
    // The marks of the whole screen, since this box's page decides for everything inside it at any depth.
    window->screenRoot()->MarkTopPanelOverlays();
}

void imPanelBox::buildMenu(FieldMenu& menu)
{
    if (FieldMenu::wantsInformation())
        menu.addScreenName();
    menu.addScriptItems(FieldMenu::EditItem::setApart);
}

bool imPanelBox::onKeyDown(const QString& key)
{
    if (!Keyboard::CommandKey() || (key != Keys::PageUp && key != Keys::PageDown))
        return imContainerControl::onKeyDown(key);
    // The field that has the focus is about to be hidden, and Tab should lead on into the new page.
    SetFocus();
    const int count = std::max(PagePanel1->PanelCount(), 1);
    SetPanelTab((imTabBar1->imTabsActiveIndex + (key == Keys::PageDown ? 1 : count - 1)) % count);
    // The record's pages are built with its screen.
    imTabBar1->announceTurnedPage(imTabBar::Told::atOnce);
    return true;
}

void imPanelBox::onPaint(Graphics& g)
{
    imContainerControl::onPaint(g);
    g.SetDrawingColor(imUI::imDimmerColor);
    g.SetTransparency(90);
    g.FillRectangle(0, 0, Width(), Height());
    g.SetDrawingColor(QColor(0x333333));
    g.SetTransparency(60);
    g.DrawRectangle(0, 0, Width(), Height());
}

bool imPanelBox::onDragEnter(DragItem& item, int action)
{
    return linkDrops::areForWindow(*this) ? linkDrops::refuses(*this, item, action)
                                          : imContainerControl::onDragEnter(item, action);
}

bool imPanelBox::onDragOver(int x, int y, DragItem& item, int action)
{
    linkDrops::moved(*this, item);
    return imContainerControl::onDragOver(x, y, item, action);
}

void imPanelBox::onDragExit(DragItem& item, int action)
{
    linkDrops::left(*this, item, action);
    imContainerControl::onDragExit(item, action);
}

void imPanelBox::onDropObject(DragItem& item, int action)
{
    if (!imUI::isLayouting()) {
        if (!linkDrops::dropped(*this, item, action))
            imContainerControl::onDropObject(item, action);
        return;
    }
    // A panel box holds no panel box. A new field goes on the page shown and counts its place from that page; dropped
    // on the tabs, it goes to the top of the page, where it can be seen.
    const auto window = screenWindow();
    if (!window || text::same(item.Text(), "imPanelBox"))
        return;
    DragItem onPage = item;
    onPage.SetDropLeft(std::max(0, item.DropLeft() - PagePanel1->Left()));
    onPage.SetDropTop(std::max(0, item.DropTop() - PagePanel1->Top()));
    window->dropToolboxEntry(onPage, action, PagePanel1->SelectedPanelIndex(), imName);
}

bool imPanelBox::onMouseDown(int x, int y)
{
    if (!imUI::isLayouting())
        return imContainerControl::onMouseDown(x, y);
    // A contextual click goes on to the menus, of a field inside or of the box.
    if (IsContextualClick())
        return false;
    if (y > imTabBar1->Height())
        pressedInLayoutMode();
    return true;
}

void imPanelBox::pressedInLayoutMode()
{
    if (const auto window = screenWindow(); window && imUI::isLayouting())
        window->layoutContainerPressed(*this);
}
