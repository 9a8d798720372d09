/*
 * Cuts a source into tokens in one pass. scan() looks at the next one or two characters and picks
 * a routine, which moves m_position past the token; add() then takes what lies between m_start and
 * m_position as its spelling. Every branch of scan() must advance by at least one character, or
 * run() would never end. Malformed input becomes an OpenText or Invalid token, so reporting it is
 * left to the reader of the tokens.
 */
#include "platform/basic/syntax/lexer.h"

namespace basic {
namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Plain ASCII is lowered character by character. The first character beyond it drops that work and
// folds the whole spelling through QString, so `ÄRA` and `ära` get the same key.
std::string keyOf(QStringView spelling)
{
    std::string key;
    for (const QChar c : spelling) {
        if (c.unicode() >= 128)
            return spelling.toString().toCaseFolded().toStdString();
        key += char(c >= u'A' && c <= u'Z' ? c.unicode() + ('a' - 'A') : c.unicode());
    }
    return key;
}

class Lexer {
public:
    explicit Lexer(QStringView source) : m_source(source) {}

    std::vector<Token> run()
    {
        m_tokens.reserve(size_t(m_source.size() / 4 + 2));
        while (!atEnd())
            scan();
        // Gives the two closing tokens an empty spelling at the very end of the source, instead of
        // the extent of the last scan.
        m_start = m_position;
        add(TokenKind::LineEnd);
        add(TokenKind::End);
        return std::move(m_tokens);
    }

private:
    bool atEnd() const { return m_position >= m_source.size(); }
    QStringView scanned() const { return m_source.sliced(m_start, m_position - m_start); }

    // Past the end this gives a null character, which matches none of the tests here, so callers
    // may look ahead without checking the length.
    QChar peek(int ahead = 0) const
    {
        return m_position + ahead < m_source.size() ? m_source[m_position + ahead] : QChar();
    }

    template <class Predicate>
    void skipWhile(Predicate predicate)
    {
        while (!atEnd() && predicate(peek()))
            ++m_position;
    }

    // The reference holds until the next token is added. A token never spans a line break, so
    // start and end share a line: one at offsets 4 to 7 of its line gets columns 5 and 8.
    Token& add(TokenKind kind)
    {
        Token& token = m_tokens.emplace_back();
        token.kind = kind;
        token.spelling = scanned();
        token.where = {m_line, int(m_start - m_lineStart) + 1, m_line, int(m_position - m_lineStart) + 1};
        if (kind == TokenKind::Word || kind == TokenKind::Symbol || kind == TokenKind::Directive)
            token.key = keyOf(token.spelling);
        return token;
    }

    // Digits are tested before words, because isWordPart() accepts digits too.
    void scan()
    {
        m_start = m_position;
        const QChar c = peek();
        if (isLineBreak(c))
            scanLineBreak();
        else if (c.isSpace() || c == QChar::ByteOrderMark)
            ++m_position;
        else if (c == u'\'' || (c == u'/' && peek(1) == u'/'))
            skipComment();
        else if (isDigit(c) || (c == u'.' && isDigit(peek(1))))
            scanNumber();
        else if (isWordPart(c) || c == u'#')
            scanWord();
        else if (c == u'"')
            scanText();
        else if (c == u'&')
            scanPrefixedLiteral();
        else
            scanSymbol();
    }

    void skipComment()
    {
        skipWhile([](QChar c) { return !isLineBreak(c); });
    }

    void scanLineBreak()
    {
        // A `_` as the last token of a line joins it to the next, even with a comment after it.
        // The line is compared because `a _ _` loses just one underscore here, and the other must
        // not swallow the line break after a blank line that follows.
        if (!m_tokens.empty() && m_tokens.back().is("_") && m_tokens.back().where.Line == m_line)
            m_tokens.pop_back();
        else
            add(TokenKind::LineEnd);
        // A carriage return with a line feed is one break; counting both would put later line
        // numbers off.
        m_position += peek() == u'\r' && peek(1) == u'\n' ? 2 : 1;
        m_lineStart = m_position;
        ++m_line;
    }

