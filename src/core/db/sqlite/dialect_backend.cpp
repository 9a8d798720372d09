/*
 * Builds the SQL text and carries the error state for backends that speak SQLite's dialect.
 * Statements and transactions reach the database through connection(), which throws when nothing
 * is connected, while the methods that only build text look at imDB::imDBProps themselves and fall
 * back to plainer SQL. Ordering and searching first try what the connection offers, a collation,
 * sort keys, a search function or the search index, and otherwise use the column as it is or the
 * base class's version. The error state is one code and one message, where code 0 means no error.
 */
#include "core/db/sqlite/dialect_backend.h"

#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/sql/quoting.h"

#include <QRegularExpression>

namespace {

// Error() compares the code with 0, so an exception that carries no number needs a code other than
// 0.
constexpr qint64 kErrorWithoutCode = -1;

// Without a settings object the answer is false, so text is then ordered by the language.
bool keepsPlainOrder()
{
    return imDB::SUPRT && imDB::SUPRT->DoQuickSort;
}

// Empty where the connection has none.
QString languageCollation()
{
    const Database* database = imDB::imDBProps ? imDB::imDBProps->myDB.get() : nullptr;
    return database ? database->LanguageCollation() : QString();
}

} // namespace

void SQLiteDialectBackend::clearError()
{
    m_errorCode = 0;
    m_errorMessage.clear();
}

// An exception with number 19 is kept as 19, one with number 0 as -1, so Error() is true after
// either.
void SQLiteDialectBackend::recordError(const DatabaseException& error)
{
    m_errorCode = error.ErrorNumber != 0 ? error.ErrorNumber : kErrorWithoutCode;
    m_errorMessage = error.Message;
}

Database& SQLiteDialectBackend::connection()
{
    if (!imDB::imDBProps || !imDB::imDBProps->myDB || !imDB::imDBProps->myDB->IsConnected())
        throw DatabaseException(imStrings::imDBUINoConnection(), kErrorWithoutCode);
    return *imDB::imDBProps->myDB;
}

// Closing without a connection does nothing. connection() would throw here.
void SQLiteDialectBackend::Close()
{
    if (imDB::imDBProps && imDB::imDBProps->myDB)
        imDB::imDBProps->myDB->Close();
}

void SQLiteDialectBackend::BeginTransaction()
{
    checked(std::mem_fn(&Database::BeginTransaction));
}

void SQLiteDialectBackend::CommitTransaction()
{
    checked(std::mem_fn(&Database::CommitTransaction));
}

void SQLiteDialectBackend::RollbackTransaction()
{
    checked(std::mem_fn(&Database::RollbackTransaction));
}

// Begin, Commit and Rollback go through the virtual methods above, so a backend that overrides
// BeginTransaction changes Begin with it.
void SQLiteDialectBackend::Begin()
{
    plain([this] { BeginTransaction(); });
}

void SQLiteDialectBackend::Commit()
{
    plain([this] { CommitTransaction(); });
}

void SQLiteDialectBackend::Rollback()
{
    plain([this] { RollbackTransaction(); });
}

// The table name is ignored: the ID belongs to the connection, so it must be asked for before
// another insert runs there.
qint64 SQLiteDialectBackend::LastInsertID(const QString&)
{
    return plain([this] { return connection().LastRowID(); });
}

// Copies the base class's list row by row into a new set with the same columns, leaving out the
// search index's tables. Column 0 must hold the table name; it is compared without regard to case,
// as SQLite treats names.
Ref<RowSet> SQLiteDialectBackend::TablesChecked()
{
    const auto all = StatementBackend::TablesChecked();
    const QStringList own = imDB::searchIndexTables(imDB::Schema(connection(), imDB::prefix()));
    auto tables = makeRef<RowSet>(all->ColumnNames());
    for (const RowSet& row : *all) {
        if (!own.contains(row.StringAt(0), Qt::CaseInsensitive))
            tables->appendRowOf(row);
    }
    return tables;
}

QString SQLiteDialectBackend::SQLEscape(const QString& text) const
{
    return sql::escape(text);
}

