/*
 * Moves values between the controls of a record's screen and the columns of its table, and turns
 * typed text into SQL literals. A table keyed by control type pairs a function that puts a
 * column's value into the control with one that reads it back as text; both find the control by
 * the field's ScreenFieldName. holdsValue is to be asked before showValue and shownValue, which
 * look up the table without a check of their own. The literal functions see text alone:
 * textLiteral chooses by column type and hands numbers to numberLiteral, and both throw a message
 * for the user when the text does not fit.
 */
#include "model/records/field_values.h"

#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/file_box.h"
#include "controls/fields/picture/picture_field.h"
#include "controls/fields/text_fields.h"
#include "controls/screens/screen_window.h"
#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/text_helpers.h"
#include "model/records/record_fields.h"
#include "model/records/record_statements.h"
#include "platform/base/formats/dates.h"
#include "platform/base/formats/encoding.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"

#include <QRegularExpression>

#include <cmath>

namespace records {
namespace {

void show(imTextField& control, const RecordField& field, const DatabaseColumn& value)
{
    // Setting an empty text, rather than returning, clears what the previous record left in the
    // control.
    control.SetText(showsColumn(field) ? value.StringValue() : QString());
}

void show(imTextArea& control, const RecordField&, const DatabaseColumn& value)
{
    control.SetText(value.StringValue());
}

void show(imDateControl& control, const RecordField&, const DatabaseColumn& value)
{
    static const QDateTime kNoDate = QDate(1900, 1, 1).startOfDay();
    const QDateTime date = imDateControl::imLegacyDateFromSQL(value.StringValue());
    // A control that allows empty dates is given the invalid date itself; one that does not gets 1
    // January 1900 in its place.
    control.SetDateValue(date.isValid() || control.EmptyDates() ? date : kNoDate);
}

void show(imCanvas& control, const RecordField&, const DatabaseColumn& value)
{
    // The column holds the picture as Base64, so it is decoded before the control loads it.
    control.LoadPicture(encoding::fromBase64(value.BlobValue()));
}

template <class Button>
    requires std::is_same_v<Button, imCheckBox> || std::is_same_v<Button, imRadioButton>
void show(Button& control, const RecordField&, const DatabaseColumn& value)
{
    control.SetValue(value.BooleanValue());
}

void show(imComboBox& control, const RecordField& field, const DatabaseColumn& value, const ScreenWindow& window)
{
    const QString stored = value.StringValue();
    const QString controller = window.isMain() ? "imUI_ToSQL" : "imUI_Link_ToSQL";
    // On an integer column the stored value is a code, which codeText turns into the text to show;
    // on a text column the stored text is shown as it is, and the controller name plays no part.
    control.SetText(field.holdsCode() ? codeText(field.DBTableName, stored.trimmed(), controller) : stored);
}

void show(imPopupMenu& control, const RecordField&, const DatabaseColumn& value)
{
    control.FindListIndex(value.StringValue());
}

void show(ListField& control, const RecordField&, const DatabaseColumn& value)
{
    control.setContents(value.StringValue().trimmed());
}

// The delimited form has no way to quote a delimiter in a cell.
QString contentsOf(const ListField& list)
{
    // One cell with a delimiter in it is enough to send the whole list out as JSON; a list without
    // any keeps the delimited form.
    for (int row = 0; row < list.RowCount(); ++row) {
        for (int column = 0; column < list.ColumnCount(); ++column) {
            const QString cell = list.CellTextAt(row, column);
            if (text::contains(cell, im::DelimiterField) || text::contains(cell, im::DelimiterRecord))
                return list.imListboxToJSON();
        }
    }
    return list.imListboxContentsRetrieve();
}

// The branch is chosen at compile time. List boxes and file boxes share the ListField branch, and
// what has no branch of its own, such as text fields and combo boxes, gives its Text().
template <class Control>
QString shown(Control& control)
{
    if constexpr (std::is_same_v<Control, imDateControl>) {
        return dates::sqlDate(control.DateValue());
    } else if constexpr (std::is_same_v<Control, imCanvas>) {
        return control.Photo ? control.GetPictureString() : QString();
    } else if constexpr (std::is_same_v<Control, imCheckBox> || std::is_same_v<Control, imRadioButton>) {
        return control.Value() ? "1" : "0";
    } else if constexpr (std::is_same_v<Control, imPopupMenu>) {
        return control.SelectedRowText();
    } else if constexpr (std::is_base_of_v<ListField, Control>) {
        // Editing has to end before the cells are read below.
        control.endEditing();
        return contentsOf(control);
    } else {
        return control.Text();
    }
}

template <class Control>
Ref<Control> controlOf(const ScreenWindow& window, const RecordField& field)
{
    const auto control = window.find<Control>(field.ScreenFieldName);
    // Callers dereference the result at once, so a missing control must end here as an exception
    // and not as a null reference.
    if (!control)
        throw NilObjectException("No such screen field: " + field.ScreenFieldName);
    return control;
}

// Both functions take the window and the field instead of a control, so that controls of unrelated
// types fit into one table.
struct Access {
    void (*show)(const ScreenWindow&, const RecordField&, const DatabaseColumn&);
    QString (*shown)(const ScreenWindow&, const RecordField&);
};

template <class Control>
Access accessTo()
{
    return {
        [](const ScreenWindow& window, const RecordField& field, const DatabaseColumn& value) {
            // The combo box overload also needs the window, to tell the main screen from a link's.
            // As the branch is discarded at compile time, the other controls need no overload with
            // four parameters.
            if constexpr (std::is_same_v<Control, imComboBox>)
                show(*controlOf<Control>(window, field), field, value, window);
            else
                show(*controlOf<Control>(window, field), field, value);
        },
        [](const ScreenWindow& window, const RecordField& field) { return shown(*controlOf<Control>(window, field)); },
    };
}

const TextMap<Access>& accessByControlType()
{
    // Built at the first call and shared afterwards. A control type added here also passes
    // holdsValue, so it needs a show overload and a fitting branch in shown. "number" shares the
    // text field's functions.
    static const TextMap<Access> table{
        {"text", accessTo<imTextField>()},          {"number", accessTo<imTextField>()},
        {"textarea", accessTo<imTextArea>()},       {"date", accessTo<imDateControl>()},
        {"picture", accessTo<imCanvas>()},          {"checkbox", accessTo<imCheckBox>()},
        {"radiobutton", accessTo<imRadioButton>()}, {"combobox", accessTo<imComboBox>()},
        {"popup", accessTo<imPopupMenu>()},         {"listbox", accessTo<imListbox>()},
        {"filebox", accessTo<imFilebox>()},
    };
    return table;
}

QString nameForUser(const RecordField& field)
{
    return field.Caption.isEmpty() ? field.DBFieldName : field.Caption;
}

// A date in the right form that the calendar does not have is told by its month's length, which the form cannot say.
QString noSuchDay(const RecordField& field, const QString& typed, QDate month)
{
    // For 2023-02-30 the message names the field, the typed text, the month and 28 as its number
    // of days.
    return imStrings::imRecordNoSuchDay().arg(nameForUser(field), typed.trimmed(), dates::monthAndYear(month),
                                              QString::number(month.daysInMonth()));
}

bool isWholeNumberType(const QString& type)
{
    return text::isOneOf(type, {"integer", "int", "bigint", "smallint"});
}

// The length of "YYYY-MM-DD". textLiteral uses it to refuse a text with a time of day for a date
// column.
constexpr qsizetype kSqlDateLength = 10;

// Digits alone, with a sign or none.
bool isPlainWholeNumber(const QString& digits)
{
    static const QRegularExpression form(R"(^[+-]?\d+$)");
    return form.match(digits).hasMatch();
}

bool beyondWholeNumbers(double value)
{
    // This is 2 to the power of 63, which a double holds exactly, while the largest qint64, one
    // less, has no double of its own. Hence the upper test includes the limit and the lower one
    // does not: the negative of it is still a valid qint64.
    constexpr double kFirstBeyond = 9223372036854775808.0;
    return value >= kFirstBeyond || value < -kFirstBeyond;
}

const QRegularExpression& timeForm()
{
    // Only the shape is checked, so 25:99 matches. Seconds need a colon before them: "9:30:05"
    // matches, "9.30.05" does not.
    static const QRegularExpression form(R"(^(\d{1,2})[:.](\d\d)(?::(\d\d))?$)");
    return form;
}

// "9:30" and "09.30" as "09:30", with the seconds if there are any; empty for what is no time of a day.
QString timeOf(const QString& typed)
{
    const auto match = timeForm().match(typed);
    // A group that took no part in the match is read as 0, which gives "9:30" zero seconds.
    const auto part = [&](int index) { return match.capturedView(index).toInt(); };
    const QTime time(part(1), part(2), part(3));
    // Without a match all three parts are 0, which is a valid midnight, so the validity of the
    // time alone would not tell.
    if (!match.hasMatch() || !time.isValid())
        return {};
    return time.toString(match.hasCaptured(3) ? "HH:mm:ss" : "HH:mm");
}

} // namespace

bool showsColumn(const RecordField& field)
{
    // Control types other than "text" pass whatever their column. That includes "number", which is
    // shown through the same overload as a text field.
    return !text::same(field.ControlType, "text") ||
           text::isOneOf(field.DBFieldType, {"text", "timestamp", "date", "time", "double", "integer"});
}

bool holdsValue(const RecordField& field)
{
    if (field.DBFieldName.isEmpty() || field.ScreenFieldName.isEmpty())
        return false;
    // The table knows combo boxes too, but they count just on columns of these two types: text
    // shown as stored, or an integer code.
    if (text::same(field.ControlType, "combobox"))
        return text::isOneOf(field.DBFieldType, {"text", "integer"});
    return accessByControlType().contains(field.ControlType);
}

void showValue(const ScreenWindow& window, const RecordField& field, const DatabaseColumn& value)
{
    accessByControlType().at(field.ControlType).show(window, field, value);
}

QString shownValue(const ScreenWindow& window, const RecordField& field)
{
    return accessByControlType().at(field.ControlType).shown(window, field);
}

void refuseInvalidDate(const ScreenWindow& window, const RecordField& field)
{
    // The control is looked up as a date control whatever the field's ControlType says, so this is
    // for date fields.
    const auto control = controlOf<imDateControl>(window, field);
    if (!control->hasInvalidText())
        return;
    // The more telling message comes first: a month comes back when the text has the right form
    // but the month lacks that day, as 31 April. Anything else is answered with the control's
    // format hint.
    if (const QDate month = control->monthWithoutTypedDay(); month.isValid())
        throw InvalidArgumentException(noSuchDay(field, control->Text(), month));
    throw InvalidArgumentException(
        imStrings::imRecordInvalidDate().arg(nameForUser(field), control->Text(), control->FormatHint()));
}

// The readings are tried from exact to loose: a 64-bit whole number, a number with a decimal
// point, then the local notation. The checks for whole-number columns come last, as they need the
// value found.
QString numberLiteral(const RecordField& field, const QString& typed)
{
    const QString digits = typed.trimmed();
    if (digits.isEmpty())
        return "0";
    // Beyond 15 digits a double would change a whole number.
    bool isWhole = false;
    // This goes for every column type. 9007199254740993 comes through unchanged, where a double
    // would make it 9007199254740992; "007" becomes "7".
    if (const qint64 whole = digits.toLongLong(&isWhole); isWhole)
        return QString::number(whole);
    // Stored numbers are shown with a point, so that reading comes first even where a point groups digits.
    const auto withPoint = number::parse(digits, QLocale::c());
    const auto local = number::parse(digits);
    // No stored number is shown as "1.500", so there the user may well have meant thousands.
    if (withPoint && local && withPoint != local && number::str(*withPoint) != digits) {
        throw InvalidArgumentException(QString("The field %1 holds %2, which can be read in two ways. Write %3 or %4.")
                                           .arg(nameForUser(field), digits, number::str(*local),
                                                number::str(*withPoint).replace('.', QLocale().decimalPoint())));
    }
    // The local reading counts only where the one with a point fails.
    const auto value = withPoint ? withPoint : local;
    if (!value)
        throw InvalidArgumentException(imStrings::imRecordInvalidNumber().arg(nameForUser(field), typed));
    if (isWholeNumberType(field.DBFieldType) && std::trunc(*value) != *value)
        throw InvalidArgumentException(imStrings::imRecordNotWholeNumber().arg(nameForUser(field), typed));
    // A whole number past 64 bits, which plain digits are once they did not fit above, would be stored as an
    // approximation of what was typed, or not at all by a server.
    if (isWholeNumberType(field.DBFieldType) && (isPlainWholeNumber(digits) || beyondWholeNumbers(*value)))
        throw InvalidArgumentException(imStrings::imRecordNumberTooLarge().arg(nameForUser(field), digits));
    return number::str(*value);
}

QString textLiteral(const RecordField& field, const QString& typed)
{
    const QString& type = field.DBFieldType;
    // Numbers are settled first, so an empty text becomes NULL here before numberLiteral could
    // make it 0.
    if (isWholeNumberType(type) || text::isOneOf(type, {"double", "real", "float", "numeric", "decimal"})) {
        // Nobody entered 0: a list shows such a column empty, as an export writes it, and a sum leaves it out.
        if (typed.trimmed().isEmpty())
            return "NULL";
        return numberLiteral(field, typed);
    }
    const QString value = typed.trimmed();
    const imDBInterface& database = *imDB::imDatabase;
    // Plain text is passed on as typed, with the spaces around it, while the checks below work on
    // the trimmed value. An empty text for a time or date column also goes to EditLiteral
    // unchecked.
    if (value.isEmpty() || !text::isOneOf(type, {"time", "date", "timestamp"}))
        return database.EditLiteral(typed, type, false);
    if (text::same(type, "time")) {
        const QString time = timeOf(value);
        // What has the form but no place on the clock, as 25:99, is told by the clock's range, which the form cannot.
        if (time.isEmpty() && timeForm().match(value).hasMatch())
            throw InvalidArgumentException(imStrings::imRecordNoSuchTime().arg(nameForUser(field), value));
        if (time.isEmpty())
            throw InvalidArgumentException(imStrings::imRecordInvalidTime().arg(nameForUser(field), typed));
        // The normalised time is stored, so "9.30" reaches the database as "09:30".
        return database.EditLiteral(time, type, false);
    }
    const bool isDate = text::same(type, "date");
    const QDateTime stored = dates::parseSql(value);
    // This has to precede the general check, which 2023-02-30 would fail as well, but with a
    // message about the form instead of the month's length.
    if (const QDate month = dates::monthWithoutDay(value); month.isValid() && !stored.isValid())
        throw InvalidArgumentException(noSuchDay(field, typed, month));
    // A date column refuses "2024-05-01 10:00:00" for its length, although it may parse as a date
    // with a time.
    if (!stored.isValid() || (isDate && value.size() != kSqlDateLength)) {
        throw InvalidArgumentException(imStrings::imRecordInvalidDate().arg(
            nameForUser(field), typed, isDate ? QString("YYYY-MM-DD") : QString("YYYY-MM-DD HH:MM:SS")));
    }
    // Unlike a time, the date goes out as the user wrote it, trimmed but not rewritten, as the
    // checks above have established its form.
    return database.EditLiteral(value, type, false);
}

} // namespace records
