// The link window in layout mode, where its own screen is designed: the toolbox and the property list take the place of
// the record lists.
#include "controls/containers/splitter.h"
#include "controls/fields/container_fields.h"
#include "core/app/ui_constants.h"
#include "core/texts/texts.h"
#include "platform/ui/lists/list_box.h"
#include "windows/layout_editor/inspector/settings_listbox.h"
#include "windows/link/link_backdrop.h"
#include "windows/link/link_list.h"
#include "windows/link/link_viewport.h"
#include "windows/link/link_window.h"

void WindowLinkClass::addPropertyList()
{
    imSettingsListbox1 = add<imSettingsListbox>(
        {.name = "imSettingsListbox1", .bounds = imLinkListB->Bounds(), .locks = Lock::All, .visible = false});
}

void WindowLinkClass::arrangeForLayouting(bool on, const QRect& mainWindow)
{
    imLinkViewport->LockRight = CanvasBorder->LockRight = on;
    imSplitterLinkVertical->LockLeft = !on;
    imSplitterLinkVertical->LockRight = on;
    for (const Ref<DesktopControl>& control :
         {Ref<DesktopControl>(imSplitterLinkHorizontal), Ref<DesktopControl>(imLinkListA),
          Ref<DesktopControl>(imLinkListB), Ref<DesktopControl>(imSettingsListbox1)})
        control->LockLeft = !on;

    for (const auto& list : {Ref<DesktopControl>(imLinkListA), Ref<DesktopControl>(imLinkListB),
                             Ref<DesktopControl>(imSplitterLinkHorizontal)})
        list->SetVisible(!on);
    imListboxImControls->SetVisible(on);
    imSettingsListbox1->SetVisible(on);
    if (!on)
        return imSplitterLinkVertical->RemoveControl(imSettingsListbox1);

    if (Width() < mainWindow.width())
        SetBounds({mainWindow.left(), Top(), mainWindow.width(), Height()});
    if (Height() < mainWindow.height())
        SetHeight(mainWindow.height());
    const int width = Width();
    const int splitter = imSplitterLinkVertical->Width();
    const int screenWidth = width - splitter - imUI::imLayoutToolboxWidth - imUI::imLayoutPropertiesWidthIn(width) + 1;
    for (const Ref<DesktopControl>& area : {Ref<DesktopControl>(imLinkViewport), Ref<DesktopControl>(CanvasBorder)}) {
        area->SetLeft(imUI::imLayoutToolboxWidth - 1);
        area->SetWidth(screenWidth);
    }
    imSplitterLinkVertical->SetLeft(imLinkViewport->Left() + screenWidth);
    const int listLeft = imSplitterLinkVertical->Left() + splitter;
    imSettingsListbox1->SetBounds({listLeft, imLinkViewport->Top(), width - listLeft, imLinkViewport->Height()});
    imSettingsListbox1->RemoveAllRows();
    imSplitterLinkVertical->AddControl(imSettingsListbox1, false);
}
