// A script's own SQL, which runs as it is, with the rights of the connection. A database error comes back as text.
#include "controls/dialogs/table_windows.h"
#include "core/db/backend.h"
#include "core/db/schema/schema.h"
#include "core/db/schema/search_index.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "core/db/session/sql_text.h"
#include "core/texts/texts.h"
#include "core/util/date_helpers.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/formats/dates.h"
#include "platform/sql/sqlite_database.h"
#include "platform/sql/transaction.h"
#include "windows/folders/progress.h"
#include "windows/script/functions/topics.h"

#include <optional>

namespace script {

namespace {

QString joinedCells(const RowSet& row, const QString& separator)
{
    QStringList cells;
    for (int column = 0; column < row.ColumnCount(); ++column)
        cells << row.StringAt(column);
    return cells.join(separator);
}

QStringList selectSeparated(const Call& call, const QString& query, const QString& separator)
{
    if (query.isEmpty())
        return {};
    try {
        const auto rows = imDB::imDBProps->SelectUsersRows(query);
        QStringList lines;
        for (const RowSet& row : *rows)
            lines << joinedCells(row, separator.isEmpty() ? QString(",") : separator);
        return lines;
    } catch (const DatabaseException& error) {
        const QString failure = arbStrings::ERROR() + " : " + error.Message + im::nl2() + query;
        call.log(failure);
        return {failure};
    }
}

QStringList selectWithCommas(const Call& call, const QString& query)
{
    return selectSeparated(call, query, ",");
}

// Whether the connection mended what the statements failed for, outside any transaction.
bool mended(Database& connection, const DatabaseException& failure)
{
    if (!connection.MendsFailure || connection.InTransaction())
        return false;
    try {
        return connection.MendsFailure(failure);
    } catch (const DatabaseException&) {
        return false;
    }
}

// All statements of the text take effect, or none.
QString execute(const Call& call, const QString& statements)
{
    if (statements.isEmpty())
        return {};
    // A filing into a folder of this database, or another program's long write, keeps it from being changed: the
    // statements would wait a second for it, and fail.
    if (const QString held = imProgress::WhatHoldsTheDatabase(); !held.isEmpty()) {
        const QString failure = "ERROR  : " + held;
        call.log(failure + ", SQL : " + statements);
        return "[" + call.caller() + "] " + failure;
    }
    Database& connection = imDB::connection();
    auto* local = dynamic_cast<SQLiteDatabase*>(&connection);
    if (local)
        imDB::searchIndexByHandBeginning(imDB::Schema(connection, imDB::prefix()));
    // A table that the file's own triggers write, which another program dropped or replaced, fails the statements
    // that fire them: once it is mended they run once more, as every other write of the user's does.
    for (bool mayMend = true;; mayMend = false) {
        std::optional<Transaction> transaction;
        try {
            transaction.emplace(connection);
            if (local)
                local->ExecuteScript(statements);
            else
                imDB::imDatabase->ExecuteChecked(statements);
            transaction->commit();
            if (local)
                imDB::searchIndexNamedByHand(imDB::Schema(connection, imDB::prefix()), statements);
            return {};
        } catch (const DatabaseException& error) {
            // A rollback that fails is told, and the script still gets the first failure.
            const bool rolledBack = !transaction || transaction->rollback();
            if (rolledBack && mayMend && mended(connection, error))
                continue;
            call.log("ERROR  : " + error.Message + ", SQL : " + statements);
            if (!rolledBack)
                call.log("ROLLBACK : " + transaction->rollbackError());
            return "[" + call.caller() + "] ERROR  : " + error.Message;
        }
    }
}

QString showTitledResult(const Call& call, const QString& query, const QString& title)
{
    if (query.isEmpty())
        return arbStrings::ERROR_SQL_String_is_mi();
    try {
        const auto viewer = makeWindow<WindowRecordsetViewer>(imDB::imDBProps->SelectUsersRows(query));
        if (!title.isEmpty()) {
            viewer->SetTitle(title);
            viewer->lblTitle->SetText(title);
        }
        viewer->Show();
        return {};
    } catch (const DatabaseException& error) {
        const QString failure = "ERROR : " + error.Message + ", SQL : " + query;
        call.log(failure);
        return "[" + call.caller() + "] " + failure;
    }
}

QString showResult(const Call& call, const QString& query)
{
    return query.isEmpty() ? QString("ERROR : SQL String is missing") : showTitledResult(call, query, {});
}

// "YYMMDD" as a date of the current century.
QString sqlDate(const QString& digits)
{
    if (digits.isEmpty())
        return {};
    const QString century = QString::number(dates::now().date().year() / 100);
    const QString day = century + digits.left(2) + "-" + digits.mid(2, 2) + "-" + digits.mid(4);
    if (im::imControlDateFromSQL(day + " 00:00:00", false).isValid())
        return day;
    im::imMessageBox("GetSQLDate: Invalid date. Expected YYMMDD.");
    return {};
}

} // namespace

void offerSql(WindowContext& context)
{
    context.offer("SQLSelect", selectWithCommas);
    context.offer("SQLSelect", selectSeparated);
    context.offer("SQLExecute", execute);
    context.bind("GetPrefix", imDB::prefix);
    if (!context.isMain())
        return;

    context.bind("GetSafeSQL", imDB::SafeSQL);
    context.bind("GetSQLDate", sqlDate);
    context.offer("ShowWindowSQL", showResult);
    context.offer("ShowWindowSQL", showTitledResult);
}

} // namespace script
