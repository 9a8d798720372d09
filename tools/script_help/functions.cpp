/*
 * Collects the script functions that the contexts of both windows bind, and holds the rows of the
 * reference page against them. The constructor of the table fills a list of overloads, which
 * entryOf then searches for each form written in a row, taking types from the overload and
 * parameter names from the page. A match sets a flag on the overload, and undocumented reads these
 * flags, so it tells something only after the last row has been read. Declarations and examples
 * are made from the resulting forms alone, without the table.
 */
#include "functions.h"

#include "windows/script/window_context.h"

#include <QRegularExpression>

#include <algorithm>

namespace help {

namespace {

// The order counts, since the constructor picks index 0 for the main window and 1 for the link
// window. The words are also compared with the window cell of a row, and entryOf spells them out
// again for "both".
const char* const kWindows[] = {"main", "link"};

QString typeName(ScriptType type)
{
    switch (type) {
    case ScriptType::None: return {};
    case ScriptType::Boolean: return "Boolean";
    case ScriptType::Integer:
    case ScriptType::IntegerByRef: return "Integer";
    case ScriptType::Double: return "Double";
    case ScriptType::String: return "String";
    case ScriptType::StringArray: return "String()";
    case ScriptType::Color: return "Color";
    case ScriptType::AnyText: return "Variant";
    }
    return {};
}

// What the page writes in the result column for each type.
QString documentedResult(ScriptType type)
{
    // Only the two text types differ from their declared names: a String result must be written as
    // "Text" in the page, while an Integer result stays "Integer".
    switch (type) {
    case ScriptType::None: return {};
    case ScriptType::String: return "Text";
    case ScriptType::StringArray: return "Texts";
    default: return typeName(type);
    }
}

// The page marks a parameter by its first character; one without a mark is a text, or any value given as text.
bool fits(QChar mark, ScriptType type)
{
    switch (mark.unicode()) {
    // The mark does not tell a variable from a value: "#row" fits both, and entryOf learns from
    // the overload whether the parameter is passed by reference.
    case '#': return type == ScriptType::Integer || type == ScriptType::IntegerByRef;
    case '%': return type == ScriptType::Double;
    case '?': return type == ScriptType::Boolean;
    case '*': return type == ScriptType::StringArray;
    default: return type == ScriptType::String || type == ScriptType::AnyText || type == ScriptType::Color;
    }
}

bool isMark(QChar c)
{
    return QStringView(u"#%?*").contains(c);
}

QString sampleOf(const Parameter& parameter)
{
    // These two cannot be literals here. The bare name refers to the variable that exampleOf
    // declares under it, so both functions must treat the same parameters this way.
    if (parameter.byReference || parameter.type == "String()")
        return parameter.name;
    if (parameter.type == "Integer")
        return "0";
    if (parameter.type == "Double")
        return "1.5";
    if (parameter.type == "Boolean")
        return "True";
    if (parameter.type == "Color")
        return "&c336699";
    return "\"" + parameter.name + "\"";
}

} // namespace

// The header only declares this type, so whatever needs its size or destructor belongs in this
// file.
struct FunctionTable::Overload {
    // Compared with the lower-cased name of a form, so a key with capitals would never be matched.
    QString key;
    ScriptType result;
    std::vector<ScriptType> parameters;
    QStringList windows;
    // Set by entryOf once a form has named the overload, and never reset.
    bool documented = false;
};

QString Form::declaration() const
{
    QStringList parts;
    for (const Parameter& parameter : parameters)
        parts << QString(parameter.byReference ? "ByRef " : "") + parameter.name + " As " + parameter.type;
    return name + "(" + parts.join(", ") + ")" + (result.isEmpty() ? QString() : " As " + result);
}

// For ListGetCell(list As String, row As Integer, column As Integer) As String this gives: Dim
// result As String = ListGetCell("list", 0, 0).
QString exampleOf(const std::vector<Form>& forms)
{
    QStringList declarations, calls;
    int results = 0;
    for (const Form& form : forms) {
        QStringList arguments;
        for (const Parameter& parameter : form.parameters) {
            QString declaration;
            if (parameter.type == "String()")
                declaration = "Dim " + parameter.name + "() As String = Array(\"a\", \"b\")";
            else if (parameter.byReference)
                declaration = "Dim " + parameter.name + " As " + parameter.type;
            // Forms in one row often share a parameter, and the same variable must not be declared
            // twice.
            if (!declaration.isEmpty() && !declarations.contains(declaration))
                declarations << declaration;
            arguments << sampleOf(parameter);
        }
        const QString call = form.name + "(" + arguments.join(", ") + ")";
        // A call without a result stands as a statement and uses up no number, so the next result
        // still follows on from the last one.
        if (form.result.isEmpty()) {
            calls << call;
            continue;
        }
        // The first variable is "result", the second "result2", the third "result3".
        const QString variable = ++results == 1 ? QString("result") : QString("result%1").arg(results);
        calls << (form.result == "String()" ? "Dim " + variable + "() As String = " + call
                                            : "Dim " + variable + " As " + form.result + " = " + call);
    }
    return (declarations + calls).join('\n');
}

FunctionTable::FunctionTable()
{
    for (const script::Window window : {script::Window::main, script::Window::link}) {
        const script::WindowContext context(window, {});
        const QString windowName = kWindows[window == script::Window::main ? 0 : 1];
        for (const QString& key : context.functionNames()) {
            for (const ScriptFunction& function : context.overloads(key.toStdString())) {
                const std::vector<ScriptType> parameters(function.parameters.begin(), function.parameters.end());
                // The result is part of the comparison: a function that returns another type in
                // the other window becomes an overload of its own, with one window in its list.
                const auto same = std::ranges::find_if(m_overloads, [&](const Overload& overload) {
                    return overload.key == key && overload.result == function.result &&
                           overload.parameters == parameters;
                });
                // The same signature in both windows ends up as one overload with the windows
                // "main" and "link", which is what a row for "both" is checked against.
                if (same == m_overloads.end())
                    m_overloads.push_back({key, function.result, parameters, {windowName}});
                else if (!same->windows.contains(windowName))
                    same->windows << windowName;
            }
        }
    }
}

// Defined here because destroying the vector needs the complete Overload.
FunctionTable::~FunctionTable() = default;

// The cells are the forms, the result, the windows and the remark, in this order. A missing cell
// reads as empty text, so a short row leads to errors in the list rather than to an access out of
// range.
Entry FunctionTable::entryOf(const QStringList& cells, QStringList& errors)
{
    static const QRegularExpression formPattern(R"(`(\w+)\((.*?)\)`)");
    Entry entry;
    const QString result = cells.value(1);
    const QString windowCell = cells.value(2);
    const QStringList windows = windowCell == "both" ? QStringList{"main", "link"} : QStringList{windowCell};
    entry.remark = cells.value(3);

    for (const auto& match : formPattern.globalMatch(cells.value(0))) {
        const QString name = match.captured(1);
        // "Name()" gives an empty list, which matches an overload without parameters. No part is
        // ever empty, so taking the first character of each is valid.
        const QStringList written = match.captured(2).split(", ", Qt::SkipEmptyParts);
        const auto matches = [&](const Overload& candidate) {
            // The equal count must be settled first, as the loop below indexes the overload's
            // parameters by the position in the row.
            if (candidate.key != name.toLower() || candidate.parameters.size() != size_t(written.size()))
                return false;
            for (qsizetype i = 0; i < written.size(); ++i)
                if (!fits(written[i].front(), candidate.parameters[size_t(i)]))
                    return false;
            return true;
        };
        // A form that two overloads could fit names the one that no other form has named yet.
        auto overload = std::ranges::find_if(
            m_overloads, [&](const Overload& candidate) { return !candidate.documented && matches(candidate); });
        // If each fitting overload has been named already, the first of them is used again, so a
        // form may appear in more than one row.
        if (overload == m_overloads.end())
            overload = std::ranges::find_if(m_overloads, matches);
        const QString form = match.captured(0);
        if (overload == m_overloads.end()) {
            errors << form + ": no function of the script contexts has these parameters";
            continue;
        }
        // Marked before the result and windows are checked, so that a form with a wrong result is
        // reported for that alone and not as undocumented too.
        overload->documented = true;
        // The row has one result cell, so its forms must all return the same type.
        if (documentedResult(overload->result) != result)
            errors << form + ": the result is " + documentedResult(overload->result) + ", not " + result;
        QStringList bound = overload->windows;
        bound.sort();
        QStringList said = windows;
        said.sort();
        if (bound != said)
            errors << form + ": bound in " + bound.join(" and ") + ", documented for " + windowCell;

        Form documented{.name = name, .result = typeName(overload->result), .windows = overload->windows};
        for (qsizetype i = 0; i < written.size(); ++i) {
            const QString& parameter = written[i];
            const ScriptType type = overload->parameters[size_t(i)];
            // "#row" becomes the name "row" with the type "Integer" of the overload; a parameter
            // without a mark keeps its whole text.
            documented.parameters.push_back({.name = isMark(parameter.front()) ? parameter.mid(1) : parameter,
                                             .type = typeName(type),
                                             .byReference = type == ScriptType::IntegerByRef});
        }
        entry.forms.push_back(std::move(documented));
    }
    // A form that found no overload has left its own message, so this one is added only while the
    // list is empty. Errors of earlier rows count as well, and any of them is enough to refuse the
    // help.
    if (entry.forms.empty() && errors.isEmpty())
        errors << "A row names no function: " + cells.value(0);
    return entry;
}

QStringList FunctionTable::undocumented() const
{
    QStringList missing;
    for (const Overload& overload : m_overloads) {
        // This one function may be bound without a row in the page.
        if (overload.documented || overload.key == "imnameowner")
            continue;
        QStringList types;
        for (const ScriptType type : overload.parameters)
            types << typeName(type);
        // Reads like "listgetcell(String, Integer, Integer) in main and link: bound, but not
        // documented", with the name in the spelling of the key.
        missing << overload.key + "(" + types.join(", ") + ") in " + overload.windows.join(" and ") +
                       ": bound, but not documented";
    }
    return missing;
}

} // namespace help
