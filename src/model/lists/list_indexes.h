// The indexes that keep a long list's orders in a database file: those in the order of the user's language, and one
// of the list's kept sort where no index gives it. They are made behind the window, on a connection of their own.
#pragma once

#include <QString>

class Database;
namespace imDB {
class Schema;
}

namespace lists {

// The connection of an open database file, whose engine has the program's functions and collations of the list's
// orders (Database::ListCollation), which the indexes of those orders use; else null.
Database* fileOfOwnOrders();

// What a look for the indexes of a list's orders left behind the window.
enum class IndexWork {
    none,
    begun,
    // The connection took no work now, as while a read of its own is still reading or a record is edited: to be asked
    // again after the next rest.
    refused,
};

// Starts making the table's missing indexes in the order of the user's language behind the window.
IndexWork makeIndexesInLanguageOrder(Database& connection, const imDB::Schema& schema, const QString& table);

// Where a long list's kept sort is one that no index gives, an index in that order is made once every row has come,
// on a connection of its own, so that the window does not wait for it (it takes seconds at a million rows): the fills
// after it read their first page by it. A table keeps one, of its list's last such sort, and loses it when the list is
// kept in no such order any more. `term` is the engine's order of the kept column, `order` the whole of the list's.
// The index in the order of the user's language that the login left to be made for a long table is made the same way,
// and first: whether the kept sort needs one of its own depends on it, and is seen after a later fill.
// It comes some seconds after the list's last row, by which time the database may have been closed. Refused, it is
// asked for again after the next rest.
IndexWork keepIndexesOfList(Database& connection, const QString& table, const QString& term, const QString& order);

// The ORDER BY term of a kept sort by `term`, the engine's order of the kept column: that of the keys of its index,
// where the file has one whose keys are up to date (imDB::Schema::keyedKeptOrder), else `term`.
QString keptSortTerm(const QString& table, const QString& term);

} // namespace lists
