// Joins one module's list and detail screen in the main window to its table. The login makes one for each available
// module: imDB::moduleControllers[module]. Ids are decimal texts, several joined by commas.
#pragma once

#include "core/modules.h"
#include "platform/base/hook.h"
#include "platform/base/ref.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class RowSet;
class Timer;
struct KeptListSelection;
class imListbox;
class imListboxLinkData;
class imSQL;
struct ListQuery;
struct imLinkDragItemProperties;
namespace sql {
class KeptRecords;
}
namespace imLink {
struct RecordInfo;
}
namespace records {
enum class HiddenPage;
}
namespace lists {
struct ListFill;
}
struct RecordField;

class imUI_ToSQL {
public:
    explicit imUI_ToSQL(imModul module);

    // After a deletion: the link box, and what it keeps for the next session, let go of the deleted records. The links
    // room, above, says how at start-up.
    static constexpr HookedCall<"imUI_ToSQL::forgetInLinkBox", void(imModul module, const QStringList& ids)>
        forgetInLinkBox{};

    const imModul pMod;
    const Ref<imSQL> msql;
    // The screen name of the field in which editing starts; empty for the first in tab order.
    QString FirstFocusField;

    // The current record, which the data box keeps; below 1 for none. It need not have been loaded.
    qint64 curID() const;
    void SetcurID(qint64 id);
    Ref<imListbox> pListBox() const;
    // Whichever list the linked-data box shows.
    Ref<imListboxLinkData> pLinkedListBox() const;

    // The list. A failure is shown and leaves it empty. FillListbox gives the number of the folders' records that are
    // listed, all of them unless the list is still filling, or -1 after a failure.
    qint64 FillListbox(const QString& folderIds);
    void FillListboxForID(const QString& ids);
    // `pattern` has its wildcards already.
    void FillListboxWithSearchResult(const QString& pattern);
    void FillListboxRefresh();
    // Fills the list again in the order of a header sort of `column`, which is stored already, where the engine gives
    // that order and the list is long, or where the list holds only a part of its records; false leaves the sort to
    // the list.
    bool FillsInOrderOf(const imListbox& list, int column);
    // Reads the module list again, keeping its selection, where it is `list` and holds only a part of its records.
    void ReadAgainWhole(const imListbox& list);
    // How long a long list rests after its last row before the index of its kept sort is made, where it needs one:
    // the work then does not compete with what the user does next with the list, nor with another program's reads of
    // the file. Tests shorten it.
    static inline int KeptSortIndexDelayMs = 3000;
    // A fill of the rows of a kept first page (KeptFirstPage) whose last fill had every row within this many
    // milliseconds of its start reads every row at once: a hold of the window as short as that is not seen. Tests
    // change it.
    static constexpr int kReadAtOnceWithinMs = 10;
    static inline int ReadAtOnceWithinMs = kReadAtOnceWithinMs;
    // After the login, which leaves them to be made behind the window for a long table: has the indexes in the order
    // of the user's language that the table lacks made once the window has rested as long, and then the file's
    // triggers that the login left (imDB::FileTriggers::catchUpBehindTheWindow), as the search index's, unless the
    // list was filled meanwhile, whose rest then sees to them. From then on, another program's change of the file's
    // schema while the window rests, as a drop of the search index's notes, has the triggers seen to as well.
    void keepIndexesWhenIdle();
    // How often the file's schema is looked at while the window rests. Tests shorten it.
    static inline int SchemaWatchMs = 2000;
    // The list's statement as a script reads it (imListbox::statementForScripts). A server tells no change of its
    // schema, so that its fill cannot see a column that another program dropped from the table where it belongs to a
    // field that is neither listed nor searched: here the table's columns are looked at, and such a column reads as an
    // empty value in the statement, as a file's fill leaves it out (leaveOutColumnsThatTheFileLacks).
    QString statementForScripts();
    // The same records and selection with the columns that are chosen now.
    void ReloadListColumns();
    // Gives the list its columns and their headers. Every fill does so itself.
    void setUpListColumns();

