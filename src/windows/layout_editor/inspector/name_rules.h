// The rules that keep the names of a screen field usable: its screen field name becomes a control name, its database
// field name and table name become names of SQL columns and tables, and its caption stands beside it on the screen.
// The uniqueness tests run against the layout memory (screen_fields of imDB::imTempTables), which holds every field
// of the layout being edited, of all modules and both windows; the field's own row, known by its GUID, never counts.
#pragma once

#include <QString>

namespace inspector {

// A letter of A to Z or a to z, a digit or "_": the first character of `text` may stand in a name.
bool isLegalCHR(const QString& text);
// The same, or one of the editing keys of a name cell: backspace, tab, the left and right arrows and forward delete.
bool isDigitOrLegalCharacter(const QString& key);
// Keeps the legal characters of the trimmed text; `ifNothingLeft` when none is left.
QString ReplaceInvalidCharacters(const QString& text, const QString& ifNothingLeft);

// Why a cleaned name cannot be a column or table name (empty, too long, begins with a digit, a reserved word of SQL),
// or empty when it can.
QString columnNameProblem(const QString& name);
// As columnNameProblem() for the column of a field, which may not take a name that the program keeps for its own
// columns.
QString fieldColumnNameProblem(const QString& name);
// Why a whole screen field name cannot stand (too long), or empty.
QString screenFieldNameProblem(const QString& name);
// Why a text is no colour text ("&cRRGGBB", "&cRRGGBBAA" or "&hAARRGGBB"), or empty.
QString colorTextProblem(const QString& text);

// Names compare ignoring case, as the databases and the program's own lookups do; captions compare exactly. Empty input
// and a query that fails count as duplicates (the failure is logged).
bool IsUniqueFieldName(const QString& name, const QString& guid);
bool IsUniqueDBFieldName(const QString& name, const QString& tableName, const QString& guid);
bool IsUniqueCaption(const QString& caption, const QString& guid, const QString& tableName);

// The table of a combo box: for an "integer" field the code table of its module and column ("code_adr_status"), else
// its module's table ("addresses"); empty for a module name that is none of the six.
QString getNewTableName(const QString& fieldType, const QString& moduleName, const QString& fieldName);

} // namespace inspector
