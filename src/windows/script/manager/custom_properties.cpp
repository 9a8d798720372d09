/*
 * Reads, writes and deletes rows of the customproperties table with bound values. The list comes
 * from load; save compares each row with the copy kept from loading and sends just the new and
 * changed ones, and remove deletes by name. Both writing paths go through write, which gives each
 * statement a transaction of its own. load, save and remove catch database exceptions, log them
 * with the statement and turn them into a return value that the caller must test.
 */
#include "windows/script/manager/custom_properties.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/exception.h"
#include "platform/sql/row_set.h"
#include "platform/sql/transaction.h"
#include "windows/folders/progress.h"

namespace scriptManager {

namespace {

QString table()
{
    return imDB::prefix() + "customproperties";
}

// The statement appears in the text with its "?" marks; the bound values are not part of it.
QString failureText(const char* operation, const DatabaseException& error, const QString& sql)
{
    return QString("[WindowScriptClass.") + operation + "] ERROR : " + error.Message + ", SQL : " + sql;
}

// A filing into a folder of this database, or another program's long write, keeps it from being changed until it has
// ended: the write would wait a second for it, and fail.
void write(const QString& sql, const QVariantList& values)
{
    imProgress::RefuseChangesWhileTheDatabaseIsHeld();
    Transaction transaction(imDB::connection());
    imDB::imDatabase->ExecuteChecked(sql, values);
    transaction.commit();
}

} // namespace

std::optional<std::vector<CustomerProperty>> CustomPropertyStore::load()
{
    const QString sql = "SELECT PropertyName, PropertyValue, PropertyType, PropertyDescription FROM " + table() +
                        " ORDER BY PropertyName";
    try {
        std::vector<CustomerProperty> properties;
        const auto rows = imDB::imDatabase->SelectChecked(sql);
        for (const RowSet& row : *rows)
            properties.push_back({.description = row.StringAt(3),
                                  .name = row.StringAt(0),
                                  .type = row.StringAt(2),
                                  .value = row.StringAt(1)});
        // An empty table gives an empty vector, which differs from the nullopt of a failed load.
        return properties;
    } catch (const DatabaseException& error) {
        im::logError(failureText("imPropertiesLoad", error, sql));
        im::imMessageBox(arbStrings::ERROR_Cannot_retrieve_cu() + " " + im::nl2() + error.Message);
        return std::nullopt;
    }
}

bool CustomPropertyStore::save(std::vector<PropertyRow>& rows)
{
    const QString update = "UPDATE " + table() +
                           " SET PropertyValue = ?, PropertyType = ?, PropertyName = ?, PropertyDescription = ? "
                           "WHERE PropertyName = ?";
    const QString insert = "INSERT INTO " + table() +
                           " (PropertyName, PropertyValue, PropertyType, PropertyDescription, LastEditedBy) "
                           "VALUES (?, ?, ?, ?, ?)";
    QString lastFailure;
    for (PropertyRow& row : rows) {
        const CustomerProperty& shown = row.shown;
        // An absent stored property never equals a shown one, so a new row always goes on to the
        // insert, even if all its fields are empty.
        if (row.stored == shown)
            continue;
        const bool isNew = !row.stored;
        const QString& sql = isNew ? insert : update;
        // The order must follow the "?" marks of the chosen statement. The update looks for the
        // stored name, not the shown one, which makes renaming work: "Rate" changed to "Tax" sets
        // PropertyName to "Tax" where it is "Rate".
        const QVariantList values =
            isNew ? QVariantList{shown.name, shown.value, shown.type, shown.description, imDB::imUserLogin}
                  : QVariantList{shown.value, shown.type, shown.name, shown.description, row.stored->name};
        try {
            write(sql, values);
            // Reached after the commit alone, so a failed row keeps its old stored state and still
            // differs at the next save.
            row.stored = shown;
        } catch (const DatabaseException& error) {
            // A later failure replaces this text, but each one has been logged by then.
            lastFailure = failureText("imPropertiesSave", error, sql);
            im::logEvent(lastFailure);
        }
    }
    if (!lastFailure.isEmpty())
        im::imMessageBox(lastFailure);
    return lastFailure.isEmpty();
}

bool CustomPropertyStore::confirmDeletion()
{
    return im::imMessageBox(arbStrings::Do_you_want_to_delete_th(), im::kYesNo + im::kQuestionIcon) == im::kYes;
}

bool CustomPropertyStore::remove(const QString& name)
{
    const QString sql = "DELETE FROM " + table() + " WHERE PropertyName = ?";
    try {
        write(sql, {name});
        return true;
    } catch (const DatabaseException& error) {
        const QString failure = failureText("imPropertiesDelete", error, sql);
        im::logEvent(failure);
        im::imMessageBox(arbStrings::The_record_was_not_delet() + im::nl2() + failure);
        return false;
    }
}

} // namespace scriptManager
