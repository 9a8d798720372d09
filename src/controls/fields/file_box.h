// The field that lists a record's attachments. Its cells are the GUID (hidden), name, size, modification time and user.
//
// A file is stored as soon as it is added, and deleted only with the saved record. So whoever ends an edit owes the
// box, BEFORE it is refilled:
//   on saving       deleteRemovedFiles() inside the record's transaction, and acceptChanges() once that has committed
//   on cancelling   discardChanges()
#pragma once

#include "controls/fields/lists/list_field.h"
#include "core/db/session/file_store.h"

class imFilebox : public ListField {
public:
    imFilebox();

    // Stored since the record was loaded, and not yet part of a saved record.
    std::vector<imFileboxData> imFiles;

    // Throws DatabaseException. May be repeated after a failed save.
    void deleteRemovedFiles() const;
    void acceptChanges();
    // Deletes imFiles from the database; failures are logged under `logSource`.
    void discardChanges(const QString& logSource);

    // Also forgets imFiles and the removed files.
    void DeleteAllRows() override;
    // Setting the visibility that the box already has changes nothing and raises nothing.
    void SetVisible(bool visible) override;
    Event<void()> imVisibilityChanged;
    // Fills the rows with the copies made for a duplicated record, which the caller has put into imFiles.
    void imListboxContentsDuplicate(const QString& contents);

    // The row's local copy, which is written if it is missing; nil if there is no such row or file.
    FolderItem imResolveFile(int row);
    // The local copy only if the row has been resolved before.
    FolderItem resolvedFile(int row) const;
    // Stores the file, selects its new row and gives its local copy. Nil if it is listed already or cannot be stored;
    // the reason is logged and not shown.
    FolderItem imFileImportedSaveToDB(const FolderItem& file);

    QString controlType() const override { return "filebox"; }
    bool onCellPressed(int row, int column, int x, int y) override;
    void onDoublePressed() override;
    bool onDragRow(DragItem& drag, int row) override;
    // Turns files away outside an edit, where a drop would store nothing.
    bool onDragEnter(DragItem& item, int action) override;
    void onDropObject(DragItem& item, int action) override;

protected:
    void applyColumns(const imUI::imField& field) override;
    void buildMenu(FieldMenu& menu) override;

private:
    // False if the file is one of the box's own local copies, whose row is then selected. Throws as store() does.
    bool addFile(const FolderItem& file);
    // Stores the file and traces each step in the log. Throws as store() does, and for an empty file or name.
    void imFileSave(const imFileboxData& data);
    // The row of a file just stored, which also joins imFiles.
    void addStoredRow(const imFileboxData& data);
    // Stores the file as addFile() does; what goes wrong is logged and added to `failures`, to be told together.
    bool storeFile(const FolderItem& file, QStringList& failures);
    // The file that the user chooses in a dialog, for a keyboard that has no file to drop.
    void addChosenFile();
    bool imSearchListFile(const FolderItem& file);
    FolderItem selectedFile();
    void openSelectedFile();
    void removeSelectedFiles();

    QStringList m_removedGuids;
};
