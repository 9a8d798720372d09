#include "platform/ui/accessibility/text_pieces.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

bool endsALine(const QString& text, qsizetype at)
{
    const QChar character = text[at];
    // A carriage return followed by a line feed ends one line, after the line feed.
    if (character == u'\r')
        return at + 1 >= text.size() || text[at + 1] != u'\n';
    return character == u'\n' || character == QChar::LineSeparator || character == QChar::ParagraphSeparator;
}

// The places where the pieces of that kind begin and end, in order, from 0 to the text's length. A word runs from where
// one begins to where the next begins, the spaces and signs after it included, as a sentence does; the screen readers
// tell a move by word from these pieces, and say nothing where a word ends before the caret that moved past it. A line
// ends after its break, which it holds.
std::vector<int> placesBetweenPieces(const QString& text, QAccessible::TextBoundaryType boundary,
                                     const std::vector<int>& lineStarts)
{
    const int length = int(text.size());
    std::vector<int> places{0};
    const auto add = [&](int place) {
        if (place > places.back() && place < length)
            places.push_back(place);
    };
    switch (boundary) {
    case QAccessible::LineBoundary:
        if (!lineStarts.empty()) {
            for (const int start : lineStarts)
                add(start);
            break;
        }
        [[fallthrough]];
    case QAccessible::ParagraphBoundary:
        for (int at = 0; at < length; ++at)
            if (endsALine(text, at))
                add(at + 1);
        break;
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        const auto kind = boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
                          : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                  : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(kind, text);
        // The finder answers -1 once it is past the end, where the toolkit's own loop went on asking for ever.
        for (qsizetype place = finder.toNextBoundary(); place > 0 && place < length; place = finder.toNextBoundary())
            if (kind != QTextBoundaryFinder::Word || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
                add(int(place));
        break;
    }
    case QAccessible::NoBoundary: break;
    }
    places.push_back(length);
    return places;
}

} // namespace

namespace accessibility {

QString pieceOfText(const QString& text, int offset, QAccessible::TextBoundaryType boundary, PieceSide side,
                    int* startOffset, int* endOffset, const std::vector<int>& lineStarts)
{
    *startOffset = *endOffset = -1;
    const int length = int(text.size());
    if (offset == -1)
        offset = length;
    if (text.isEmpty() || offset < 0 || offset > length)
        return {};
    const std::vector<int> places = placesBetweenPieces(text, boundary, lineStarts);
    const int pieces = int(places.size()) - 1;
    // The piece that holds the offset; at the end, the last, but for a character, of which there is none at the end.
    int at = int(std::upper_bound(places.begin(), places.end(), offset) - places.begin()) - 1;
    if (offset == length)
        at = boundary == QAccessible::CharBoundary ? pieces : pieces - 1;
    const int wanted = at + (side == PieceSide::Before ? -1 : side == PieceSide::After ? 1 : 0);
    if (wanted < 0 || wanted >= pieces)
        return {};
    *startOffset = places[wanted];
    *endOffset = places[wanted + 1];
    return text.mid(*startOffset, *endOffset - *startOffset);
}

} // namespace accessibility

QString AccessibleTextPieces::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                                               int* endOffset) const
{
    return piece(offset, boundary, accessibility::PieceSide::Before, startOffset, endOffset);
}

QString AccessibleTextPieces::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                                           int* endOffset) const
{
    return piece(offset, boundary, accessibility::PieceSide::At, startOffset, endOffset);
}

QString AccessibleTextPieces::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                                              int* endOffset) const
{
    return piece(offset, boundary, accessibility::PieceSide::After, startOffset, endOffset);
}

QString AccessibleTextPieces::attributes(int offset, int* startOffset, int* endOffset) const
{
    const int length = characterCount();
    const bool inside = offset >= 0 && offset <= length;
    *startOffset = inside ? 0 : -1;
    *endOffset = inside ? length : -1;
    return {};
}

QString AccessibleTextPieces::piece(int offset, QAccessible::TextBoundaryType boundary, accessibility::PieceSide side,
                                    int* startOffset, int* endOffset) const
{
    if (keepsTextBack()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return accessibility::pieceOfText(text(0, characterCount()), offset, boundary, side, startOffset, endOffset,
                                      boundary == QAccessible::LineBoundary ? shownLineStarts() : std::vector<int>{});
}

void AccessibleTextPieces::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0)
        std::tie(*startOffset, *endOffset) = selectedRange();
}

int AccessibleTextPieces::selectionCount() const
{
    const auto [start, end] = selectedRange();
    return start < end ? 1 : 0;
}

void AccessibleTextPieces::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void AccessibleTextPieces::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

// An end of -1 stands for the end of the text.
void AccessibleTextPieces::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int length = characterCount();
    selectRange(std::clamp(startOffset, 0, length), std::clamp(endOffset < 0 ? length : endOffset, 0, length));
}
