#include "controls/fields/file_box.h"

#include "controls/dialogs/notices/message_sheet.h"
#include "controls/fields/field_menu.h"
#include "controls/screens/field.h"
#include "controls/state/edit_state.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/stored_files.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/file_helpers.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/ui/dialogs/file_dialogs.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "platform/ui/drag/drag_item.h"

namespace {

constexpr int kStandardColumnCount = 5;

// The steps of storing a file are traced, since a file that another program hands over arrives unwatched.
void trace(const QString& step)
{
    im::logError("[ScannerImport] " + step);
}

// The size of the content as the table holds it: padded Base64 in one line.
qint64 encodedLength(const FolderItem& file)
{
    return file.Exists() ? (file.Length() + 2) / 3 * 4 : 0;
}

void tellFailures(const QStringList& failures)
{
    if (!failures.isEmpty())
        im::imMessageBox(arbStrings::Failed_to_save_file() + im::nl2() + failures.join(im::nl1()));
}

bool confirmsDeleting(int fileCount)
{
    MessageDialog question;
    question.IconType = MessageDialog::IconTypes::Caution;
    question.Message =
        fileCount == 1 ? arbStrings::Do_you_want_to_remove_th() : arbStrings::Do_you_want_to_remove_th_2();
    question.ActionButton.Caption = arbStrings::Delete();
    question.CancelButton.Caption = arbStrings::Cancel();
    question.CancelButton.Visible = true;
    return question.ShowModal() == MessageDialog::Result::Action;
}

} // namespace

imFilebox::imFilebox()
{
    AcceptFileDrop();
    AllowRowDragging = true;
    releaseOnClose(imVisibilityChanged);
}

void imFilebox::SetVisible(bool visible)
{
    if (visible == Visible())
        return;
    ListField::SetVisible(visible);
    imVisibilityChanged();
}

void imFilebox::applyColumns(const imUI::imField& field)
{
    SetColumnCount(field.columnCount(kStandardColumnCount));
    ImSetColumns(field.translated("FieldNames", field.FieldNames));
}

void imFilebox::deleteRemovedFiles() const
{
    for (const QString& guid : m_removedGuids)
        attachments::remove(guid);
}

void imFilebox::acceptChanges()
{
    imFiles.clear();
    m_removedGuids.clear();
}

void imFilebox::discardChanges(const QString& logSource)
{
    m_removedGuids.clear();
    for (const imFileboxData& file : std::exchange(imFiles, {})) {
        try {
            attachments::remove(file.GUID);
            attachments::removeLocalCopy(file.GUID);
        } catch (const DatabaseException& error) {
            im::logError(logSource + " ERROR : " + error.Message + ", SQL : DELETE FROM " + imDB::prefix() +
                         "files WHERE GUID = " + sql::quote(file.GUID));
        }
    }
}

void imFilebox::DeleteAllRows()
{
    acceptChanges();
    ListField::DeleteAllRows();
}

void imFilebox::imListboxContentsDuplicate(const QString& contents)
{
    m_removedGuids.clear();
    RemoveAllRows();
    addContents(contents);
}

FolderItem imFilebox::resolvedFile(int row) const
{
    return row >= 0 && row < RowCount() ? RowTagAt(row).value<FolderItem>() : FolderItem();
}

FolderItem imFilebox::imResolveFile(int row)
{
    if (row < 0 || row >= RowCount() || CellTextAt(row).isEmpty())
        return {};
    const FolderItem known = resolvedFile(row);
    if (known.Exists() && known.Parent().Name() == CellTextAt(row))
        return known;
    const FolderItem copy = imDB::imFileLoad(CellTextAt(row));
    SetRowTagAt(row, copy ? QVariant::fromValue(copy) : QVariant());
    return copy;
}

bool imFilebox::imSearchListFile(const FolderItem& file)
{
    for (int row = 0; row < RowCount(); ++row) {
        const FolderItem copy = resolvedFile(row);
        if (copy.Exists() && text::same(copy.Name(), file.Name()) && copy.Length() == file.Length() &&
            copy.ModificationDateTime() == file.ModificationDateTime()) {
            SetRowSelectedAt(row, true);
            return true;
        }
    }
    return false;
}

bool imFilebox::addFile(const FolderItem& file)
{
    if (imSearchListFile(file))
        return false;
    const imFileboxData data = attachments::describe(file, imName);
    imFileSave(data);
    addStoredRow(data);
    return true;
}

void imFilebox::imFileSave(const imFileboxData& data)
{
    trace("Reading source for database import");
    const qint64 encoded = encodedLength(data.File);
    trace("Encoded source bytes=" + QString::number(encoded));
    if (data.FileName.isEmpty() || encoded == 0) {
        trace("Empty filename or empty file data");
        // Says why where it can; a file that has gone is reported by the reading.
        attachments::checkStorable(data.File);
        if (data.File.Exists())
            throw IOException(imStrings::imAttachmentIsEmpty());
    }
    attachments::checkStorable(data.File);
    trace("AddRowChecked starting");
    try {
        attachments::storeUnsaved(data);
    } catch (const DatabaseException& error) {
        im::logError("[imFilebox.imFileSaveRows] ERROR : Couldn't import file  to  database! " + error.Message);
        throw;
    }
    trace("AddRowChecked succeeded; committing");
    trace(QString("Commit error=%1: %2")
              .arg(text::fromBool(imDB::imDatabase->Error()), imDB::imDatabase->ErrorMessage()));
}

