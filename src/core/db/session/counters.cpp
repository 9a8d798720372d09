#include "core/db/session/counters.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "platform/sql/transaction.h"

namespace imDB {
namespace {

// Writes before it reads: from the UPDATE on, other users wait for the commit.
QString drawNumber(const QString& table, const QString& year)
{
    Database& database = connection();
    Transaction transaction(database);
    database.ExecuteSQL("UPDATE " + table + " SET counter = counter + 1 WHERE year = ?", {year});
    const auto drawn = database.SelectSQL("SELECT counter FROM " + table + " WHERE year = ?", {year});

    QString number = "1";
    if (drawn->AfterLastRow())
        database.AddRow(table, {{"year", year}, {"counter", 1}});
    else if (drawn->ColumnAt(0).IsNull())
        throw DatabaseException("The counter of " + year + " in " + table + " has no value.");
    else
        number = drawn->StringAt(0);
    transaction.commit();
    return number;
}

} // namespace

QString imGetInvoiceNumber()
{
    const QString year = QString::number(QDate::currentDate().year());
    try {
        return year + "-" + drawNumber(prefix() + "invoicecounter", year);
    } catch (const DatabaseException& error) {
        im::logError("[imDB.imNextCounterRows] imDatabase.ErrorMessage: " + error.Message);
        return {};
    }
}

} // namespace imDB
