// The orders of a module's list as the engine gives them: the terms of its statements' ORDER BY, the plans that walk
// an index in that order, and the order of the list's own sorts that the reader of a server's list makes itself.
#pragma once

#include "model/lists/list_columns.h"
#include "model/lists/module_list.h"
#include "platform/sql/row_pages.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class Database;
class imListbox;
class RowSet;
struct RecordField;

namespace lists {

// The rows of a long list come in pages, and the first of them at once.
constexpr int kFirstPageRows = 200;
// A list this long is sorted by a header click as the engine reads it again, rather than by sorting every row itself;
// a shorter one sorts at once and keeps its selection.
constexpr int kEngineSortsFrom = 20'000;

// The term by which the engine orders the column exactly as the list's own header sort does (ModuleList); empty where
// it cannot. The list sorts what its cells show (CellFormatter): a text column in the order of the user's
// language; a number column by the value that it reads in each cell, the cells that show no number after all numbers
// and among themselves by their texts as they are; any other column, and a text column with the quick sort, by the
// case-folded texts. Ties keep the order in which the rows came.
QString engineOrder(const imListbox& list, int column, const RecordField& field);

// Each term of the ORDER BY clause, and the id last, so that the rows have one order whatever the plan; for a read of
// every row, as the engine orders them by a scan and a sort, where the terms of keys order a row that waits for its key
// by what the key stands for (imDB::Schema::collatedTerm), `keptTerm` for those of a kept sort. `byKeys`, for a read
// of few rows, as a search's, orders by the keys of the language's order where a row has them, and by the keys made
// as it is read where it waits for them, in place of the collation of the texts: the same order, sorted sooner.
QString completeOrder(const QString& order, const Database* scanning = nullptr, const QString& keptTerm = {},
                      bool byKeys = false);

// The terms of a complete order as a search's read orders (completeOrder with `byKeys`), as columns to select, where
// each orders as the engine orders values without a collation, rising: the keys of the language's order, those made as
// a row is read where it waits for them, and the id. For reading the rows in parts merged in that order
// (Database::SelectMergedRecordsInBackground). Empty where any other term orders, as that of a kept sort.
QStringList mergedOrderColumns(const QString& order, const Database& scanning);

// The rows of `from` ("FROM ..." or "FROM ... WHERE ...") whose rowids lie from `first` to `last`, a part of the table,
// where a search asks its index only for the candidates of that part (imDB::candidatesWithin).
QString rowsWithin(const QString& from, qint64 first, qint64 last);

// The condition under which a row waits for a key that a term of the ORDER BY clause names, or empty where none does:
// an index of those keys holds such a row out of its place.
QString waitingForKeys(const QString& order);

// The keys of the texts of `count` columns from `first` on in the order of the user's language, one after the other,
// each closed by a zero byte, which no key holds: the keys of two rows then compare as their first columns do, and
// where those are equal as the next ones do.
QByteArray languageKeyOf(const RowSet& row, int first, int count);

// The order of the list's own sorts, made by the reader of a long list where the engine gives neither that of the
// kept sort nor the language's order of the statement's texts: first the kept column as the list sorts what its cells
// show (ColumnKeys), the other way round when descending, then the order's texts in the user's language, and
// rows equal in both keep the engine's order, as they do when the list sorts itself by the order's texts and then by
// the kept column. The cells are made as the list makes them (CellFormatter), on the reader's thread.
class ListOrderOnReader : public RowArrangement {
public:
    struct Kept {
        int column;
        CellFormatter cells;
        ColumnKeys keys;
        bool descending;
    };

    ListOrderOnReader(std::optional<Kept> kept, int firstTextColumn, int textColumnCount)
        : m_kept(std::move(kept)), m_firstTextColumn(firstTextColumn), m_textColumnCount(textColumnCount)
    {}

    void add(const RowSet& row) override
    {
        if (m_kept)
            m_kept->keys.add(m_kept->cells(row, m_kept->column));
        if (m_textColumnCount > 0) {
            const QByteArray key = languageKeyOf(row, m_firstTextColumn, m_textColumnCount);
            m_textKeys.add({key.constData(), size_t(key.size())});
        }
    }

