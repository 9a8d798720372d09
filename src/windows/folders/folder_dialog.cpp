/*
 * Shows one dialog whose panel pages serve for adding, renaming and deleting a folder of the
 * module on display. The constructor takes the module and its selected folder, builds every page
 * and then lets prepare turn to the one asked for. From there the OK button drives everything:
 * accept acts on the page now showing, so a deletion can pass from the first page to the
 * confirmation within the same dialog. Each change goes through the module's folder view, which
 * stores it and then reads the first tree again.
 */
#include "windows/folders/folder_dialog.h"

#include "controls/helpers/field_labels.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/desktop_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/folders/folder_table.h"
#include "model/folders/folder_tree.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/panels.h"
#include "platform/ui/controls/text/text_controls.h"
#include "windows/folders/folder_view.h"
#include "windows/folders/progress.h"
#include "windows/shell/folder_panes.h"

#include <algorithm>

namespace {

// One panel for each value of Page, whose numbers 0 to 3 are used directly as panel indexes. A
// page added there needs this count raised too.
constexpr int kPageCount = 4;

} // namespace

// The module must be known before its selected folder can be looked up, which the order of the
// members in the class ensures. Both are fixed for the life of the dialog, so a selection changed
// later does not redirect what OK does.
WindowKeyword::WindowKeyword(Page page)
    : DesktopWindow({.title = "Folder", .size = {459, 196}, .type = Types::Sheet}),
      m_module(FolderPanes::current->shownModule()),
      m_folder(FolderPanes::current->tree(m_module, FolderPane::folders)->selectedFolder()),
      imPagePanel1(add<DesktopPagePanel>({"imPagePanel1", {0, 0, 459, 149}}, kPageCount))
{
    SetBackgroundColor({230, 231, 238});
    addRemovePages();
    addAddPage();
    addRenamePage();
    addButtons();
    imUI::tieLabelsToFields(*this);
    // Comes last, as it sets the OK button and the rename field, which the calls above create.
    prepare(page);
}

Ref<DesktopLabel> WindowKeyword::addLabel(Page page, const QString& name, const QRect& bounds, const QString& text)
{
    const auto label = add<DesktopLabel>({name, bounds, Lock::LT, text, imPagePanel1, int(page)});
    label->SetTextColor(Qt::black);
    return label;
}

// The field also governs OK: each change of its text enables the button if something other than
// blanks is left. Three spaces, for example, keep it disabled.
Ref<DesktopTextField> WindowKeyword::addNameField(Page page, const QString& name, int top)
{
    const auto field = add<DesktopTextField>({name, {132, top, 305, 22}, Lock::LT, {}, imPagePanel1, int(page)});
    field->TextChanged.connect(
        [this, field = field.get()] { imPushButtonOK->SetEnabled(!field->Text().trimmed().isEmpty()); });
    return field;
}

void WindowKeyword::addRemovePages()
{
    addLabel(Page::remove, "imLabelFolder", {20, 40, 125, 20}, arbStrings::ARB_Remove_folder());
    addLabel(Page::remove, "imLabelFolderName", {157, 40, 282, 20}, folderName());

    addLabel(Page::confirmation, "imLabel1", {20, 40, 417, 20}, imStrings::imDB_DeleteDialogMessageKeyword())
        ->SetTextColor(Qt::red);
    addLabel(Page::confirmation, "imLabel2", {20, 72, 417, 20}, imStrings::imFolder() + ": " + folderName());
    // Empty until confirmOrDelete has counted the records and writes their number here.
    imLabel3 = addLabel(Page::confirmation, "imLabel3", {20, 104, 417, 20}, {});
}

