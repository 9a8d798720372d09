// How the modes of the main window limit its menu bar.
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/permissions.h"
#include "platform/ui/menus/menu_item.h"
#include "windows/main/main_window.h"
#include "windows/shell/menus/menu_bars.h"

namespace {

using enum MenuItem;
using Names = std::initializer_list<MenuItem>;

// The item that find returns is used without a test, so each name given must be on this bar.
void enable(const DesktopMenuBar& bar, Names names, bool enabled)
{
    for (const MenuItem name : names)
        bar.find(name)->SetEnabled(enabled);
}

// Visibility and enabled state move together here: an item brought back is also enabled, whatever
// its state was before it was hidden.
void offer(const DesktopMenuBar& bar, Names names, bool offered)
{
    enable(bar, names, offered);
    for (const MenuItem name : names)
        bar.find(name)->SetVisible(offered);
}

} // namespace

void WindowMainClass::imShowLinkMenusWhileLayouting(bool show)
{
    offer(*MenuBar(), {FileMenu, WindowMenu, ScriptMenu}, show);
    // The Edit menu is offered whichever way show goes, so a call with false leaves it usable
    // beside the hidden File, Window and Script menus.
    offer(*MenuBar(), {EditMenu}, true);
}

void WindowMainClass::imShowMenusWhileLayouting(bool show)
{
    imShowLinkMenusWhileLayouting(show);
    // Leaving layout mode is not enough to bring this menu back: with show true and vHasWeb false
    // it stays hidden.
    offer(*MenuBar(), {WebMenu}, show && App().vHasWeb);
    // The two column commands are greyed out but stay visible, unlike the menus above.
    enable(*MenuBar(), {ViewSelectLinkedListColumns, ViewSelectListColumns}, show);
}

void WindowMainClass::imApplyMainDataMenuState()
{
    const DesktopMenuBar& bar = *MenuBar();
    const imUI::imEditState& state = *imUI::imState;
    // Both conditions must hold, so a user below the user level gets no Save or Cancel even while
    // the edit state would allow finishing.
    const bool mayFinish = state.DataFinishOK() && imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
    enable(bar, {EditInsertNew}, state.InsertingOK(imUI::imBox::dataBox));
    enable(bar, {EditDelete, EditDuplicateRecord}, state.EditingOK(imUI::imBox::dataBox));
    // Modify finishes an edit or a new record as Save does.
    enable(bar, {EditModify}, state.EditingOK(imUI::imBox::dataBox) || mayFinish);
    enable(bar, {EditSave, EditCancel}, mayFinish);
    // This block only switches items off. Once main actions are possible again, a further call
    // does not enable them; the two column commands, for instance, are enabled in
    // imShowMenusWhileLayouting.
    if (!state.MainActionOK()) {
        enable(bar,
               {EditRegister, EditShowRegistrations, EditFind, EditSearchExtended, EditClearResults, ViewModul,
                ViewSelectLinkedListColumns, ViewSelectListColumns},
               false);
    }
}
