#include "core/db/session/counters.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "platform/sql/transaction.h"

namespace imDB {
namespace {

// Writes before it reads: from the UPDATE on, other users wait for the commit. `statement` is the last one begun, for
// the log of a failure.
QString drawNumber(const QString& table, const QString& year, QString& statement)
{
    Database& database = connection();
    Transaction transaction(database);
    statement = "UPDATE " + table + " SET counter = counter + 1 WHERE year = ?";
    database.ExecuteSQL(statement, {year});
    statement = "SELECT counter FROM " + table + " WHERE year = ?";
    const auto drawn = database.SelectSQL(statement, {year});

    QString number = "1";
    if (drawn->AfterLastRow()) {
        statement = "INSERT INTO " + table + " (year, counter) VALUES (?, 1)";
        database.ExecuteSQL(statement, {year});
    } else if (drawn->ColumnAt(0).IsNull()) {
        throw DatabaseException("The counter of " + year + " in " + table + " has no value.");
    } else {
        number = drawn->StringAt(0);
    }
    transaction.commit();
    return number;
}

} // namespace

QString imGetInvoiceNumber()
{
    const QString year = QString::number(QDate::currentDate().year());
    QString statement;
    try {
        return year + "-" + drawNumber(prefix() + "invoicecounter", year, statement);
    } catch (const DatabaseException& error) {
        im::logError("[imDB.imNextCounterRows] imDatabase.ErrorMessage: " + error.Message + ", SQL : " + statement);
        return {};
    }
}

} // namespace imDB
