// What the designed detail screens ask of the main window.
#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/db/session/session.h"
#include "model/records/record_fields.h"
#include "windows/links/link.h"
#include "windows/links/next_focus.h"
#include "windows/main/handlers/drag_line.h"
#include "windows/main/handlers/drops.h"
#include "windows/main/main_window.h"
#include "windows/records/edit_mode.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/commands/actions.h"

Ref<imPagePanel> WindowMainClass::screenRoot() const
{
    return imDataBox1->PagePanelTop;
}

void WindowMainClass::focusNextField(int tabPosition) const
{
    imUI::imSetNextFocus(tabPosition, *this);
}

void WindowMainClass::startEditing()
{
    const int page = screenRoot()->SelectedPanelIndex();
    const ModuleInfo* shown = moduleByPage(page);
    if (!shown || shown->detailPage != page)
        return;
    // What is typed into a record with an id below 1 is refused, as it could not be stored; the user reads why once.
    if (const auto controller = imDB::moduleControllers[shown->module];
        controller && imUI::imState->EditingOK(imUI::imBox::dataBox) && controller->refusesEditOfRecordBelowOne(false))
        return;
    imUI::imSwitchDataBoxToEditmode(shown->module);
}

void WindowMainClass::focusWhereEditingBegins()
{
    if (const auto controller = imDB::moduleControllers[imDataBox1->imGetActiveModul()])
        controller->FocusWhereTypingBegins();
}

void WindowMainClass::startEditingForImport()
{
    if (!imUI::isAvailable(imModul::info))
        return;
    imAction->imViewModul(imModul::info);
    imAction->imEditInsert();
}

void WindowMainClass::screensWillBeBuilt()
{
    mBuildingScreens = true;
    imDataBox1->imResetDetailWidths();
}

void WindowMainClass::fieldWasPlaced(const Ref<imUI::imField>& field)
{
    imDataBox1->imRegisterDetailWidthField(field);
    const auto control = field->obj.lock();
    if (const auto tabs = control.as<imTabPanel>())
        followPageTurns(tabs);
    else if (const auto box = control.as<imPanelBox>())
        followPageTurns(box->PagePanel1);
}

void WindowMainClass::followPageTurns(const Ref<DesktopPagePanel>& pages)
{
    std::erase_if(mFollowedPagePanels, [](const WeakRef<DesktopPagePanel>& followed) { return !followed; });
    for (const auto& followed : mFollowedPagePanels)
        if (followed.lock() == pages)
            return;
    mFollowedPagePanels.push_back(weakRefTo(pages.get()));
    pages->PanelChanged.connect(pages.get(), [this, &pages = *pages] { pageTurned(pages); });
}

// A page that goes takes its fields out of sight, and with them the focus, which the toolkit then leaves with the
// window itself: a screen reader hears nothing, and the keys go nowhere. A panel box that turns its pages by the keys
// holds the focus itself meanwhile, which reads as nothing either. The focus goes into the page that comes.
void WindowMainClass::pageTurned(const DesktopPagePanel& pages)
{
    if (mBuildingScreens || imUI::isLayouting() || !pages.isShown() || imDataBox1->imIsListView())
        return;
    const auto focus = Focus();
    const auto around = pages.withAncestors();
    if (focus && focus->isShown() && std::ranges::find(around, focus) == around.end())
        return;
    if (!focusFirstShownField(&pages) && !focusFirstShownField())
        cvCatchKey->SetFocus();
}

bool WindowMainClass::focusFirstShownField(const DesktopControl* within)
{
    const imModul module = imDataBox1->imGetActiveModul();
    if (!imDB::moduleControllers[module] || imDataBox1->imIsListView())
        return false;
    const QString table = moduleInfo(module).table;
    // The tab order only grows along the way; the bound stands guard should a field's stored order differ.
    QString name = records::firstFocusField(table);
    for (std::size_t step = 0; !name.isEmpty() && step <= fields().size(); ++step) {
        const auto field = find(name);
        if (!field)
            return false;
        DesktopControl& control = field->control();
        const auto around = control.withAncestors();
        const bool inside =
            !within || std::ranges::any_of(around, [within](const auto& outer) { return outer.get() == within; });
        if (inside && control.isShown() && control.Enabled()) {
            records::focusField(*this, name);
            if (control.HasFocus())
                return true;
        }
        name = records::nextFocusField(table, control.TabIndex);
    }
    return false;
}

void WindowMainClass::screensWereBuilt()
{
    mBuildingScreens = false;
    imDataBox1->imHandleScrollBars();
}

void WindowMainClass::imStoreLastEditFocusFieldName(const QString& name)
{
    if (const auto controller = imDB::moduleControllers[imDataBox1->imGetActiveModul()]; controller && !name.isEmpty())
        controller->FirstFocusField = name;
}

Qt::Orientations WindowMainClass::screenScrollBars() const
{
    return imDataBox1->visibleScrollBars();
}

QPoint WindowMainClass::screenScrollOffset() const
{
    return imDataBox1->detailScrollOffset();
}

void WindowMainClass::scrollScreen(int deltaX, int deltaY)
{
    imDataBox1->imMouseWheel(deltaX, deltaY);
}

bool WindowMainClass::refusesLinkDrag(DragItem& drag, int)
{
    return mainWindow::dataBoxRefuses(*this, drag);
}

void WindowMainClass::linkDragMoved(DragItem& drag)
{
    mainWindow::drawDragLine(*this, drag, imLineDrawer::Box::DataBox);
}

void WindowMainClass::linkDragLeft(DragItem& drag, int)
{
    imLink::imDragExit(drag, imUI::imBox::dataBox);
}

bool WindowMainClass::dropLink(DragItem& drag, int)
{
    return mainWindow::dropOnDataBox(*this, drag);
}
