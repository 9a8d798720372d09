/*
 * Decides for a pressed key whether a field lets it through, by joining one shared set of digits
 * and editing keys with the characters that each kind of field adds.
 */
#include "controls/fields/input_rules.h"

#include "core/util/conversions.h"
#include "platform/ui/input/keyboard.h"

namespace inputRules {
namespace {

bool isAnyOf(const QString& key, std::initializer_list<QChar> keys)
{
    // Compares just the first character; an empty key matches nothing.
    return !key.isEmpty() && std::ranges::find(keys, key.front()) != keys.end();
}

bool isBetween(const QString& key, char first, char last)
{
    return Keys::code(key) >= first && Keys::code(key) <= last;
}

bool isDigitOrEditingKey(const QString& key)
{
    return isBetween(key, '0', '9') ||
           isAnyOf(key, {Keys::Backspace, Keys::Delete, Keys::Tab, Keys::Left, Keys::Right});
}

} // namespace

bool isUnsignedNumber(const QString& key)
{
    // Any separator other than a comma counts as a point, so exactly one of the two passes.
    return isDigitOrEditingKey(key) || key == (im::imGetDecimalPoint() == "," ? "," : ".");
}

bool isDigit(const QString& key)
{
    return isUnsignedNumber(key) || isInt(key);
}

bool isInt(const QString& key)
{
    return isDigitOrEditingKey(key) || isAnyOf(key, {u'+', u'-'});
}

bool isDigitOrLegalCharacter(const QString& key)
{
    return isDigitOrEditingKey(key) || isBetween(key, 'a', 'z') || isBetween(key, 'A', 'Z') || key == "_";
}

bool isTextChange(const QString& key)
{
    // An empty key is none of these and so counts as a change.
    return !isAnyOf(key, {Keys::Left, Keys::Right, Keys::Tab, Keys::Return, Keys::Enter, Keys::Escape});
}

} // namespace inputRules
