/*
 * Keeps the toolbar's items in step with the program's state. The imUI functions pass requests on
 * through ToolStates::current, and the MainToolbar methods set the items. What can be chosen
 * depends mainly on MainActionOK(), read once per update. ToolbarShownOnce holds back full updates
 * through a shared counter and flag, so that several requests end in one.
 */
#include "windows/shell/toolbar/main_toolbar.h"

#include "controls/state/edit_state.h"
#include "core/app/ui_constants.h"
#include "core/db/session/permissions.h"
#include "core/pictures/pictures.h"
#include "core/texts/texts.h"
#include "platform/base/guard.h"
#include "platform/ui/toolbar/toolbar_controls.h"
#include "windows/shell/toolbar/tool_states.h"

namespace {

void enableItems(MainToolbar& toolbar, bool browsing, bool hasRows)
{
    for (const char* name : {"options", "print", "display", "view", "viewswitcher", "link", "searchfield"})
        toolbar.item(name)->SetEnabled(browsing);
    if (const auto layout = toolbar.item("layout"))
        layout->SetEnabled(browsing);

    // All three buttons act on records of the list, so an empty list disables them, whatever the
    // user's level.
    const bool mayLink = browsing && hasRows && imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
    toolbar.item("linkbox")->SetEnabled(mayLink);
    toolbar.item("addinfo")->SetEnabled(mayLink);
    toolbar.item("addfinance")->SetEnabled(mayLink && imUI::isAvailable(imModul::finance));
}

void updateEditor(MainToolbar& toolbar, bool browsing, bool hasRows)
{
    SegmentedControl& editor = *toolbar.BtEditor;
    toolbar.item("editor")->SetLabel(browsing ? arbStrings::Data_Editor() : arbStrings::Insert_Delete_Cancel_Sav());
    editor.setImageForSegment(MainToolbar::kModifyOrCancel,
                              browsing ? pictures::named("ButtonEdit", MainToolbar::kEditImageSize)
                                       : standardImage(StandardImage::Stop));
    editor.setToolTipForSegment(MainToolbar::kModifyOrCancel, browsing ? arbStrings::Modify() : arbStrings::Cancel());
    // Insert to Save, 0 to 3, each follow their own rule in the edit state; Clear, 4, depends on
    // there being rows to clear.
    for (int segment = MainToolbar::kInsert; segment <= MainToolbar::kSave; ++segment)
        editor.setEnabledForSegment(segment, imUI::imDataToolbarActionEnabled(segment));
    editor.setEnabledForSegment(MainToolbar::kClear, browsing && hasRows);
}

} // namespace

void MainToolbar::showOpenPanes()
{
    for (int pane = 0; pane < BtDisplay->segmentCount(); ++pane)
        BtDisplay->setSelectedForSegment(pane, hooks().isPaneOpen(pane));
}

void MainToolbar::showEditState(bool hasRows)
{
    const bool browsing = imUI::imState->MainActionOK();
    enableItems(*this, browsing, hasRows);
    updateEditor(*this, browsing, hasRows);
    showOpenPanes();
}

void MainToolbar::showListOrDetail(bool isListView)
{
    BtViewSwitcher->setSelectedSegment(isListView ? 1 : 0);
}

namespace {

// `holds` counts the living ToolbarShownOnce objects, which may be nested; `due` notes that an
// update was asked for meanwhile.
struct ShownOnce {
    int holds = 0;
    bool due = false;
};

ShownOnce& shownOnce()
{
    static ShownOnce held;
    return held;
}

} // namespace

void imUI::imSetOSXToolbar()
{
    if (shownOnce().holds > 0) {
        shownOnce().due = true;
        return;
    }
    ToolStates::current->showEditState();
}

imUI::ToolbarShownOnce::ToolbarShownOnce()
{
    ++shownOnce().holds;
}

imUI::ToolbarShownOnce::~ToolbarShownOnce()
{
    // Only the last holder to end goes on, and only if an update is due. The exchange clears the
    // flag before the update runs, so the next hold starts afresh.
    if (--shownOnce().holds > 0 || !std::exchange(shownOnce().due, false))
        return;
    // An exception that left a destructor would end the program, so the update runs guarded.
    guarded([] { ToolStates::current->showEditState(); });
}

// Not held back by ToolbarShownOnce: the switcher changes at once.
void imUI::imSetDetailAndListButton()
{
    ToolStates::current->showListOrDetail();
}
