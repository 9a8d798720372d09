#include "windows/script/function_names.h"

#include "controls/fields/code/script_language.h"
#include "platform/base/text.h"
#include "windows/script/compiler_messages.h"
#include "windows/script/window_context.h"

#include <QSet>

namespace imScripting {

namespace {

// Functions that scripts may call but that the editor neither colours nor offers: the count of the names below, the
// letters for a selection, and the name of the field or event whose script runs.
constexpr const char* kNotAdvertised[] = {"CountUDF", "RunTemplateC", "imNameOwner"};

} // namespace

const QStringList& UDF()
{
    // The names of the functions that the two windows bind for their scripts: binding one is all that adding it to
    // the editor takes.
    static const QStringList names = [] {
        QStringList all;
        QSet<QString> keys;
        for (const auto& notAdvertised : kNotAdvertised)
            keys << text::key(notAdvertised);
        for (const script::Window window : {script::Window::main, script::Window::link}) {
            const script::WindowContext context(window, {});
            for (const QString& name : context.boundNames()) {
                if (const QString key = text::key(name); !keys.contains(key)) {
                    keys << key;
                    all << name;
                }
            }
        }
        return all;
    }();
    return names;
}

bool isUDF_KEYWORD(const QString& word)
{
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (const QString& name : UDF())
            all << text::key(name);
        return all;
    }();
    return keys.contains(text::key(word));
}

} // namespace imScripting

namespace {

class EngineLanguage : public ScriptLanguage {
public:
    const QStringList& functionNames() const override { return imScripting::UDF(); }
    QColor functionColor() const override { return imScripting::udfColor; }
    QString errorText(qint64 code) const override { return imScripting::ErrorCodeToString(code); }
};

} // namespace

void installScriptLanguage()
{
    static EngineLanguage language;
    ScriptLanguage::current.set(&language);
}