    int compare(qsizetype first, qsizetype second) const override
    {
        if (m_kept) {
            const int byKept =
                m_kept->descending ? m_kept->keys.compare(second, first) : m_kept->keys.compare(first, second);
            if (byKept != 0)
                return byKept;
        }
        return m_textColumnCount > 0 ? m_textKeys.compare(first, second) : 0;
    }

private:
    std::optional<Kept> m_kept;
    int m_firstTextColumn;
    int m_textColumnCount;
    PackedKeys<char> m_textKeys;
};

// Whether the reader of a long list puts its rows in the list's own order where the engine cannot: a server's, whose
// SQL has no functions of the list's order (Database::ListCollation).
bool readerOrdersFor(const Database& connection);

// The values of a statement whose plan is asked for: the engine plans a list of ids as a value without reading it, and
// an empty one spares the window's thread a copy of megabytes (10 ms at a million ids).
QVariantList asPlanned(QVariantList values);

// `from` for a statement that walks an index in the order of the user's language or of a kept sort. On a file such an
// index holds its rows under a condition (imDB::Schema::kInOrderCondition), which the engine walks only for a
// statement that carries it. A read by a scan and a sort does not: the engine would walk such an index to every row in
// its place, as its estimates take an index under a condition for a short one, which reads the table's pages in the
// index's order, several times later than the scan.
QString walking(const QString& from, const Database& connection);

// The statement of `select`, `from` and `order`, which walks an index in its order where one gives it, else scans.
QString walkedWhereIndexed(Database& connection, const QString& select, const QString& from, const QString& order,
                           const QVariantList& values);

// "FROM ..." of the rows of `from` ("FROM ... WHERE ...", without its order) that a kept sort by the term `term`, a
// text that the engine orders as the list does, places up to the value of its `?`, that value included:
// those before it in its order, the empty ones first where it rises, and every row that ties with it, by its letters
// whatever their accents. Whatever the value, they come before every other row in each order that begins with that
// sort. A NULL value stands for the empty ones: where the sort rises, only they come up to it, and where it falls none
// does.
QString rowsUpToKeptValue(const QString& from, const QString& term, bool descending);

// The statement of the first page of `from` in `order` (" ORDER BY ...", complete), for an engine that makes the key of
// every term of every row before it keeps the first rows of a sort, and the key of its first term far sooner than those
// of all, as a server does for texts in a collation. It sorts by the first term alone, and where that rises, the empty
// ones (`empty`: NULL, and the empty text too where asked) also by the second, as the rows without a date or a town are
// often many and come first; a term that has none, as a number whose empty ones count as 0, leaves that out, which
// would make the key of each row longer. It keeps only `rowsSortedAlone` rows, and puts only those in the whole order.
// Every row before the last value of those terms among them comes before every row left out, and so do the rows that
// tie with it; the rows of that last value, whose ties may lie among those left out, are left out too, those of its
// letters with other accents among them, unless fewer than `rowsSortedAlone` came, which were every row. So the
// statement gives the list's first rows: a page of them, unless the rows of that last value reach into the page, where
// it gives fewer.
enum class EmptyOnes { none, null, nullOrEmptyText };
QString firstRowsByLeadingTerms(const QString& select, const QString& from, const QString& order, EmptyOnes empty,
                                int rowsSortedAlone);
// The same for an engine that takes every term of the order and every column selected of each row that it scans
// before it keeps the first rows of a sort, as a file's does, and ranks rows (Database::RanksRows): of the first
// `rowsSortedAlone` rows by the order's first `leadingTerms` terms alone it takes only the ids, leaves out the rows of
// the last value of those terms among them unless fewer came, and reads only the rows of the ids kept from `table`,
// which it puts in the whole order. So it gives the list's first rows: a page of them, unless the rows of that last
// value reach into the page, as where a town or the empty ones come first that many times, where it gives fewer; by two
// terms those are seldom as many.
QString firstRowsByTheirLeadingTerms(const QString& select, const QString& table, const QString& from,
                                     const QString& order, int leadingTerms, int rowsSortedAlone);
// The same by the order's first term, for a table whose rows go from the rowid `first` to `last`, found in `parts`
// parts of that range side by side (Database::SelectGatheredRecordsInBackground): each part gives the ids of its own
// first `rowsSortedAlone` rows by that term, and the statement ranks only the rows of the ids that all of them gave.
// Those hold every row of the whole table's first `rowsSortedAlone` but the ties of their last value, and as many rows
// up to that value: so the statement gives the same rows as that of the whole table.
struct FirstRowsGathered {
    QStringList parts;
    QString statement;
};
FirstRowsGathered firstRowsByTheirLeadingTermsInParts(const QString& select, const QString& table, const QString& from,
                                                      const QString& order, int rowsSortedAlone, qint64 first,
                                                      qint64 last, int parts);
// The same where the order's first term orders a text column alone in a collation, for a server that keeps an index of
// that column: the index's first rows, in its own order, stand for those of the term, which a server sorts otherwise,
// as it takes an index for no help where the order names the collation even as the column's own. The index holds the
// column in its own collation: where that is not the term's, the statement gives none. Where the term falls, the
// index's first `rowsSortedAlone` rows are ranked, and the rows of those kept read from `table`, as above. Empty where
// the first term orders no such column, or rises, which firstRowsUpToTheLastWalked reads.
QString firstRowsAlongTheIndexOf(const QString& select, const QString& table, const QString& from, const QString& order,
                                 int rowsSortedAlone);
// Where that term rises: the statement of the last value of the index's first page of rows, in one row of three
// columns: that value (NULL where the page holds only empty ones), whether any of the page is empty (1 or 0), and how
// many rows the page holds (none where the index's collation is not the term's). Empty where the first term orders no
// such column, or falls.
QString lastValueWalkedAlongTheIndexOf(const QString& from, const QString& order);
// The first page of `from` in `order` given that row, `lastWalked`: every row up to that value and every row that ties
// with it by its letters whatever their accents, which the index holds from that one up to it followed by a tab, the
// lowest character that sorts (as in firstEmptyRowsByWalkedTerm), with every empty one where the page holds any, which
// the index holds first. Every other row comes after them, so the server reads and sorts only those: one range of the
// index, named by the value written into the statement, which the server reads from the table itself and sorts
// without a table of its own in between. The rows are the same whatever was written after the value was read: rows
// that came below it meanwhile come with it, and where rows went, the page comes short. Where those rows are more than
// kRowsWalked, it gives none; empty where the page walked held no row.
QString firstRowsUpToTheLastWalked(const QString& select, const QString& from, const QString& order,
                                   const RowSet& lastWalked);
// The same where the order's first term is dear to make for every row, as an amount's rounding, and `bound` a term
// that the server makes sooner (KeptTermOnServer::bound), which holds where the condition `boundHolds` on the last
// bound read does (KeptTermOnServer::boundHolds): the first `rowsSortedAlone` rows by the bound and the id are read,
// and only of those the first term is made. Every row left out comes after each of those that lie before the last one
// read, by the first term, and where the order's next term is the id, by the two: those are kept, and only they put in
// the whole order. So it gives the list's first rows, a page of them, unless the rows of one value of the bound reach
// into the page where the order has terms between the first and the id, the bound and the first term often differ,
// or the bound does not hold, where it gives fewer; all rows where fewer came.
QString firstRowsWithinTheirBound(const QString& select, const QString& table, const QString& from,
                                  const QString& order, const QString& bound, const QString& boundHolds,
                                  int rowsSortedAlone);
// The statement that walks that index, whose plan tells whether one does (Database::SortsEveryRow); empty where the
// order's first term orders no text column alone in a collation.
QString walkAlongTheIndexOf(const QString& from, const QString& order);
// Whether the first term of `order` (" ORDER BY ...") orders a column alone in a collation that it names, as
// "LastName COLLATE ..." (Database::SortsEveryRowInANamedCollation).
bool beginsWithANamedCollation(const QString& order);
// The rows that it sorts alone: for a text, as a town, whose keys take the server long, as many as the ties of a town
// at the page's end seldom reach; for a date, whose keys are short, so that keeping the rows takes a good part of the
// time, fewer at first, and many where those came short.
constexpr int kRowsSortedAlone = 1000;
constexpr int kDatesSortedAloneFirst = 400;
constexpr int kDatesSortedAloneAgain = 5000;

// The first page of `from` in `order` where that rises and begins with a term whose empty ones (NULL, and with
// `emptyTexts` the empty text) are often many, as the rows without a date, and come first: found among them by the
// order's next term where that orders a column of `table` alone, as the names of addresses, and an index walks that
// column in the term's collation; else empty. A server makes the key of that term in its collation for each of the
// empty ones before it keeps their first rows, where the index has them in order. The walk takes the empty ones of
// the first kFirstPageRows names that it passes, and every row that ties with the last of them, where the term is a
// text by its letters whatever their accents; the server then puts only those in the whole order. Every empty one
// before that last name comes before every one left out, and so do its ties, so the statement gives the list's first
// rows: a page of them, unless fewer empty ones lie among the first kRowsWalked rows of the index, or the index's
// collation is not the term's, where it gives fewer or none. In the dialect of a server of the MySQL family, whose
// reader alone makes the order of a kept sort by a date.
// `pageAmongTheFirst` where a page of empty ones lies among the first kRowsProbed rows of the index
// (emptyOnesAmongTheFirstWalked), so that a walk of them stops soon.
QString firstEmptyRowsByWalkedTerm(const QString& select, const QString& table, const QString& from,
                                   const QString& order, bool emptyTexts, bool pageAmongTheFirst);
// The statement that walks the index of the column of firstEmptyRowsByWalkedTerm to the last row that it passes,
// whose plan tells whether an index walks it (Database::SortsEveryRow); empty where the order has no such column.
QString walkToTheBoundOfEmptyRows(const QString& table, const QString& order);
// The rows of the index that the walk passes at the most: it reads the row of each, as the index holds only the
// column, which keeps it short where few of them are empty ones.
constexpr int kRowsWalked = 5000;
// The statement that counts the empty ones (NULL) among the first kRowsProbed rows of that index, a look at a fifth of
// the walk: where fewer than a fifth of a page lie there, few lie along the walk, which would come short, and the page
// is found otherwise first. Empty where the order has no such column.
QString emptyOnesAmongTheFirstWalked(const QString& table, const QString& order);
constexpr int kRowsProbed = kRowsWalked / 5;

// The term, with " DESC" where it falls, by which a server of the MySQL family orders the stored values of a column as
// a kept sort orders the cells that show them, in the sort's direction; and whether the empty ones (NULL), which come
// first where it rises, are often many, so that its first rows are found among them by the order's next term
// (firstEmptyRowsByWalkedTerm). A date, and a date and time, rises as its text does, the empty ones first; a whole
// number by its value, the empty ones as 0; a yes or no rises from the value that the sort's direction puts first by
// its text, as the column's sort compares texts, which the term makes the empty one, to the other, as 1.
struct KeptTermOnServer {
    QString term;
    bool manyEmptyFirst = false;
    // Where the term takes the server long for each row, as the rounding of an amount: a term, with " DESC" where it
    // falls too, that it makes far sooner and that never orders a row before one that the term orders before it:
    // where the sort rises, its value is never above the term's, and where it falls, never below
    // (firstRowsWithinTheirBound).
    QString bound = {};
    // Where the bound holds so only for some values: the condition on the bound `%1` of the last row read under
    // which every row left out lies beyond it; empty where it always holds.
    QString boundHolds = {};
};
// An amount rises as the cell that shows it, rounded to cents half away from zero from the shortest digits that give
// the stored value, the empty ones as 0; its bound is the server's own rounding of the value half a cent lower
// (higher where it falls), which it makes in a fraction of the time of the cell's exact rounding.
// None where the server cannot order the column so.
std::optional<KeptTermOnServer> keptTermOnServer(const RecordField& field, const QString& sortType, bool descending);

// Whether the table may hold as many records as a long list; its largest id tells at once.
bool mayBeLong(Database& connection, const QString& table);

} // namespace lists
