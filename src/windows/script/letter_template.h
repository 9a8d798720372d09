// Letters from RTF templates, in which "<imTF_adr_LastName>" stands for the value of that screen field.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace script {

// Puts the value of each tag's name in the place of the tag, escaped for RTF. All other bytes stay as they are, up to
// a tag "<EOF>", which ends the letter.
QByteArray fillLetter(const QByteArray& letterTemplate, const std::function<QString(const QString& name)>& valueOf);

// What is stored for a screen field in the record with that id, in the module that the field's name gives ("_adr_").
// Empty if there is no such field or record, and after a database error, which is logged.
QString letterValue(const QString& fieldName, qint64 id);

} // namespace script
