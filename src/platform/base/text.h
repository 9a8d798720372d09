// Text as the program treats it: compared, searched and keyed ignoring case, and counted in characters (code points).
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <set>

namespace text {

bool same(const QString& a, const QString& b);
// Negative, 0 or positive.
int compare(const QString& a, const QString& b);
bool isOneOf(const QString& text, const QStringList& candidates);
bool contains(const QString& text, const QString& part);
bool startsWith(const QString& text, const QString& start);
bool endsWith(const QString& text, const QString& end);
// Equal for texts that are the same(): a key for hash tables.
QString key(const QString& text);

// Positions count characters from 0, and are clamped to the text. indexOf gives -1 if `part` is absent.
qint64 length(const QString& text);
qint64 indexOf(const QString& text, const QString& part, qint64 from = 0);
QString left(const QString& text, qint64 count);
QString right(const QString& text, qint64 count);
// A negative count takes the rest.
QString middle(const QString& text, qint64 from, qint64 count = -1);
// The code point of the first character, 0 for an empty text.
char32_t asc(const QString& text);
QString chr(char32_t codePoint);

// An empty `part` changes nothing.
QString replaceFirst(const QString& text, const QString& part, const QString& replacement);
QString replaceAll(const QString& text, const QString& part, const QString& replacement);
// Replaces CR, LF and CR LF.
QString replaceLineEndings(const QString& text, const QString& lineEnd);
QString trimLeft(const QString& text);
QString trimRight(const QString& text);
QString titlecase(const QString& text);

// Keeps empty fields; an empty text has none. An empty separator splits into characters.
QStringList split(const QString& text, const QString& separator);
// Splits at any line ending.
QStringList lines(const QString& text);
// Fields count from 1, and a missing one is empty.
QString nthField(const QString& text, const QString& separator, qint64 number);
qint64 countFields(const QString& text, const QString& separator);

// At least one character, and only 0 to 9.
bool isDigits(const QString& text);

// "True" or "False".
QString fromBool(bool value);

struct Less {
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }
};

} // namespace text

// Containers whose keys ignore case.
template <class Value>
using TextMap = std::map<QString, Value, text::Less>;
using TextSet = std::set<QString, text::Less>;

// The value of a key in a TextMap or another standard map, or a fallback.
template <class Map>
typename Map::mapped_type lookup(const Map& map, const typename Map::key_type& key,
                                 const typename Map::mapped_type& fallback = {})
{
    const auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}
