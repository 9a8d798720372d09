/*
 * Cuts a script line into coloured pieces and reads the block structure off its first word.
 * Colouring goes from colour() to matchAt(), which finds the length and kind of the next piece,
 * and then to categoryOf(), which settles its category. Indentation goes through indentType().
 * Both look words up with keyword(), in one table built from kKeywords at the first lookup.
 * Nothing is remembered from one line to the next, so a line can be classified by itself, in any
 * order.
 */
#include "controls/fields/code/script_syntax.h"

#include "platform/base/text.h"

#include <QChar>

namespace scriptSyntax {

namespace {

struct KeywordEntry {
    const char16_t* word;
    IndentType type;
};

constexpr auto N = IndentType::Neutral;
constexpr auto O = IndentType::Opens;
constexpr auto C = IndentType::Continues;
constexpr auto X = IndentType::Closes;

// clang-format off
constexpr KeywordEntry kKeywords[] = {
    {u"#bad", N}, {u"#else", C}, {u"#elseif", C}, {u"#endif", X}, {u"#if", O}, {u"#pragma", N}, {u"#tag", N},
    {u"addressof", N}, {u"aggregates", N}, {u"and", N}, {u"array", N}, {u"as", N}, {u"assigns", N},
    {u"attributes", N}, {u"boolean", N}, {u"break", N}, {u"byref", N}, {u"byte", N}, {u"byval", N}, {u"call", N},
    {u"case", C}, {u"catch", C}, {u"cfstringref", N}, {u"class", O}, {u"color", N}, {u"const", N},
    {u"continue", N}, {u"cstring", N}, {u"currency", N}, {u"declare", N}, {u"delegate", N}, {u"dim", N},
    {u"do", O}, {u"double", N}, {u"downto", N}, {u"each", N}, {u"else", C}, {u"elseif", C}, {u"end", X},
    {u"enum", N}, {u"event", N}, {u"exception", O}, {u"exit", N}, {u"extends", N}, {u"false", N},
    {u"finally", C}, {u"for", O}, {u"function", O}, {u"global", N}, {u"goto", N}, {u"handles", N}, {u"if", O},
    {u"implements", N}, {u"in", N}, {u"inherits", N}, {u"inline68k", N}, {u"int8", N}, {u"int16", N},
    {u"int32", N}, {u"int64", N}, {u"integer", N}, {u"interface", O}, {u"is", N}, {u"isa", N}, {u"lib", N},
    {u"loop", X}, {u"me", N}, {u"mod", N}, {u"module", O}, {u"namespace", N}, {u"new", N}, {u"next", X},
    {u"nil", N}, {u"not", N}, {u"object", N}, {u"of", N}, {u"optional", N}, {u"or", N}, {u"ostype", N},
    {u"paramarray", N}, {u"private", N}, {u"property", N}, {u"protected", N}, {u"pstring", N}, {u"ptr", N},
    {u"public", N}, {u"raise", N}, {u"raiseevent", N}, {u"redim", N}, {u"return", N}, {u"select", O},
    {u"self", N}, {u"shared", N}, {u"short", N}, {u"single", N}, {u"soft", N}, {u"static", N}, {u"step", N},
    {u"string", N}, {u"structure", N}, {u"sub", O}, {u"super", N}, {u"then", N}, {u"to", N}, {u"true", N},
    {u"try", O}, {u"ubyte", N}, {u"uint8", N}, {u"uint16", N}, {u"uint32", N}, {u"uint64", N}, {u"until", N},
    {u"ushort", N}, {u"variant", N}, {u"wend", X}, {u"while", O}, {u"windowptr", N}, {u"with", N},
    {u"wstring", N},
};
// clang-format on

// Folds into `folded` as text::key() does; false for a word that folds to anything but ASCII or is too long.
bool foldAscii(QStringView word, std::u16string& folded, qsizetype longest)
{
    // The length test comes before any folding, so a word longer than the table's longest entry
    // costs next to nothing.
    if (word.isEmpty() || word.size() > longest)
        return false;
    folded.resize(size_t(word.size()));
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t c = word[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        else if (c >= 128)
            c = QChar(c).toCaseFolded().unicode();
        // Tested after folding, not before: the Kelvin sign U+212A folds to "k" and passes. Half
        // of a surrogate pair stays above 127 and fails. On failure `folded` is left partly filled
        // and must not be used.
        if (c >= 128)
            return false;
        folded[size_t(i)] = c;
    }
    return true;
}

// Built once, at the first call. The values are IndentType numbers, which keyword() turns back.
const WordTable& keywordTable()
{
    static const WordTable table = [] {
        WordTable all;
        for (const auto& entry : kKeywords)
            all.insert(QStringView(entry.word), int(entry.type));
        return all;
    }();
    return table;
}

// A line as code points, read from a position.
char32_t codePointAt(QStringView line, qsizetype i, qsizetype& units)
{
    const QChar c = line[i];
    if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, line[i + 1]);
    }
    // A surrogate without its partner counts as one unit, so a scan always moves forward, even
    // through malformed text.
    units = 1;
    return c.unicode();
}