    // The detail screen. FillDetail also makes the record the current one.
    void FillDetail(const QString& id);
    // The record whose values the screen holds, and the only one that saving or deleting there can touch; 0 for none.
    qint64 shownID() const { return m_shownID; }
    // Whether the screen stands for a record whose id is below 1, which a script's own INSERT can give it (0 among
    // them, which shownID() cannot tell from none): it is shown and can be duplicated, but nothing typed into it could
    // be stored, nor can it be deleted here.
    bool showsRecordBelowOne() const { return m_showsRecordBelowOne; }
    // Whether an edit of the shown record is refused for that; the user reads why each time when `always`, else only
    // if not yet told while it is shown, as when typing or clicking into its fields.
    bool refusesEditOfRecordBelowOne(bool always);
    // For whoever empties the fields.
    void forgetShownRecord();
    // Whether the record shown is still the one shown after a deletion ahead of its row in the list's last fill. Until
    // that row comes and is selected, the record stands for it: it is the one that is edited, deleted or duplicated.
    bool showsRecordAheadOfItsRow() const
    {
        return m_shownID != 0 && m_shownAhead.fill == *m_fill && m_shownAhead.id == m_shownID;
    }
    // The row that the record shown ahead of it stands at, as the selected row.
    std::optional<int> rowShownAhead() const
    {
        return showsRecordAheadOfItsRow() ? std::optional(m_shownAhead.row) : std::nullopt;
    }
    // Once the insert of a duplicate of a record shown ahead of its row is cancelled: shows that record again, and
    // selects its row once it has come, as a selected original is shown again. False for any other insert.
    bool showRecordAheadAgain();
    // A step of `by` rows from the record shown ahead of its row, as from that row selected: the row stepped to is
    // selected and shown in its place once it has come.
    void stepFromRowShownAhead(int by);
    // Where the list is read again and the records that were selected wait for their rows, with no row selected
    // meanwhile: takes the rest of the rows now, behind the wait cursor, which selects them again, so that a command on
    // the selection acts on them rather than on none. Whether it selected any; where none of them came, as another
    // program deleted them, the list selects its first row as a fresh fill does, and a command that waited for them
    // acts on nothing.
    bool selectKeptRecordsNow();
    // Whether that is so: the records kept stand for the selection, which a command takes as above.
    bool waitsForKeptRecords() const;
    void DoListEdit();
    void DoPrepareInsert();
    void DuplicateRecord(const QString& id);
    void SetFirstFocus();
    // The same, where an edit or a new record begins: a field on a page of the record that is not shown is turned to,
    // where it would stay hidden and every letter typed would go nowhere.
    void FocusWhereTypingBegins();
    void SetNextFocus(qint64 tabPosition);

    // True if the save was CANCELLED: the mode stays on, and the user has been told why.
    bool DoDetailInsert();
    bool DoDetailUpdate();
    // The id of a new, empty record, which becomes the current one; 0 after a failure, which is shown.
    qint64 DoInsertBlankRecord();
    // Both ask first, and give the number of records that were deleted.
    qint64 DoDetailDelete();
    qint64 DoListDelete();

    // Links and folders. These act on the current record in the detail view, else on the selected rows, or on all rows
    // if none is selected. Linking gives the number of new links, or -1 if nothing was attempted.
    qint64 DoDragDropLinking(const std::vector<imLinkDragItemProperties>& items);
    qint64 DoDragDropLinkingToLinkedDatabox(const std::vector<imLinkDragItemProperties>& items);
    imLink::RecordInfo DoAddNewInfoToRecords() const;
    void DoFolderAddTo(const QString& folderID, const QString& folderName);
    void DoLinkedDatabox_FolderAddTo(const QString& folderID, const QString& folderName);
    void DoAddRecordsToFolder(const QString& folderID, const QString& folderName, std::vector<qint64> ids);
    // Selected rows only, and then the trees, the list and the linked views where records were taken out; a job that
    // takes out many does that once it has committed. Looks them up in the folder in parts of this many.
    void DoFolderDeleteFrom(const QString& folderID, const QString& folderName);
    static inline qsizetype recordsSoughtInFolderPerPart = 2'000;

private:
    const ModuleInfo& info() const { return moduleInfo(pMod); }
    QStringList targetRecords() const;

