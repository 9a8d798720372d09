// The translations behind the text catalogues. Each language is one file "<code>.json" ("de.json") that holds a JSON
// object from full keys ("arbStrings.Cancel") to texts. Whatever a file lacks stays English.
#pragma once

#include <QString>
#include <QStringList>

namespace translations {

// Takes the first of the user's languages ("de-CH", "fr") that is English or has a file in the folder.
void load(const QString& folderPath, const QStringList& preferredLanguages);

// Both arguments must be literals: they are not copied.
QString GetLocalizedString(const char16_t* key, const char16_t* english);

} // namespace translations
