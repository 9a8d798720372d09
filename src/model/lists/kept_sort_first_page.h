// The first page of a long list on a server in the order of a kept sort that the server cannot give, found without
// the server's sort of every row. The reader of such a list orders the rows itself (lists::ColumnKeys) once the server
// has sorted and sent them all, which takes seconds; here one read of each record's id and kept column, in no order,
// finds the rows that come first: those whose keys come before the page's last, and every row that ties with it. Those
// ties keep the order of the list's statement, which only the server gives, so the page is then read by the server in
// that order: the rows before the page's last key first, then the rows of that key, named by their ids or, where they
// are many, by the texts that the server makes of their kept column, as many as fill the page.
//
//     KeptSortFirstPage first(column, field.DBFieldType, sortType, descending, 200);
//     ... first.take(page) for each page of first.keysQuery(from) ...
//     const QString page = first.pageQuery(select, from, "LastName, FirstName, id");   // empty: read every row
//     ... the rows of `page`, put in the list's order as the reader puts every row, if first.isThePage(rows, ...)
#pragma once

#include "model/lists/list_columns.h"
#include "model/lists/module_list.h"

#include <QSet>

#include <optional>
#include <vector>

class RowSet;

namespace lists {

class KeptSortFirstPage {
public:
    // `column` is the kept column as the statement names it; `fieldType` and `sortType` those of its field.
    KeptSortFirstPage(const QString& column, const QString& fieldType, const QString& sortType, bool descending,
                      int pageRows);

    // Reads the id, the kept column and the server's text of it of each record of `from` ("FROM table WHERE ...").
    QString keysQuery(const QString& from) const;
    // A page that keysQuery read.
    void take(RowSet& page);

    // Once every page is taken: the statement of the first page's rows, with the columns that `select` names
    // ("SELECT ... "), among those of `from`, in the order of `orderTerms` (the terms of an ORDER BY clause, which
    // give every row one place). Empty where the rows that tie with the page's last key are too many to name.
    QString pageQuery(const QString& select, const QString& from, const QString& orderTerms) const;
    // Whether the page holds every record of `from`.
    bool holdsEveryRow() const { return !m_last; }
    // Whether the rows read by pageQuery are the page found, so that none that another client wrote in the meantime
    // takes the place of one that comes before it: the same number, those before the page's last key and the others
    // of that key. `keptColumn` and `idColumn` are the places of those columns in `rows`.
    bool isThePage(RowSet& rows, int keptColumn, int idColumn) const;

private:
    struct Row {
        qint64 id;
        QString cell;
        // The server's text of the stored value, in hexadecimal digits, unless it is NULL.
        std::optional<QString> stored;
    };

    void keepLast(const Row& row);
    void tie(const Row& row);
    QString tieCondition() const;

    QString m_column;
    CellFormatter m_cells;
    ColumnKeys::Kind m_kind;
    bool m_descending;
    int m_pageRows;
    // The rows whose keys come before the page's last key; while fewer rows than a page holds have come, all of them.
    std::vector<Row> m_before;
    // The cell of the page's last row, once as many rows as a page holds have come, and the rows that tie with it.
    std::optional<QString> m_last;
    qint64 m_ties = 0;
    std::vector<qint64> m_tieIds; // while they are few enough to name
    QSet<QString> m_tieTexts;     // while they are few enough to name
    bool m_tieHasNull = false;
};

} // namespace lists