// The pattern's \s with Unicode properties: separators, the horizontal and vertical spaces.
bool isSpace(char32_t c)
{
    // U+180E is a format character in current Unicode, so QChar::isSpace() alone would not take
    // it.
    return QChar::isSpace(c) || c == 0x180E;
}

// The pattern's word class: "#", "|" and \w with Unicode properties (letters, numbers, marks, connectors).
bool isWordCharacter(char32_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
               c == '|';
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Punctuation_Connector: return true;
    default: return QChar::isLetterOrNumber(c);
    }
}

// Takes decimal digits of other scripts too, whereas isNumeric() accepts ASCII digits only. A run
// of Arabic-Indic digits is therefore cut as one number but coloured as plain source.
bool isDigit(char32_t c)
{
    return c < 128 ? (c >= '0' && c <= '9') : QChar::isDigit(c);
}

bool startsWithCaseless(QStringView text, qsizetype at, QStringView start)
{
    // The length test must come first, as sliced() needs a range inside the text. It also lets
    // callers pass a position at the end of the line, where the answer is false.
    return text.size() - at >= start.size() && text.sliced(at, start.size()).compare(start, Qt::CaseInsensitive) == 0;
}

// The end of a run of code points that pass `test`, from `i`.
template <class Test>
qsizetype skipWhile(QStringView line, qsizetype i, Test test)
{
    while (i < line.size()) {
        qsizetype units = 1;
        if (!test(codePointAt(line, i, units)))
            break;
        i += units;
    }
    return i;
}

// The length of the pattern's match at `i`, and which of its alternatives matched. A paragraph holds no line break,
// so that the pattern's "." takes every character.
enum class Alternative { Comment, String, Number, Word, Other };

