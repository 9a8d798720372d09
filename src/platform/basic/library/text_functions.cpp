/*
 * Binds the text part of the library, mostly both as functions and as methods of a text. Scripts
 * count positions in characters while QString counts in UTF-16 units, so the functions that take
 * or return positions convert through ScriptText. Functions that could blow up a text estimate the
 * result's length first and raise an out-of-memory exception before anything is built.
 */
#include "platform/base/formats/numbers.h"
#include "platform/base/text.h"
#include "platform/basic/library/library.h"
#include "platform/basic/library/text_search.h"
#include "platform/basic/runtime/heap.h"

namespace basic {
namespace {

using String = const QString&;

/// The heap learns of a result only once it is made, so the functions that can multiply a text check beforehand.
constexpr double kMaxResultLength = 1 << 28;

// Takes a double so that the product of two large counts cannot overflow before the comparison. A
// length of exactly 2^28, or 268435456, still passes.
void checkResultLength(double length)
{
    if (length > kMaxResultLength)
        throw OutOfMemoryException("The text would be too long.");
}

/// Binds `Name(text, ...)` and `text.Name(...)`.
template <class Callable>
void bindBoth(ScriptContext& library, const char* name, Callable callable)
{
    // "Left" is bound as "Left" and as ".Left", the leading dot marking the method form.
    library.bind(name, callable);
    library.bind(("." + std::string(name)).c_str(), callable);
}

using Positioned = const ScriptText&;

// A negative count is treated as 0.
ScriptTextPart middle(Positioned source, qint64 from, qint64 count)
{
    return source.middle(from, std::max<qint64>(count, 0));
}

qint64 length(Positioned source)
{
    return source.length();
}

// The part starts at unit 0, so the unit index of the character at `count` marks where it stops.
ScriptTextPart left(Positioned source, qint64 count)
{
    return {source.value, 0, source.unitOf(count)};
}

// For a text of 3 characters and a count of 5, the minimum makes the start 3 - 3 = 0, which yields
// the whole text. Counts of zero or less are dealt with first, since -2 would put the start at 5,
// beyond the end.
ScriptTextPart right(Positioned source, qint64 count)
{
    return count <= 0 ? ScriptTextPart{source.value}
                      : source.middle(source.length() - std::min(count, source.length()));
}

/// From 0, and -1 if `part` is absent, ignoring case.
qint64 indexOf(Positioned source, String part, qint64 from = 0)
{
    // The search runs in units: the start is converted on the way in and the hit on the way out.
    // The -1 for no hit must bypass that conversion.
    const qsizetype found = findIgnoringCase(source.value, part, source.unitOf(from));
    return found < 0 ? -1 : source.characterOf(found);
}

// Turns a position counted from 1 into one counted from 0: 5 becomes 4, and 1, 0 or anything
// negative becomes 0. Taking the maximum before subtracting avoids an overflow at the lowest
// qint64.
qint64 fromOne(qint64 position)
{
    return std::max<qint64>(position, 1) - 1;
}

QString replaceAll(String source, String part, String replacement)
{
    // A text can grow only if the replacement is longer than the part, so other calls skip the
    // extra count. With 1000 hits and a replacement of 300000 units the estimate is 3e8, and the
    // call throws.
    if (!part.isEmpty() && replacement.size() > part.size())
        checkResultLength(double(source.count(part, Qt::CaseInsensitive)) * double(replacement.size()));
    return text::replaceAll(source, part, replacement);
}

QString replaceLineEndings(String source, String lineEnd)
{
    // A "\r\n" pair is counted twice although it is one line end, so the estimate may be too high
    // but not too low for the inserted text.
    checkResultLength(double(source.count(u'\n') + source.count(u'\r')) * double(lineEnd.size()));
    return text::replaceLineEndings(source, lineEnd);
}

QStringList split(String source, String separator)
{
    // The limit works out at 2^28 / 32 = 8388608 separators; one more throws. This guards against
    // many tiny fields, whose cost lies in the string objects and not in their characters.
    constexpr double kCharactersPerField = 32; // what a text of its own costs at least
    checkResultLength(kCharactersPerField * double(source.count(separator, Qt::CaseInsensitive)));
    return text::split(source, separator);
}

QString join(const QStringList& fields, String separator)
{
    // Counts a separator after the last field too, so the estimate is slightly above the real
    // length.
    double length = 0;
    for (String field : fields)
        length += double(field.size() + separator.size());
    checkResultLength(length);
    return fields.join(separator);
}

QString character(qint64 codePoint)
{
    // Has to come before the cast to char32_t, which would cut a code such as 2^32 + 65 down to 65
    // and return "A".
    if (codePoint < 0 || codePoint > QChar::LastValidCodePoint)
        throw InvalidArgumentException(QString("There is no character with the code %1.").arg(codePoint));
    return text::chr(char32_t(codePoint));
}

/// Mode 0 compares exactly; mode 1 alphabetically, where case decides only between texts that are otherwise the same.
int compareByMode(String a, String b, qint64 mode)
{
    // Every mode other than 0 counts as alphabetical. In mode 0 the zero here sends the decision
    // on to the exact comparison, as does a tie in the other modes.
    const int alphabetical = mode == 0 ? 0 : text::compare(a, b);
    // The comparisons may return any magnitude, while scripts get just -1, 0 or 1.
    return std::clamp(alphabetical != 0 ? alphabetical : a.compare(b), -1, 1);
}

void bindPieces(ScriptContext& library)
{
    // isTextLength() looks up these length bindings by their lower-case keys, so renaming one
    // means changing its list as well.
    bindBoth(library, "Len", length);
    library.bind(".Length", length);
    library.bind(".IsEmpty", [](String s) { return s.isEmpty(); });
    bindBoth(library, "Left", left);
    bindBoth(library, "Right", right);
    // Mid counts from 1 and Middle from 0: for "hello" and 2, Mid gives "ello" and Middle gives
    // "llo".
    bindBoth(library, "Mid", [](Positioned s, qint64 from) { return s.middle(fromOne(from)); });
    bindBoth(library, "Mid", [](Positioned s, qint64 from, qint64 count) { return middle(s, fromOne(from), count); });
    bindBoth(library, "Middle", [](Positioned s, qint64 from) { return s.middle(from); });
    bindBoth(library, "Middle", middle);
    bindBoth(library, "Trim", [](String s) { return s.trimmed(); });
    bindBoth(library, "LTrim", text::trimLeft);
    bindBoth(library, "RTrim", text::trimRight);
    bindBoth(library, "TrimLeft", text::trimLeft);
    bindBoth(library, "TrimRight", text::trimRight);
}

void bindSearching(ScriptContext& library)
{
    // Adding 1 turns the position into one counted from 1 and the -1 for an absent part into 0.
    // Searching "hello" for "l" finds 2 and returns 3.
    bindBoth(library, "InStr", [](Positioned s, String part) { return indexOf(s, part) + 1; });
    // The function form takes the start before the text, but a method's first parameter must be
    // its text. The two orders rule out bindBoth here.
    library.bind("InStr", [](qint64 from, Positioned s, String part) { return indexOf(s, part, fromOne(from)) + 1; });
    library.bind(".InStr", [](Positioned s, qint64 from, String part) { return indexOf(s, part, fromOne(from)) + 1; });
    bindBoth(library, "IndexOf", [](Positioned s, String part) { return indexOf(s, part); });
    bindBoth(library, "IndexOf", [](Positioned s, qint64 from, String part) { return indexOf(s, part, from); });
    library.bind(".Contains", text::contains);
    library.bind(".BeginsWith", text::startsWith);
    library.bind(".EndsWith", text::endsWith);
    library.bind(".Compare", [](String a, String b) { return std::clamp(text::compare(a, b), -1, 1); });
    library.bind("StrComp", compareByMode);
}

void bindChanging(ScriptContext& library)
{
    bindBoth(library, "Uppercase", [](String s) { return s.toUpper(); });
    bindBoth(library, "Lowercase", [](String s) { return s.toLower(); });
    bindBoth(library, "Titlecase", text::titlecase);
    bindBoth(library, "Replace", text::replaceFirst);
    bindBoth(library, "ReplaceAll", replaceAll);
    bindBoth(library, "ReplaceLineEndings", replaceLineEndings);
}

void bindFields(ScriptContext& library)
{
    bindBoth(library, "NthField", text::nthField);
    bindBoth(library, "CountFields", text::countFields);
    for (const char* name : {"Split", ".Split", ".ToArray"}) {
        library.bind(name, split);
        // The default separator, a single space, is an overload of its own; Join does the same
        // below.
        library.bind(name, [](String s) { return split(s, " "); });
    }
    for (const char* name : {"Join", ".Join", "String.FromArray"}) {
        library.bind(name, join);
        library.bind(name, [](const QStringList& fields) { return join(fields, " "); });
    }
}

void bindConversions(ScriptContext& library)
{
    for (const char* name : {"Str", "CStr", ".ToString"})
        library.bind(name, [](const ScriptAnyText& value) { return value.text; });
    for (const char* name : {"Format", ".ToString"})
        library.bind(name, [](double value, String pattern) { return number::format(value, pattern); });
    // Passing the C locale keeps the decimal point of Str independent of the user's regional
    // settings.
    library.bind("Str", [](double value, String pattern) { return number::format(value, pattern, QLocale::c()); });
    for (const char* name : {"Val", ".Val", ".ToDouble", "Double.FromString"})
        library.bind(name, number::val);
    for (const char* name : {"CLong", ".CLong", ".ToInteger", "Integer.FromString"})
        library.bind(name, number::toInteger);
    bindBoth(library, "CDbl", [](String s) { return number::localVal(s); });
    bindBoth(library, "Asc", [](String s) { return qint64(text::asc(s)); });
    library.bind("Chr", character);
    library.bind("String.Chr", character);

    const std::pair<const char*, const char*> lineEnds[] = {
        {"EndOfLine", "\n"},    {"EndOfLine.Native", "\n"}, {"EndOfLine.LF", "\n"},       {"EndOfLine.UNIX", "\n"},
        {"EndOfLine.CR", "\r"}, {"EndOfLine.CRLF", "\r\n"}, {"EndOfLine.Windows", "\r\n"}};
    // A line end is bound as a function without parameters. The lambda owns its QString, so
    // nothing is converted from the character array at each call.
    for (const auto& [name, characters] : lineEnds)
        library.bind(name, [lineEnd = QString(characters)] { return lineEnd; });
}

} // namespace

void bindTextFunctions(ScriptContext& library)
{
    bindPieces(library);
    bindSearching(library);
    bindChanging(library);
    bindFields(library);
    bindConversions(library);
}

} // namespace basic
