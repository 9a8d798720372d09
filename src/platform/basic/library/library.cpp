/*
 * Holds the one library context, filled on first use and constant afterwards, and produces the
 * source text of the built-in exception classes. The length test relies on that single context,
 * because it recognises functions by their address in it.
 */
#include "platform/basic/library/library.h"

#include <algorithm>
#include <vector>

namespace basic {

const ScriptContext& library()
{
    static const struct Library : ScriptContext {
        Library()
        {
            bindTextFunctions(*this);
            bindNumberFunctions(*this);
        }
    } kLibrary;
    return kLibrary;
}

// Compares addresses, not names: a copy of a length function, or a host's own function called Len,
// gives false.
bool isTextLength(const ScriptFunction& function)
{
    static const auto kLengths = [] {
        std::vector<const ScriptFunction*> functions;
        for (const char* key : {"len", ".len", ".length"})
            for (const ScriptFunction& overload : library().overloads(key))
                functions.push_back(&overload);
        return functions;
    }();
    return std::find(kLengths.begin(), kLengths.end(), &function) != kLengths.end();
}

QString preludeSource()
{
    // The machine relies on the order of the two fields.
    QString source = R"(
        Class RuntimeException
            Dim Message As String
            Dim ErrorNumber As Integer
            Sub Constructor(message As String = "", errorNumber As Integer = 0)
                Self.Message = message
                Self.ErrorNumber = errorNumber
            End Sub
        End Class
    )";
    // Each name becomes an empty subclass; "IO" yields "Class IOException Inherits
    // RuntimeException".
    for (const char* name :
         {"Database", "DivisionByZero", "IllegalCast", "InvalidArgument", "IO", "JSON", "KeyNotFound", "Network",
          "NilObject", "OutOfBounds", "OutOfMemory", "RegEx", "ScriptAlreadyRunning", "StackOverflow", "TypeMismatch",
          "UnsupportedFormat", "UnsupportedOperation"})
        source += QString("Class %1Exception Inherits RuntimeException\nEnd Class\n").arg(name);
    return source;
}

} // namespace basic
