/*
 * Maps the columns of screen_fields to the members of ScreenFieldRecord through one table of names
 * and member pointers. Reading a row, building one, listing the columns and getting or setting a
 * single value all walk or search that table, so they cannot disagree about a column. id and
 * LastUpdated stand outside it and are handled by hand in readRow(), toRow() and columnNames().
 * For setColumn() and columnText() these two therefore count as columns without a member.
 */
#include "core/db/layout/screen_field_record.h"

#include "core/db/session/sql_text.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"

#include <QHash>

namespace {

using Field = ScreenFieldRecord;

// The variant keeps the type of the member, so that std::visit picks the matching conversion at
// compile time. A member of a further type needs an alternative here and a read() that takes it.
struct Column {
    QString name;
    std::variant<QString Field::*, qint64 Field::*, int Field::*, bool Field::*> member;
};

// All but id and LastUpdated, which may be absent.
const std::vector<Column>& plainColumns()
{
    // A new column needs its line here as well as its member and its place in
    // GetScreenFieldsDefinition(). Name and member differ for some, such as Length and LimitText.
    static const std::vector<Column> columns = {
        {"GUID", &Field::GUID},
        {"Priority", &Field::Priority},
        {"WindowName", &Field::WindowName},
        {"Modul", &Field::imModul},
        {"DBTableName", &Field::DBTableName},
        {"DBFieldName", &Field::DBFieldName},
        {"DBFieldType", &Field::DBFieldType},
        {"ScreenFieldName", &Field::ScreenFieldName},
        {"Caption", &Field::Caption},
        {"ListColumnIdx", &Field::ListColumnIdx},
        {"IsListField", &Field::IsListField},
        {"IsSearchField", &Field::IsSearchField},
        {"IsShortListText", &Field::IsShortListText},
        {"ControlType", &Field::ControlType},
        {"SortType", &Field::SortType},
        {"Length", &Field::LimitText},
        {"X", &Field::x},
        {"Y", &Field::y},
        {"Height", &Field::Height},
        {"Width", &Field::Width},
        {"Visible", &Field::Visible},
        {"Editable", &Field::Enabled},
        {"LeftAlign", &Field::Alignment},
        {"TabOrder", &Field::TabIndex},
        {"Format", &Field::Format},
        {"Mask", &Field::Mask},
        {"FieldNames", &Field::FieldNames},
        {"ReadOnly", &Field::ReadOnly},
        {"UseFocusRing", &Field::UseFocusRing},
        {"HelpTag", &Field::HelpTag},
        {"CueText", &Field::CueText},
        {"AutoComplete", &Field::AutoComplete},
        {"ParentName", &Field::ParentName},
        {"PagePanelIdx", &Field::PanelIndex},
        {"NumberField", &Field::IsNumberField},
        {"IsUnique", &Field::IsUnique},
        {"IsNotNull", &Field::IsNotNull},
        {"DefaultValue", &Field::DefaultValue},
        {"IsIndexed", &Field::IsIndexed},
        {"SysRequired", &Field::SysRequired},
        {"HasScript", &Field::HasScript},
        {"Value1", &Field::Value1},
        {"Value2", &Field::Value2},
        {"Value3", &Field::Value3},
        {"Text1", &Field::Text1},
        {"Text2", &Field::Text2},
        {"Text3", &Field::Text3},
        {"Bool1", &Field::Bool1},
        {"Bool2", &Field::Bool2},
        {"Bool3", &Field::Bool3},
        {"JSON", &Field::JSON},
    };
    return columns;
}

void read(const DatabaseColumn& column, QString& value)
{
    value = column.StringValue();
}

void read(const DatabaseColumn& column, bool& value)
{
    value = column.BooleanValue();
}

// Serves int and qint64; for bool and QString the overloads above are the better match. A value
// outside the member's range is clamped instead of wrapping: 3000000000 read into an int gives
// 2147483647.
template <class Integer>
void read(const DatabaseColumn& column, Integer& value)
{
    using Limits = std::numeric_limits<Integer>;
    value = Integer(std::clamp<qint64>(column.IntegerValue(), Limits::min(), Limits::max()));
}

} // namespace

void ScreenFieldRecord::readRow(const RowSet& row)
{
    id = row.Column("id").IntegerValue();
    LastUpdated = imDB::calendarTextOrEmpty(row.Column("LastUpdated"));
    for (const Column& column : plainColumns())
        std::visit([&](auto member) { read(row.Column(column.name), this->*member); }, column.member);
}

DatabaseRow ScreenFieldRecord::toRow() const
{
    DatabaseRow row;
    if (id > 0)
        row.Set("id", id);
    // An empty date is stored as NULL, whereas the other members are written as they are,
    // including 0, false and empty texts.
    row.Set("LastUpdated", LastUpdated.isEmpty() ? QVariant() : LastUpdated);
    for (const Column& column : plainColumns())
        std::visit([&](auto member) { row.Set(column.name, this->*member); }, column.member);
    return row;
}

QStringList ScreenFieldRecord::columnNames()
{
    QStringList names{"id", "LastUpdated"};
    for (const Column& column : plainColumns())
        names << column.name;
    return names;
}

std::optional<QVariant> ScreenFieldRecord::setColumn(const QString& name, const QString& typed)
{
    const auto column =
        std::ranges::find_if(plainColumns(), [&](const Column& it) { return text::same(it.name, name); });
    if (column == plainColumns().end())
        return typed;
    // A flag becomes true for "1" or "true" and false for any other text, the empty one included.
    // A number column given only spaces returns before its member is touched.
    const auto set = [&]<class Value>(Value Field::*member) -> std::optional<QVariant> {
        if constexpr (std::is_same_v<Value, bool>)
            this->*member = text::isOneOf(typed, {"1", "true"});
        else if (std::is_integral_v<Value> && typed.trimmed().isEmpty())
            return {};
        else
            read(DatabaseColumn(name, typed), this->*member);
        // Returns the member and not the typed text, so that the database receives the same
        // converted and clamped value that the record now holds.
        return this->*member;
    };
    return std::visit(set, column->member);
}

QString ScreenFieldRecord::columnText(const QString& name) const
{
    // The property sheets ask for every row they show, so the columns are found by a table and not by a walk.
    static const auto byName = [] {
        // The pointers stay valid because the vector in plainColumns() is static and const. Names
        // are put in lower case here and at the lookup, so case does not matter, and an unknown
        // name gives a null pointer.
        QHash<QString, const Column*> names;
        for (const Column& column : plainColumns())
            names.insert(column.name.toLower(), &column);
        return names;
    }();
    const Column* column = byName.value(name.toLower());
    if (!column)
        return {};
    // The branches must be `if constexpr`, since QString::number() would not compile for a text
    // member.
    const auto show = [&]<class Value>(Value Field::*member) -> QString {
        if constexpr (std::is_same_v<Value, bool>)
            return this->*member ? QStringLiteral("True") : QStringLiteral("False");
        else if constexpr (std::is_same_v<Value, QString>)
            return this->*member;
        else
            return QString::number(this->*member);
    };
    return std::visit(show, column->member);
}

// The condition in forgetColumnsOfFieldsWithout() tests the same in SQL; the two must agree on
// which fields have no column.
bool ScreenFieldRecord::isTextWithoutColumn() const
{
    return Bool3 && text::same(ControlType, "text");
}
