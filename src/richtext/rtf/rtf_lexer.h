// Cuts RTF into tokens, one for each call. It works on the bytes of the input and never decodes them: a token names
// ranges of the lexer's own copy of the input, and the caller asks for the bytes of a range when it needs them. The
// lexer can be set back to the start of any token it gave, so that a reader can look ahead and give a token back.
#pragma once

#include <QByteArray>

class RTFLexer {
public:
    // A range of the lexer's bytes; the empty range is (0, 0).
    struct StringRef {
        qint64 Start = 0;
        qint64 Length = 0;
    };

    enum TokenKind : qint64 {
        ControlWord = 0,
        ControlSymbol = 1,
        GroupStart = 2,
        GroupEnd = 3,
        Text = 4,
        HexValue = 5,
        NoToken = 6,
        Invalid = 7
    };

    struct Token {
        TokenKind Kind = ControlWord;
        // A word's backslash and letters, a symbol's backslash and byte, or the two bytes "\'".
        StringRef Name;
        // A word's parameter or the data of "\bin", a text run, two hex digits, or the offending bytes.
        StringRef Value;
        // The whole token, with the line ends skipped in front of it.
        StringRef Span;
    };

    // The longest control word; the letters after it come back as text.
    static constexpr qint64 kMaxWordLength = 32;

    explicit RTFLexer(QByteArray text);

    QByteArray GetData(const StringRef& ref) const;
    // The same bytes, for words, parameters and text that the caller treats as ASCII.
    QByteArray GetText(const StringRef& ref) const { return GetData(ref); }
    // The numeric value of a parameter: an optional minus and digits, saturated at the 64-bit bounds; 0 for none.
    qint64 GetNumber(const StringRef& ref) const;
    bool NextToken(Token& token);
    // Reads `token` again next; a span outside the data throws and leaves the position alone.
    void Rewind(const Token& token);
    // Any position inside the data, such as the unread rest of a text run.
    void Rewind(qint64 offset);

    qint64 size() const { return mSize; }
    qint64 offset() const { return mOffset; }
    const char* bytes() const { return mBuffer; }

private:
    void ProcessControlWord(Token& token);
    void ProcessBinaryData(Token& token);
    void ProcessCharsetValue(Token& token);
    void ProcessText(Token& token);

    QByteArray mBufferObject;
    const char* mBuffer;
    qint64 mSize;
    qint64 mOffset = 0;
};
