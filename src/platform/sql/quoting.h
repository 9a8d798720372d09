// The only two ways for outside text to become part of a statement, where it cannot be bound. The forms are understood
// by SQLite and by a MySQL session that runs with NO_BACKSLASH_ESCAPES.
#pragma once

#include <QString>

namespace sql {

// The inside of a text literal: O'Neil gives O''Neil.
QString escape(const QString& text);

// A whole text literal: O'Neil gives 'O''Neil'.
QString quote(const QString& text);

// One name of a table, column, index or trigger, in backticks. A dot is part of the name.
QString identifier(const QString& name);

} // namespace sql