// Needs `i` inside the line and returns at least 1, which is what ends the loop in colour(). The
// order of the tests matters: comments come before words, or "rem" would be taken as a word, and
// numbers come before words, so "5abc" gives "5" and then "abc".
qsizetype matchAt(QStringView line, qsizetype i, Alternative& alternative)
{
    const qsizetype size = line.size();
    const QChar c = line[i];
    // Comments: "rem" with white space and the rest, or at the end; "'" or "//" with the rest.
    if (startsWithCaseless(line, i, u"rem")) {
        qsizetype units = 1;
        // The end of the line is tested first, since no character can be read there. "remark"
        // fails both tests and goes on to become a word.
        if (i + 3 == size || isSpace(codePointAt(line, i + 3, units))) {
            alternative = Alternative::Comment;
            return size - i;
        }
    }
    if (c == u'\'' || (c == u'/' && i + 1 < size && line[i + 1] == u'/')) {
        alternative = Alternative::Comment;
        return size - i;
    }
    // Strings: to the next quote, else to the end of the line.
    if (c == u'"') {
        // A doubled quote gets no special treatment: "a""b" is cut into two adjoining strings,
        // which are coloured alike.
        const qsizetype stop = line.indexOf(u'"', i + 1);
        alternative = Alternative::String;
        return stop < 0 ? size - i : stop + 1 - i;
    }
    // Numbers: a point and digits, or digits with a point and more digits.
    if (c == u'.') {
        // A point without digits after it is no number and falls through to the last alternative.
        const qsizetype end = skipWhile(line, i + 1, isDigit);
        if (end > i + 1) {
            alternative = Alternative::Number;
            return end - i;
        }
    } else {
        qsizetype end = skipWhile(line, i, isDigit);
        if (end > i) {
            // At most one point is taken: "3." is one piece of length 2, while "1.2.3" gives "1.2"
            // and ".3".
            if (end < size && line[end] == u'.')
                end = skipWhile(line, end + 1, isDigit);
            alternative = Alternative::Number;
            return end - i;
        }
    }
    // Words.
    const qsizetype end = skipWhile(line, i, isWordCharacter);
    if (end > i) {
        alternative = Alternative::Word;
        return end - i;
    }
    // Any one character.
    alternative = Alternative::Other;
    // Takes a surrogate pair whole, so that no piece starts or ends inside a character.
    qsizetype units = 1;
    codePointAt(line, i, units);
    return units;
}

// The alternative only says how the piece was cut; the text is checked again here. "rem" with a
// tab was cut as a comment, fails isComment() and ends as source. Keywords are tried before
// function names, so a word that is both is a keyword. Without a callback no piece becomes a
// function.
Category categoryOf(QStringView piece, Alternative alternative, IsFunctionName isFunction, const void* context)
{
    if (alternative == Alternative::Word && keyword(piece))
        return Category::Keyword;
    if (piece.front() == u'"')
        return Category::String;
    if (isComment(piece))
        return Category::Comment;
    bool isFloat = false;
    if (isNumeric(piece, isFloat))
        return isFloat ? Category::Floating : Category::Integer;
    if (alternative == Alternative::Word && isFunction && isFunction(piece, context))
        return Category::Function;
    return Category::Source;
}

} // namespace

// The range test comes before the cast, so a tag's -1 for an unclassified line never turns into an
// enumerator that the switches don't handle.
IndentType indentTypeOf(qint64 number)
{
    return number >= 1 && number <= 3 ? IndentType(number) : IndentType::Neutral;
}

const std::vector<QString>& keywords()
{
    static const std::vector<QString> all = [] {
        std::vector<QString> words;
        for (const auto& entry : kKeywords)
            words.push_back(QString::fromUtf16(entry.word));
        return words;
    }();
    return all;
}

// An empty word, or one that doesn't fold to ASCII, is dropped without notice. A word inserted
// twice stays in its bucket twice, and find() returns the value given first.
void WordTable::insert(QStringView word, int value)
{
    std::u16string folded;
    if (!foldAscii(word, folded, word.size()))
        return;
    m_buckets[bucketOf(folded.size(), folded.front())].emplace_back(folded, value);
    m_longest = std::max(m_longest, word.size());
}

// Compares only the words that share a bucket. "while" has length 5 and starts with 119, so 5 * 31
// + 119 = 274, which modulo 251 is bucket 23. In an empty table the longest length is 0, so
// foldAscii() refuses every word.
std::optional<int> WordTable::find(QStringView word) const
{
    // One buffer for all lookups of the main thread, which is the only one that colours.
    thread_local std::u16string folded;
    if (!foldAscii(word, folded, m_longest))
        return std::nullopt;
    for (const auto& [entry, value] : m_buckets[bucketOf(folded.size(), folded.front())])
        if (entry == folded)
            return value;
    return std::nullopt;
}

