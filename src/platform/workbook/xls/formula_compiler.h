// Turns the text of a formula into the token form that the file stores.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace xls {

class NameTable;

struct FormulaScope {
    NameTable& names;
    const QStringList& sheetNames;
    int sheet; ///< The sheet that holds the formula.
};

/// Throws Failure with the reason if the text is no formula.
QByteArray compileFormula(const QString& text, const FormulaScope& scope);

} // namespace xls