    void scanWord()
    {
        const bool isDirective = peek() == u'#';
        ++m_position;
        skipWhile(isWordPart);
        // The whole word is read before it is compared, so `Remark` stays a word, while `Rem` in
        // any case is taken back and starts a comment.
        if (add(isDirective ? TokenKind::Directive : TokenKind::Word).is("rem")) {
            m_tokens.pop_back();
            skipComment();
        }
    }

    void scanNumber()
    {
        skipWhile(isDigit);
        const qsizetype digitsEnd = m_position;
        // A dot before a letter is left alone, so that `3.Name` gives a number, a dot and a word.
        if (peek() == u'.' && !peek(1).isLetter()) {
            ++m_position;
            skipWhile(isDigit);
        }
        // An exponent counts only if a digit follows its optional sign: `1e-5` is one number, but
        // `2e` is the number 2 and the word `e`.
        const int sign = peek(1) == u'+' || peek(1) == u'-';
        if (peek().toLower() == u'e' && isDigit(peek(1 + sign))) {
            m_position += 1 + sign;
            skipWhile(isDigit);
        }
        bool isInteger = false;
        // Plain digits too large for 64 signed bits fail to convert and become a Real:
        // 9223372036854775807 is still an Integer, one more is not.
        const qint64 integer = m_position == digitsEnd ? scanned().toLongLong(&isInteger) : 0;
        if (isInteger)
            add(TokenKind::Integer).integer = integer;
        else
            add(TokenKind::Real).real = scanned().toDouble();
    }

    void scanText()
    {
        while (peek() == u'"') { // a doubled quote closes one stretch and opens the next
            ++m_position;
            skipWhile([](QChar c) { return c != u'"' && !isLineBreak(c); });
            // The line or the source ended before the closing quote.
            if (peek() != u'"') {
                add(TokenKind::OpenText);
                return;
            }
            ++m_position;
        }
        add(TokenKind::Text);
    }

    void scanPrefixedLiteral()
    {
        const char16_t prefix = peek(1).toLower().unicode();
        ++m_position;
        skipWhile(isWordPart);
        const QStringView digits = scanned().mid(2);
        bool valid = false;
        // Letters other than b and o are read as hexadecimal, and the branches below sort out
        // which of them exist. Without digits the conversion fails, so a lone `&` ends up Invalid.
        // `&hFFFFFFFFFFFFFFFF` fits the unsigned value and is stored as -1.
        const quint64 value = digits.toULongLong(&valid, prefix == u'b' ? 2 : prefix == u'o' ? 8 : 16);
        if (valid && (prefix == u'h' || prefix == u'o' || prefix == u'b'))
            add(TokenKind::Integer).integer = qint64(value);
        else if (valid && prefix == u'c' && digits.size() == 6)
            add(TokenKind::Color).integer = qint64(value);
        else if (valid && prefix == u'c' && digits.size() == 8) // written RRGGBBAA, held as AARRGGBB
            add(TokenKind::Color).integer = qint64(value >> 8 | (value & 0xFF) << 24);
        else if (valid && prefix == u'u' && value <= QChar::LastValidCodePoint)
            add(TokenKind::Text).integer = qint64(value);
        else
            add(TokenKind::Invalid);
    }

    void scanSymbol()
    {
        const QChar c = peek();
        const bool isPair = (c == u'<' && peek(1) == u'>') || ((c == u'<' || c == u'>') && peek(1) == u'=');
        m_position += isPair ? 2 : 1;
        add(QStringView(u"+-*/\\^=<>(),.:").contains(c) ? TokenKind::Symbol : TokenKind::Invalid);
    }

    QStringView m_source;
    qsizetype m_position = 0;
    qsizetype m_start = 0;
    qsizetype m_lineStart = 0;
    int m_line = 1;
    std::vector<Token> m_tokens;
};

} // namespace

QString Token::text() const
{
    // A code point literal has no quotes to strip. The other path relies on an opening and a
    // closing quote, so it must not be used on OpenText, whose spelling may be a single character.
    if (spelling.startsWith(u'&'))
        return QStringView(QChar::fromUcs4(char32_t(integer))).toString();
    return spelling.sliced(1, spelling.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

std::vector<Token> tokenize(QStringView source)
{
    return Lexer(source).run();
}

} // namespace basic
