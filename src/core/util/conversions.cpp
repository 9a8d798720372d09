#include "core/util/conversions.h"

#include "core/texts/texts.h"
#include "platform/base/exception.h"
#include "platform/base/formats/colors.h"
#include "platform/base/formats/json.h"
#include "platform/base/text.h"

#include <QLocale>

#include <cmath>

namespace im {
namespace {

// The digits of "1.234.567"; nothing if the groups have the wrong sizes.
std::optional<QString> ungrouped(QString integerPart, const QString& separator)
{
    if (separator == u"'" || separator == u"’")
        integerPart.replace(u'\'', separator).replace(u'’', separator);
    if (separator.isEmpty() || !integerPart.contains(separator))
        return integerPart;

    const QStringList groups = integerPart.split(separator);
    const bool sizesFit = !groups.first().isEmpty() && groups.first().size() <= 3 &&
                          std::all_of(groups.begin() + 1, groups.end(), [](auto& group) { return group.size() == 3; });
    return sizesFit ? std::optional(groups.join(QString())) : std::nullopt;
}

// Infinite when the number is too large.
std::optional<double> readListNumber(const QString& value)
{
    QString number = value.trimmed();
    if (number.isEmpty())
        return 0;
    const bool negative = number.startsWith('-');
    if (negative || number.startsWith('+'))
        number.remove(0, 1);

    const QLocale locale;
    const QStringList parts = number.split(locale.decimalPoint());
    const auto integer = ungrouped(parts.first(), locale.groupSeparator());
    const QString fraction = parts.value(1, "0");
    if (parts.size() > 2 || !integer || !text::isDigits(*integer) || !text::isDigits(fraction))
        return std::nullopt;
    const double magnitude = QString(*integer + '.' + fraction).toDouble();
    return negative ? -magnitude : magnitude;
}

} // namespace

double imListNumber(const QString& value)
{
    const auto number = readListNumber(value);
    if (number && std::isfinite(*number))
        return *number;
    QString message = number ? imStrings::imListNumberOutOfRange() : imStrings::imListInvalidNumber();
    throw InvalidArgumentException(message.replace("{value}", value));
}

std::optional<double> listNumberIfValid(const QString& value)
{
    const auto number = readListNumber(value);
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