void imFilebox::addStoredRow(const imFileboxData& data)
{
    imFiles.push_back(data);
    const QStringList cells{data.GUID, data.FileName, QString::number(data.Size), data.FileModified, data.LastEditedBy};
    AddRow(cells.mid(0, ColumnCount()));
}

FolderItem imFilebox::imFileImportedSaveToDB(const FolderItem& file)
{
    trace("Filebox import entered: " + imName);
    FolderItem copy;
    bool saved = false;
    try {
        if (file.Exists()) {
            trace("Reading file metadata");
            if (imSearchListFile(file)) {
                trace("Matching file already in target list");
            } else {
                const imFileboxData data = attachments::describe(file, imName);
                trace("Saving file to database");
                try {
                    imFileSave(data);
                } catch (const RuntimeException&) {
                    trace("imFileSave returned False");
                    throw;
                }
                addStoredRow(data);
                saved = true;
                trace("File row added; loading cache");
                copy = imResolveFile(LastAddedRowIndex());
                trace("Cache returned file=" + text::fromBool(bool(copy)));
                SetSelectedRowIndex(LastAddedRowIndex());
            }
        }
    } catch (const RuntimeException& error) {
        trace("Filebox import failed: " + error.className() + ": " + error.Message + "\n" + error.Stack().join(u'\n'));
    }
    trace(QString("Filebox import saved=%1, rows=%2").arg(text::fromBool(saved)).arg(RowCount()));
    return copy;
}

bool imFilebox::onDragEnter(DragItem& item, int action)
{
    return !imUI::isEditingRecordOrLink() || ListField::onDragEnter(item, action);
}

bool imFilebox::storeFile(const FolderItem& file, QStringList& failures)
{
    try {
        return file && addFile(file);
    } catch (const RuntimeException& error) {
        im::logError("[imFilebox.DropObject] files not saved to database: " + error.Message);
        failures << file.Name() + ": " + error.Message;
        return false;
    }
}

void imFilebox::onDropObject(DragItem& item, int)
{
    if (!imUI::isEditingRecordOrLink())
        return;
    QStringList failures;
    bool stored = false;
    do {
        stored = storeFile(item.FolderItem(), failures) || stored;
    } while (item.NextItem());
    if (!stored)
        im::logEvent("[imFilebox.DropObject] files not saved to database");
    tellFailures(failures);
}

void imFilebox::addChosenFile()
{
    OpenFileDialog dialog;
    dialog.InitialFolder = SpecialFolder::Documents();
    const FolderItem file = dialog.ShowModal();
    if (!file)
        return;
    QStringList failures;
    if (storeFile(file, failures))
        SetSelectedRowIndex(LastAddedRowIndex());
    tellFailures(failures);
}

// The copy is there by the time the selection's script asks for it.
bool imFilebox::onCellPressed(int row, int column, int x, int y)
{
    imResolveFile(row);
    return ListField::onCellPressed(row, column, x, y);
}

bool imFilebox::onDragRow(DragItem& drag, int row)
{
    const FolderItem file = imResolveFile(row);
    if (!file.Exists()) {
        im::logError("[imFilebox.MouseDown] ERROR : Unable to create temporary file from filebox : file not found");
        return false;
    }
    drag.SetFolderItem(file);
    return true;
}

void imFilebox::onDoublePressed()
{
    openSelectedFile();
}

FolderItem imFilebox::selectedFile()
{
    const int row = SelectedRowIndex();
    const FolderItem file = imResolveFile(row);
    if (row != NoSelection && !file.Exists())
        im::imMessageBox(arbStrings::File_cannot_be_opened());
    return file;
}

void imFilebox::openSelectedFile()
{
    const FolderItem file = selectedFile();
    if (!file.Exists())
        return;
    if (!imUI::isEditingRecordOrLink() && imDB::SUPRT->ShowFileBoxWarning) {
        const auto warning = makeWindow<WindowDialogSheet>();
        warning->Prompt(imStrings::imFileBoxWarning());
        warning->ShowModal(Window());
    }
    im::imFileOpen(file);
}

void imFilebox::removeSelectedFiles()
{
    if (!confirmsDeleting(SelectedRowCount()))
        return;
    for (int row = LastRowIndex(); row >= 0; --row) {
        if (!RowSelectedAt(row))
            continue;
        // A row without a GUID, which a script may have added, stands for no stored file.
        if (const QString guid = CellTextAt(row); !guid.isEmpty()) {
            m_removedGuids << guid;
            attachments::removeLocalCopy(guid);
        }
        RemoveRowAt(row);
    }
}

void imFilebox::buildMenu(FieldMenu& menu)
{
    if (imUI::isEditingRecordOrLink())
        menu.add(FieldMenuItem::AddFiles, imStrings::imFileBoxAddFile() + "…", [this] { addChosenFile(); });
    if (SelectedRowCount() > 0) {
        menu.add(FieldMenuItem::OpenFiles, arbStrings::Open_File(), [this] { openSelectedFile(); });
        menu.add(FieldMenuItem::SaveFiles, arbStrings::Save_File_As() + "…",
                 [this] { attachments::imFileSaveAs(selectedFile()); });
        if (imUI::isEditingRecordOrLink())
            menu.add(FieldMenuItem::DeleteFiles, arbStrings::Delete_File() + "…", [this] { removeSelectedFiles(); });
    }
    menu.addDataFieldItems({}, FieldMenu::EditItem::directlyBelow);
}
