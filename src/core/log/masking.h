// What makes a message fit for a log: secrets and the values in SQL statements are taken out and its length is limited.
#pragma once

#include <QString>

namespace imLog {

// A message that mentions a secret is replaced as a whole; quoted values of a statement anywhere in it are masked.
QString Sanitize(const QString& message);

// The category word under which the message is stored; the words are German in every user language.
QString CategoryFor(const QString& message);

} // namespace imLog
