/*
 * Bridges QString, which indexes by UTF-16 unit, and callers that count whole characters. A
 * position coming in goes through advance() to become a unit index, and one going out goes through
 * countCharacters(); both walk the text, so their cost grows with its length. The slicing
 * functions build on these two, while the replacing, trimming and field functions work on units
 * directly. No state is kept between calls, and arguments are never modified.
 */
#include "platform/base/text.h"

namespace text {

namespace {

// The position in UTF-16 units that lies `characters` after `from`.
qsizetype advance(const QString& text, qsizetype from, qint64 characters)
{
    // Running out of text ends the walk, so a huge count stops at size(), and a zero or negative
    // one returns `from` unchanged. `from` must not point into the middle of a pair.
    for (; characters > 0 && from < text.size(); --characters) {
        const bool pair = text[from].isHighSurrogate() && from + 1 < text.size() && text[from + 1].isLowSurrogate();
        from += pair ? 2 : 1;
    }
    return from;
}

qint64 countCharacters(QStringView text)
{
    // Starts from the units and takes one off for each surrogate pair: a letter followed by a pair
    // has size 3, less 1, so 2 characters. A lone half still counts as one.
    qint64 count = text.size();
    for (qsizetype index = 1; index < text.size(); ++index)
        count -= text[index].isLowSurrogate() && text[index - 1].isHighSurrogate();
    return count;
}

} // namespace

bool same(const QString& a, const QString& b)
{
    return a.size() == b.size() && compare(a, b) == 0;
}

int compare(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

bool isOneOf(const QString& text, const QStringList& candidates)
{
    return candidates.contains(text, Qt::CaseInsensitive);
}

bool contains(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

bool startsWith(const QString& text, const QString& start)
{
    // An empty start is settled here, so it matches every text, a null one included.
    return start.isEmpty() || text.startsWith(start, Qt::CaseInsensitive);
}

bool endsWith(const QString& text, const QString& end)
{
    return end.isEmpty() || text.endsWith(end, Qt::CaseInsensitive);
}

QString key(const QString& text)
{
    return text.toCaseFolded();
}

qint64 length(const QString& text)
{
    return countCharacters(text);
}

qint64 indexOf(const QString& text, const QString& part, qint64 from)
{
    // The search runs in units; the hit is then turned back into characters by counting what
    // precedes it. With one pair before the match, unit 2 becomes position 1.
    const qsizetype found = text.indexOf(part, advance(text, 0, from), Qt::CaseInsensitive);
    return found < 0 ? -1 : countCharacters(QStringView(text).left(found));
}

QString left(const QString& text, qint64 count)
{
    return text.left(advance(text, 0, count));
}

QString right(const QString& text, qint64 count)
{
    // A count beyond the length makes the start negative, which advance() treats as 0: 5 of "abc"
    // gives -2 and so the whole text.
    return count <= 0 ? QString() : middle(text, length(text) - count);
}

QString middle(const QString& text, qint64 from, qint64 count)
{
    const qsizetype start = advance(text, 0, from);
    return text.mid(start, count < 0 ? -1 : advance(text, start, count) - start);
}

char32_t asc(const QString& text)
{
    // A lone half of a pair is a character of its own, with its own code, as Chr makes it.
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

QString chr(char32_t codePoint)
{
    // Values up to 0xFFFF become one unit as they are, lone surrogates included; higher ones
    // become a pair.
    return codePoint <= 0xFFFF ? QString(QChar(char16_t(codePoint))) : QString::fromUcs4(&codePoint, 1);
}

QString replaceFirst(const QString& text, const QString& part, const QString& replacement)
{
    // An empty part would be found at 0 and the replacement inserted there, hence the -1.
    const qsizetype found = part.isEmpty() ? -1 : text.indexOf(part, 0, Qt::CaseInsensitive);
    return found < 0 ? text : QString(text).replace(found, part.size(), replacement);
}

QString replaceAll(const QString& text, const QString& part, const QString& replacement)
{
    return part.isEmpty() ? text : QString(text).replace(part, replacement, Qt::CaseInsensitive);
}

QString replaceLineEndings(const QString& text, const QString& lineEnd)
{
    // CR LF must go first, or each would turn into two line ends. `lineEnd` comes in last, so its
    // own CR or LF is not replaced again.
    return QString(text).replace("\r\n", "\n").replace('\r', '\n').replace('\n', lineEnd);
}

QString trimLeft(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start);
}

QString trimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end);
}

QString titlecase(const QString& text)
{
    QString result = text.toLower();
    bool startOfWord = true;
    for (QChar& character : result) {
        if (startOfWord)
            character = character.toTitleCase();
        // Only white space starts a word: "don't STOP-now" becomes "Don't Stop-now".
        startOfWord = character.isSpace();
    }
    return result;
}

QStringList split(const QString& text, const QString& separator)
{
    if (text.isEmpty())
        return {};
    if (!separator.isEmpty())
        return text.split(separator, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    QStringList characters;
    for (const char32_t character : text.toUcs4())
        characters << chr(character);
    return characters;
}

QStringList lines(const QString& text)
{
    // A text that ends in a line ending yields a last, empty line: "a\n" gives "a" and "".
    return split(replaceLineEndings(text, "\n"), "\n");
}

QString nthField(const QString& text, const QString& separator, qint64 number)
{
    if (number < 1 || separator.isEmpty())
        return number == 1 ? text : QString();
    qsizetype start = 0;
    // Each turn skips one separator. For field 2 of "a,b,c" start moves to 2, the next comma is at
    // 3, and "b" is cut out.
    for (; number > 1; --number) {
        start = text.indexOf(separator, start, Qt::CaseInsensitive);
        if (start < 0)
            return {};
        start += separator.size();
    }
    const qsizetype end = text.indexOf(separator, start, Qt::CaseInsensitive);
    return text.mid(start, end < 0 ? -1 : end - start);
}

qint64 countFields(const QString& text, const QString& separator)
{
    // With no separator a non-empty text is one field, as in nthField(), whereas split() would
    // give its characters.
    return separator.isEmpty() ? qint64(!text.isEmpty()) : split(text, separator).size();
}

bool isDigits(const QString& text)
{
    // all_of holds for an empty text, so that is ruled out first.
    return !text.isEmpty() && std::ranges::all_of(text, [](QChar digit) { return digit >= '0' && digit <= '9'; });
}

QString fromBool(bool value)
{
    return value ? "True" : "False";
}

} // namespace text
