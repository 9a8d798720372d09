/*
 * Works on two lists of the main window: the link box, whose rows it removes or opens, and the
 * linked-data box, whose selected rows stand for links that it deletes or shows. Removing rows
 * from the link box deletes no link, while deleting links goes pair by pair through imLink and
 * then syncs the linked data once. Both commands on linked data let the views catch up before they
 * read the selection. The code keeps no state of its own and reaches both boxes through
 * WindowMain.
 */
#include "windows/main/commands/list_actions.h"

#include "controls/fields/lists/list_field.h"
#include "controls/state/edit_state.h"
#include "core/db/session/permissions.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/folders/progress.h"
#include "windows/link/link_window.h"
#include "windows/links/link.h"
#include "windows/lists/list_selection.h"
#include "windows/main/main_window.h"
#include "windows/shell/boxes/data/data_box.h"
#include "windows/shell/boxes/link_box.h"
#include "windows/shell/boxes/linked_data_box.h"
#include "windows/shell/commands/actions.h"

namespace {

using Main::WindowMain;

// Any result other than the action button counts as a no.
bool confirmDeletingLinks(qsizetype count)
{
    MessageDialog dialog;
    dialog.IconType = MessageDialog::IconTypes::Question;
    dialog.ActionButton.Caption = arbStrings::Delete();
    // Return typed on by habit deletes nothing, as on the question before records are deleted.
    dialog.ActionButton.Default = false;
    dialog.CancelButton.Visible = dialog.CancelButton.Default = true;
    dialog.Message = arbStrings::Do_you_want_to_delete_re();
    dialog.Explanation = arbStrings::The_number_of_links_to_b() + " " + QString::number(count);
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

// Finds the link by its two ends first, as deletion needs the link's own id. True means that at
// least one record was deleted.
bool deleteLink(imModul from, imModul to, const QString& fromId, const QString& toId)
{
    const QString linkId = imLink::imLinkTableGetID(from, to, fromId, toId);
    return imLink::imLinkRecordDelete(from, to, linkId, false) > 0;
}

} // namespace

void listActions::removeSelectedFromLinkBox()
{
    const auto list = WindowMain->imLinkBox1->ListboxLinkBox;
    // Runs from the last row up, because removing a row shifts those below it. With rows 1 and 2
    // selected, removing 2 leaves 1 in place; going down, row 2 would move to 1 and be skipped.
    for (int row = list->RowCount() - 1; row >= 0; --row)
        if (list->RowSelectedAt(row))
            list->RemoveRowAt(row);
}

void listActions::clearLinkBox()
{
    WindowMain->imLinkBox1->ListboxLinkBox->DeleteAllRows();
    imLink::imLinkBox_ItemRemoveAll();
}

void listActions::openRegistrationsFromLinkBox()
{
    if (!imUI::imState->MainActionOK())
        return;
    // The record is loaded first, so that the link window opens on it.
    WindowMain->imLinkBox1->imLoadRecord(false);
    imMenuToolbarActions::imEditShowRegistrations();
}

void listActions::deleteSelectedLinks()
{
    // Links picked among the rows of the records selected before, which the views had yet to replace, are not deleted.
    if (!imDB::imUserMeetsMinimumPermission(imPermissions::level::user) ||
        imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked) || imProgress::TellsThatTheDatabaseIsHeld())
        return;
    const auto box = WindowMain->imLinkedDataBox1;
    // Both lists come from the same selected rows, so entry i of each belongs to one link. They
    // are read before the question, and what is deleted is what was counted there.
    const QStringList fromIds = lists::selectedIds(*box->imGetActiveListbox(), &imRowTag::ID_FROM);
    const QStringList toIds = lists::selectedIds(*box->imGetActiveListbox(), &imRowTag::ID_TO);
    const imModul from = WindowMain->imDataBox1->imGetActiveModul();
    const imModul to = box->imGetActiveModul();
    if (toIds.isEmpty() || !confirmDeletingLinks(toIds.size()))
        return;

    bool anyDeleted = false;
    // The |= calls deleteLink for each pair, even after a success; a short-circuiting || would
    // stop at the first link deleted.
    for (qsizetype index = 0; index < toIds.size(); ++index)
        anyDeleted |= deleteLink(from, to, at(fromIds, index), toIds[index]);
    if (!anyDeleted)
        return;
    // The effect appears a third of the way into the box: with the window at 100, the box at 600
    // and a width of 300, x is 100 + 600 + 100 = 800.
    im::poff(WindowMain->Left() + box->Left() + box->Width() / 3, WindowMain->Top() + box->Top() + box->Height() / 3);
    imLink::imSyncLinkedData(from, false);
}

void listActions::showSelectedLinks()
{
    // The menu offers it for rows picked; a list that the views replaced while it was open has none, and the link
    // window would take every row of it.
    const auto box = WindowMain->imLinkedDataBox1;
    if (imUI::imState->MainActionOK() && !imLink::imLinkedViewsCatchUp(imLink::LinkedRowsRead::picked) &&
        box->imGetActiveListbox()->hasSelection())
        Main::WindowLink->Show(box->imGetActiveModul(), true);
}