// A bare literal is a number and goes unquoted, so it must be nothing else.
QString SQLiteDialectBackend::EditLiteral(const QString& value, const QString&, bool bare) const
{
    // Quoted text keeps its outer spaces; only the bare form is trimmed.
    if (!bare)
        return sql::quote(value);
    // Accepts "12", "-3.5", "5.", ".5" and "1e3". "1,5", "0x10" and "1 2" do not match and throw
    // below.
    static const QRegularExpression number(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return "NULL";
    if (!number.match(trimmed).hasMatch())
        throw DatabaseException("\"" + value + "\" is not a number.");
    return trimmed;
}

QString SQLiteDialectBackend::PrepareSearch(const QString& text) const
{
    return imDB::SafeSQLSearch(text);
}

// A server that speaks SQLite's SQL knows no collation of ours, and its text keeps the engine's plain order.
QString SQLiteDialectBackend::OrderedText(const QString& column) const
{
    // With a collation named X, the column LastName becomes "LastName COLLATE X"; with plain order
    // or no collation it stays "LastName".
    const QString collation = keepsPlainOrder() ? QString() : languageCollation();
    return collation.isEmpty() ? column : column + " COLLATE " + collation;
}

QString SQLiteDialectBackend::OrderedTexts(const QString& table, const QStringList& columns) const
{
    Database* database = imDB::imDBProps ? imDB::imDBProps->myDB.get() : nullptr;
    // Keys are asked for only where the language order is wanted and the connection has a key
    // function. An empty answer from keyedOrder, like an exception, leads to the base class's
    // order at the end.
    if (!keepsPlainOrder() && database && database->IsConnected() && !database->LanguageKeyFunction().isEmpty()) {
        try {
            const QStringList keys = imDB::Schema(*database, imDB::prefix()).keyedOrder(table, columns);
            if (!keys.isEmpty())
                return keys.join(", ");
        } catch (const DatabaseException& error) {
            // The collation gives the same order.
            im::logError("[" + m_className + ".OrderedTexts] " + error.Message);
        }
    }
    return StatementBackend::OrderedTexts(table, columns);
}

// True only when the language order is wanted but the connection has no collation to give it; rows
// then come in the engine's order and the caller has to sort them.
bool SQLiteDialectBackend::LeavesLanguageOrderToTheCaller() const
{
    return !keepsPlainOrder() && languageCollation().isEmpty();
}

// The leading space lets the clause be appended directly to a statement.
QString SQLiteDialectBackend::AddressOrder() const
{
    return " ORDER BY " + OrderedTexts("addresses", {"LastName", "FirstName"});
}

QString SQLiteDialectBackend::LinkOrder() const
{
    return " ORDER BY " + OrderedText("Linkbox");
}

// The pattern is put between the quotes unchanged, so its own quotes must already be doubled, as
// PrepareSearch is there to do.
QString SQLiteDialectBackend::SearchPredicate(const QString& column, const QString& preparedPattern) const
{
    return column + " Like '" + preparedPattern + "'";
}

QString SQLiteDialectBackend::SearchPredicateOfColumns(const QString& table, const QStringList& columns,
                                                       const QString& preparedPattern) const
{
    // The engine takes at most 127 arguments for a function, the pattern among them.
    constexpr qsizetype kColumnsPerCall = 100;
    Database* database = imDB::imDBProps ? imDB::imDBProps->myDB.get() : nullptr;
    const QString function = database && database->IsConnected() ? database->LikeAnyFunction() : QString();
    // With fewer than two columns there is nothing to combine in one call.
    if (function.isEmpty() || columns.size() < 2)
        return StatementBackend::SearchPredicateOfColumns(table, columns, preparedPattern);
    QStringList calls;
    // 250 columns give three calls, with 100, 100 and 50 columns; mid() stops at the end of the
    // list by itself.
    for (qsizetype from = 0; from < columns.size(); from += kColumnsPerCall)
        calls << function + "('" + preparedPattern + "', " + columns.mid(from, kColumnsPerCall).join(", ") + ")";
    QString candidates;
    if (!table.isEmpty()) {
        try {
            // The index gets the search text itself and not an SQL literal, so the doubled quotes
            // are undone: O''Brien becomes O'Brien.
            candidates = imDB::searchIndexCandidates(imDB::Schema(*database, imDB::prefix()), table, columns,
                                                     QString(preparedPattern).replace(u"''"_qs, u"'"_qs));
        } catch (const DatabaseException& error) {
            // Every record is looked into.
            im::logError("[" + m_className + ".SearchPredicateOfColumns] " + error.Message);
        }
    }
    if (candidates.isEmpty())
        return calls.join(" OR ");
    // AND binds tighter than OR. Without the inner parentheses, the second and later calls would
    // be tested on records outside the candidates too.
    return "(" + candidates + " AND (" + calls.join(" OR ") + "))";
}
