/*
 * Holds what connections of every kind share: the way a statement takes to the engine, plain
 * versions of the background reads, and the handling of transactions under a guard. A statement
 * passes admit first and then the engine's own run; only the rollback of RollbackTransaction goes
 * to run directly. The background reads here do their work at once on the calling thread and wrap
 * the finished rows in RowPages, so a connection that reads on another thread overrides them. At
 * the end are the SQL terms and the value by which a statement takes a long list of ids.
 */
#include "platform/sql/database.h"

#include "platform/base/exception.h"
#include "platform/base/page_buffer.h"
#include "platform/base/thread.h"
#include "platform/sql/quoting.h"

#include <algorithm>
#include <cstring>

namespace {

// The first numbers the outermost SchemaReadOnce of this thread and never goes back; the second
// counts those open now.
thread_local quint64 schemaLooks = 0;
thread_local int schemaLookDepth = 0;

} // namespace

SchemaReadOnce::SchemaReadOnce()
{
    // Only the outermost one takes a new number. The first on a thread gives 1, one nested in it
    // leaves 1, and the next after both have ended gives 2, so a mark kept under an old number is
    // not taken for a current one, and 0 stays free for "none".
    if (schemaLookDepth++ == 0)
        ++schemaLooks;
}

SchemaReadOnce::~SchemaReadOnce()
{
    --schemaLookDepth;
}

quint64 SchemaReadOnce::current()
{
    return schemaLookDepth > 0 ? schemaLooks : 0;
}

namespace {

// A statement that changes a table's definition, or which tables the names stand for.
bool changesADefinition(const QString& sql)
{
    const QStringView statement = QStringView(sql).trimmed();
    for (const char* word : {"CREATE", "DROP", "ALTER", "RENAME", "USE"}) {
        const qsizetype length = qsizetype(std::strlen(word));
        // The text must be longer than the word, which keeps both first() and the look at the next
        // character within it. That character must be a space: "create table t" counts, "CREATED"
        // does not.
        if (statement.size() > length &&
            statement.first(length).compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0 &&
            statement[length].isSpace())
            return true;
    }
    return false;
}

} // namespace

void Database::admit(const QString& sql)
{
    // Comes first, since the work that borrowed the connection may still be using it, and the
    // checks below read its state.
    awaitWorkBesideEvents();
    // After some failures, a full disk among them, the engine rolls back by itself. The guard's remaining statements
    // would then be stored one by one, as half of a change.
    if (m_openGuards > 0 && !InTransaction())
        throw DatabaseException("The transaction was rolled back after an earlier error.", 1);
    // Counted before the statement runs, so one that then fails counts as well; whoever compares
    // the count merely asks the engine again.
    if (changesADefinition(sql))
        ++m_definitionChanges;
    if (BeforeStatement)
        BeforeStatement(sql);
}

void Database::ExecuteSQL(const QString& sql, const QVariantList& values)
{
    // Runs as a query whose rows are dropped.
    SelectSQL(sql, values);
}

Ref<RowSet> Database::SelectSQL(const QString& sql, const QVariantList& values)
{
    admit(sql);
    return run(sql, values, {});
}

DatabaseColumn Database::SelectValue(const QString& sql, const QVariantList& values)
{
    return SelectSQL(sql, values)->ColumnAt(0);
}

void Database::ForEachRow(const QString& sql, const QVariantList& values, const RowVisitor& visit)
{
    admit(sql);
    run(sql, values, visit);
}

Ref<RowPages> Database::SelectInBackground(const QString& sql, const QVariantList& values)
{
    return RowPages::ofRows(SelectSQL(sql, values));
}

Ref<RowPages> Database::SelectArrangedInBackground(const QString& sql, std::shared_ptr<RowArrangement> arrangement,
                                                   const QVariantList& values)
{
    // The arrangement gets every row before the first page is handed on. A failure of the
    // statement is thrown from this call, not met later while the pages are read.
    sql::ArrangedPages arranged(std::move(arrangement));
    arranged.take(SelectSQL(sql, values));
    std::vector<Ref<RowSet>> pages;
    arranged.handOn([&](Ref<RowSet> page) {
        pages.push_back(std::move(page));
        return true;
    });
    return RowPages::ofPages(std::move(pages));
}

Ref<RowPages> Database::SelectRecordsInBackground(const QString& sql, int /*idColumn*/, const QString& rowOfId,
                                                  const QVariantList& values)
{
    // With `rowOfId`, `sql` is the query of the ids and `values` is not used.
    return rowOfId.isEmpty() ? SelectInBackground(sql, values) : SelectInBackgroundByIds(sql, rowOfId);
}