    // The rows that have come, as more may follow; -1 after a failure. Where `makeQuery` makes no statement, the list
    // is left empty and the log says why (`whyNoStatement`). `buildAgain`, where given, fills the list anew from what
    // it was asked, with a statement built anew.
    qint64 fillList(const QString& logSource, const std::function<std::optional<ListQuery>()>& makeQuery,
                    const std::function<QString()>& whyNoStatement, const std::function<void()>& buildAgain = {});
    // Whether the failure of the list's statement came of the search index, which is then left aside.
    bool leftSearchIndexAside(const QString& statement, const DatabaseException& error) const;
    // Whether the failure of the list's statement may have come of fields whose columns the table lacks, as where
    // another program dropped one: a list field's cells are then left empty (m_columnsLeftOut), a search looks into
    // the other search fields, the list's statement reads an empty value in its place, and the fill may be made again.
    bool leftMissingColumnsOut();
    // Where the file's schema changed since the last fill looked (Database::CatalogueMark), as where another program
    // dropped a column: every field of the screen whose column the table lacks is left out before the fill, also one
    // that is neither listed nor searched, which no fill fails on but the list's statement for scripts names. A
    // server's database, which tells no such mark, is looked at when a script asks for that statement
    // (statementForScripts), and else left to the failed fill.
    void leaveOutColumnsThatTheFileLacks();
    // Leaves out the columns of the screen's fields that the table lacks (leftMissingColumnsOut), and logs each new
    // one after `source`; whether there were new ones.
    bool leftOutColumnsThatTheTableLacks(const QString& source);
    // The list's fields as the fill reads them: one whose column the table lacked at a failed fill, and still lacks,
    // reads as an empty text, which the log tells under the field's caption.
    std::vector<RecordField> fieldsRead(const std::vector<RecordField>& fields);
    // `builtNow` where the fill's statement was built in the same call, whose builder asked the search index then.
    void FillListRows(imListbox& list, bool builtNow = false);
    // The steps of FillListRows: what it takes of the kept sort, the fill that it asks of the list, and what it does
    // as the rows come, above all once the first page has.
    struct KeptSortOfFill;
    struct FillProgress;
    KeptSortOfFill keptSortOfFill(const imListbox& list, const std::vector<RecordField>& fields,
                                  const QVariantList& firstPageValues);
    lists::ListFill listFillOf(const std::vector<RecordField>& fields, const KeptSortOfFill& kept,
                               const QVariantList& firstPageValues) const;
    void followTheFill(lists::ListFill& listFill, imListbox& list, const KeptSortOfFill& kept,
                       const std::shared_ptr<FillProgress>& progress, bool selectsFirstRow);
    std::function<void()> keepTheFirstPage(imListbox& list, const KeptSortOfFill& kept);
    // Shows the stored values of the record in its row of the list, wherever that row stands; a list without the
    // record stays as it is.
    void refreshListRowOf(qint64 id);