std::optional<IndentType> keyword(QStringView word)
{
    const auto type = keywordTable().find(word);
    return type ? std::optional(IndentType(*type)) : std::nullopt;
}

// colour() does not run this expression; matchAt() follows it by hand. A change to either must be
// made in the other as well.
const QString kColouringPattern = QStringLiteral(R"(rem(\s.*|$)|('|//)(.*$)|".*?("|$)|((\.\d+)|(\d+(\.\d*)?))|)"
                                                 R"([#|\w\p{Mn}\p{Pc}]+|.+?)");

// Clears `pieces` first, so one vector can serve line after line. "Dim x = 1.5" gives seven
// pieces: the keyword "Dim", the floating number "1.5", and between them three blanks, "x" and "="
// as source.
void colour(QStringView line, std::vector<Piece>& pieces, IsFunctionName isFunction, const void* context)
{
    pieces.clear();
    for (qsizetype i = 0; i < line.size();) {
        Alternative alternative = Alternative::Other;
        const qsizetype length = matchAt(line, i, alternative);
        pieces.push_back({i, length, categoryOf(line.sliced(i, length), alternative, isFunction, context)});
        i += length;
    }
}

bool isComment(QStringView piece)
{
    if (piece.startsWith(u'\'') || piece.startsWith(u"//"))
        return true;
    // The size test guards the access to the fourth character.
    return startsWithCaseless(piece, 0, u"rem") && (piece.size() == 3 || piece[3] == u' ');
}

// A second point fails the range test, since "." sorts below "0". An empty piece counts as
// numeric. `isFloat` may be true even when the result is false, so read it only after a true
// result.
bool isNumeric(QStringView piece, bool& isFloat)
{
    isFloat = false;
    for (const QChar c : piece) {
        if (c == u'.' && !isFloat) {
            isFloat = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return false;
    }
    return piece != u".";
}

IndentType indentType(QStringView line)
{
    const qsizetype start = skipWhile(line, 0, isSpace);
    // "#" is a word character, so "#if" is looked up whole and never reaches the single-line test
    // for "if" below.
    const qsizetype end = skipWhile(line, start, isWordCharacter);
    if (end == start)
        return IndentType::Neutral;
    const auto type = keyword(line.sliced(start, end - start));
    if (!type)
        return IndentType::Neutral;
    if (*type == IndentType::Opens && line.sliced(start, end - start).compare(u"if", Qt::CaseInsensitive) == 0) {
        // "If" followed by "(" or a blank, then anything, ")" or a blank, "Then", blanks and something more.
        qsizetype units = 1;
        if (end < line.size() && (line[end] == u'(' || isSpace(codePointAt(line, end, units)))) {
            // Tries every ")" or blank in the rest of the line, not just the first. In "If(a)Then
            // b" the ")" at 4 is followed by "Then", the blanks start at 9 and "b" stands at 10 of
            // 11, so the line is neutral. In "If a Then" nothing follows at 9 and the line opens a
            // block.
            for (qsizetype p = end + units; p < line.size(); ++p) {
                qsizetype width = 1;
                const char32_t c = codePointAt(line, p, width);
                if ((c != ')' && !isSpace(c)) || !startsWithCaseless(line, p + width, u"then"))
                    continue;
                const qsizetype blanks = p + width + 4;
                const qsizetype after = skipWhile(line, blanks, isSpace);
                if (after > blanks && after < line.size())
                    return IndentType::Neutral;
            }
        }
    }
    return *type;
}

QString trimAllLines(const QString& text, bool first)
{
    QStringList lines = text::lines(text);
    // Without `first` the loop starts at the second line, so the lines "  a" and "  b" become "
    // a" and "b".
    for (qsizetype i = first ? 0 : 1; i < lines.size(); ++i)
        lines[i] = text::trimLeft(lines[i]);
    return lines.join(QChar(13));
}

} // namespace scriptSyntax
