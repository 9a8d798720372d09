// What the code field knows of the script language: the keywords with the block each of them opens, continues or
// closes, the pieces into which a line is cut for colouring, and the block structure of a line. All of it is
// line-based and ignores letter case; words are Unicode words (letters, digits, marks and connectors in any script).
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace scriptSyntax {

// How a line's first word moves the indentation: the line itself and the lines below it.
enum class IndentType : int {
    Neutral = 0,   // at the running level, and so are the lines below
    Opens = 1,     // at the running level, the lines below one deeper ("If", "For", "Sub")
    Continues = 2, // one level out, the lines below at the running level ("Else", "Case")
    Closes = 3,    // one level out, and so are the lines below ("End", "Next", "Loop")
};
// A stored number other than 1, 2 or 3 is neutral.
IndentType indentTypeOf(qint64 number);

// Words looked up whatever their case, as text::key() folds them, without hashing a text for each lookup: the lines
// of a script hold many words, and few of them are keywords or names. A word that folds to anything but ASCII is in
// no table.
class WordTable {
public:
    void insert(QStringView word, int value);
    std::optional<int> find(QStringView word) const;
    bool isEmpty() const { return m_longest == 0; }

private:
    static size_t bucketOf(size_t length, char16_t first) { return (length * 31 + first) % kBuckets; }

    static constexpr size_t kBuckets = 251;
    std::array<std::vector<std::pair<std::u16string, int>>, kBuckets> m_buckets;
    qsizetype m_longest = 0;
};

// The 119 keywords in lower case, in their stored order.
const std::vector<QString>& keywords();
// A keyword's indent type, whatever the case of the word; nothing when the word is no keyword.
std::optional<IndentType> keyword(QStringView word);
// The length of the longest keyword, in characters.
constexpr qsizetype kMaxKeywordLength = 11;

// What a piece of a line is coloured as.
enum class Category { Source, Keyword, String, Comment, Integer, Floating, Function };

struct Piece {
    qsizetype start = 0; // in UTF-16 units of the line
    qsizetype length = 0;
    Category category = Category::Source;
};

// Whether a word is a name of the script functions; the code field asks the script engine.
using IsFunctionName = bool (*)(QStringView word, const void* context);

// Cuts a line into pieces that cover it without gap, in order, and colours them: a keyword, a string (from a quote
// to the next or to the end of the line), a comment ("'", "//", "rem" with a blank or alone, to the end of the line),
// a number, a script function's name, else plain source text. The pieces are those that kColouringPattern finds,
// tried in its order at each place, first hit wins.
void colour(QStringView line, std::vector<Piece>& pieces, IsFunctionName isFunction = nullptr,
            const void* context = nullptr);

// The colouring pattern as a regular expression (case-insensitive, Unicode properties): comments, strings, numbers,
// words, any one character. colour() cuts lines as it does, without the cost of a match object per piece.
extern const QString kColouringPattern;

// A piece that the pattern took as a comment, checked again: "'", "//", or "rem" followed by a blank or nothing. So
// "rem" followed by a tab is no comment.
bool isComment(QStringView piece);
// Digits with at most one point, but not a lone point; `isFloat` tells whether there is a point.
bool isNumeric(QStringView piece, bool& isFloat);

// The indent type of a line, by its first word. "If" with a statement after "Then" on the same line is neutral, and
// so is a line that does not begin with a word (a comment, a string, an empty line).
IndentType indentType(QStringView line);

// Every line of the text without its leading white space, the lines joined by CR. White space inside lines stays;
// without `first` so does the white space that starts the first line.
QString trimAllLines(const QString& text, bool first = true);

} // namespace scriptSyntax
