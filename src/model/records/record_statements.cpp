#include "model/records/record_statements.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/db/session/session_helpers.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "model/records/record_fields.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"

namespace records {

QString codeText(const QString& codeTable, const QString& id, const QString& controller)
{
    if (codeTable.isEmpty() || id.isEmpty())
        return {};
    const QString query = "SELECT Code FROM " + sqlName(imDB::prefix() + codeTable) + " WHERE id = ?";
    try {
        return imDB::imDatabase->SelectChecked(query, {id})->StringAt(0);
    } catch (const DatabaseException& error) {
        im::logError("[" + controller + ".RetrieveCode] " + error.Message + " : " + query);
        return {};
    }
}

qint64 codeId(const QString& codeTable, const QString& code, const QString& logSource)
{
    if (codeTable.isEmpty() || code.isEmpty())
        return 0;
    imDBInterface& database = *imDB::imDatabase;
    const QString table = sqlName(imDB::prefix() + codeTable);
    QString statement = "SELECT id FROM " + table + " WHERE Code = ?";
    try {
        const auto known = database.SelectChecked(statement, {code});
        if (known->RowCount() > 0)
            return known->ColumnAt(0).IntegerValue();
        statement = "INSERT INTO " + table + " (Code) VALUES (?)";
        database.ExecuteChecked(statement, {code});
        return database.LastInsertID(table);
    } catch (const DatabaseException& error) {
        im::logError(logSource + " " + error.Message + " : " + statement);
        throw;
    }
}

bool isIdList(const QString& ids)
{
    const auto isDigit = [](QChar character) { return character >= u'0' && character <= u'9'; };
    if (ids.isEmpty())
        return false;
    // Each id is digits, after a minus sign for one below zero, which a script's own INSERT may give a record.
    for (const QStringView id : QStringView(ids).tokenize(u',')) {
        const QStringView digits = id.startsWith(u'-') ? id.mid(1) : id;
        if (digits.isEmpty() || !std::ranges::all_of(digits, isDigit))
            return false;
    }
    return true;
}

QString shortenedStatement(const QString& statement)
{
    // Pictures and long lists of ids would swamp the log.
    constexpr int kKeptAtEachEnd = 2000;
    if (statement.size() <= 2 * kKeptAtEachEnd)
        return statement;
    return statement.left(kKeptAtEachEnd) + " [...] " + statement.right(kKeptAtEachEnd);
}

void logStatement(const QString& source, const QString& statement)
{
    im::logEvent([&] { return source + ", SQL : " + shortenedStatement(statement); });
}

void logFailedStatement(const QString& source, const QString& modul, const QString& error, const QString& statement)
{
    im::logError(source + " " + error);
    im::logError(source + " " + modul + ", SQL : " + shortenedStatement(statement));
}

bool reportSearchError(const DatabaseException& error, int rowsShown)
{
    imLog::SystemMessage(imLog::kError, error.Message);
    // A server that no longer answers cuts off every list that reads from it, the module's and a linked one alike: the
    // end of the session says so, once, and the lists' own messages would only come before it.
    if (imDB::lostTheServer(error) || imDB::layoutChangedElsewhere(error))
        return false;
    // As imDB::imHasNetworkConnection, but not at once: a list that fills reports from among its pages, and the
    // session's end closes its window. Not for a later session either.
    if (!im::CheckServerConnection()) {
        postToMainThread([session = imDB::imDatabase.get()] {
            if (imDB::imDatabase.get() == session)
                imDB::imQuitIfNotConnected();
        });
        return false;
    }
    QString message = imStrings::imDB_ErrorSearchingDatabase() + " " + error.Message;
    if (rowsShown > 0)
        message += im::nl2() + imStrings::imDB_ListIncomplete().replace("{count}", QString::number(rowsShown));
    im::msgMain(message);
    return true;
}

} // namespace records
