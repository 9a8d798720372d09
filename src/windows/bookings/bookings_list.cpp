/*
 * Builds the query for the web orders from the chosen filters and shows its result in a list box.
 * listStatement fixes the order of the selected columns, and add reads them by index, so the two
 * must change together. fill runs the statement, at once or as a first page with the rest read in
 * the background, and remembers it in imSQL on success. Each row carries two cells beyond the
 * visible columns, the id and the stored amount, which idAt and rowOrder read back.
 */
#include "windows/bookings/bookings_list.h"

#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "model/records/record_statements.h"
#include "platform/base/event.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/database.h"
#include "platform/sql/row_pages.h"
#include "windows/bookings/internet_order.h"

#include <QLocale>
#include <QSet>

namespace bookings {
namespace {

// Ties a member of Filters to the database column it restricts, so that listStatement can treat
// the three text filters in one loop.
struct FilteredColumn {
    QString Filters::*chosen;
    const char* column;
};

constexpr FilteredColumn kFilteredColumns[] = {
    {&Filters::category, "category"},
    {&Filters::description, "description"},
    {&Filters::status, "status"},
};

} // namespace

QString listStatement(const Filters& filters)
{
    QStringList conditions;
    for (const auto& [chosen, column] : kFilteredColumns) {
        const QString& value = filters.*chosen;
        if (!text::same(value, kAll))
            conditions << QString(column) + " LIKE '" + imDB::SafeSQL(value) + "'";
    }
    // Any other text, "All" included, adds no condition on the column.
    if (text::same(filters.registered, kRegisteredOnly))
        conditions << "registered = 1";
    else if (text::same(filters.registered, kNotRegistered))
        conditions << "IFNULL(registered, 0) = 0";
    // The id breaks ties between orders of the same date, which gives repeated queries the same
    // sequence. ORDER BY must stay last, because fill appends a LIMIT clause to this text. The id
    // is column 7 counted from 0, as kIdColumnOfStatement says.
    return "SELECT description, amount, order_date, lastname, status, category, registered, id FROM " + imDB::prefix() +
           "internetorders" + (conditions.isEmpty() ? "" : " WHERE " + conditions.join(" AND ")) +
           " ORDER BY order_date DESC, id DESC";
}

QString amountText(double amount)
{
    // For example -0.004 would be printed as a negative zero and is replaced by 0.0, while -12.5
    // keeps its sign.
    constexpr int kDecimals = 2;
    // What rounds to 0.00 has no sign.
    const double shown = std::abs(amount) < 0.005 ? 0.0 : amount;
    return QLocale().toString(shown, 'f', kDecimals);
}

} // namespace bookings

namespace {

// The cells of a row: the seven columns, then the order's id and its amount as stored.
constexpr int kIdCell = WebBookingsList::kColumnCount;
// Where the list's statement has the order's id.
constexpr int kIdColumnOfStatement = 7;
// With seven visible columns, cells 0 to 6 are shown, cell 7 holds the id and cell 8 the stored
// amount.
constexpr int kAmountCell = kIdCell + 1;

// The rows of a long list come in pages, and the first of them at once.
constexpr int kFirstPageRows = 200;

const QString kText = QStringLiteral("TEXT");
const QString kNumber = QStringLiteral("NUMBER");

} // namespace

WebBookingsList::WebBookingsList()
{
    SetColumnCount(kColumnCount);
    SetHasHeader(true);
    imName = "imListBoxWebBookings";
    RequiresSelection = true;
    AllowResizableColumns = true;
    SetHasHorizontalScrollbar(false);
    SetGridLinesHorizontal(GridLines::None);
    SetGridLinesVertical(GridLines::ThinDotted);
    setUpColumns();
}

void WebBookingsList::setUpColumns()
{
    const QString headers[kColumnCount] = {arbStrings::Description(), arbStrings::Amount(), arbStrings::Date(),
                                           arbStrings::Name_4(),      arbStrings::Status(), arbStrings::Category(),
                                           arbStrings::Registered()};
    for (int column = 0; column < kColumnCount; ++column) {
        SetHeaderAt(column, headers[column]);
        // The tag tells rowOrder how to compare a column: by number for the amount, by text for
        // the others.
        SetColumnTagAt(column, column == kAmountColumn ? kNumber : kText);
    }
    SetColumnAlignmentAt(kAmountColumn, Alignments::Right);
}

void WebBookingsList::add(const RowSet& row, const QString& yes, const QString& no)
{
    // The order of the entries is the order of the cells. The last two are id and raw amount, so
    // column 1 of the statement is used twice: formatted for display and unformatted for sorting.
    AddRow(QStringList{
        row.StringAt(0),
        bookings::amountText(row.DoubleAt(1)),
        bookings::dateText(row.StringAt(2)),
        row.StringAt(3),
        row.StringAt(4),
        row.StringAt(5),
        row.ColumnAt(6).BooleanValue() ? yes : no,
        row.StringAt(7),
        row.StringAt(1),
    });
}

