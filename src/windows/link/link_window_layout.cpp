// The link window in layout mode, where its own screen is designed: the toolbox and the property list take the place of
// the record lists.
#include "controls/containers/splitter.h"
#include "controls/fields/container_fields.h"
#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/ui/lists/list_box.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_list.h"
#include "windows/link/link_viewport.h"
#include "windows/link/link_window.h"
#include "windows/shell/layout_tools.h"

// Needs addLists to have run, as it borrows list B's bounds. The list starts hidden;
// arrangeForLayouting shows and places it.
void WindowLinkClass::addPropertyList()
{
    if (const auto tools = LayoutTools::current.get())
        m_propertyList = tools->addPropertyList(
            *this,
            {.name = "imSettingsListbox1", .bounds = imLinkListB->Bounds(), .locks = Lock::All, .visible = false},
            imSettingsListbox1);
}

// Switching off resets locks and visibility and detaches the property list, but puts no bounds
// back.
void WindowLinkClass::arrangeForLayouting(bool on, const QRect& mainWindow)
{
    imLinkViewport->LockRight = CanvasBorder->LockRight = on;
    // The splitter follows the left window edge normally and the right one in layout mode.
    imSplitterLinkVertical->LockLeft = !on;
    imSplitterLinkVertical->LockRight = on;
    for (const Ref<DesktopControl>& control :
         {Ref<DesktopControl>(imSplitterLinkHorizontal), Ref<DesktopControl>(imLinkListA),
          Ref<DesktopControl>(imLinkListB), Ref<DesktopControl>(m_propertyList)})
        control->LockLeft = !on;

    for (const auto& list : {Ref<DesktopControl>(imLinkListA), Ref<DesktopControl>(imLinkListB),
                             Ref<DesktopControl>(imSplitterLinkHorizontal)})
        list->SetVisible(!on);
    imListboxImControls->SetVisible(on);
    m_propertyList->SetVisible(on);
    // Pairs with the AddControl below, so that the splitter handles the property list in layout
    // mode only.
    if (!on)
        return imSplitterLinkVertical->RemoveControl(m_propertyList);

    // The window only grows, never shrinks, and does so before its width and the viewport's height
    // are read below.
    if (Width() < mainWindow.width())
        SetBounds({mainWindow.left(), Top(), mainWindow.width(), Height()});
    if (Height() < mainWindow.height())
        SetHeight(mainWindow.height());
    const int width = Width();
    const int splitter = imSplitterLinkVertical->Width();
    // The added 1 makes up for the area starting one pixel inside the toolbox. If the width were
    // 1200, the splitter 10, the toolbox 200 and the properties 300, the screen would be 691 wide
    // from 199 to 890, and the list would start at 900.
    const int screenWidth = width - splitter - imUI::imLayoutToolboxWidth - imUI::imLayoutPropertiesWidthIn(width) + 1;
    for (const Ref<DesktopControl>& area : {Ref<DesktopControl>(imLinkViewport), Ref<DesktopControl>(CanvasBorder)}) {
        area->SetLeft(imUI::imLayoutToolboxWidth - 1);
        area->SetWidth(screenWidth);
    }
    imSplitterLinkVertical->SetLeft(imLinkViewport->Left() + screenWidth);
    const int listLeft = imSplitterLinkVertical->Left() + splitter;
    // Takes all the width right of the splitter, so the columns fill the window exactly.
    m_propertyList->SetBounds({listLeft, imLinkViewport->Top(), width - listLeft, imLinkViewport->Height()});
    m_propertyList->RemoveAllRows();
    imSplitterLinkVertical->AddControl(m_propertyList, false);
    m_layoutWidth = width;
}
