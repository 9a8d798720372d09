/*
 * Answers the assistive tools' questions for a node's texts, cut to a bound. A question arrives as
 * interface, member and arguments; toldTextAnswer passes it to askedText, which picks a reader by
 * the interface. A reader returns none for what it does not know, and that none reaches the caller
 * unchanged. A text that is found goes through toldText before it is wrapped as an answer.
 */
#include "platform/ui/accessibility/told_text.h"

#include "platform/ui/controls/text/text_controls.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QDBusVariant>

namespace {

constexpr qsizetype kLongestToldText = DesktopTextControl::kLongestShownLine;

constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kAccessible[] = "org.a11y.atspi.Accessible";
constexpr char kText[] = "org.a11y.atspi.Text";
constexpr char kTable[] = "org.a11y.atspi.Table";

// A property is asked for by its interface and its name.
std::optional<QString> propertyAsked(const QAccessibleInterface& node, const QVariantList& arguments)
{
    // Get carries two arguments, the interface that owns the property and the property's name. The
    // count is tested first, as the indexing after it relies on it.
    if (arguments.size() != 2 || arguments[0].toString() != QLatin1String(kAccessible))
        return std::nullopt;
    const QString property = arguments[1].toString();
    if (property == QLatin1String("Name"))
        return node.text(QAccessible::Name);
    if (property == QLatin1String("Description"))
        return node.text(QAccessible::Description);
    return std::nullopt;
}

// The characters from the start up to the end, which the tools give as -1 for the end of the text.
std::optional<QString> textAsked(QAccessibleInterface& node, const QString& member, const QVariantList& arguments)
{
    QAccessibleTextInterface* text = node.textInterface();
    if (!text || member != QLatin1String("GetText") || arguments.size() != 2)
        return std::nullopt;
    const int start = arguments[0].toInt();
    // For a text of 12 characters, an end of -1 becomes 12. The range is read whole here;
    // askedText cuts it afterwards.
    const int end = arguments[1].toInt() == -1 ? text->characterCount() : arguments[1].toInt();
    return text->text(start, end);
}

std::optional<QString> tableAsked(QAccessibleInterface& node, const QString& member, const QVariantList& arguments)
{
    QAccessibleTableInterface* table = node.tableInterface();
    if (!table || arguments.size() != 1)
        return std::nullopt;
    if (member == QLatin1String("GetColumnDescription"))
        return table->columnDescription(arguments[0].toInt());
    if (member == QLatin1String("GetRowDescription"))
        return table->rowDescription(arguments[0].toInt());
    return std::nullopt;
}

bool asksForAProperty(const QString& interface, const QString& member)
{
    return interface == QLatin1String(kProperties) && member == QLatin1String("Get");
}

} // namespace

QString accessibility::toldText(const QString& text)
{
    if (text.size() <= kLongestToldText)
        return text;
    // The subtracted bool is 1 when the last unit kept would be the first half of a pair: with a
    // bound of 100,000, 99,999 units then stay. The ellipsis comes on top of the bound, yet
    // cutting a told text again leaves it the same.
    const qsizetype length = kLongestToldText - text[kLongestToldText - 1].isHighSurrogate();
    return text.first(length) + u'\u2026';
}

std::optional<QString> accessibility::askedText(QAccessibleInterface& node, const QString& interface,
                                                const QString& member, const QVariantList& arguments)
{
    std::optional<QString> asked;
    if (asksForAProperty(interface, member))
        asked = propertyAsked(node, arguments);
    else if (interface == QLatin1String(kText))
        asked = textAsked(node, member, arguments);
    else if (interface == QLatin1String(kTable))
        asked = tableAsked(node, member, arguments);
    // Tests whether there is an answer, not whether it has characters: an empty name is still
    // told, as an empty text.
    return asked ? std::optional(toldText(*asked)) : std::nullopt;
}

std::optional<QVariantList> accessibility::toldTextAnswer(QAccessibleInterface& node, const QString& interface,
                                                          const QString& member, const QVariantList& arguments)
{
    const std::optional<QString> told = askedText(node, interface, member, arguments);
    if (!told)
        return std::nullopt;
    // A property is answered as a variant.
    return QVariantList{asksForAProperty(interface, member) ? QVariant::fromValue(QDBusVariant(*told)) : *told};
}
