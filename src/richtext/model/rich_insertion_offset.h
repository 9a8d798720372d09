// A position in a document: which paragraph, which gap between its characters, and on which side of a line wrap it
// leans. Caret, selection ends, undo records and readers all hold positions as these and move, compare and measure
// them here. Held by Ref and shared by its holders: the operations that answer a new position make a new object.
#pragma once

#include "richtext/model/rich_forward.h"

#include <QString>

class RichInsertionOffset {
public:
    RichInsertionOffset() = default;
    // The start of the document, leaning forward.
    explicit RichInsertionOffset(const Ref<RichDocument>& document);
    // Negative values become 0; nothing is checked against the document.
    RichInsertionOffset(const Ref<RichDocument>& document, qint64 paragraph, qint64 offset, bool bias);

    static Ref<RichInsertionOffset> make(const Ref<RichDocument>& document, qint64 paragraph, qint64 offset, bool bias);

    // Into the document: a paragraph past the last goes to the end, an empty paragraph to 0, and an offset beyond
    // length + 1 to length + 1, which stands for the place behind the paragraph's end.
    void checkOffset();
    // The unset state: -1, -1, false.
    void clear();
    Ref<RichInsertionOffset> clone() const;
    // Paragraph, offset and bias; the document stays.
    void copy(const RichInsertionOffset& other);
    // "(paragraph, offset, True|False)"
    QString dump() const;
    Ref<RichParagraph> getParagraph() const;

    bool isBeginning() const { return paragraph == 0 && offset == 0; }
    bool isBeginningOfParagraph() const;
    bool isBetweenLines() const;
    bool isBetweenLines(bool& atLineStart) const;
    bool isEnd() const;
    bool isEndOfParagraph() const;
    bool isSet() const { return paragraph >= 0; }

    void moveToBeginning();
    void moveToBeginningOfParagraph();
    void moveToEnd();
    void moveToEndOfParagraph();
    void moveToNextParagraph();
    void moveToPreviousParagraph();

    // n steps on or back; a paragraph break is one step. Nil when this paragraph does not exist.
    Ref<RichInsertionOffset> operator+(qint64 n) const { return addToInsertionOffset(n); }
    Ref<RichInsertionOffset> operator-(qint64 n) const { return addToInsertionOffset(-n); }
    // The signed distance, in which a break counts nothing and an empty paragraph one.
    qint64 operator-(const RichInsertionOffset& other) const { return findDistance(other); }
    // -1, 0 or 1 by paragraph, then offset; the bias plays no part. Nil or an unset side is always -1.
    int compare(const RichInsertionOffset* other) const;

    // Clamped through checkOffset. A nil offset is the start of the document.
    void set(const RichInsertionOffset* other);
    // The bias leans forward at offset 0. The paragraph is not clamped below.
    void set(qint64 paragraphIndex, qint64 offsetInParagraph);

    // The biases of a range's ends at paragraph starts and ends.
    static void setRelativeEndBias(RichInsertionOffset& start, RichInsertionOffset& end);

    Ref<RichDocument> getDocument() const;

    bool bias = false;
    WeakRef<RichDocument> doc;
    qint64 offset = 0;
    qint64 paragraph = 0;
    WeakRef<RichTextEditor> parentControl;

private:
    Ref<RichInsertionOffset> addToInsertionOffset(qint64 n) const;
    qint64 findDistance(const RichInsertionOffset& other) const;
    qint64 paragraphLength(qint64 index) const;
};

// The same steps written from the number's side: n + offset is offset + n, and n - offset is offset - n, so that a
// count and a position may stand either way round.
inline Ref<RichInsertionOffset> operator+(qint64 n, const RichInsertionOffset& offset)
{
    return offset + n;
}
inline Ref<RichInsertionOffset> operator-(qint64 n, const RichInsertionOffset& offset)
{
    return offset - n;
}