Ref<RowPages> Database::SelectInBackgroundByIds(const QString& ids, const QString& rowOfId)
{
    Ref<RowSet> rows;
    const auto inOrder = SelectSQL(ids);
    for (const RowSet& id : *inOrder) {
        // One statement for each id, each passing admit: 500 ids make 501 statements. An id whose
        // row is gone adds nothing.
        const auto ofId = SelectSQL(rowOfId, {id.ColumnAt(0).IntegerValue()});
        for (const RowSet& row : *ofId) {
            // The column names are known only from the first row, so a read that finds no row
            // gives a set without columns.
            if (!rows)
                rows = makeRef<RowSet>(row.ColumnNames());
            QVariantList values;
            for (int column = 0; column < row.ColumnCount(); ++column)
                values << row.ColumnAt(column).Value();
            rows->appendRow(values);
        }
    }
    return RowPages::ofRows(rows ? rows : makeRef<RowSet>());
}

bool Database::SortsEveryRow(const QString&, const QVariantList&)
{
    // The cautious answer for an engine that cannot tell.
    return true;
}

Ref<RowSet> Database::SelectDistinctValues(const QString& table, const QString& column)
{
    return SelectSQL(
        QString("SELECT DISTINCT %1 FROM %2 ORDER BY %1").arg(sql::identifier(column), sql::identifier(table)));
}

void Database::AddRow(const QString& table, const DatabaseRow& row)
{
    const auto identifiers = [](QStringList names, QChar separator) {
        for (QString& name : names)
            name = sql::identifier(name);
        return names.join(separator);
    };
    // Each part is quoted by itself: "db2.scripts" quoted whole would name one table with a dot in
    // its name. A table whose own name has a dot cannot be given here.
    const QString insert = "INSERT INTO " + identifiers(table.split(u'.'), u'.');
    // Without values the lists below would be empty, which SQLite does not accept.
    if (row.Values().isEmpty()) {
        ExecuteSQL(insert + " DEFAULT VALUES");
        return;
    }
    // Three values give "?,?,?". The values are bound in the order of the column names, so the row
    // must give both in the same order.
    const QString marks = QStringList(row.Values().size(), "?").join(u',');
    ExecuteSQL(insert + " (" + identifiers(row.ColumnNames(), u',') + ") VALUES (" + marks + u')', row.Values());
}

void Database::BeginTransaction()
{
    if (m_openGuards == 0)
        ExecuteSQL("BEGIN");
}

void Database::CommitTransaction()
{
    if (m_openGuards == 0)
        ExecuteSQL("COMMIT");
}

void Database::RollbackTransaction()
{
    // Goes past admit, which would refuse it or call BeforeStatement, and a rollback must not be
    // stopped by either.
    if (m_openGuards == 0)
        run("ROLLBACK", {}, {});
    else
        m_rollbackRequested = true;
}

QString sql::inIdList(const QString& column, int position)
{
    // A column "id" and position 2 give "id IN (SELECT value FROM id_list(?2))". The column goes
    // into the SQL as it is, so the caller quotes it where needed.
    return QString("%1 IN (SELECT value FROM id_list(?%2))").arg(column).arg(position);
}

QString sql::inIdListInAnyOrder(const QString& column, int position)
{
    return QString("%1 IN (SELECT value FROM id_list(?%2, 1))").arg(column).arg(position);
}

QString sql::rowInIdList(const QString& column, int position)
{
    return QString("in_id_list(%1, ?%2)").arg(column).arg(position);
}

// The copy of a long selection's ids is megabytes new to the program, whose first writes cost the system a fault each:
// on one thread, the value of half a million took a good part of what a Shift+click over them held the window for.
QByteArray sql::idListValue(const std::vector<qint64>& ids)
{
    constexpr size_t kIdsCopiedInParts = 100'000;
    const size_t parts = partsFor(ids.size(), kIdsCopiedInParts, 8);
    // The ids go out as raw 64-bit numbers in the machine's byte order, 8 bytes each, on this path
    // as on the other.
    if (parts == 1)
        return {reinterpret_cast<const char*>(ids.data()), qsizetype(ids.size() * sizeof(qint64))};
    QByteArray value(qsizetype(ids.size() * sizeof(qint64)), Qt::Uninitialized);
    // Taken once, before the threads start, so that they share a plain pointer and none of them
    // touches the QByteArray.
    char* const out = value.data();
    preferLargePages(out, size_t(value.size()));
    // Rounded up, so that the parts cover every id: 250,000 ids in 3 parts give 83,334, and the
    // last part copies 83,332.
    const size_t length = (ids.size() + parts - 1) / parts;
    runInParts(parts, [&](size_t part) {
        // Rounding up can leave the last parts nothing: 10 ids in 8 parts give a length of 2, and
        // parts 5 to 7 start and end at 10. The ranges do not overlap, so the threads need no
        // lock.
        const size_t from = std::min(part * length, ids.size());
        const size_t to = std::min(from + length, ids.size());
        std::memcpy(out + from * sizeof(qint64), ids.data() + from, (to - from) * sizeof(qint64));
    });
    return value;
}
