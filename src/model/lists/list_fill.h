// Filling a module's list from its statement. A fill is described by one value (ListFill): what it reads, in which
// order, and whom it tells as the rows come; the window's controller asks for one and shows the list.
#pragma once

#include "core/modules.h"
#include "model/lists/list_order.h"
#include "model/records/record_fields.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatabaseException;
class imListbox;
namespace sql {
class KeptRecords;
}

namespace lists {

// The row of a record saved before its row came (ListFill::saved).
constexpr int kRowToCome = -1;

// Where an index walks to the first rows in order, the first page is read at once by that plan. The rest is read on
// another thread by the plan of a scan and a sort, which is twice as fast over all rows, and is added between events;
// that read starts from the first row and passes over the rows of the first page that it gives in their places: it
// sees what was committed when it began, and from a record that another connection added or removed in the meantime
// on, its rows take the places of the first page's. So do the rows that a read gives after a write to the file, from
// the first row that the write changed on (`whenReplaced`, which keeps the selection of the rows that go). A search,
// whose first rows in order may lie anywhere in the table, and an order that no index gives come from other threads in
// a long table, so that the window goes on while the engine reads: where the engine sorts the first rows for a LIMIT
// sooner than all of them, the first page from a read of its own, else from the read of all (where a kept sort leads
// the order, that read finds the page by the kept term alone first, and the read of all begins once the page is in,
// rather than share the engine with it); the first row is selected
// once it comes, unless a row was selected meanwhile. A backend that cannot order texts as the user's language does (a
// CubeSQL server knows no collation of ours, a MySQL server may have none for that language) gives the rows in its
// plain or its default order; the list then sorts the rows by the texts of the order (`textOrder`) itself, once the
// last has come, and then by `keptHere`, a kept sort that the engine does not give. Sorting every row would hold the
// window of a long list: there a server's reader puts them in both orders before it hands on the first
// (ListOrderOnReader), and the window only adds them. Where only a kept sort is the reader's, the first page comes
// before that read of every row begins (KeptSortFirstPageRead), and that read passes over the page's records.
// `whenFirstRows` runs as the first rows come from another thread, `whenFirstPage` once a first page's worth of rows
// or every row has come from there, `whenWhole` once every row has come, and
// `whenReplaced(from, replace)` before the rows from `from` on go, which `replace` does. `values` are those of the `?`
// of `from`, which only a file's statements have; `firstPageValues`, where given, those by which it names the records
// that likely come first, as those that the list showed first before it is read again by the ids of its rows: that
// page is read at once beside the rest, which gives every row, and whose rows take its places where they differ.
// `namedFrom`, where given, names the same rows as `from` among those whose ids `firstPageValues` name, where `from`
// does not name them itself.
// `boundedFrom`, where given, names the rows of `from` that the kept sort places up to a value of its column, the one
// value of `firstPageValues` (rowsUpToKeptValue): rows that come first in every order that begins with the kept sort,
// so that where at least a page of them are there, a page of them in order is the list's first page, whatever the
// value. The engine then sorts only those for it, where it would sort every row by every term of the order.
// Else, where `sortedByKeptSortFirst`, the engine orders the kept sort as the list does, also one that the reader
// makes, and its first page is found by the kept sort first (firstRowsByLeadingTerms), which spares the engine a sort
// of every row by every term, or, where the reader makes it, the read of the keys of every row; where the rows of the
// last value found reach into the page, which then comes short, the first page is read again as the engine sorts it.
// Where such a sort by a date rises, the rows without one come first, and their page is found before that by an index
// of the order's next column, as the last names (firstEmptyRowsByWalkedTerm); so is that of the first value of a yes
// or no. One that the reader makes is ordered on the server by `keptOnServer`.
// Else `firstRowsFrom`, where given, names the same rows as `from` for a first page of its own, by a plan that walks
// in the order where that of `from` would take every row first.
// `saved` holds the records saved here while the list fills and their rows, which they keep, and `keptRecords` their
// ids for a server's reader that reads the rows again by their ids, which then need not read every row again for them.
struct ListFill {
    // A sort of the list's own: its column and direction.
    struct KeptSort {
        int column = -1;
        bool descending = false;
    };

    imModul module;
    // The field of each column of the list.
    std::vector<RecordField> fields;
    // The module's table, with the connection's prefix.
    QString table;
    // "FROM ... WHERE ..." of the rows, without their order, and the values of its `?`.
    QString from;
    QVariantList values = {};
    QString firstRowsFrom = {};
    QVariantList firstPageValues = {};
    QString namedFrom = {};
    QString boundedFrom = {};
    bool sortedByKeptSortFirst = false;
    // Where the reader makes the kept sort, the term by which the server orders its column as the list does, by
    // which the first page is then found first (lists::keptTermOnServer).
    std::optional<KeptTermOnServer> keptOnServer = {};
    // " ORDER BY ..." of the rows, or empty.
    QString order = {};
    // The term of a kept sort whose keys `order` names in its place (imDB::Schema::keyedKeptOrder): a read of every
    // row orders by it the rows that another program wrote since, which wait for their keys.
    QString keptTerm = {};
    QStringList textOrder = {};
    bool searches = false;
    // The rows are few and read soon, as the caller knows of an earlier fill of the same rows with the file as it is:
    // every row is read at once, in one statement, where a first page beside a reader behind the window would read the
    // first page twice and wait for the window to take the rest.
    bool everyRowAtOnce = false;
    std::optional<KeptSort> keptHere = {};
    std::function<void()> whenFirstRows = [] {};
    std::function<void()> whenFirstPage = [] {};
    std::function<void()> whenWhole = [] {};
    std::function<void(int from, const std::function<void()>& replace)> whenReplaced = {};
    // Where a read behind the window fails: whether the failure is seen to, as by a fill made again, and is not told.
    std::function<bool(const DatabaseException&)> whenReadFails = {};
    std::shared_ptr<QHash<QString, int>> saved = {};
    std::shared_ptr<const sql::KeptRecords> keptRecords = {};
};

// Fills the list, which is empty; answers whether the rows come in the order of `keptHere`.
bool addRows(imListbox& list, const ListFill& fill);
// Whether addRows reads every row of the fill in one statement of the window's, none of them by the ids of a first
// page kept from before.
bool readsEveryRowAtOnce(const ListFill& fill);

// A search of a file's table of at least this many records reads them in parts, side by side, each sorted alone, and
// merges them in the list's order; a shorter one is read as one. A test may lower it while it runs.
inline qint64 searchedInPartsFrom = 200'000;

// Shows the stored values of the record `id` of `table` (prefixed) in the row `listRow` of the list, whose columns
// show `fields`. Throws DatabaseException.
void showStoredRecord(imListbox& list, const std::vector<RecordField>& fields, const QString& table, qint64 id,
                      int listRow);

} // namespace lists
