#include "model/records/record_statements.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "model/records/record_fields.h"
#include "platform/base/text.h"

namespace records {

QString codeText(const QString& codeTable, const QString& id)
{
    if (codeTable.isEmpty() || id.isEmpty())
        return {};
    const QString query = "SELECT Code FROM " + sqlName(imDB::prefix() + codeTable) + " WHERE id = ?";
    return imDB::imDatabase->SelectChecked(query, {id})->StringAt(0);
}

qint64 codeId(const QString& codeTable, const QString& code)
{
    imDBInterface& database = *imDB::imDatabase;
    const QString table = sqlName(imDB::prefix() + codeTable);
    const auto known = database.SelectChecked("SELECT id FROM " + table + " WHERE Code = ?", {code});
    if (known->RowCount() > 0)
        return known->ColumnAt(0).IntegerValue();
    database.ExecuteChecked("INSERT INTO " + table + " (Code) VALUES (?)", {code});
    return database.LastInsertID(table);
}

bool isIdList(const QString& ids)
{
    const auto isAllowed = [](QChar character) {
        return character == u',' || (character >= u'0' && character <= u'9');
    };
    return !ids.isEmpty() && std::ranges::all_of(ids, isAllowed) && !ids.startsWith(u',') && !ids.endsWith(u',') &&
           !ids.contains(",,");
}

void logStatement(const QString& source, const QString& statement)
{
    // Pictures and long lists of ids would swamp the log.
    constexpr int kKeptAtEachEnd = 2000;
    im::logEvent([&]() -> QString {
        const QString head = source + ", SQL : ";
        if (statement.size() <= 2 * kKeptAtEachEnd)
            return head + statement;
        return head + statement.left(kKeptAtEachEnd) + " [...] " + statement.right(kKeptAtEachEnd);
    });
}

bool reportSearchError(const DatabaseException& error)
{
    imLog::SystemMessage(imLog::kError, error.Message);
    im::msgMain(imStrings::imDB_ErrorSearchingDatabase() + " " + error.Message);
    return imDB::imHasNetworkConnection();
}

} // namespace records
