// The commands of the toolbar that the program draws itself, for whenever that is shown in place of the real one.
#include "controls/chrome/drawn_toolbar.h"
#include "controls/chrome/timed_tooltip.h"
#include "controls/fields/lists/list_field.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/controls/text/text_controls.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/main/menus/pop_ups.h"
#include "windows/main/window_layout.h"
#include "windows/records/module_controller.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/tree_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/menus/menu_bars.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/view_state.h"

namespace mainWindow {

namespace {

using Button = imDrawnToolbar::Button;
using Element = imDrawnToolbar::SearchElement;

template <class Part>
QPoint pointBelow(const imDrawnToolbar& bar, Part part)
{
    const QRect area = bar.bounds(part);
    return bar.originOnScreen() + QPoint(area.left() - 2, area.top() + area.height() + 4);
}

void runButton(WindowMainClass& window, Button button)
{
    const QPoint below = pointBelow(*window.imDrawnToolbar1, button);
    if (button == Button::registration)
        window.imAction->imEditRegister();
    else if (button == Button::action)
        imPopUp::imPopupAction(below);
    else if (button == Button::print)
        imPopUp::imPopupPrint(below, window.imDataBox1->imGetActiveModul());
    else if ((button == Button::details || button == Button::list) &&
             (button == Button::list) != window.imDataBox1->imIsListView())
        window.imAction->imSwitchDetailAndListView();
    else if (button >= Button::view1)
        window.imAction->imAspectSettingsLoad(int(button) - int(Button::view1));
}

void enterList(imListbox& list)
{
    list.SetFocus();
    // Rows still to come select their first themselves.
    if (list.arrivedRowCount() > 0)
        list.SetSelectedRowIndex(0);
}

void search(imDataBox& box, imModul module, const QString& beginning)
{
    // A search would replace the list under an open edit.
    if (!imUI::isBrowsing())
        return;
    box.SetimIsListView(true);
    imUI::imSetDetailAndListButton();
    box.imSetActiveModul(module);
    {
        const WaitCursor waiting;
        imDB::moduleControllers[module]->FillListboxWithSearchResult(beginning + "%");
    }
    enterList(*box.lists[module]);
}

void runSearchElement(WindowMainClass& window, Element element)
{
    imDrawnToolbar& bar = *window.imDrawnToolbar1;
    const imModul scope = bar.imSearchScope();
    if (element == Element::SearchIcon) {
        bar.SetimSearchScope(nextAvailableModule(scope));
    } else if (element == Element::SearchMenu) {
        imPopUp::imPopupSearch(pointBelow(bar, element));
    } else if (imUI::isBrowsing()) {
        bar.TextField1->SetText({});
        window.imDataBox1->imClearFields(scope);
        window.imDataBox1->lists[scope]->DeleteAllRows();
        window.imTreeViewBox2->trees[scope]->RemoveAllNodes();
        // Whoever wonders why the list is empty reads it in the log.
        im::logFinding("[imDrawnToolbar.imClicked] " + moduleInfo(scope).word +
                       ": the list is empty, as the search was cleared; no statement was read");
    }
}

// A tip shows for a second as the pointer comes onto a button, and not again for that button until the pointer has
// left the bar after a click. That leaving also brings every button up again.
void connectButtonTips(imDrawnToolbar& bar)
{
    constexpr int kTipSeconds = 1;
    constexpr int kBelowPointer = 15;
    const auto lastShown = std::make_shared<QString>();
    const auto timedTip = std::make_shared<std::unique_ptr<imTimedTooltip>>();
    bar.MouseMove.connect([&bar, lastShown, timedTip](int x, int y) {
        if (imUI::imState && imUI::imState->IsEditMode())
            return;
        const auto button = bar.buttonAt(x, y);
        if (!button)
            return;
        const QString text = imDrawnToolbar::tip(*button);
        if (text == *lastShown)
            return;
        auto& tip = *timedTip;
        if (!tip)
            tip = std::make_unique<imTimedTooltip>();
        tip->ToolTipText = text;
        tip->x = System::MouseX();
        tip->y = System::MouseY() + kBelowPointer;
        tip->DisplaySeconds = kTipSeconds;
        tip->Start();
        *lastShown = text;
    });
    bar.MouseExit.connect([&bar, lastShown] {
        if (!bar.imMouseClicked() || imUI::isEditingRecord())
            return;
        bar.raiseButtons();
        imUI::imSetDetailAndListButton();
        im::ToolTipHide();
        lastShown->clear();
    });
}

} // namespace

void connectDrawnToolbar(WindowMainClass& window)
{
    imDrawnToolbar& bar = *window.imDrawnToolbar1;
    imDataBox& box = *window.imDataBox1;
    connectButtonTips(bar);
    bar.ButtonPressed.connect([&window](Button button) { runButton(window, button); });
    // Alt on the bar between the buttons and the search box tells which database is open.
    bar.imFillMouseDown.connect([&window, &bar](int x, int y) {
        if (Keyboard::AsyncAltKey())
            im::ToolTipShow(imDB::GetDBString(), window.Left() + bar.Left() + x, window.Top() + y + 30, true);
    });
    // The toolbar that is shown takes the new height as the band that it reaches down into the window, and the
    // window's boxes follow, also while this bar is hidden.
    bar.imBarHeightChanged.connect([&window](int height) {
        window.SetToolbarBandHeight(height);
        imUI::imPositionControls();
    });
    bar.imClicked.connect([&window](Element element) { runSearchElement(window, element); });
    bar.SearchRequested.connect([&bar, &box](const QString& text) { search(box, bar.imSearchScope(), text); });
    bar.TextField1->KeyUp.connect([&box](const QString& key) {
        if (key == Keys::Down)
            enterList(*box.imGetActiveListbox());
    });
    for (const ModuleInfo& info : modules()) {
        window.AddMenuHandler(moduleItems(info.module).searchIn, [&bar, module = info.module] {
            bar.SetimSearchScope(module);
            return true;
        });
    }
    // Search settings have nothing to offer yet: the item is handled by doing nothing.
    window.AddMenuHandler(MenuItem::SearchSettings, [] { return true; });
}

} // namespace mainWindow