    Ref<RowSet> readRecord(const QString& id);
    void focusFirstField(records::HiddenPage hidden);
    void showDetailPage();
    void showSavedRecord(qint64 id);
    void endEditing();
    // The ids in any order; those that are not positive are left out.
    qint64 deleteRecords(std::vector<qint64> ids);
    // Runs `choose` as soon as the row `row` of the list that was just filled has come, or every row has: at once where
    // it has, else as the first rows come from the reader, or once the last has, unless the user has selected rows
    // meanwhile, the first one among them, rather than the fill's own first row. Not for a fill that has since been
    // replaced by another. `choose` itself sees whether what the user did meanwhile, such as opening or editing a
    // record, leaves it nothing to do.
    void whenRowHasCome(int row, std::function<void()> choose);
    // Shows the record that will take the row `row` of the list that still fills, ahead of that row.
    void showAheadOfItsRow(const QString& id, int row);
    // Selects the row `neighbour` once it has come, and shows its record unless it is the one shown, after the record
    // at `deleted` has gone; where the list no longer reaches that row, the screen shows no record.
    void selectNeighbourWhenItHasCome(int deleted, int neighbour);
    // Follows the rows of the list that was just filled as they come: `take` is called as the first rows come, before
    // the list selects its first row, as each later page comes, and once every row has (`whole`), until it answers
    // false, the user has selected rows (also the first alone, which the fill's own selection is not), or the fill has
    // been replaced by another; `ended` then.
    void followRows(std::function<bool(bool whole)> take, std::function<void()> ended = {},
                    std::function<bool()> selectsAsTheFill = {});
    // Reads the list's statement again, as for a new order or new columns, or fills it by `fill`, and selects again
    // the records that were selected, with the rows from which the arrow keys and a Shift-click went on, unless the
    // user chooses others meanwhile. They are looked for in each page of rows as it comes, and selected once all have
    // come: at once where they are among the first rows, else once the page of the last of them has come, or every
    // row has.
    void refillKeepingSelection(const std::function<void()>& fill = {});
    // Selects the records kept again, as refillKeepingSelection does once it has begun to read.
    void selectAgainAsRowsCome(const std::shared_ptr<KeptListSelection>& kept,
                               std::function<bool()> selectsAsTheFill = {});
    // Before the rows of the list from `from` on go, which `replace` does, as a read of the list's statement gives
    // others in their places: the records selected among them are selected again once their rows come, and where the
    // fill's own first row was selected, the first row that comes is.
    void keepSelectionWhileRowsGo(int from, const std::function<void()>& replace);
    // The same where no selected row goes: the current row and the anchor keep their records, not their places.
    void keepCurrentRowsWhileRowsGo(int from, const std::function<void()>& replace);
    // The records that the last such fill is still to select.
    std::shared_ptr<const KeptListSelection> m_keptSelection;
    // Selects the first row of the list as the fill's own selection: a fresh fill selects the first row that comes.
    void selectFirstRowAsTheFill(imListbox& list);
    // Shows the record of the list's first row where the module's detail screen is shown and empty.
    void showFirstRowOnEmptyDetail(imListbox& list);
    // Whether the list's selection is the first row alone that the fill selected itself, rather than one the user
    // made, also of that row, since.
    bool selectsFirstRowAsTheFill(const imListbox& list) const;
    // The list's selection change count just after the fill selected its first row itself.
    std::optional<quint64> m_ownFirstRow;
    // The records saved while the list fills, by their ids, and their rows, which they keep while the rest comes;
    // and the same ids for the reader of a server's list, which need not read every row again for their changes.
    std::shared_ptr<QHash<QString, int>> m_savedWhileFilling;
    std::shared_ptr<sql::KeptRecords> m_keptWhileFilling;

