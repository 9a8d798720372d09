// Small services that the statements for records and for links share. Tables are named without the prefix.
#pragma once

#include <QString>

class DatabaseException;

namespace records {

// The Code of a row of a code table; empty if there is none, or if it cannot be read, which is logged under the name
// of the controller ("imUI_ToSQL") whose screen asks.
QString codeText(const QString& codeTable, const QString& id, const QString& controller);
// The id of a code, which is added if the table lacks it; 0, without a query, for an empty code or a field that names
// no code table. Throws DatabaseException, which is logged under `logSource` with the statement.
qint64 codeId(const QString& codeTable, const QString& code,
              const QString& logSource = QStringLiteral("[imSQL.RetrieveIDfromCodeTable]"));

// Whether the text is decimal ids, each perhaps after a minus sign, joined by commas, and so may stand in an IN list.
bool isIdList(const QString& ids);

// Logs `source` + ", SQL : " + the statement as an event, without the middle of a very long one.
void logStatement(const QString& source, const QString& statement);
// The statement as a log entry shows it: without the middle of a very long one.
QString shortenedStatement(const QString& statement);
// The two error entries of a statement that the database refused: `source` and its message, then `source`, the
// module's word and the statement.
void logFailedStatement(const QString& source, const QString& modul, const QString& error, const QString& statement);
// Logs a failed query for a list or a screen, shows it, and gives imDB::imHasNetworkConnection(). A list that failed
// after `rowsShown` of its rows had come says that it shows only those, so that nobody takes them for all. A failure
// of a server that no longer answers the session (imDB::lostTheServer), or a host that cannot be found, is not shown:
// the session ends (imDB::imQuitIfNotConnected) once the caller has returned, and its message tells the user, once
// however many lists meet it, and none once the session has closed its database. Nor is one of a layout that another
// member changed meanwhile (imDB::layoutChangedElsewhere), after which the program starts again with it.
bool reportSearchError(const DatabaseException& error, int rowsShown = 0);

} // namespace records
