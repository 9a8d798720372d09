// The script functions as the help shows them: each form that docs/script-functions.md documents, matched with the
// overload that the script contexts of the two windows bind, so that its declaration is the one that compiles. What
// does not match either way is an error, and the help is not made.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace help {

struct Parameter {
    QString name;
    // "String", "Integer", "Double", "Boolean", "String()", "Color", "Variant"; "ByRef ... As Integer" for a variable.
    QString type;
    bool byReference = false;
};

struct Form {
    QString name;
    std::vector<Parameter> parameters;
    // Empty for none.
    QString result;
    // "main", "link" or both.
    QStringList windows;

    // "ListGetCell(list As String, row As Integer, column As Integer) As String"
    QString declaration() const;
};

// One row of a table of functions.
struct Entry {
    std::vector<Form> forms;
    QString remark;
};

// A script that calls each form once with sample arguments and keeps each result in a variable of its own; it compiles
// in the windows of the forms.
QString exampleOf(const std::vector<Form>& forms);

class FunctionTable {
public:
    // The functions that the two windows' script contexts bind.
    FunctionTable();
    ~FunctionTable();

    // Reads a row "| `Name(a, #b)` `Name(a)` | Text | both | remark |" of the page, matching each form with its
    // overload. A mismatch is added to `errors`.
    Entry entryOf(const QStringList& cells, QStringList& errors);
    // The bound functions and overloads that no row has named, as errors.
    QStringList undocumented() const;

private:
    struct Overload;
    std::vector<Overload> m_overloads;
};

} // namespace help
