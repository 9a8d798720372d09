/*
 * Picks the index statements that the orders of a list call for and hands them to the connection
 * to run in the background. Both kinds of index start through one helper, which tells the search
 * index of the write and reports whether work began. Indexes in the language's order go first; the
 * kept sort is looked at only when none of those is left to make.
 */
#include "model/lists/list_indexes.h"

#include "core/db/backend.h"
#include "core/db/schema/file_triggers.h"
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

namespace {

IndexWork begin(Database& connection, const QStringList& statements)
{
    if (statements.isEmpty())
        return IndexWork::none;
    // Its commit is the program's own, which the search index does not take for another program's.
    const imDB::Schema schema(connection, imDB::prefix());
    // Told before the statements are handed over, since they may commit at any time after that;
    // the second call follows only when the connection took them.
    imDB::searchIndexWriteBeginning(schema);
    if (!connection.ExecuteInBackground(statements))
        return IndexWork::refused;
    imDB::searchIndexWriteBegun(schema);
    return IndexWork::begun;
}

} // namespace

IndexWork makeIndexesInLanguageOrder(Database& connection, const imDB::Schema& schema, const QString& table)
{
    return begin(connection, schema.orderedIndexesToMake(table));
}

IndexWork keepIndexesOfList(Database& connection, const QString& table, const QString& term, const QString& order)
{
    try {
        const imDB::Schema schema(connection, imDB::prefix());
        // A refusal returns here too, so the kept sort waits until this work has been taken.
        if (const IndexWork ordered = makeIndexesInLanguageOrder(connection, schema, table); ordered != IndexWork::none)
            return ordered;
        // Judged by the highest id, not by a count: a table with few rows left but high ids still
        // passes.
        if (!mayBeLong(connection, schema.fullName(table)))
            return IndexWork::none;
        // An empty term asks for no plan and gives false, but the changes are still worked out
        // below, so that an index of an earlier kept sort can go.
        const bool needed =
            !term.isEmpty() && connection.SortsEveryRow("SELECT id FROM " + schema.quotedName(table) + " WHERE " +
                                                        imDB::Schema::kInOrderCondition + completeOrder(order) +
                                                        QString(" LIMIT %1").arg(kFirstPageRows));
        return begin(connection, schema.keptIndexChanges(table, term, needed));
    } catch (const DatabaseException& error) {
        // The list is whole without it.
        im::logError("[imUI_ToSQL.FillListRows] The indexes of the list's order are left as they are: " +
                     error.Message);
        // Not `refused`, which would have the same work asked for again after the next rest.
        return IndexWork::none;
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
