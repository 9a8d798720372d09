// Links between records, as the windows use them. Ids are decimal texts, and several of them are joined by ",".
// The names of link kinds and tables are in core/modules.h: linkKind(a, b).
#pragma once

#include "core/modules.h"
#include "model/records/detail_form.h"
#include "windows/folders/folder_refresh.h"
#include "windows/records/record_links.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class DragItem;
class imListbox;
class imListboxLinkData;
class imTreeView;
class imTreeViewNode;

namespace imUI {
enum class imBox;
}

namespace imLink {

// Link rows. The modules may come in either order; each id belongs to the module in its place.

// With the values that the link window's screen shows. The id of the new row; empty after a failure, which is shown.
QString imLinkRecordInsert(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID);
// Links made one after another in the caller's transaction, which they must not outlive, each as imLinkRecordInsert()
// does: the same rows, the same log line and the same failures. For pairs that are not linked yet, as a new record's,
// or pairs that the caller has just looked up with imLinkTableGetID(): the link window's screen, which stays as it is
// meanwhile, is read once for each kind of link, and its rows go by one prepared statement. A pair linked earlier in
// the run is looked up and refused as there.
class NewLinks : public LinkRun {
public:
    explicit NewLinks(Told told = Told::eachLink);
    ~NewLinks() override;
    QString link(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID) override;
    QString linkedAlready(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID) override;
    void finish() override;

private:
    // The links told in one line.
    struct Line {
        imModul fromModul;
        imModul toModul;
        QString fromID;
        std::vector<qint64> linkIDs;
        std::vector<qint64> toIDs;
        qsizetype length = 0;
    };

    void tell(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID, const QString& linkID);
    void tellLine();

