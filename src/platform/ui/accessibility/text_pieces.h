// The pieces of a text that the assistive tools ask for around an offset, as a screen reader asks for the word or the
// line at the caret as it moves: a character, a word, a sentence, a line or paragraph, or the whole text. Every text
// interface of ours takes them from here. The toolkit's own finder of them never returns when asked at the end of a
// text, which froze the program the moment a reader moved by word to the end of a field.
#pragma once

#include <QAccessibleTextInterface>

#include <utility>
#include <vector>

class QString;

namespace accessibility {

// Which piece, of those that follow each other through the text: the one that holds the offset, or the one before or
// after it.
enum class PieceSide { Before, At, After };

// The piece of that kind beside or at the offset, and its offsets, the end not included. At the end of the text the
// piece at it is the last one (a character has none there); -1 stands for the end. Where there is no such piece, or the
// offset lies outside the text, the text is empty and both offsets -1.
// The lines are those that begin at lineStarts, where it is given, as the lines that a text area wraps; else those that
// end at the line breaks.
QString pieceOfText(const QString& text, int offset, QAccessible::TextBoundaryType boundary, PieceSide side,
                    int* startOffset, int* endOffset, const std::vector<int>& lineStarts = {});

} // namespace accessibility

// What the text interfaces of ours answer alike: the pieces of their text, from the text that they give, and its
// attributes.
class AccessibleTextPieces : public QAccessibleTextInterface {
public:
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override;
    // No attributes are told, so the whole text is one run of them, by which the tools read it: a run that ended at
    // the offset asked for had them leave out the last character, "Ann" for "Anna".
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    // Our texts have one selection at most, which the tools ask for as one of several: by its number, 0.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const final;
    int selectionCount() const final;
    void addSelection(int startOffset, int endOffset) final;
    void removeSelection(int selectionIndex) final;
    void setSelection(int selectionIndex, int startOffset, int endOffset) final;

protected:
    // Where the selection lies, its start before its end; empty where nothing is selected or the control is gone.
    virtual std::pair<int, int> selectedRange() const = 0;
    // Selects from the anchor to the caret, both within the text; the two alike leave the caret there.
    virtual void selectRange(int anchor, int caret) = 0;
    // A text kept from the tools, as a password, tells none of its pieces.
    virtual bool keepsTextBack() const { return false; }
    // Where the lines that the text shows begin, after the first, in order; none for lines that end only at breaks.
    virtual std::vector<int> shownLineStarts() const { return {}; }

private:
    QString piece(int offset, QAccessible::TextBoundaryType boundary, accessibility::PieceSide side, int* startOffset,
                  int* endOffset) const;
};
