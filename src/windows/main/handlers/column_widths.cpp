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

namespace mainWindow {

namespace {

// The link columns of a module's own list are NULL or empty.
constexpr char kOfThisList[] = " WHERE DB_GUID = ? AND LinkTable = ? AND COALESCE(ModulLinkFrom, '') = COALESCE(?, '')"
                               " AND COALESCE(ModulLinkTo, '') = COALESCE(?, '') AND ListBoxName = ?";

QVariant nullIfEmpty(const QString& text)
{
    return text.isEmpty() ? QVariant() : text;
}

void store(Database& settings, const QVariantList& key, const QString& widths)
{
    Transaction transaction(settings);
    const bool isNew =
        settings.SelectSQL(QString("SELECT id FROM list_columnwidths") + kOfThisList, key)->AfterLastRow();
    const QString insert = "INSERT INTO list_columnwidths (ColumnWidths, DB_GUID, LinkTable, ModulLinkFrom, "
                           "ModulLinkTo, ListBoxName) VALUES (?, ?, ?, ?, ?, ?)";
    const QString update = QString("UPDATE list_columnwidths SET ColumnWidths = ?") + kOfThisList;
    settings.ExecuteSQL(isNew ? insert : update, QVariantList{widths} + key);
    transaction.commit();
}

} // namespace

void storeColumnWidths(const DesktopListBox& list, const QString& table, const QString& modulFrom,
                       const QString& modulTo)
{
    if (!list.hasRows())
        return;
    try {
        store(*imDB::SUPRT->SupportDB,
              {imDB::imGlobalPrefs->DB_GUID, table, nullIfEmpty(modulFrom), nullIfEmpty(modulTo), list.Name()},
              list.ColumnWidths());
    } catch (const DatabaseException& error) {
        im::logError("[WindowMainClass." + list.Owner()->Name() +
                     ".imListBoxColumnsResized] Column width transaction failed: " + error.Message);
    }
}

} // namespace mainWindow