void WindowKeyword::addAddPage()
{
    addLabel(Page::add, "imLabelFolderParent", {20, 40, 185, 20}, arbStrings::ARB_Parent_folder());
    const auto parentName = addLabel(Page::add, "imLabelFolderParentName", {217, 40, 219, 20}, {});
    addLabel(Page::add, "imLabelFolderNew", {20, 72, 100, 20}, arbStrings::ARB_New_folder());
    imTextFieldFolderNew = addNameField(Page::add, "imTextFieldFolderNew", 70);

    imCheckBoxAsChild = add<DesktopCheckBox>({"imCheckBoxAsChild",
                                              {132, 104, 305, 20},
                                              Lock::LT,
                                              arbStrings::ARB_Add_as_child(),
                                              imPagePanel1,
                                              int(Page::add)});
    // The field, where the focus rests, tells a screen reader the folder that the new one goes under, as the label
    // above the field shows it.
    imCheckBoxAsChild->ValueChanged.connect([this, parentName] {
        const QString parent = imCheckBoxAsChild->Value() ? folderName() : QString();
        parentName->SetText(parent);
        imTextFieldFolderNew->SetAccessibleDescription(
            parent.isEmpty() ? QString() : arbStrings::ARB_Parent_folder().trimmed() + " " + parent);
    });
    // Without a selected folder the box is off and cannot be ticked, which keeps DoAddKeyword from
    // reaching for the id of a folder that is not there. The handler is connected beforehand
    // because it alone fills in the parent's name.
    imCheckBoxAsChild->SetEnabled(bool(m_folder));
    imCheckBoxAsChild->SetValue(bool(m_folder));
}

void WindowKeyword::addRenamePage()
{
    addLabel(Page::rename, "imLabelFolderRename", {20, 42, 100, 20}, arbStrings::ARB_Rename_folder());
    imTextFieldFolderRename = addNameField(Page::rename, "imTextFieldFolderRename", 40);
}

void WindowKeyword::addButtons()
{
    // Escape cancels, and Return adds or renames (see prepare), so that the keyboard alone finishes the dialog.
    imPushButtonOK = add<DesktopButton>({"imPushButtonOK", {20, 161, 120, 22}, Lock::LT, arbStrings::ARB_OK()});
    imPushButtonOK->Pressed.connect([this] { accept(); });
    const auto cancel =
        add<DesktopButton>({"imPushButtonCancel", {317, 161, 120, 22}, Lock::LT, arbStrings::ARB_Cancel4()});
    cancel->SetCancel(true);
    cancel->Pressed.connect([this] { Close(); });
}

void WindowKeyword::prepare(Page page)
{
    imPagePanel1->SetSelectedPanelIndex(int(page));
    // Adding starts disabled even with a folder selected, since its name field is still empty; the
    // field's handler enables the button once a name is typed. Renaming and deleting need a
    // folder.
    imPushButtonOK->SetEnabled(page != Page::add && m_folder);
    // A folder is deleted only by a press of Delete itself, never by a Return meant for something else.
    imPushButtonOK->SetDefault(page == Page::add || page == Page::rename);
    if (page == Page::add) {
        imPushButtonOK->SetCaption(imStrings::imDB_KeywordButtonCaptionAdd());
    } else if (page == Page::rename) {
        imPushButtonOK->SetCaption(imStrings::imDB_KeywordButtonCaptionRename());
        imTextFieldFolderRename->SetText(folderName());
        imTextFieldFolderRename->SelectAll();
    } else {
        imPushButtonOK->SetCaption(imStrings::imDB_DeleteDialogButtonCaption());
    }
}

bool WindowKeyword::anyHoldsATypedName()
{
    return std::ranges::any_of(DesktopWindow::all(), [](const Ref<DesktopWindow>& window) {
        const auto dialog = window.as<WindowKeyword>();
        if (!dialog || dialog->isClosed() || !dialog->Visible())
            return false;
        switch (Page(dialog->imPagePanel1->SelectedPanelIndex())) {
        case Page::add: return !dialog->imTextFieldFolderNew->Text().trimmed().isEmpty();
        // Compared untrimmed with the present name, so "Work" changed to "Work " or emptied counts
        // as a change, whereas on the add page blanks alone do not.
        case Page::rename: return dialog->imTextFieldFolderRename->Text() != dialog->folderName();
        default: return false;
        }
    });
}

QString WindowKeyword::folderName() const
{
    return m_folder ? m_folder->name : QString();
}