qint64 WebBookingsList::fill(const QString& statement)
{
    DeleteAllRows();
    // Cleared first and set again only at the end, so after a failed fill it does not name a
    // statement whose rows are not there.
    imSQL.clear();
    SetColumnCount(kColumnCount);
    setUpColumns();
    const auto addRow = [this, yes = arbStrings::ARB_Yes(), no = arbStrings::ARB_No()](const RowSet& row) {
        add(row, yes, no);
    };
    const auto addAll = [this, addRow](RowFeed& feed) {
        // Rows are added without announcing each batch through imRowsAdded; the signal is silent
        // only for the life of this object.
        const Silenced silenced(imRowsAdded);
        feed.addAll(addRow);
    };
    try {
        Database& connection = imDB::connection();
        const auto addAllOf = [&](const QString& query) {
            RowFeed feed(RowPages::ofRows(connection.SelectSQL(query)));
            addAll(feed);
        };
        if (!connection.ReadsInBackground()) {
            addAllOf(statement);
        } else {
            // Fewer than 200 rows means that the whole result has arrived and no second query is
            // needed. Exactly 200 starts the background read, even if it turns out to bring
            // nothing new.
            addAllOf(statement + QString(" LIMIT %1").arg(kFirstPageRows));
            if (arrivedRowCount() == kFirstPageRows) {
                // The rest is read from the first row on, and passes over the orders of the first page by their ids:
                // it sees what was committed when it began, and an order that another connection added or removed in
                // the meantime would otherwise take a shown row's place, or make one come twice.
                auto shown = std::make_shared<QSet<QString>>();
                for (int row = 0; row < kFirstPageRows; ++row)
                    shown->insert(idAt(row));
                const auto addNew = [addRow, shown](const RowSet& row) {
                    // remove returns true for an order of the first page, which is then skipped.
                    // Once all 200 ids have been met the set is empty, and later rows are added
                    // without a lookup.
                    if (shown->isEmpty() || !shown->remove(row.StringAt(kIdColumnOfStatement)))
                        addRow(row);
                };
                const auto feed = std::make_shared<RowFeed>(connection.SelectInBackground(statement));
                // The callback runs after fill has left this block, so it owns the feed and the
                // set of ids through shared pointers. It returns true while there are more rows to
                // come.
                AddRowsInPages([this, addNew, feed](bool all) {
                    try {
                        const Silenced silenced(imRowsAdded);
                        if (all)
                            feed->addAll(addNew);
                        else
                            feed->addSlice(addNew);
                        return !feed->AtEnd();
                    } catch (const DatabaseException& error) {
                        // No caller of fill can catch an error at this point, so it is reported
                        // here. Returning false ends the paging, and the rows added so far stay.
                        records::reportSearchError(error);
                        return false;
                    }
                });
            }
        }
    } catch (const DatabaseException&) {
        DeleteAllRows();
        throw;
    }
    imSQL = statement;
    return RowCount();
}

QString WebBookingsList::idAt(int row) const
{
    return CellTextAt(row, kIdCell);
}

QVariant WebBookingsList::madeRowTag(int row) const
{
    return idAt(row);
}

// Returns a comparison of two row numbers. The sort keys are worked out once for each row and
// moved into the returned function, which saves parsing or converting cells again at every
// comparison.
DesktopListBox::RowOrder WebBookingsList::rowOrder(int column)
{
    const int rows = RowCount();
    if (ColumnTagAt(column).toString() == kNumber) {
        std::vector<double> amounts(static_cast<size_t>(rows));
        // Read from the stored amount and not from the visible cell, whose grouping and decimal
        // marks depend on the locale.
        for (int row = 0; row < rows; ++row)
            amounts[size_t(row)] = number::val(CellTextAt(row, kAmountCell));
        return [amounts = std::move(amounts)](int a, int b) {
            // Gives -1, 1 or 0: for 3 and 5 the first test yields -1, for 5 and 3 the second
            // yields 1, and equal amounts yield 0.
            return amounts[size_t(a)] < amounts[size_t(b)] ? -1 : int(amounts[size_t(b)] < amounts[size_t(a)]);
        };
    }
    if (ColumnTagAt(column).toString() != kText)
        return imListbox::rowOrder(column);
    std::vector<QString> keys(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        keys[size_t(row)] = im::AsciiSort(CellTextAt(row, column));
    return [keys = std::move(keys)](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]); };
}
