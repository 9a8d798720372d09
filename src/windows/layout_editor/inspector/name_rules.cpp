/*
 * Decides whether a typed name, caption or colour may be stored for a screen field, and strips
 * names down to their legal characters. The text rules return a message, or an empty string when
 * nothing is wrong, while the uniqueness tests count rows of the layout memory through
 * noOtherRow(). No function keeps state, but a name should pass through ReplaceInvalidCharacters()
 * before columnNameProblem(), which does not look for illegal characters inside it.
 */
#include "windows/layout_editor/inspector/name_rules.h"

#include "core/db/schema/schema.h"
#include "core/db/session/session.h"
#include "core/modules.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "platform/base/formats/colors.h"
#include "platform/base/text.h"
#include "platform/sql/keywords.h"
#include "platform/sql/sqlite_database.h"

#include <string_view>

namespace inspector {

namespace {

// MySQL's limit for the name of a column or table, and of what a control name may carry.
constexpr int kLongestName = 64;

enum Key : char16_t { Backspace = 8, Tab = 9, Left = 28, Right = 29, ForwardDelete = 127 };

// Compares ASCII ranges instead of asking QChar::isLetter(), so a letter such as "é" is not legal.
bool isLegalCode(char16_t code)
{
    return (code >= u'0' && code <= u'9') || (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
           code == u'_';
}

// True when no other row than that of `guid` matches; `condition` binds its values before the GUID.
bool noOtherRow(const char* method, const QString& condition, QVariantList values, const QString& guid)
{
    // `condition` becomes part of the SQL text, so it must be fixed text with a ? for each value.
    // The GUID's ? comes last, which is why the GUID is appended to the values. Rows whose
    // compared column is NULL are not counted.
    const QString query =
        "SELECT COUNT(1) AS reccount FROM screen_fields WHERE " + condition + " AND lower(GUID) <> lower(?)";
    values << guid;
    try {
        return imDB::imTempTables->SelectValue(query, values).IntegerValue() == 0;
    } catch (const DatabaseException& error) {
        const char* separator = std::string_view(method) == "IsUniqueCaption" ? ", SQL : " : "; SQL : ";
        im::logError(QStringLiteral("[imSettingsListbox.%1] imTempTables.ErrorMessage: ").arg(method) + error.Message +
                     separator + query);
        return false;
    }
}

} // namespace

bool isLegalCHR(const QString& text)
{
    return !text.isEmpty() && isLegalCode(text.front().unicode());
}

bool isDigitOrLegalCharacter(const QString& key)
{
    if (key.isEmpty())
        return false;
    const char16_t code = key.front().unicode();
    return isLegalCode(code) || code == Backspace || code == Tab || code == Left || code == Right ||
           code == ForwardDelete;
}

QString ReplaceInvalidCharacters(const QString& text, const QString& ifNothingLeft)
{
    QString kept;
    // Blanks and signs inside the text go too: " Unit price-2 " becomes "Unitprice2". A leading
    // digit stays, so "2nd row" gives "2ndrow", which columnNameProblem() then refuses.
    for (const QChar each : text.trimmed())
        if (isLegalCode(each.unicode()))
            kept += each;
    return kept.isEmpty() ? ifNothingLeft : kept;
}

QString columnNameProblem(const QString& name)
{
    // Has to come first, because front() below needs at least one character.
    if (name.isEmpty())
        return QStringLiteral("A name cannot be empty.");
    if (name.size() > kLongestName)
        return QStringLiteral("A name can have at most %1 characters.").arg(kLongestName);
    if (name.front().isDigit())
        return QStringLiteral("A name must begin with a letter or \"_\".");
    if (sql::isReservedWord(name))
        return QStringLiteral("\"%1\" is a reserved word of SQL.").arg(name);
    return {};
}

QString fieldColumnNameProblem(const QString& name)
{
    if (imDB::isOrderKeyColumn(name))
        return imStrings::imDBUIOrderKeyNames();
    return columnNameProblem(name);
}

QString screenFieldNameProblem(const QString& name)
{
    if (name.size() > kLongestName)
        return QStringLiteral("A name can have at most %1 characters.").arg(kLongestName);
    return {};
}

QString colorTextProblem(const QString& text)
{
    // The second argument is an invalid colour, so a text that cannot be read does not pass as
    // some default colour.
    if (colors::fromText(text, QColor()).isValid())
        return {};
    return QStringLiteral("A colour is written &cRRGGBBAA or &hAARRGGBB, in hexadecimal digits.");
}

bool IsUniqueFieldName(const QString& name, const QString& guid)
{
    if (name.isEmpty() || guid.isEmpty())
        return false;
    return noOtherRow("IsUniqueFieldName", "lower(ScreenFieldName) = lower(?)", {name}, guid);
}

bool IsUniqueDBFieldName(const QString& name, const QString& tableName, const QString& guid)
{
    if (name.isEmpty() || tableName.isEmpty() || guid.isEmpty())
        return false;
    // Both conditions must hold in one row: two fields may share a column name as long as their
    // tables differ.
    return noOtherRow("IsUniqueDBFieldName", "lower(DBFieldName) = lower(?) AND lower(DBTableName) = lower(?)",
                      {name, tableName}, guid);
}

bool IsUniqueCaption(const QString& caption, const QString& guid, const QString& tableName)
{
    if (caption.isEmpty() || guid.isEmpty())
        return false;
    // ifnull lets a row without a table count as one with an empty table name; a plain comparison
    // with NULL would leave it out. An empty `tableName` is therefore not refused here, unlike in
    // IsUniqueDBFieldName().
    return noOtherRow("IsUniqueCaption", "Caption = ? AND ifnull(DBTableName, '') = ?", {caption, tableName}, guid);
}

QString getNewTableName(const QString& fieldType, const QString& moduleName, const QString& fieldName)
{
    const ModuleInfo* const module = moduleByWord(moduleName);
    if (!module)
        return {};
    if (text::same(fieldType, "integer"))
        return "code_" + module->code + "_" + fieldName.toLower();
    return module->table;
}

} // namespace inspector
