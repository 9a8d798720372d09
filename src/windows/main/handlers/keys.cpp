// The keyboard outside the menus. Commands run when a key is released, so that holding it does not repeat them.
#include "controls/containers/tab_bar.h"
#include "controls/fields/lists/list_field.h"
#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/ui/controls/canvas.h"
#include "platform/ui/input/keyboard.h"
#include "windows/main/handlers/handlers.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"
#include "windows/shell/toolbar/main_toolbar.h"

namespace mainWindow {

namespace {

bool isModuleKey(const QString& key)
{
    return key == Keys::Tab && (Keyboard::ControlKey() || Keyboard::AltKey());
}

void handleBrowsingKey(WindowMainClass& window, const QString& key)
{
    imDataBox& box = *window.imDataBox1;
    if (key == "+")
        window.imAction->imEditInsert();
    else if (!box.imIsListView())
        box.imKeyPressed(key);
    else if (Keys::isReturnOrEnter(key) || key == " ")
        openSelectedRecord(window);
    box.updateRecordBrowser();
}

void imHandleKeyUp(WindowMainClass& window, const QString& key)
{
    if (imUI::isEditingRecord()) {
        if (key == Keys::Escape)
            window.imAction->imEditCancel();
    } else if (imUI::imState->MainActionOK() && !isModuleKey(key)) {
        handleBrowsingKey(window, key);
    }
}

void connectKeyCatcher(WindowMainClass& window)
{
    window.cvCatchKey->KeyDown.connect([&window, &box = *window.imDataBox1](const QString& key) {
        if (box.imIsListView() || !imUI::imState->MainActionOK() || isModuleKey(key))
            return false;
        box.imKeyPressed(key);
        // Tab goes into the record shown. The field last worked in may lie on a page of the screen that is turned
        // away, and takes no focus there: the page shown is gone into instead. Where no field takes the focus, as
        // with no record, it goes on along the window, which it would otherwise never leave.
        if (key == Keys::Tab && window.cvCatchKey->HasFocus())
            window.focusFirstShownField();
        return key != Keys::Tab || !window.cvCatchKey->HasFocus();
    });
    window.cvCatchKey->KeyUp.connect([&window](const QString& key) {
        if (key == "+" || imUI::isEditingRecord())
            imHandleKeyUp(window, key);
    });
}

// As a click on it would, so that the other boxes follow.
template <class TabBox>
void showNextTab(TabBox& box)
{
    const imModul next = nextAvailableModule(box.imGetActiveModul());
    if (next == box.imGetActiveModul())
        return;
    box.imSetActiveModul(next);
    box.TabClick(box.tabOf(next).value());
}

// The desktop takes Alt+Tab for itself, so Ctrl+Shift+Tab stands for it. The focus ends in the search field, which
// does not say which linked records are shown now: the tab is told.
void switchModule(WindowMainClass& window)
{
    if (Keyboard::ControlKey() && !Keyboard::ShiftKey())
        showNextTab(*window.imDataBox1);
    if (Keyboard::AltKey() || Keyboard::ShiftKey()) {
        showNextTab(*window.imLinkedDataBox1);
        window.imLinkedDataBox1->imGetActiveListbox()->SetFocus();
        window.OSXMainToolbar->FocusSearchField();
        window.imLinkedDataBox1->imTabBar1->announceTurnedPage();
    }
}

} // namespace

imModul nextAvailableModule(imModul module)
{
    do
        module = modules()[(moduleInfo(module).index + 1) % kModuleCount].module;
    while (!imUI::isAvailable(module));
    return module;
}

void connectKeys(WindowMainClass& window)
{
    for (const auto& list : window.imDataBox1->lists)
        list->KeyDown.connect([](const QString& key) { return Keys::isReturnOrEnter(key) || key == Keys::Escape; });
    window.imDataBox1->KeyUp.connect([&window](const QString& key) { imHandleKeyUp(window, key); });
    connectKeyCatcher(window);
    window.KeyUp.connect([&window](const QString& key) {
        if (isModuleKey(key) && imUI::imState->MainActionOK())
            switchModule(window);
        // A duplicate leaves the focus where it was, and the list that had it is hidden by the detail view: with no
        // control to take the key, the window cancels, as the data box and the key catcher do for theirs.
        if (key == Keys::Escape && !window.Focus() && imUI::isEditingRecord())
            window.imAction->imEditCancel();
    });
}

} // namespace mainWindow
