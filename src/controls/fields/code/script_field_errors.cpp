// The messages of the script compiler's error numbers, as the code field offers them to its owner.
#include "controls/fields/code/script_field.h"
#include "controls/fields/code/script_language.h"

QString RichScriptField::lookupErrorCode(qint64 code) const
{
    const QString text = ScriptLanguage::current ? ScriptLanguage::current->errorText(code) : QString();
    return text.isEmpty() ? QStringLiteral("Unknown error code.") : text;
}
