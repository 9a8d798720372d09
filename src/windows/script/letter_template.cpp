/*
 * Fills RTF letter templates and looks up the values for them. fillLetter copies the template and
 * puts a value in place of each name in angle brackets, escaped so that it cannot be taken for RTF
 * commands. It gets the values from a function that its caller passes, so it needs no database
 * itself. letterValue finds such a value from a field name and a record's id: the name gives the
 * module and, by way of screen_fields, the column to read.
 */
#include "windows/script/letter_template.h"

#include "core/db/backend.h"
#include "core/db/session/session.h"
#include "core/util/logging.h"
#include "core/util/text_helpers.h"
#include "platform/base/text.h"
#include "platform/sql/quoting.h"
#include "platform/sql/sqlite_database.h"

namespace script {

namespace {

// A backslash before a line end starts a new paragraph in RTF. The space after \tab ends the
// command and is not shown.
QByteArray rtfOf(QChar character)
{
    switch (character.unicode()) {
    case u'\n': return "\\\n";
    case u'\t': return "\\tab ";
    case u'\\': return "\\\\";
    case u'{': return "\\{";
    case u'}': return "\\}";
    default: break;
    }
    if (character >= u' ' && character <= u'~')
        return QByteArray(1, character.toLatin1());
    return "\\u" + QByteArray::number(qint16(character.unicode())) + "?";
}

QByteArray rtfOf(const QString& value)
{
    QByteArray rtf;
    // Line ends are made alike first, so that a Windows line end gives one new paragraph.
    for (const QChar character : text::replaceLineEndings(value, "\n"))
        rtf += rtfOf(character);
    // The template may have announced another number of stand-in characters than our one "?".
    return rtf.contains("\\u") ? "{\\uc1 " + rtf + "}" : rtf;
}

// The module whose code stands between underscores in the name. If several would fit, the first in
// the list wins.
const ModuleInfo* moduleOfField(const QString& name)
{
    for (const ModuleInfo& module : modules())
        if (text::contains(name, "_" + module.code + "_"))
            return &module;
    return nullptr;
}

} // namespace

QByteArray fillLetter(const QByteArray& letterTemplate, const std::function<QString(const QString&)>& valueOf)
{
    QByteArray letter;
    for (qsizetype position = 0;;) {
        // A "<" without a ">" after it is no field, so the rest of the template is copied
        // unchanged.
        const qsizetype open = letterTemplate.indexOf('<', position);
        const qsizetype close = open < 0 ? -1 : letterTemplate.indexOf('>', open);
        if (close < 0)
            return letter + letterTemplate.mid(position);

        letter += letterTemplate.mid(position, open - position);
        const QString name = QString::fromUtf8(letterTemplate.mid(open + 1, close - open - 1));
        // <EOF> ends the letter here; neither it nor what follows is copied.
        if (text::same(name, "EOF"))
            return letter;
        // A field reaches from the first "<" to the next ">", so a further "<" may be within it:
        // "<< Name>" asks for "Name".
        letter += rtfOf(valueOf(QString(name).remove(u'<').trimmed()));
        position = close + 1;
    }
}

QString letterValue(const QString& fieldName, qint64 id)
{
    // Without a module or a saved record there is nothing to read, and the letter gets an empty
    // text.
    const ModuleInfo* module = moduleOfField(fieldName);
    if (!module || id <= 0)
        return {};
    // Both are set anew before the second query, so that the log names the database and the
    // statement that failed.
    QString source = "imTempTables";
    QString query = "SELECT DBFieldName FROM screen_fields WHERE ScreenFieldName = ?";
    try {
        const QString column = imDB::imTempTables->SelectValue(query, {fieldName}).StringValue();
        if (column.isEmpty())
            return {};
        source = "imDatabase";
        // A column name cannot be a bound parameter, so it is quoted as an identifier; the id is
        // bound.
        query = "SELECT " + sql::identifier(column) + " FROM " + imDB::prefix() + module->table + " WHERE id = ?";
        return imDB::imDatabase->SelectChecked(query, {id})->ColumnAt(0).StringValue();
    } catch (const DatabaseException& error) {
        im::logError("[ContentGrabber.getFieldRows] " + source + ".ErrorMessage: " + error.Message + im::nl2() + query);
        return {};
    }
}

} // namespace script
