#include "core/util/conversions.h"

#include "core/texts/texts.h"
#include "platform/base/exception.h"
#include "platform/base/formats/colors.h"
#include "platform/base/formats/json.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"

#include <QLocale>

#include <cmath>

namespace im {

double imListNumber(const QString& value)
{
    const auto number = number::parseStrict(value);
    if (number && std::isfinite(*number))
        return *number;
    QString message = number ? imStrings::imListNumberOutOfRange() : imStrings::imListInvalidNumber();
    throw InvalidArgumentException(message.replace("{value}", value));
}

std::optional<double> listNumberIfValid(const QString& value)
{
    const auto number = number::parseStrict(value);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

QString imGetDecimalPoint()
{
    return QLocale().decimalPoint();
}

QString imColorToString(const QColor& color)
{
    return color.alpha() == 255 ? colors::toLiteral(color) : colors::toHex(color);
}

QColor imStringToColor(const QString& text)
{
    return colors::fromText(text);
}

std::optional<JSONValue> ChildRecursive(const JSONItem& node, const QString& name)
{
    if (node.HasKey(name))
        return node.Value(name);
    for (const JSONValue& child : node.values()) {
        if (child.isItem() && child.item().HasKey(name))
            return child.item().Value(name);
    }
    return std::nullopt;
}

} // namespace im
