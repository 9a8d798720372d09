/*
 * Moves one offset through the input and cuts a token there for each call of NextToken, which
 * picks the kind from the first byte that is not a line end. The Process methods fill in the
 * token's ranges and advance the offset; NextToken then takes the span from the distance moved.
 * Tokens hold offsets, not bytes, so GetData and GetNumber check a range before reading it.
 */
#include "richtext/rtf/rtf_lexer.h"

#include "platform/base/exception.h"

#include <array>
#include <limits>

namespace {

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// Members initialise in declaration order, so the buffer object must stay declared before the
// pointer and the size taken from it.
RTFLexer::RTFLexer(QByteArray text)
    : mBufferObject(std::move(text)), mBuffer(mBufferObject.constData()), mSize(mBufferObject.size())
{}

QByteArray RTFLexer::GetData(const StringRef& ref) const
{
    // Compared by subtraction, since Start + Length could overflow for a wild range.
    if (ref.Start < 0 || ref.Length <= 0 || ref.Start > mSize || ref.Length > mSize - ref.Start)
        return {};
    return QByteArray(mBuffer + ref.Start, qsizetype(ref.Length));
}

qint64 RTFLexer::GetNumber(const StringRef& ref) const
{
    if (ref.Start < 0 || ref.Length <= 0 || ref.Start > mSize || ref.Length > mSize - ref.Start)
        return 0;
    const char* p = mBuffer + ref.Start;
    const char* end = p + ref.Length;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; p < end && isDigit(*p); ++p) {
        const int digit = *p - '0';
        // Tested before the multiplication, so that value * 10 + digit always fits; a longer
        // number stops at the limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

bool RTFLexer::NextToken(Token& token)
{
    token = Token{NoToken, {}, {}, {}};
    if (mOffset >= mSize)
        return false;
    token.Span.Start = mOffset;
    while (mOffset < mSize && (mBuffer[mOffset] == '\r' || mBuffer[mOffset] == '\n'))
        ++mOffset;
    // Only line ends were left: an empty text token covers them, and the next call reports the
    // end.
    if (mOffset >= mSize) {
        token.Kind = Text;
        token.Value = {mSize, 0};
    } else {
        const char c = mBuffer[mOffset];
        if (c == '\\') {
            if (mOffset + 1 >= mSize) {
                token.Kind = Invalid;
                token.Value = {mOffset, 1};
                mOffset = mSize;
                return false;
            }
            const char next = mBuffer[mOffset + 1];
            if (next == '\'') {
                ProcessCharsetValue(token);
            } else if (isLower(next)) {
                ProcessControlWord(token);
            } else {
                token.Kind = ControlSymbol;
                token.Name = {mOffset, 2};
                mOffset += 2;
            }
        } else if (c == '{') {
            token.Kind = GroupStart;
            ++mOffset;
        } else if (c == '}') {
            token.Kind = GroupEnd;
            ++mOffset;
        } else {
            ProcessText(token);
        }
    }
    token.Span.Length = mOffset - token.Span.Start;
    return true;
}

void RTFLexer::ProcessControlWord(Token& token)
{
    token.Kind = ControlWord;
    token.Name.Start = mOffset;
    ++mOffset;
    // The extra 1 stands for the backslash, so a name spans at most 33 bytes.
    while (mOffset < mSize && mOffset < token.Name.Start + 1 + kMaxWordLength && isLower(mBuffer[mOffset]))
        ++mOffset;
    token.Name.Length = mOffset - token.Name.Start;
    if (mOffset >= mSize)
        return;
    token.Value.Start = mOffset;
    if (mBuffer[mOffset] == '-')
        ++mOffset;
    while (mOffset < mSize && isDigit(mBuffer[mOffset]))
        ++mOffset;
    token.Value.Length = mOffset - token.Value.Start;
    if (token.Value.Length == 0)
        token.Value.Start = 0;
    // One space after the word delimits it and is consumed; of the two in "\b  x" the second
    // starts the text " x".
    if (mOffset < mSize && mBuffer[mOffset] == ' ')
        ++mOffset;
    if (token.Name.Length == 4 && qstrncmp(mBuffer + token.Name.Start, "\\bin", 4) == 0)
        ProcessBinaryData(token);
}

void RTFLexer::ProcessBinaryData(Token& token)
{
    const qint64 n = GetNumber(token.Value);
    if (n < 0 || n > mSize - mOffset) {
        token.Kind = Invalid;
        return;
    }
    // The parameter gives way to the data's range: for "\bin3 abc" the value now names "abc", not
    // "3".
    token.Value = {n == 0 ? 0 : mOffset, n};
    mOffset += n;
}

void RTFLexer::ProcessCharsetValue(Token& token)
{
    token.Kind = HexValue;
    token.Name = {mOffset, 2};
    mOffset += 2;
    const qint64 remaining = mSize - mOffset;
    if (remaining < 2) {
        token.Kind = Invalid;
        token.Value = remaining > 0 ? StringRef{mOffset, remaining} : StringRef{};
        mOffset = mSize;
    } else if (!isHex(mBuffer[mOffset])) {
        // In "\'g1" only the "g" is consumed and "1" comes back as text; in "\'1g" both bytes are
        // consumed.
        token.Kind = Invalid;
        token.Value = {mOffset, 1};
        mOffset += 1;
    } else if (!isHex(mBuffer[mOffset + 1])) {
        token.Kind = Invalid;
        token.Value = {mOffset + 1, 1};
        mOffset += 2;
    } else {
        token.Value = {mOffset, 2};
        mOffset += 2;
    }
}

void RTFLexer::ProcessText(Token& token)
{
    // The bytes that end a text run; most of a document is text.
    static constexpr auto ends = [] {
        std::array<bool, 256> table{};
        for (const char c : {'\r', '\n', '\\', '{', '}'})
            table[uchar(c)] = true;
        return table;
    }();
    token.Kind = Text;
    token.Value.Start = mOffset;
    // The cast keeps the index within 0 to 255 where char is signed.
    while (mOffset < mSize && !ends[uchar(mBuffer[mOffset])])
        ++mOffset;
    token.Value.Length = mOffset - token.Value.Start;
}

void RTFLexer::Rewind(const Token& token)
{
    Rewind(token.Span.Start);
}

void RTFLexer::Rewind(qint64 offset)
{
    // An offset equal to the size throws too, so an empty input accepts none.
    if (offset < 0 || offset >= mSize)
        throw RuntimeException();
    mOffset = offset;
}
