// What may be dropped on which box of the main window, and what a drop does there.
#include "controls/state/edit_state.h"
#include "core/app/app.h"
#include "core/db/session/permissions.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/folders/folder_tree.h"
#include "model/links/drag_payload.h"
#include "model/links/linked_data/linked_data_list.h"
#include "platform/base/exception.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/picture.h"
#include "windows/folders/folder_view.h"
#include "windows/folders/progress.h"
#include "windows/links/link.h"
#include "windows/records/module_controller.h"
#include "windows/shell/active_records.h"
#include "windows/shell/folder_panes.h"
#include "windows/shell/linked_records.h"

#include <map>

namespace imLink {
namespace {

using dragPayload::Item;
using dragPayload::Kind;
using imUI::imBox;

// The drag picture that each box took in last, to be given back when the drag leaves it.
std::map<imBox, Ref<Picture>>& keptPictures()
{
    static std::map<imBox, Ref<Picture>> pictures{
        {imBox::dataBox, {}}, {imBox::linkedDataBox, {}}, {imBox::treeBox1, {}}};
    return pictures;
}

bool mayChangeLinks()
{
    return imUI::isBrowsing() && imDB::imUserMeetsMinimumPermission(imPermissions::level::user);
}

bool fits(Kind kind, imModul itemModule, imBox target, imModul module)
{
    switch (target) {
    case imBox::treeBox1: return itemModule == module && kind != Kind::linkBoxFolder;
    case imBox::dataBox:
    case imBox::linkedDataBox:
        return Item{kind, itemModule, {}, {}}.isFolder() ? itemModule == module : kind == Kind::linkBoxRecord;
    default: return false;
    }
}

// The boxes that the rules of fits() are made for. A folder needs its own module anywhere else too; a record dragged
// onto any other box is a case that no rule foresaw.
bool hasRulesFor(Kind kind, imBox target)
{
    switch (target) {
    case imBox::treeBox1:
    case imBox::treeBox2:
    case imBox::dataBox:
    case imBox::linkedDataBox:
    case imBox::linkBox: return true;
    default: return Item{kind, {}, {}, {}}.isFolder();
    }
}

// Where the dragged item comes from, as the marker of its text and, for a record of a list, the list with the focus
// tell.
imBox sourceBox(Kind kind)
{
    switch (kind) {
    case Kind::linkBoxRecord:
    case Kind::linkBoxFolder: return imBox::linkBox;
    case Kind::treeFolder: return imBox::treeBox1;
    case Kind::listRecord: break;
    }
    return LinkedRecords::current->listHasFocus() ? imBox::linkedDataBox : imBox::dataBox;
}

void logUnhandledDrag(std::pair<Kind, imModul> dragged, imBox target, imModul module)
{
    im::logEvent(QString("[imLink.imDragEnterValidate] WARNING: unhandled case! DragFromBox = %1, dropToBox = %2, "
                         "dragFromModul = %3, dragToModul = %4")
                     .arg(int(sourceBox(dragged.first)))
                     .arg(int(target))
                     .arg(int(dragged.second))
                     .arg(int(module)));
}

bool fits(const Item& item, imBox target, imModul module)
{
    return fits(item.kind, item.module, target, module);
}

// Those of the dragged items that the target takes.
std::vector<Item> takeDrop(const DragItem& drag, imBox target, imModul module)
{
    auto items = mayChangeLinks() ? dragPayload::read(drag) : std::vector<Item>();
    std::erase_if(items, [&](const Item& item) { return !fits(item, target, module); });
    return items;
}

// Folders first, then records. Filing brings the trees up to date by itself when its job ends.
bool dropOnRecords(const DragItem& drag, imBox target, imModul module)
{
    const bool onLinkedRecords = target == imBox::linkedDataBox;
    const auto controller = imDB::moduleControllers[module];
    std::vector<imLinkDragItemProperties> records;
    bool hasFolders = false;
    for (const Item& item : takeDrop(drag, target, module)) {
        hasFolders |= item.isFolder();
        if (!item.isFolder())
            records.push_back({item.module, item.id});
        else if (onLinkedRecords)
            controller->DoLinkedDatabox_FolderAddTo(item.id, item.text);
        else
            controller->DoFolderAddTo(item.id, item.text);
    }
    if (records.empty())
        return hasFolders;

    const qint64 newLinks = onLinkedRecords ? controller->DoDragDropLinkingToLinkedDatabox(records)
                                            : controller->DoDragDropLinking(records);
    // A quit while the links were stored has closed the main window: they are kept, and nothing more is said.
    if (newLinks >= 0 && !App().imQuitFollowsJob && ActiveRecords::current->isOpen())
        im::imMessageBox(arbStrings::New_Registrations() + ": " + QString::number(newLinks));
    if (newLinks > 0 && ActiveRecords::current->isOpen())
        imSyncLinkedData(ActiveRecords::current->module(), true);
    return hasFolders || newLinks > 0;
}

bool userConfirmsMove(const QString& folderName, const QString& targetName, bool withoutChildren)
{
    MessageDialog dialog;
    dialog.Title = arbStrings::ARB_Move_folder();
    dialog.Message = arbStrings::ARB_Do_you_want_to_move_this() + " (" +
                     (withoutChildren ? arbStrings::without() : arbStrings::with_()) + " " + arbStrings::child_tag_s() +
                     ")";
    dialog.Explanation = "[" + folderName + "] " + arbStrings::ARB_will_be_moved_to() + " [" + targetName + "]";
    dialog.IconType = MessageDialog::IconTypes::Question;
    dialog.ActionButton.Caption = arbStrings::ARB_Yes();
    dialog.CancelButton.Caption = arbStrings::ARB_No();
    dialog.CancelButton.Visible = true;
    return dialog.ShowModal() == MessageDialog::Result::Action;
}

bool moveFolder(const Item& folder, const Ref<imTreeViewNode>& target, bool withoutChildren)
{
    const qint64 id = folder.id.toLongLong();
    const qint64 targetID = target ? target->id : imFolderView::kTopLevel;
    if (id == targetID)
        return true;
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return false;
    if (!userConfirmsMove(folder.text, target ? target->Text() : "top level", withoutChildren))
        return false;

    const auto folders = imDB::folderViews[folder.module];
    folders->KeywordMove(id, targetID, withoutChildren);
    folders->Load_Tree(id);
    FolderPanes::current->listSelectedFolder(folder.module);
    imSyncLinkedFolders(folder.module, {});
    return true;
}

void fileRecords(std::vector<qint64> ids, const Ref<imTreeViewNode>& folder, imModul module)
{
    imDB::moduleControllers[module]->DoAddRecordsToFolder(QString::number(folder->id), folder->Text(), std::move(ids));
    FolderPanes::current->tree(module, FolderPane::folders)->openWayTo(folder);
}

} // namespace

bool imDragIsLinking(const DragItem& drag)
{
    return dragPayload::readCurrent(drag).has_value();
}

bool imDragEnterValidate(const DragItem& drag, imModul module, imBox target, bool targetHasContent)
{
    if (target == imBox::noBox)
        return true;
    try {
        // An empty box takes nothing, whatever is dragged.
        if (!targetHasContent) {
            Cursors::push(MouseCursor::NotAllowed);
            return true;
        }
        if (const auto kept = keptPictures().find(target); kept != keptPictures().end() && drag.DragPicture())
            kept->second = drag.DragPicture();
        const auto kinds = dragPayload::kinds(drag);
        if (kinds.empty())
            return true;
        if (!hasRulesFor(kinds.front().first, target))
            logUnhandledDrag(kinds.front(), target, module);
        const bool accepted = mayChangeLinks() && std::ranges::any_of(kinds, [&](const auto& kind) {
                                  return fits(kind.first, kind.second, target, module);
                              });
        Cursors::push(accepted ? MouseCursor::DragLink : MouseCursor::NotAllowed);
        return !accepted;
    } catch (const NilObjectException&) {
        im::logError("[imLink.imDragEnterValidate] NilObjectException! ");
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void imDragExit(DragItem& drag, imBox box)
{
    if (const auto kept = keptPictures().find(box); kept != keptPictures().end() && kept->second) {
        drag.SetDragPicture(kept->second);
        drag.SetDropWidth(kept->second->Width());
        drag.SetDropHeight(kept->second->Height());
    }
    Cursors::pop();
}

bool imDoDropLink(const DragItem& drag)
{
    return dropOnRecords(drag, imBox::dataBox, ActiveRecords::current->module());
}

bool imDoDropToLinkedDataBox(const DragItem& drag, imModul module)
{
    // The records dropped are linked to those that the linked list shows for the whole selection, not to the rows that
    // it still showed of the records selected before, nor to none while a Select All takes the rest of its rows.
    imLinkedViewsCatchUp(LinkedRowsRead::all);
    return dropOnRecords(drag, imBox::linkedDataBox, module);
}

bool imDoDropToTreeViewBox1(const DragItem& drag, imTreeViewNode* target, imModul module, bool withoutChildren)
{
    if (!mayChangeLinks())
        return false;
    // A folder files the records by their ids alone.
    auto taken = dragPayload::readIds(
        drag, [module](Kind kind, imModul itemModule) { return fits(kind, itemModule, imBox::treeBox1, module); });
    if (taken.first && taken.first->isFolder())
        return moveFolder(*taken.first, refTo(target), withoutChildren);
    if (taken.ids.empty() || !target)
        return false;
    fileRecords(std::move(taken.ids), refTo(target), module);
    return true;
}

} // namespace imLink
