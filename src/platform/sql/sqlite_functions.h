// Functions of our own that every connection has, in place of the engine's. For use inside this folder only.
#pragma once

#include "platform/sql/sqlite_engine.h"

#include <QByteArrayView>

#include <atomic>

namespace sql {

// LIKE that ignores the case of every script, not of ASCII letters alone, so that a search for "müller" finds
// "Müller" and one for "ωμέγα" finds "ΩΜΈΓΑ".
inline constexpr char kLanguageCollation[] = "LANGUAGE";
inline constexpr char kListCollation[] = "LISTED";
// The table-valued function of sql::inIdList, and the function of sql::rowInIdList.
inline constexpr char kIdList[] = "id_list";
inline constexpr char kInIdList[] = "in_id_list";
inline constexpr char kLanguageKey[] = "language_key";
inline constexpr char kListedKey[] = "listed_key";
inline constexpr char kLikeAny[] = "like_any";

// And like_any(pattern, value...), the LIKE of several values in one call (Database::LikeAnyFunction); the collation
// LANGUAGE, the order of the user's language (text::LanguageOrder); the collation LISTED, case-folded
// texts by their UTF-16 units (text::key); the functions list_text and list_truth, which give a stored value's text
// and truth as a row read from the engine does (DatabaseColumn), list_format(value, pattern), its text as an amount
// formatted by the pattern in the locale, and list_number(value) and list_number(value, pattern), the number that a
// list reads in the cell of that text or amount (number::parseStrict), or where there is none a blob that sorts after
// every number and as the texts compare: with them a long list is read in the order that its own sort would give it.
// And id_list(ids), the table of the ids of sql::idListValue, one in each row's column `value`, as given, or with
// id_list(ids, 1) in ascending order; in_id_list(id, ids), whether the id is one of them. And language_key(value), the
// bytes whose plain order is the order of LANGUAGE (text::LanguageOrder::key), and listed_key(value), those of LISTED,
// for a column that keeps that order where every engine can index it. And search_runs(value) and
// search_digest(value...), the search index's terms of a text and its digest of a record (search_runs.h).
void addFunctions(const Engine& engine, sqlite3* handle);

// From then on, while `givingUp` is set, the collations of `handle` find every text equal to every other: a sort under
// way, which the engine cannot interrupt before its part in memory is in order, then puts that part in an order of no
// use, by the terms after its texts alone, in a fraction of the time. For a reader whose statement is to end unread
// once it is asked to let go of the file. Before any statement of the connection's runs.
void collationsGiveUpWhile(const Engine& engine, sqlite3* handle, const std::atomic<bool>& givingUp);

// The matching itself: "%" stands for any text, "_" for one character, and `escape`, unless it is 0, makes the
// character after it stand for itself.
bool matchesLike(QByteArrayView pattern, QByteArrayView text, char32_t escape = 0);

} // namespace sql
