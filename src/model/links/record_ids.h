// Ids travel as text. These are the checks that stand between such a text and a statement.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct PositiveBounds;

namespace recordIds {

// 0 unless the text is only digits and names a positive number.
qint64 parse(const QString& id);
// Puts positive numbers in ascending order, each once, and leaves out the others. `known`, where given, are their
// bounds, as a pass that read them learnt them, which spares a pass over them here.
void ascendingOnce(std::vector<qint64>& numbers, const PositiveBounds* known = nullptr);
// The condition that `column` holds one of the ids joined by ",". Throws DatabaseException if there is none, or
// anything else. The ids are taken in ascending order and each once, and a long run of consecutive ids is one range,
// so that a whole table's ids make a short statement.
QString sqlCondition(const QString& column, const QString& ids);
// The same condition, written at the end of `statement`: a statement about a long selection spread over the table
// holds its list of ids once, where each text made on the way to it would copy the list again.
void appendSqlCondition(QString& statement, const QString& column, const QString& ids);
// The text of these ids, ascending and each once, kept as the last ids read, so that the statements about the same
// records take them without reading the text again. Ids that are not positive are left out. `known`: as for
// ascendingOnce().
QString joined(std::vector<qint64> ids, const PositiveBounds* known = nullptr);
// The ids as the value of sql::inIdList, ascending and each once; empty for what sqlCondition() refuses, and for a text
// whose ids the engine would not read as these numbers, and where the condition is ranges and a short list. A statement
// about a long selection spread over the table that takes them so is short, and is prepared without parsing each id.
// Throws nothing.
QByteArray listValue(const QString& ids);
// Throws the DatabaseException with which sqlCondition() refuses these ids, if it does.
void check(const QString& ids);
// How many different records they name; 0 for what sqlCondition() refuses, as no ids at all, without throwing.
qsizetype distinctCount(const QString& ids);
// The last ids read are kept for the next statement about the same records; this lets them go unless they are `ids`,
// as once the records that they name are no longer selected.
void keepOnly(const QString& ids);

} // namespace recordIds
