// Which keys a field that takes only certain characters lets through. Backspace, Delete, Tab, Left and Right always
// pass.
#pragma once

#include <QString>

namespace inputRules {

// Digits and the locale's decimal separator.
bool isUnsignedNumber(const QString& key);
// The same with "+" and "-".
bool isDigit(const QString& key);
// Digits, "+" and "-".
bool isInt(const QString& key);
// Digits, the letters A to Z in either case, and "_".
bool isDigitOrLegalCharacter(const QString& key);

// False for Left, Right, Tab, Return, Enter and Escape.
bool isTextChange(const QString& key);

} // namespace inputRules