void WindowKeyword::accept()
{
    // A filing into a folder of this database, or another program's long write, keeps the folders from being changed
    // until it has ended: the dialog stays as it is, to be confirmed again then. So too where a name typed could not be
    // stored, as while the server is away.
    if (imProgress::TellsThatTheDatabaseIsHeld())
        return;
    switch (Page(imPagePanel1->SelectedPanelIndex())) {
    // Returns without reaching Close below, as confirmOrDelete may have to keep the dialog open
    // for the confirmation.
    case Page::remove: return confirmOrDelete();
    case Page::confirmation: DoDeleteKeyword(); break;
    case Page::add:
        if (!DoAddKeyword())
            return;
        break;
    case Page::rename:
        if (!DoRenameKeyword())
            return;
        break;
    }
    Close();
}

// With 12 records the number is shown and the dialog waits on the confirmation page, where the
// next OK deletes. With 0 the folder is deleted at once, and with -1 the dialog closes with
// nothing deleted.
void WindowKeyword::confirmOrDelete()
{
    const qint64 records = NumLinkedRecords();
    if (records > 0) {
        imLabel3->SetText(imStrings::imDB_DeleteFromAdKey_RecordsLinkedToThisFolder() + " " + QString::number(records));
        imPagePanel1->SetSelectedPanelIndex(int(Page::confirmation));
        return;
    }
    // A folder whose records could not be counted may be full.
    if (records == 0)
        DoDeleteKeyword();
    Close();
}

bool WindowKeyword::DoAddKeyword()
{
    imFolderView& folders = *imDB::folderViews[m_module];
    // An unticked box puts the new folder at the top level, whatever folder is selected.
    const qint64 parent = imCheckBoxAsChild->Value() ? m_folder->id : imFolderView::kTopLevel;
    const qint64 id = folders.KeywordInsertNew(parent, imTextFieldFolderNew->Text());
    if (id == imFolderView::kNoFolder)
        return false;
    // The tree is read again with the new folder's id, so that the way to it is opened.
    folders.Load_Tree(id);
    return true;
}

bool WindowKeyword::DoRenameKeyword()
{
    imFolderView& folders = *imDB::folderViews[m_module];
    if (!folders.KeywordRename(m_folder ? m_folder->id : imFolderView::kNoFolder, imTextFieldFolderRename->Text()))
        return false;
    folders.Load_Tree(m_folder->id);
    // Load_Tree fills the first tree alone; the folders of the selected records carry the old name
    // until they are shown anew.
    FolderPanes::current->showFoldersOfSelection(m_module, {});
    return true;
}

// Nothing is refreshed or announced unless the deletion succeeded. The dialog closes after it in
// either case, as accept and confirmOrDelete do not ask for the outcome.
void WindowKeyword::DoDeleteKeyword()
{
    imFolderView& folders = *imDB::folderViews[m_module];
    if (!folders.KeywordDelete(m_folder->id))
        return;
    // The deleted folder can no longer be found, so the way to its parent is opened instead.
    // Reading the tree again discards its nodes, but m_folder still holds the old one, whose ids
    // the lines below need.
    folders.Load_Tree(m_folder->parent_id);
    FolderPanes::current->showFoldersOfSelection(m_module, {});
    folderDeleted(m_module, m_folder->id);
    const QRect pane = FolderPanes::current->foldersOnScreen();
    // Half the size added to the corner: a pane at (10, 40) that is 200 wide and 300 high gives
    // (110, 190).
    const QPoint middle = pane.topLeft() + QPoint(pane.width(), pane.height()) / 2;
    im::poff(middle.x(), middle.y());
}

// -1 after a failure.
qint64 WindowKeyword::NumLinkedRecords() const
{
    // Kept without its last operand, so that the statement can bind the id as a value while the
    // log shows it in place: for folder 17 the log ends in "key_id = 17". Records filed only in
    // folders below this one are not counted.
    const QString query =
        "SELECT count(1) AS Num_Records FROM " + FolderTable::assignmentsName(m_module) + " WHERE key_id = ";
    try {
        return imDB::imDatabase->SelectChecked(query + "?", {m_folder->id})->Column("Num_Records").IntegerValue();
    } catch (const DatabaseException& error) {
        const QString source = "[WindowKeyword.NumLinkedRecordsRows] ";
        im::logError(source + "imDatabase.ErrorMessage: " + error.Message);
        im::logError(source + "WindowKeyword.NumLinkedRecords : " + query + QString::number(m_folder->id));
        im::imMessageBox(error.Message);
        // Distinct from 0, which confirmOrDelete takes as leave to delete without asking.
        return -1;
    }
}
