// The names of the program's script functions, of both windows, for the code editor to colour and to complete.
#pragma once

#include <QColor>
#include <QStringList>

namespace imScripting {

inline const QColor udfColor(255, 102, 255);

// The names of the functions that scripts of either window can call, each once, as it is bound, made on the first
// question. CountUDF, RunTemplateC and imNameOwner can be called, but are not advertised here.
const QStringList& UDF();
// Whole names only, in any case.
bool isUDF_KEYWORD(const QString& word);

} // namespace imScripting

// Gives the code field the names above, their colour and the compiler's error texts.
void installScriptLanguage();
