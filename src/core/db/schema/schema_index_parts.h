// What the sources of the indexes share: the steps and messages of their failures, the marks and the reading of the
// indexes in the program's own orders, and the names of a kept sort that the terms in the language's order read too.
#pragma once

#include "core/db/schema/schema.h"

namespace imDB {

constexpr char kCreateFailed[] = "Create Index failed: ";
constexpr char kDropFailed[] = "Drop Index failed: ";
constexpr char kListFailed[] = "Error retrieving list of indexes : ";
constexpr char kIndexStep[] = "DoCreateIndex";

// What a failure begins with: the index's name (without the prefix, but as the catalogue gives it for a drop) and a
// line break.
QString failed(const char* what, const QString& name);
QString dropStatement(const Schema::Index& index);
QString quotedList(const QStringList& names, const QString& before = {}, const QString& after = {});

// So many rows that another program wrote are keyed before a read in the language's order, in tens of milliseconds;
// more wait for the upkeep behind the window, and the collation gives the order meanwhile.
constexpr qint64 kFewWaitingRows = 5'000;

// The marks of the ordered and the kept indexes: so many hexadecimal digits of a hash.
constexpr int kMarkLength = 8;

// Whether `name` is `stem` and then nothing but a mark, as the names of the ordered and the kept indexes are.
bool isStemAndMark(const QString& name, const QString& stem);
// The terms of an index's statement as the catalogue keeps it: what lies between the parenthesis after the table's
// name, which holds none, and the one that closes it, before a condition, where the index has one.
QString termsOf(const QString& statement);
// Whether an index's terms order by the collations or functions that only the program's connections have
// (platform/sql/sqlite_functions.h), as those of the ordered and the kept indexes always do. Another program's engine
// cannot make such an index, so one that has such a name but none of them is somebody else's (a field's own index on
// a column called "kept_0badcafe", say, or one added by hand), and is left alone.
bool ordersAsTheProgram(const QString& statement, const Database& database);

constexpr char kKeptKeyColumn[] = "order_kept";
QString keptIndexStem(const QString& table);
// The expression of a kept sort's key, whose plain order is that of `term`: a text in one of the program's collations
// as the bytes of that collation's key function, a number as it is (list_number gives a number, or a blob of a text,
// which comes after every number).
QString keptKeyOf(const QString& term, const Database& database);
QString keptKeyWaits();
QString keptTrigger(const QString& table, const QString& event);

} // namespace imDB
