/*
 * Checks how RTF bytes are cut into tokens, without giving the control words any meaning.
 * NextToken() fills a token with a kind and with spans for its name and value, and GetText(),
 * GetData() and GetNumber() read those spans through the lexer that made them. One test compares
 * whole token lists as strings; the others look at number limits and at going back to an earlier
 * token.
 */
#include "richtext/rtf/rtf_lexer.h"

#include "platform/base/exception.h"

#include <gtest/gtest.h>

namespace {

// The tokens of a text as "kind:name:value" strings, with a closing "end" or "invalid:value" for the final false.
std::vector<std::string> tokens(const QByteArray& text)
{
    // Indexed by token.Kind, so the order has to follow the lexer's enumeration.
    static const char* kinds[] = {"word", "symbol", "{", "}", "text", "hex", "none", "invalid"};
    RTFLexer lexer(text);
    RTFLexer::Token token;
    std::vector<std::string> result;
    while (lexer.NextToken(token)) {
        std::string entry = kinds[token.Kind];
        if (token.Kind != RTFLexer::GroupStart && token.Kind != RTFLexer::GroupEnd)
            entry += ":" + lexer.GetText(token.Name).toStdString() + ":" + lexer.GetData(token.Value).toStdString();
        result.push_back(entry);
    }
    // NextToken() returns false both at a plain end and at a lone backslash closing the text; the
    // kind tells them apart. Other invalid tokens return true, and reading goes on after them.
    result.push_back(token.Kind == RTFLexer::Invalid ? "invalid:" + lexer.GetData(token.Value).toStdString() : "end");
    return result;
}

using Tokens = std::vector<std::string>;

TEST(RtfLexer, CutsTextIntoTokens)
{
    // One space after a control word is swallowed, so two leave " Hello". Names stop at 32 letters
    // and the rest becomes text. Line ends outside a word split or vanish from text. \bin3 takes
    // three raw bytes, braces included. The count 18446744073709551618 is 2^64 + 2: wrapped round
    // it would be 2 and would wrongly take "ab" as data.
    const std::vector<std::pair<QByteArray, Tokens>> cases = {
        {"", {"end"}},
        {"{\\rtf1 Hello}", {"{", "word:\\rtf:1", "text::Hello", "}", "end"}},
        {"\\fs24  Hello", {"word:\\fs:24", "text:: Hello", "end"}},
        {"\\b0\\li-720\\ul-", {"word:\\b:0", "word:\\li:-720", "word:\\ul:-", "end"}},
        {"\\u8212?", {"word:\\u:8212", "text::?", "end"}},
        {"\\uc1\\u8212\\'97", {"word:\\uc:1", "word:\\u:8212", "hex:\\':97", "end"}},
        {"Hel\r\nlo", {"text::Hel", "text::lo", "end"}},
        {"}\r\n", {"}", "text::", "end"}},
        {"\\abcdefghijklmnopqrstuvwxyzabcdefghijklmn",
         {"word:\\abcdefghijklmnopqrstuvwxyzabcdef:", "text::ghijklmn", "end"}},
        {"\\A\\1\\\r\\ ", {"symbol:\\A:", "symbol:\\1:", "symbol:\\\r:", "symbol:\\ :", "end"}},
        {"\\'e9\\'E9", {"hex:\\':e9", "hex:\\':E9", "end"}},
        {"\\'g9", {"invalid:\\':g", "text::9", "end"}},
        {"\\'eg", {"invalid:\\':g", "end"}},
        {"\\'e", {"invalid:\\':e", "end"}},
        {"\\bin3 a{}x", {"word:\\bin:a{}", "text::x", "end"}},
        {"\\bin99 ab", {"invalid:\\bin:99", "text::ab", "end"}},
        {"\\bin-5 ab", {"invalid:\\bin:-5", "text::ab", "end"}},
        // A count with more digits than any integer holds saturates and does not wrap round to fit.
        {"\\bin99999999999999999999999 ab", {"invalid:\\bin:99999999999999999999999", "text::ab", "end"}},
        {"\\bin18446744073709551618 ab", {"invalid:\\bin:18446744073709551618", "text::ab", "end"}},
        {"ab\\", {"text::ab", "invalid:\\"}},
        {"\xe9t\xe9\t!", {"text::\xe9t\xe9\t!", "end"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(tokens(text), expected) << text.toStdString();
}

// The lower limit is the negated maximum, one above the smallest qint64. A word without a
// parameter reads as 0.
TEST(RtfLexer, ParametersSaturate)
{
    RTFLexer lexer("\\fs99999999999999999999999\\li-99999999999999999999\\b");
    RTFLexer::Token token;
    ASSERT_TRUE(lexer.NextToken(token));
    EXPECT_EQ(lexer.GetNumber(token.Value), std::numeric_limits<qint64>::max());
    ASSERT_TRUE(lexer.NextToken(token));
    EXPECT_EQ(lexer.GetNumber(token.Value), -std::numeric_limits<qint64>::max());
    ASSERT_TRUE(lexer.NextToken(token));
    EXPECT_EQ(lexer.GetNumber(token.Value), 0);
}

TEST(RtfLexer, RewindReadsTheSameTokenAgain)
{
    RTFLexer lexer("{\r\n\\fs24 x}");
    RTFLexer::Token first, token, again;
    ASSERT_TRUE(lexer.NextToken(first));
    ASSERT_TRUE(lexer.NextToken(token));
    // The span starts at the line end skipped before \fs24, not at the backslash at 3, so
    // rewinding returns to where the previous token stopped.
    EXPECT_EQ(token.Span.Start, 1);
    lexer.Rewind(token);
    ASSERT_TRUE(lexer.NextToken(again));
    EXPECT_EQ(again.Kind, RTFLexer::ControlWord);
    EXPECT_EQ(again.Name.Start, token.Name.Start);
    EXPECT_EQ(again.Value.Start, token.Value.Start);
    EXPECT_EQ(again.Span.Length, token.Span.Length);

    RTFLexer::Token outside;
    // The size itself is already out of range as a start. A refused rewind must leave the reading
    // position where it was.
    outside.Span.Start = lexer.size();
    const qint64 before = lexer.offset();
    EXPECT_THROW(lexer.Rewind(outside), RuntimeException);
    EXPECT_EQ(lexer.offset(), before);
}

} // namespace
