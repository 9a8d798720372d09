#include "windows/main/handlers/column_widths.h"

#include "core/db/session/session.h"
#include "core/settings/global_preferences.h"
#include "core/settings/support.h"
#include "core/util/logging.h"
#include "platform/sql/row_set.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "platform/ui/lists/list_box.h"
#include "platform/ui/window/control_host.h"

#include <functional>
#include <optional>

namespace mainWindow {

namespace {

// The link columns of a module's own list are NULL or empty.
constexpr char kOfThisList[] = " WHERE DB_GUID = ? AND LinkTable = ? AND COALESCE(ModulLinkFrom, '') = COALESCE(?, '')"
                               " AND COALESCE(ModulLinkTo, '') = COALESCE(?, '') AND ListBoxName = ?";

QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : text;
}

QStringList headersOf(const DesktopListBox& list)
{
    QStringList headers;
    for (int column = 0; column < list.ColumnCount(); ++column)
        headers << list.HeaderAt(column);
    return headers;
}

// The transaction's own failures are the caller's, and so is its rollback unless it commits; those of the query and
// the write are logged here.
// `failed` stands before the text of a failed statement: the data box's lines call it an error, the linked-data box's
// only the one of a row without id.
void store(Transaction& transaction, Database& settings, const QVariantList& key, const QString& widths,
           const QString& source, const QString& failed)
{
    const QString notStored = "Couldn't insert or update new list_columnwidths settings to support database! ";
    const QString query = QString("SELECT id FROM list_columnwidths") + kOfThisList;
    std::optional<QString> id;
    try {
        if (const auto row = settings.SelectSQL(query, key); !row->AfterLastRow())
            id = row->StringAt(0);
    } catch (const DatabaseException& error) {
        im::logError(source + failed + "Couldn't retrieve existing list_columnwidths settings from support database! " +
                     error.Message + ", SQL: " + query);
        return;
    }
    if (id && id->isEmpty()) {
        im::logError(source + "ERROR : " + notStored + ", SQL: No id found!");
        return;
    }

    const QString statement = id ? QString("UPDATE list_columnwidths SET ColumnWidths = ? WHERE id = ?")
                                 : QString("INSERT INTO list_columnwidths (ColumnWidths, DB_GUID, LinkTable, "
                                           "ModulLinkFrom, ModulLinkTo, ListBoxName) VALUES (?, ?, ?, ?, ?, ?)");
    try {
        settings.ExecuteSQL(statement, id ? QVariantList{widths, *id} : QVariantList{widths} + key);
    } catch (const DatabaseException& error) {
        im::logError(source + failed + notStored + error.Message + ", SQL: " + statement);
        return;
    }
    transaction.commit();
}

} // namespace

void storeColumnWidths(const DesktopListBox& list, const QString& table, const QString& modulFrom,
                       const QString& modulTo)
{
    if (!list.hasRows())
        return;
    const QString source = "[WindowMainClass." + list.Owner()->Name() + ".imListBoxColumnsResized] ";
    const QVariantList key = {imDB::imGlobalPrefs->DB_GUID, table, nullIfEmpty(modulFrom), nullIfEmpty(modulTo),
                              list.Name()};
    const QString widths = list.ColumnWidths();
    const QString failed = modulFrom.isEmpty() ? "ERROR : " : "";
    // Columns chosen while the write waits for its turn, as during the column window's own commit, have widths of
    // their own, which these must not overwrite. A list that has gone, with its session, has no other columns. A linked
    // list shows the columns of another pair of modules, which keeps widths of its own, when the data box's module
    // changes: only a module's own list, whose stored widths are always those of what it shows, is checked.
    std::function<bool()> stillShown;
    if (modulFrom.isEmpty())
        stillShown = [shown = weakRefTo(&list), headers = headersOf(list)] {
            const auto now = shown.lock();
            return !now || headersOf(*now) == headers;
        };
    // The commit waits for the disk, seconds on a busy machine, and a user drags the columns often: the file is
    // written beside the window's events, with what the list and the session show now, which may end meanwhile.
    const auto write = [key, widths, source, failed](SQLiteDatabase& settings) {
        std::optional<Transaction> transaction;
        // Whatever ended the change, what it did not commit is undone, and a rollback that fails is told.
        const auto undo = [&] {
            if (transaction && !transaction->rollback())
                im::logError(source + "Column width rollback failed: " + transaction->rollbackError());
        };
        try {
            transaction.emplace(settings);
            store(*transaction, settings, key, widths, source, failed);
        } catch (const DatabaseException& error) {
            im::logError(source + "Column width transaction failed: " + error.Message);
        } catch (...) {
            undo();
            throw;
        }
        undo();
    };
    imDB::SUPRT->WriteBesideEvents(write, stillShown);
}

} // namespace mainWindow
