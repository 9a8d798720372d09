// The text catalogues: one getter per text, such as arbStrings::Cancel(), which gives the text in the language of the
// user interface. Getters may be called from any thread.
//
// The .def files hold one row per text:
//   ENTRY(name, english)              translated under the key "module.name"
//   KEYED_ENTRY(name, key, english)   the same for a key that is no identifier
//   FIXED_ENTRY(name, english)        never translated, because the text is also stored and compared
#pragma once

#include <QString>

#define ENTRY(name, english) QString name();
#define KEYED_ENTRY(name, key, english) QString name();
#define FIXED_ENTRY(name, english) QString name();

namespace arbStrings {
#include "core/texts/phrases.def"
}

namespace imStrings {
#include "core/texts/messages.def"
}

namespace imStringsLogin {
#include "core/texts/login.def"
}

#undef ENTRY
#undef KEYED_ENTRY
#undef FIXED_ENTRY

// Gives the words that the platform tells the assistive tools of its own, as "blank" for an empty cell, in the language
// of the user interface; once the translations are loaded.
void translatePlatformWords();
