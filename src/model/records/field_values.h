// The value of each kind of field control as the text of its column, in both directions.
#pragma once

#include <QString>

class DatabaseColumn;
class ScreenWindow;
struct RecordField;

namespace records {

// False for labels, containers and the like, and for a field without a column or a control name.
bool holdsValue(const RecordField& field);
// False for a text field on a Boolean or binary column, which it cannot show and leaves empty.
bool showsColumn(const RecordField& field);

// These are for fields that hold a value, and throw NilObjectException if the window lacks the control.
// showValue also throws whatever keeps the value from being shown, and leaves the control as it was then.
void showValue(const ScreenWindow& window, const RecordField& field, const DatabaseColumn& value);
// A check box gives "1" or "0", a code combo box its code, and a date "YYYY-MM-DD" or nothing.
QString shownValue(const ScreenWindow& window, const RecordField& field);

// Throws InvalidArgumentException, for the user, if what was typed into a date field is no date.
void refuseInvalidDate(const ScreenWindow& window, const RecordField& field);
// What was typed into a number field, as a number for SQL; empty is 0, and a column of whole numbers takes no
// fraction. Throws InvalidArgumentException, for the user.
QString numberLiteral(const RecordField& field, const QString& typed);
// What was typed into a text field, for SQL. Whatever the control, a column of numbers takes numbers as a number field
// does, but NULL for nothing typed, one of times a time as "HH:MM" and one of dates or time stamps the form in which
// they are stored. Throws InvalidArgumentException, for the user.
QString textLiteral(const RecordField& field, const QString& typed);

} // namespace records
