#include "core/texts/texts.h"

#include "core/texts/translations.h"
#include "platform/ui/accessibility/accessibility.h"

#define KEYED_ENTRY(name, key, english)                                                                                \
    QString name()                                                                                                     \
    {                                                                                                                  \
        return translations::GetLocalizedString(KEY_PREFIX key, u"" english);                                          \
    }
#define ENTRY(name, english) KEYED_ENTRY(name, #name, english)
#define FIXED_ENTRY(name, english)                                                                                     \
    QString name()                                                                                                     \
    {                                                                                                                  \
        return QStringLiteral(english);                                                                                \
    }

namespace arbStrings {
#define KEY_PREFIX u"arbStrings."
#include "core/texts/phrases.def"
#undef KEY_PREFIX
} // namespace arbStrings

namespace imStrings {
#define KEY_PREFIX u"imStrings."
#include "core/texts/messages.def"
#undef KEY_PREFIX
} // namespace imStrings

namespace imStringsLogin {
#define KEY_PREFIX u"imStringsLogin."
#include "core/texts/login.def"
#undef KEY_PREFIX
} // namespace imStringsLogin

void translatePlatformWords()
{
    accessibility::texts() = {.level = imStrings::imAccessibleLevel(),
                              .emptyRow = imStrings::imAccessibleBlank(),
                              .emptyCell = imStrings::imAccessibleBlank(),
                              .pressed = imStrings::imAccessiblePressed(),
                              .notPressed = imStrings::imAccessibleNotPressed(),
                              .emptyList = imStrings::imAccessibleEmptyList()};
}
