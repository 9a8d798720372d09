// Checking the columns of a named list, and making them those of the list on screen.
#include "controls/helpers/menu_items.h"
#include "controls/screens/screen_window.h"
#include "core/app/app.h"
#include "core/db/session/memory_tables.h"
#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "model/links/linked_data/linked_data_list.h"
#include "model/lists/named_list_store.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/dialogs/message_dialog.h"
#include "windows/lists/list_selection.h"
#include "windows/lists/named_lists.h"
#include "windows/shell/active_records.h"
#include "windows/shell/linked_records.h"

namespace imUI {
namespace {

// Validate compares the count with this before it looks at a column, so a longer set costs no
// query: 256 columns are examined, 257 are refused at once with the message for invalid columns.
constexpr int kMostColumns = 256;

// Where a column chooser's row keeps the members of a column; the caption is its first cell.
constexpr std::pair<const char*, QString imRowTag::*> kTagMembers[] = {
    {"GUID", &imRowTag::ID},          {"Modul", &imRowTag::ModulName},         {"DBTableName", &imRowTag::DBTableName},
    {"DBFieldName", &imRowTag::Text}, {"DBFieldType", &imRowTag::DBFieldType}, {"ControlType", &imRowTag::ControlType},
    {"Caption", &imRowTag::LinkText}, {"IsLink", &imRowTag::IsLink},
};

QString member(const JSONItem& column, const QString& name)
{
    return column.Value(name).StringValue();
}

// What tells a column of a list from all others.
QString keyOf(const JSONItem& column)
{
    // Caption and Modul stay out of the key, so two columns that differ only there count as
    // duplicates. With GUID A, table T, field F and no side, the text handed to text::key is
    // "A:T:F:". areStored builds the same four parts in the same order, and a change here must be
    // made there too.
    return text::key(member(column, "GUID") + ":" + member(column, "DBTableName") + ":" +
                     member(column, "DBFieldName") + ":" + member(column, "IsLink"));
}

// All six members must match a single row of the layout; a column whose type or control has
// changed since the list was saved is therefore no longer found. Blobs and caption controls never
// qualify.
bool isInLayout(const JSONItem& column)
{
    QString query = "SELECT GUID FROM screen_fields WHERE DBFieldType<>'blob' AND ControlType<>'caption'";
    QVariantList values;
    for (const QString name : {"GUID", "DBTableName", "DBFieldName", "Modul", "DBFieldType", "ControlType"}) {
        query += " AND " + name + " = ?";
        values << member(column, name);
    }
    return imDB::imTempTables->SelectSQL(query, values)->RowCount() > 0;
}

// Compares by position as well as content: stored A, B against chosen B, A is false, and Apply
// then resets the widths. A changed caption alone leaves the result true and the widths as they
// are.
bool areStored(Database& file, const JSONItem& columns, const QString& scope)
{
    QStringList stored, wanted;
    file.ForEachRow("SELECT GUID, DBTableName, DBFieldName, IsLink FROM listcolumns WHERE " + scope +
                        " ORDER BY ColIndex",
                    {}, [&](const RowSet& row) {
                        stored << text::key(
                            QStringList{row.StringAt(0), row.StringAt(1), row.StringAt(2), row.StringAt(3)}.join(u':'));
                    });
    for (const JSONValue& column : columns.values())
        wanted << keyOf(column.item());
    return stored == wanted;
}

} // namespace

// One row without a tag makes the whole result nothing, instead of a set that lacks a column. A
// list without rows gives an empty array, which Validate answers with a message.
imNamedLists::ColumnSet imNamedLists::Capture(const DesktopListBox& list)
{
    JSONItem columns = JSONItem::array();
    for (int row = 0; row < list.RowCount(); ++row) {
        const auto tag = list.rowTag<imRowTag>(row);
        if (!tag)
            return std::nullopt;
        JSONItem column;
        for (const auto& [name, tagMember] : kTagMembers)
            column.SetValue(name, (*tag).*tagMember);
        // Replaces the tag's LinkText, which the loop has just stored under the same name, by the
        // text that the row shows.
        column.SetValue("Caption", list.CellTextAt(row, 0));
        columns.Add(column);
    }
    return columns;
}

void imNamedLists::Display(const ColumnSet& columns, DesktopListBox& list) const
{
    // Checked before the rows are removed, so that a refused set leaves the chooser as it was.
    if (!Validate(columns))
        return;
    list.RemoveAllRows();
    for (const JSONValue& column : columns->values()) {
        // Each row gets its own tag, filled through the table that Capture reads, which lets the
        // displayed rows be captured again.
        const auto tag = makeRef<imRowTag>();
        for (const auto& [name, tagMember] : kTagMembers)
            (*tag).*tagMember = member(column.item(), name);
        list.AddRow(mLinked ? QStringList{tag->LinkText, tag->IsLink} : QStringList{tag->LinkText});
        list.SetRowTagAt(list.LastAddedRowIndex(), tag);
    }
}

bool imNamedLists::isInScope(const JSONItem& column) const
{
    const QString side = member(column, "IsLink");
    const QString table = member(column, "DBTableName");
    // A column without a side must be of the list's own table. With a side it fits a linked list
    // only, and its table must be that of mFrom for "From" or of mTo for "To".
    if (side.isEmpty())
        return text::same(table, mTable);
    return mLinked && text::isOneOf(side, {"From", "To"}) &&
           text::same(table, moduleInfo(text::same(side, "From") ? mFrom : mTo).table);
}

bool imNamedLists::Validate(const ColumnSet& columns) const
{
    if (!columns)
        return false;
    if (!columns->IsArray() || columns->Count() == 0) {
        MessageBox(imStrings::imNamedListsEmpty());
        return false;
    }
    std::set<QString> seen;
    // What is no object at all came from no column chooser, and is refused without a word.
    bool isNoColumn = false;
    // The order of the tests matters: the shape is checked before members are read, and the query
    // of isInLayout comes last. A second column with the same key fails at the insertion into
    // `seen`.
    const auto isSound = [&](const JSONValue& column) {
        if (!column.isItem() || column.item().IsArray()) {
            isNoColumn = true;
            return false;
        }
        return namedLists::isColumn(column) && isInScope(column.item()) && seen.insert(keyOf(column.item())).second &&
               isInLayout(column.item());
    };
    bool areSound = false;
    // Where attempt returns false the check never reached a verdict, so no message about invalid
    // columns is added.
    if (!attempt(
            [&] { areSound = columns->Count() <= kMostColumns && std::ranges::all_of(columns->values(), isSound); }))
        return false;
    if (!areSound && !isNoColumn)
        MessageBox(imStrings::imNamedListsInvalid());
    return areSound;
}

// Both the comparison in areStored and the deletion in writeColumns use this condition, so they
// concern the same rows. A linked list is not narrowed by DBTableName, because its columns may
// come from the link table and from both modules.
QString imNamedLists::ScopeSQL() const
{
    const QString ofList = "DB_GUID=" + sql::quote(mDatabase) + " AND ListBoxName=" + sql::quote(mListbox);
    if (mLinked)
        return ofList + " AND LinkTableName=" + sql::quote(mTable);
    return ofList + " AND DBTableName=" + sql::quote(mTable) + " AND (LinkTableName IS NULL OR LinkTableName='')";
}

// Replaces the whole set. The list is incomplete between the deletion and the last added row,
// which is why Apply calls this inside a transaction.
void imNamedLists::writeColumns(Database& file, const JSONItem& columns) const
{
    file.ExecuteSQL("DELETE FROM listcolumns WHERE " + ScopeSQL());
    for (int index = 0; index < columns.Count(); ++index) {
        const JSONItem column = columns.ChildAt(index);
        // A word that names no module yields null, and the column then gets the alias "lnk".
        const ModuleInfo* module = moduleByWord(member(column, "Modul"));
        DatabaseRow row{{"DB_GUID", mDatabase},
                        {"ListBoxName", mListbox},
                        {"LinkTableName", mLinked ? mTable : QVariant()},
                        {"ColIndex", index},
                        {"TableAlias", module ? module->code : QString("lnk")}};
        for (const QString& name : namedLists::columnMembers())
            row.Set(name, member(column, name));
        file.AddRow("listcolumns", row);
    }
}

void imNamedLists::resetWidths(Database& file, int columnCount) const
{
    const QVariant from = mLinked ? moduleInfo(mFrom).word : QVariant();
    const QVariant to = mLinked ? moduleInfo(mTo).word : QVariant();
    // IS matches NULL with NULL, where = would not, and NULLIF lets an empty text count as NULL.
    // The row of an unlinked list, whose two modules are NULL, is thus found and replaced.
    file.ExecuteSQL("DELETE FROM list_columnwidths WHERE DB_GUID = ? AND ListBoxName = ? AND LinkTable = ? AND "
                    "NULLIF(ModulLinkFrom, '') IS ? AND NULLIF(ModulLinkTo, '') IS ?",
                    {mDatabase, mListbox, mTable, from, to});
    // One star for each column: three columns give "*,*,*".
    file.AddRow("list_columnwidths", {{"DB_GUID", mDatabase},
                                      {"ListBoxName", mListbox},
                                      {"LinkTable", mTable},
                                      {"ModulLinkFrom", from},
                                      {"ModulLinkTo", to},
                                      {"ColumnWidths", QStringList(columnCount, "*").join(u',')}});
}

bool imNamedLists::Apply(const ColumnSet& columns, std::function<void(bool stored)> then) const
{
    if (!Ready() || !Validate(columns))
        return false;
    // The commit waits for the disk, which takes seconds on a busy machine: it is made on the settings' own thread,
    // after what was asked for before it, as a width that a drag asked for, which is of the columns before these, while
    // the windows paint and answer.
    const auto main = ScreenWindow::main();
    // The work may run after the caller's object has gone, so it holds a copy of this object and a
    // clone of the columns.
    imDB::SUPRT->WriteBesideEvents(
        [list = *this, chosen = columns->clone()](SQLiteDatabase& file) {
            Transaction transaction(file);
            // Must come before writeColumns, after which the stored columns would equal the chosen
            // ones and the old widths would stay.
            if (!areStored(file, chosen, list.ScopeSQL()))
                list.resetWidths(file, chosen.Count());
            list.writeColumns(file, chosen);
            transaction.commit();
        },
        {},
        [list = *this, main, then = std::move(then),
         sessionStillOn = imDB::imSessionStillOn()](const std::exception_ptr& failure) {
            // The list is reloaded before `then` runs, so the caller finds the new columns on
            // screen.
            const bool stored = list.show(failure, main, sessionStillOn);
            if (then)
                then(stored);
        });
    return true;
}

bool imNamedLists::show(const std::exception_ptr& stored, const Ref<ScreenWindow>& main,
                        const std::function<bool()>& sessionStillOn) const
{
    // An empty exception pointer means that the write succeeded. Rethrowing inside attempt sends a
    // failed write down the same path as the other operations' failures.
    if (!attempt([&] {
            if (stored)
                std::rethrow_exception(stored);
        }))
        return false;
    // The windows took their input meanwhile: a session that has ended, or another database opened, has no list left
    // to show the stored columns in, also while the message of its lost connection is shown before its window goes.
    if (!App().imSessionReady || !sessionStillOn() || !main || ScreenWindow::main() != main || !Ready())
        return true;
    if (!imDB::imCopyListcolumnsToDBMemory())
        return false;
    Reload();
    return true;
}

void imNamedLists::Reload() const
{
    if (!mLinked)
        return ActiveRecords::current->reloadColumns(mFrom);
    // The linked records depend on the records selected in the active list: ids 3 and 7 give
    // "3,7", and no selection gives "0", so the text is never empty. The selected links are read
    // before the fill and selected again after it.
    const QStringList records = ActiveRecords::current->selectedIds(ActiveRecords::current->module());
    LinkedRecords& linked = *LinkedRecords::current;
    const imModul shown = linked.module();
    const QStringList selectedLinks = linked.selectedLinkIds(shown);
    linked.fill(mFrom, mTo, records.isEmpty() ? QString("0") : records.join(u','));
    // The fill may have ended the session, which lets go of the window.
    if (linked.isOpen())
        linked.selectLinks(shown, selectedLinks);
}

void imNamedLists::AppendMenu(DesktopMenuItem& menu) const
{
    const auto submenu = menu.addItem(imStrings::imNamedListsSelect());
    submenu->SetAutoEnabled(false);
    // Each item keeps a copy of this object and the name, not the columns. These are looked up on
    // the click, so a list saved again in the meantime is applied as it is then.
    for (const QString& name : Names())
        submenu->AddMenu(makeRef<imNamedListMenuItem>(name, [*this, name] { Apply(Columns(name)); }));
    submenu->SetEnabled(submenu->Count() > 0);
}

} // namespace imUI
