// Named values that scripts keep in the database, for all its users. Each is stored as text.
#include "core/db/backend.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/texts/texts.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/sql/row_set.h"
#include "platform/sql/transaction.h"
#include "windows/folders/progress.h"
#include "windows/script/functions/topics.h"

#include <utility>

namespace script {

namespace {

constexpr qint64 kUnreadable = -1;

// The table of the properties, for one call. It remembers its last statement for the report of a failure.
class PropertyTable {
public:
    // Empty if there is no such property. The name is never a pattern: "a_b" does not read "aXb".
    QString read(const QString& name)
    {
        const auto id = idOf(name);
        if (!id)
            return {};
        return select("SELECT PropertyValue FROM %1 WHERE id = ?", {*id})->ColumnAt(0).StringValue();
    }

    // A property keeps the type with which it was made.
    void write(const QString& name, const QString& value, const QString& type)
    {
        Transaction transaction(imDB::connection());
        if (const auto id = idOf(name))
            execute("UPDATE %1 SET PropertyValue = ? WHERE id = ?", {value, *id});
        else
            execute("INSERT INTO %1 (GUID, PropertyName, PropertyValue, PropertyType) VALUES (?, ?, ?, ?)",
                    {im::GetGUID(), name, value, type});
        transaction.commit();
    }

    // The reader's heading is fixed; the writer's is translated.
    void report(const Call& call, const DatabaseException& error, const QString& heading) const
    {
        call.logDatabaseError("imDatabase", error.Message, m_statement);
        im::imMessageBox(heading + im::nl2() + "[" + call.caller() + "] imDatabase.ErrorMessage: " + error.Message);
    }

private:
    // The names are compared here, because databases differ in the letters whose case they ignore. Where two differ
    // only in case, the one that is spelt as asked wins.
    std::optional<qint64> idOf(const QString& name)
    {
        std::optional<qint64> id;
        const auto rows = select("SELECT id, PropertyName FROM %1");
        for (const RowSet& row : *rows)
            if (const QString stored = row.StringAt(1); stored == name || (!id && text::same(stored, name)))
                id = row.ColumnAt(0).IntegerValue();
        return id;
    }

    const QString& statement(const QString& pattern)
    {
        return m_statement = pattern.arg(imDB::prefix() + "customproperties");
    }
    Ref<RowSet> select(const QString& pattern, const QVariantList& values = {})
    {
        return imDB::imDatabase->SelectChecked(statement(pattern), values);
    }
    void execute(const QString& pattern, const QVariantList& values)
    {
        imDB::imDatabase->ExecuteChecked(statement(pattern), values);
    }

    QString m_statement;
};

// Nothing after a database error.
std::optional<QString> load(const Call& call, const QString& name)
{
    PropertyTable table;
    try {
        return name.isEmpty() ? QString() : table.read(name);
    } catch (const DatabaseException& error) {
        table.report(call, error, "ERROR!");
        return {};
    }
}

bool store(const Call& call, const QString& name, const QString& value, const QString& type)
{
    if (name.trimmed().isEmpty())
        return false;
    if (!std::all_of(name.begin(), name.end(), [](QChar character) { return im::isAnsiOrLegalCharacter(character); })) {
        im::imMessageBox(arbStrings::This_is_not_a_valid_prop() + " : " + name);
        return false;
    }
    // A filing into a folder of this database, or another program's long write, keeps it from being changed: the write
    // would wait a second for it, and fail. The run is told once; each refused write is logged and returns false.
    if (const QString held = imProgress::WhatHoldsTheDatabase(); !held.isEmpty()) {
        const QString failure = "[" + call.caller() + "] " + held;
        call.log("ERROR  : " + held + ", Property : " + name);
        if (!std::exchange(call.context.toldOfDatabaseHold, true))
            im::imMessageBox(arbStrings::ERROR_2() + im::nl2() + failure);
        return false;
    }
    PropertyTable table;
    try {
        table.write(name, value, type);
        return true;
    } catch (const DatabaseException& error) {
        table.report(call, error, arbStrings::ERROR_2());
        return false;
    }
}

QString getText(const Call& call, const QString& name)
{
    return load(call, name).value_or(QString()).trimmed();
}

bool getBoolean(const Call& call, const QString& name)
{
    return text::same(load(call, name).value_or(QString()), "true");
}

double getDouble(const Call& call, const QString& name)
{
    const auto value = load(call, name);
    return value ? number::val(*value) : kUnreadable;
}

qint64 getInteger(const Call& call, const QString& name)
{
    const auto value = load(call, name);
    if (!value)
        return kUnreadable;
    bool isInteger = false;
    const qint64 integer = value->toLongLong(&isInteger);
    if (!isInteger && !value->isEmpty())
        throw InvalidArgumentException("The property " + name + " is not an integer: " + *value);
    return integer;
}

bool setText(const Call& call, const QString& name, const QString& value)
{
    return store(call, name, value, "Text");
}

bool setBoolean(const Call& call, const QString& name, bool value)
{
    return store(call, name, value ? "true" : "false", "Boolean");
}

bool setDouble(const Call& call, const QString& name, double value)
{
    return store(call, name, number::str(value), "Double");
}

bool setInteger(const Call& call, const QString& name, qint64 value)
{
    return store(call, name, QString::number(value), "Integer");
}

} // namespace

void offerProperties(WindowContext& context)
{
    context.offer("GetProperty", getText);
    context.offer("GetPropertyBool", getBoolean);
    context.offer("GetPropertyDouble", getDouble);
    context.offer("GetPropertyInt", getInteger);
    context.offer("SetProperty", setText);
    context.offer("SetPropertyBool", setBoolean);
    context.offer("SetPropertyDouble", setDouble);
    context.offer("SetPropertyInt", setInteger);
}

} // namespace script