    std::map<QString, std::unique_ptr<DetailForm::Inserts>> m_inserts;
    QSet<std::pair<qint64, qint64>> m_linked;
    const Told m_told;
    bool m_lookedUp = false;
    std::optional<Line> m_line;
};

// Empty if the records are not linked. The log line names the asking class, the link window its own.
QString imLinkTableGetID(imModul fromModul, imModul toModul, const QString& fromID, const QString& toID,
                         const QString& logOwner = QStringLiteral("imLink"));
// 1 if the row was deleted, 0 if not, -1 if the user cancelled or the id is empty.
int imLinkRecordDelete(imModul fromModul, imModul toModul, const QString& linkID, bool ask);
// Also true if that cannot be found out. Links to modules that are switched off do not count.
bool imHasLinkedRecords(imModul module, const QString& id);

// Drags. The drops do nothing for a guest or during an edit, and answer whether they were taken.

bool imDragIsLinking(const DragItem& drag);
// True refuses. Shows the answer by the cursor, until imDragExit. The data box, the linked-data box and the first
// folder tree box keep the drag's picture, which imDragExit gives back to the drag when it leaves them.
bool imDragEnterValidate(const DragItem& drag, imModul module, imUI::imBox target, bool targetHasContent);
void imDragExit(DragItem& drag, imUI::imBox box);
// Onto the data box or one of its detail screens.
bool imDoDropLink(const DragItem& drag);
bool imDoDropToLinkedDataBox(const DragItem& drag, imModul module);
// Moves a dragged folder, or files dragged records. `target` is null for the free area, which is the top level.
bool imDoDropToTreeViewBox1(const DragItem& drag, imTreeViewNode* target, imModul module, bool withoutChildren);
// Collects what is dragged, except the link box's own rows. This stores nothing, so guests may do it too.
void imDoDropToLinkBox(const DragItem& drag);

// The views that follow the data box's selection.

// With `maySwitch` the linked-data box may go to the first tab that has records.
void imSyncLinkedData(imModul module, bool maySwitch);
// Reads the shown linked list again for the selected records, as after its columns have changed: the tabs' marks and
// the folders, which the columns do not change, stay as they were read. Where the views are still on their way to the
// selection (imLinkedViewsFollow) or wait for the rest of a Select All, they follow it as imSyncLinkedData does.
void imReadLinkedListAgain(imModul module);
// What is read of the linked lists: the rows picked in them, or every row that they hold for the selected records.
enum class LinkedRowsRead { picked, all };
// A long selection is followed a step at a time, between the window's events: whoever reads the linked lists for the
// records that are selected calls this first, so that the views follow at once what they have not followed yet.
// True if they have followed it now: the rows that the linked lists showed, and those picked among them, are gone.
// While a Select All takes its rows as they come the linked lists are empty, and every row is read only once the rest
// has come, which this then waits for; no row is picked there meanwhile. The linked-data box keeps its tab.
bool imLinkedViewsCatchUp(LinkedRowsRead read);
// Whether the views are still on their way to the selection: a step of a very long one is still to be taken or
// dropped, the registrations of many records are still asked about away from the window, or the last rows of a Select
// All have come and the views are still to hear of them. The linked lists and the folders that they then read fill as
// theirs do; while the rest of a Select All still comes the views wait for the list (imLinkedViewsWaitForTheSelection).
bool imLinkedViewsFollow();
// Whether the linked lists are empty only because a Select All still takes the list's rows: they are those of the
// whole selection once its last row has come, or after a catch-up.
bool imLinkedViewsWaitForTheSelection();
// Without `ids`, for the selected records.
void imSyncLinkedDataAfterSwitchingView(imModul module, const QString& ids);
// Without `folderID`, the folder that is selected in the first tree is revealed.
void imSyncLinkedFolders(imModul module, const QString& folderID);
// Fills the linked-data box's active list, which must be that of `linked`. The number of rows.
int imLinkedDataboxFillList(imModul main, imModul linked, const QString& ids);
// Marks the tabs that have linked records. True if it switched to another tab. For a long selection it asks on readers
// of their own and answers false: once every answer has come it marks the tabs and, if it switches, fills the list of
// the tab it went to, unless the selection has changed meanwhile.
bool imLinkedDataboxCheckRegistrations(imModul main, const QString& ids, bool maySwitch);
// Opens the list's selected records in the data box.
void imLoadLinkedRecordsToDataBox(imModul module, const imListboxLinkData& list);
// Lists just these records in the data box, with the first one selected and on the detail screen.
void openInDataBox(imModul module, const QString& ids, bool asList);

// A new record, linked to those chosen in the data box and opened for editing.
void imDataboxAddNewFinanceToRecords();
void imDataboxAddNewInfoToRecords();

// Folders.

// Takes the folder that is selected in the second tree off the selected records.
void imTreeViewBox2_UnlinkFolder(const imTreeView& tree, imModul module);
// Counts the records of the folder anew, and of those above it if they include their sub-folders, here and now.
void imRefreshKeywordCounters(imModul module, const QString& folderID);

// The link box and the lists of the link window, whose rows are described in collected_rows.h.

// The tag of a folder's row; that of a record's is its module's word.
QString folderRowTag(imModul module);
// The data box's open record or selected rows; the linked-data box's selected rows.
void imLinkListA_AddRows(imListbox& target);
void imLinkListA_AddRowsFromLinkedDataBox(imListbox& target);
// The records of the link box or of the linked-data box, as the link window says.
void imLinkListB_AddRows();
// The records that are linked to the one selected in list A. Nothing without a link window.
void imLinkListB_AddRows_Registrations();

// The ticked rows of the link box are kept in the personal settings, for each database.
void imLinkBox_ItemSave(const QString& id, const QString& name, const QString& tag);
void imLinkBox_ItemRemove(const QString& id, const QString& tag);
void imLinkBox_ItemRemoveAll();
void imLinkBox_ItemsRestore();
// Takes deleted records out of the link box, and out of what it keeps for the next session.
void imLinkBox_ForgetRecords(imModul module, const QStringList& ids);
// The same for a deleted folder.
void imLinkBox_ForgetFolder(imModul module, qint64 folderID);
// The folder that is selected in the first tree.
void imLinkBox_AddFolder();

} // namespace imLink