    // ListQuery::source of the statement that the list keeps, and its values.
    QString m_listSource;
    // That statement as the fill logged it, which its read again for a database changed meanwhile logs again.
    QString m_listLogged;
    QVariantList m_listValues;
    // The same rows for a first page, where their plan differs (ListQuery::firstRowsSource).
    QString m_listFirstRowsSource;
    // The same rows among those that the ids of `?1` name (ListQuery::namedRowsSource).
    QString m_listNamedRowsSource;
    // Those of the first page of the next fill, where it names the records that likely come first (addRows).
    QVariantList m_firstPageValues;
    // The records of the first page of the last whole fill in a kept sort, by the source and the order that they came
    // in and the database's mark from before they were read (Database::WrittenMark): while that mark stands, a fill of
    // the same rows in the same order reads its first page by their ids, where the engine would sort every row first.
    // Where the last fill of those rows had them all soon (ReadAtOnceWithinMs), they are few and quickly found, and the
    // next is read at once as a whole.
    struct KeptFirstPage {
        QString source;
        QString order;
        std::pair<qint64, qint64> mark;
        QByteArray ids;
        std::optional<std::chrono::steady_clock::duration> wholeWithin = {};
    };
    std::optional<KeptFirstPage> m_keptFirstPage;
    // The value of a kept sort's column in the last row of the first page of the last fill in that sort, by the source
    // and the order that it came in, where the engine sorts every row for that order and no kept page stands for it:
    // the next fill of the same rows in the same order reads its first page among the rows up to that value
    // (lists::rowsUpToKeptValue), which the engine sorts in a fraction of the time. Where the records changed since,
    // a page of them is still the first, and where fewer than a page are left, the rest of the fill gives the others.
    // `order` is the kept sort's, as the engine makes it.
    struct KeptValue {
        QString source;
        QString order;
        QVariant value;
    };
    std::optional<KeptValue> m_keptValue;
    // Whether the next fill leaves its first row unselected, as a list read again with no row selected keeps none.
    bool m_selectsNoFirstRow = false;
    QString m_listOrder;
    QStringList m_listTextOrder;
    bool m_listSearches = false;
    // The list's fill, made again from what it was asked with a statement built anew, where its statement asked the
    // search index (fillList's `buildAgain`): a read behind the window that the index fails is made so without it.
    std::function<void()> m_listBuiltAgain;
    QStringList m_columnsLeftOut;
    // The connection and schema version of the file at the last look of leaveOutColumnsThatTheFileLacks.
    std::optional<std::pair<int, qint64>> m_columnsLookedAt;
    // Stands for the list's last fill, for work that follows it later and not another.
    std::shared_ptr<int> m_fill = std::make_shared<int>(0);
    // Stands for the last of the chains of rests that see to the file's triggers behind the window, one at a time:
    // a fill that ends begins a new one, and one that fails leaves the last to go on after its own rest.
    std::shared_ptr<int> m_triggersCatchUp = std::make_shared<int>(0);
    // Whether the last of those chains still looks, or has ended with nothing left or given up.
    std::shared_ptr<bool> m_triggersLook = std::make_shared<bool>(false);
    // Another program may drop or replace what the file's triggers write into while the window rests with no list
    // filled, as the search index's notes, and its own writes then fail on those triggers until a rest sees to them:
    // the watch looks at the file's schema every SchemaWatchMs and, where it has changed since and no chain looks,
    // begins one as a fill's end does. The schema's mark at the last look.
    std::shared_ptr<Timer> m_schemaWatch;
    std::optional<std::pair<int, qint64>> m_schemaSeen;
    void watchTheSchemaWhenIdle();
    qint64 m_shownID = 0;
    bool m_showsRecordBelowOne = false;
    bool m_toldWhyRecordBelowOneStays = false;
    // A record shown after a deletion before its row of that fill had come, and that row; whether the user is
    // inserting a duplicate of it, over it; the rows that the user has stepped from it meanwhile.
    struct ShownAhead {
        int fill = -1;
        qint64 id = 0;
        int row = -1;
        bool duplicated = false;
        int stepped = 0;
    } m_shownAhead;
    // Whether the first row of the fill is to be left unselected for the row of a record shown ahead of it, also while
    // a duplicate of that record is being inserted.
    bool waitsForRowShownAhead() const
    {
        return m_shownAhead.fill == *m_fill &&
               (showsRecordAheadOfItsRow() || (m_shownAhead.duplicated && m_shownID == 0));
    }
};
