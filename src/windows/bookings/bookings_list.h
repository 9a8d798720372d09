// The list of web orders: seven columns, newest order first, filtered by category, description, status and whether
// the order is registered. A row keeps its order's id beyond its columns, which becomes its tag when asked for, and the
// amount as stored, by which the Amount column sorts; the shop's texts are shown as plain text.
#pragma once

#include "controls/fields/lists/list_field.h"

class RowSet;

namespace bookings {

inline const QString kAll = QStringLiteral("All");
inline const QString kRegisteredOnly = QStringLiteral("Registered Only");
inline const QString kNotRegistered = QStringLiteral("Not Registered");

// The chosen entries of the four filter menus. "All", in any case, filters nothing; another text of the three data
// filters is matched with LIKE, as a pattern.
struct Filters {
    QString category = kAll;
    QString description = kAll;
    QString status = kAll;
    QString registered = kNotRegistered;
};

// SELECT * of the orders under the filters, newest first. A NULL `registered` counts as 0.
QString listStatement(const Filters& filters);

// "1,234.50" with the marks of the locale; a credit keeps its sign.
QString amountText(double amount);

} // namespace bookings

class WebBookingsList : public imListbox {
public:
    static constexpr int kColumnCount = 7;
    static constexpr int kAmountColumn = 1;

    WebBookingsList();

    // Empties the list and fills it by the statement: the first page at once, the rest read on another thread and
    // added between events. Returns the number of rows, for which it waits. Throws DatabaseException, and then the list
    // is empty.
    qint64 fill(const QString& statement);
    // The order's id of a row, as text.
    QString idAt(int row) const;

    QVariant madeRowTag(int row) const override;
    RowOrder rowOrder(int column) override;

private:
    void setUpColumns();
    void add(const RowSet& row, const QString& yes, const QString& no);
};
