#include "model/lists/list_indexes.h"

#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "model/lists/list_order.h"
#include "platform/sql/database.h"

namespace lists {

Database* fileOfOwnOrders()
{
    if (!imDB::imDatabase)
        return nullptr;
    Database& connection = imDB::connection();
    return connection.ReadsInBackground() && !connection.ListCollation().isEmpty() ? &connection : nullptr;
}

bool makeIndexesInLanguageOrder(Database& connection, const imDB::Schema& schema, const QString& table)
{
    const QStringList statements = schema.orderedIndexesToMake(table);
    if (!statements.isEmpty())
        connection.ExecuteInBackground(statements);
    return !statements.isEmpty();
}

void keepIndexesOfList(Database& connection, const QString& table, const QString& term, const QString& order)
{
    try {
        const imDB::Schema schema(connection, imDB::prefix());
        if (makeIndexesInLanguageOrder(connection, schema, table))
            return;
        if (!mayBeLong(connection, schema.fullName(table)))
            return;
        const bool needed =
            !term.isEmpty() && connection.SortsEveryRow("SELECT id FROM " + schema.quotedName(table) + " WHERE " +
                                                        imDB::Schema::kInOrderCondition + completeOrder(order) +
                                                        QString(" LIMIT %1").arg(kFirstPageRows));
        const QStringList changes = schema.keptIndexChanges(table, term, needed);
        if (!changes.isEmpty())
            connection.ExecuteInBackground(changes);
    } catch (const DatabaseException& error) {
        // The list is whole without it.
        im::logError("[imUI_ToSQL.FillListRows] The indexes of the list's order are left as they are: " +
                     error.Message);
    }
}

QString keptSortTerm(const QString& table, const QString& term)
{
    try {
        if (Database* file = fileOfOwnOrders()) {
            const QString keyed = imDB::Schema(*file, imDB::prefix()).keyedKeptOrder(table, term);
            if (!keyed.isEmpty())
                return keyed;
        }
    } catch (const DatabaseException& error) {
        // The term gives the same order, by a sort.
        im::logError("[imUI_ToSQL.FillListRows] The keys of the kept sort are left as they are: " + error.Message);
    }
    return term;
}

} // namespace lists
