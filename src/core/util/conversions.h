// Numbers and colours as users see them and as they are stored, and the search in a JSON document.
#pragma once

#include <QColor>
#include <QString>

#include <optional>

class JSONItem;
class JSONValue;

namespace im {

// A list cell written strictly by the locale's rules; 0 if it is blank. Throws InvalidArgumentException.
double imListNumber(const QString& value);
// The same, but nothing in place of the exception: for sorting, where many cells may be no numbers.
std::optional<double> listNumberIfValid(const QString& value);

QString imGetDecimalPoint();

// "&cRRGGBB00" for an opaque colour, else "&hAARRGGBB".
QString imColorToString(const QColor& color);
// Black for a text that is no colour.
QColor imStringToColor(const QString& text);

// The node's own member of that name, else that of the first direct child that has one. It goes no deeper.
std::optional<JSONValue> ChildRecursive(const JSONItem& node, const QString& name);

} // namespace im
