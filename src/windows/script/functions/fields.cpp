// The values of screen fields: what their controls show, and what is stored for them. Writing changes only the control.
#include "controls/fields/button_fields.h"
#include "controls/fields/choice_fields.h"
#include "controls/fields/date_field.h"
#include "controls/fields/file_box.h"
#include "controls/fields/shape_fields.h"
#include "controls/fields/text_fields.h"
#include "core/app/main_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/dates.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"
#include "windows/script/functions/topics.h"
#include "windows/shell/text_measure.h"

namespace script {

namespace {

// A script names a field, and the layout table screen_fields decides how it is reached. To read or
// write a control, layoutEntry fetches the field's row, accessTo turns its control type into a
// pair of functions, and these find the control in the window. Stored values use the same row
// differently: valueQuery builds a query from its table and column, and storedValue runs it for a
// record id. The handle functions and the count of shown lines skip the layout and ask the window
// directly.
constexpr qint64 kNotMeasured = -1;

// What the layout says about a field; all empty if it has none of that name.
struct LayoutEntry {
    QString controlType;
    QString table;
    QString column;
    QString columnType;
    QString module;
};

// The user sees the error text, while the SQL that failed goes only to the log, under the label
// that the caller picks.
void reportDatabaseError(const Call& call, const QString& source, const DatabaseException& error, const QString& sql,
                         Call::SqlLabel label = Call::SqlLabel::sql)
{
    call.logDatabaseError(source, error.Message, sql, label);
    im::imMessageBox(imStrings::imScriptError() + "\n\n" + error.Message);
}

// A failed query is reported here and then looks like an unknown field, so callers need only test
// for empty parts. NilObjectException passes through; storedLines and storedText catch it
// themselves.
LayoutEntry layoutEntry(const Call& call, const QString& name, Call::SqlLabel label = Call::SqlLabel::caller)
{
    if (name.isEmpty())
        return {};
    const QString query =
        "SELECT ControlType, DBTableName, DBFieldName, DBFieldType, Modul FROM screen_fields WHERE ScreenFieldName = ?";
    try {
        const auto row = imDB::imTempTables->SelectSQL(query, {name});
        const auto cell = [&](int index) { return row->ColumnAt(index).StringValue(); };
        return {cell(0), cell(1), cell(2), cell(3), cell(4)};
    } catch (const DatabaseException& error) {
        reportDatabaseError(call, "imTempTables", error, query, label);
        return {};
    }
}

// The value of a control as a script reads it. Text controls, labels and combo boxes need no form of their own.
template <class Control>
QString read(const Control& control)
{
    // The is_same tests match the exact class, so a class derived from one of these would fall
    // through to a later branch. ListField alone also covers the classes derived from it.
    if constexpr (std::is_same_v<Control, imCheckBox> || std::is_same_v<Control, imRadioButton>)
        return text::fromBool(control.Value());
    else if constexpr (std::is_same_v<Control, imPopupMenu>)
        return control.SelectedRowText();
    else if constexpr (std::is_same_v<Control, imDateControl>)
        return dates::sqlDateTime(control.DateValue());
    else if constexpr (std::is_base_of_v<ListField, Control>)
        return control.imListboxContentsRetrieve();
    else
        return control.Text();
}

void writeDate(imDateControl& control, const QString& value)
{
    // The order of the tests matters. Text that is no date is reported as invalid, whereas an
    // empty text unchecks a control that allows empty dates and is refused with a message by one
    // that does not.
    const QDateTime date = im::imControlDateFromSQL(value, false);
    if (date.isValid())
        control.SetDateValue(date);
    else if (!value.isEmpty())
        im::imMessageBox("SetText: Invalid date for field " + control.imName + ". Expected YYYY-MM-DD HH:MM:SS.");
    else if (control.EmptyDates())
        control.SetChecked(false);
    else
        im::imMessageBox("SetText: Date field cannot be empty: " + control.imName);
}

template <class Control>
void write(Control& control, const QString& value)
{
    // Only a value that text::same matches with "YES" sets the control; "1", "true" or an empty
    // text clears it.
    if constexpr (std::is_same_v<Control, imCheckBox> || std::is_same_v<Control, imRadioButton>)
        control.SetValue(text::same(value, "YES"));
    else if constexpr (std::is_same_v<Control, imPopupMenu>)
        control.FindListIndex(value);
    else if constexpr (std::is_same_v<Control, imDateControl>)
        writeDate(control, value);
    else if constexpr (std::is_base_of_v<ListField, Control>)
        control.setContents(value);
    else
        control.SetText(value);
}

struct ValueAccess {
    QString (*get)(const Call& call, const QString& name);
    void (*set)(const Call& call, const QString& name, const QString& value);
};

// A wrong name ends a script of the main window, while one of the link window is told and goes on.
template <class Control>
QString readByName(const Call& call, const QString& name)
{
    const auto control =
        call.isMain() ? requireField<Control>(call, name) : findFieldOrReport<Control>(call, "Name", name);
    return control ? read(*control) : QString();
}

template <class Control>
void writeByName(const Call& call, const QString& name, const QString& value)
{
    write(*requireField<Control>(call, name), value);
}

// One constant for each control class. It has static storage, so the map in accessTo can keep its
// address.
template <class Control>
constexpr ValueAccess kAccess = {readByName<Control>, writeByName<Control>};

// Null for a field without a value, such as a picture or a button.
const ValueAccess* accessTo(const Call& call, const QString& name)
{
    // Built once, on the first call. For a control type missing here, GetText gives the empty text
    // and SetText does nothing. A new kind of field needs an entry here and, if its value is not
    // plain text, a branch in both read and write.
    static const TextMap<const ValueAccess*> kByControlType = {
        {"text", &kAccess<imTextField>},    {"number", &kAccess<imTextField>},
        {"textarea", &kAccess<imTextArea>}, {"caption", &kAccess<imLabel>},
        {"combobox", &kAccess<imComboBox>}, {"popup", &kAccess<imPopupMenu>},
        {"checkbox", &kAccess<imCheckBox>}, {"radiobutton", &kAccess<imRadioButton>},
        {"date", &kAccess<imDateControl>},  {"listbox", &kAccess<imListbox>},
        {"filebox", &kAccess<imFilebox>}};
    return lookup(kByControlType, layoutEntry(call, name).controlType);
}

QString shownText(const Call& call, const QString& name)
{
    const ValueAccess* access = accessTo(call, name);
    return access ? access->get(call, name).trimmed() : QString();
}

void setText(const Call& call, const QString& name, const QString& value)
{
    // A name that the layout does not know ends here without a message. The stricter handling in
    // writeByName comes into play only when the layout knows the field but the window lacks the
    // control.
    if (const ValueAccess* access = accessTo(call, name))
        access->set(call, name, value);
}

QString valueQuery(const LayoutEntry& field)
{
    const QString table = sql::identifier(imDB::prefix() + field.table);
    const QString column = sql::identifier(field.column);
    if (!text::same(field.controlType, "combobox") || !text::same(field.columnType, "integer"))
        return "SELECT " + column + " FROM " + table + " WHERE id = ?";
    // The record holds the id of a row in the combo box's code table.
    const ModuleInfo* module = moduleByWord(field.module);
    // Here the layout's table is the code table, and the record's own table comes from the module.
    // With prefix "x_", table "colors", column "color" and module table "cars", record 7 holding
    // color 3 gives the Code of row 3 in x_colors, found through row 7 of x_cars. A module word
    // that is not known serves as the table name itself.
    const QString records = sql::identifier(imDB::prefix() + (module ? module->table : field.module));
    return "SELECT a.Code FROM " + table + " a, " + records + " b WHERE a.id = b." + column + " AND b.id = ?";
}

// Nothing for a field that is not stored, and if there is no such record.
std::optional<QString> storedValue(const Call& call, const LayoutEntry& field, qint64 id)
{
    // valueQuery puts these parts into the SQL unchecked, so they must be tested first.
    if (id <= 0 || field.table.isEmpty() || field.column.isEmpty() || field.controlType.isEmpty())
        return {};
    const QString query = valueQuery(field);
    try {
        if (const auto row = imDB::imDBProps->SelectRows(query, {id}); !row->AfterLastRow())
            return row->StringAt(0);
    } catch (const DatabaseException& error) {
        reportDatabaseError(call, "imDatabase", error, query);
    }
    return {};
}

qint64 linesIn(const DesktopTextArea& area)
{
    // LineNumber is asked for the position behind the last character, and 1 turns its index into a
    // count: an index of 2 means 3 lines. Blank text counts as 0, as in storedLines.
    return area.Text().trimmed().isEmpty() ? 0 : area.LineNumber(int(area.Text().size())) + 1;
}

qint64 shownLines(const Call& call, const QString& name)
{
    const auto area = findField<imTextArea>(call, name);
    return area ? linesIn(*area) : kNotMeasured;
}

// The stored text is measured in the main window's hidden area, which wraps as the field on the screen does.
qint64 storedLines(const Call& call, const QString& name, qint64 id)
{
    if (name.isEmpty() || id <= 0)
        return kNotMeasured;
    try {
        const LayoutEntry field = layoutEntry(call, name, Call::SqlLabel::sql);
        // Any other kind of field, like a missing record, ends as -1, so that it differs from a
        // blank text, which counts as 0.
        const auto value = text::same(field.controlType, "textarea") ? storedValue(call, field, id) : std::nullopt;
        if (!value)
            return kNotMeasured;
        if (value->trimmed().isEmpty())
            return 0;
        return TextMeasure::current->wrappedLines(*value);
    } catch (const NilObjectException&) {
        // No layout in memory, or no main window to measure in.
        call.reportMissing("Name", name);
        return 0;
    }
}

qint64 textFieldHandle(const Call& call, const QString& name)
{
    return name.isEmpty() ? -1 : call.window()->imTFh(name);
}

void setTextFieldByHandle(const Call& call, qint64 handle, const QString& value)
{
    if (handle < 0)
        return;
    const auto window = call.window();
    const QString number = QString::number(handle);
    try {
        // A handle can fail in two ways: the window gives no field, which is reported as missing,
        // or it throws, which is logged and shown below. Neither ends the script.
        if (const auto field = window ? window->textFieldByHandle(handle) : Ref<imTextField>())
            field->SetText(value);
        else
            call.reportMissing("Handle", number, arbStrings::FieldHandle_Handle_Not_f());
    } catch (const OutOfBoundsException&) {
        call.log("OutOfBoundsException : Handle = " + number);
        im::imMessageBox(arbStrings::ERROR_OutOfBoundsExcep_2() + " " + number + " " + arbStrings::in_() + " " +
                         call.caller());
    }
}

void setTextFieldByName(const Call& call, const QString& name, const QString& value)
{
    if (name.isEmpty())
        return;
    if (const auto field = findField<imTextField>(call, name))
        field->SetText(value);
    else
        call.reportMissing("FieldName", name, arbStrings::FieldName_Not_found());
}

} // namespace

// The reader of stored values logs a failed layout lookup under SQL, as it does a failed value query.
QString storedText(const Call& call, const QString& name, qint64 id)
{
    if (name.isEmpty() || id <= 0)
        return {};
    try {
        return storedValue(call, layoutEntry(call, name, Call::SqlLabel::sql), id).value_or(QString()).trimmed();
    } catch (const NilObjectException&) {
        call.reportMissing("Name", name);
        return {};
    }
}

void offerFields(WindowContext& context)
{
    // Functions share a script name where their arguments differ: GetText with an id reads the
    // stored value, and TextFieldSet takes either a number as the handle or a text as the name.
    context.offer("GetText", shownText);
    context.offer("GetText", storedText);
    context.offer("SetText", setText);
    context.offer("TextFieldGetHandle", textFieldHandle);
    context.offer("TextFieldSet", setTextFieldByHandle);
    context.offer("TextFieldSet", setTextFieldByName);
    context.offerInMain("GetTextAreaNumLines", shownLines);
    context.offerInMain("GetTextAreaNumLines", storedLines);
}

} // namespace script
