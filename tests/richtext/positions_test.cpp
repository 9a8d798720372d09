/*
 * Pins down how places in a rich text document behave: clamping, comparison, arithmetic, bias, the
 * caret built on them, and segments that copy paragraphs. Most tests lay out a text with
 * paragraphs(), act on an offset or the caret, and compare the "(paragraph, offset, bias)" string
 * of dump(). Positions tests build offsets directly on the document, while Caret tests go through
 * the document's insertion point and also watch the editor's change signal. Paragraphs count from
 * 0, and the bias tells the two ends of an empty paragraph apart.
 */
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_segment.h"
#include "runs_fixture.h"

namespace {

using Positions = RunsTest;
using Offset = RichInsertionOffset;

// Turns a null result into "nil", so that a refused move compares like any other result.
QString dumped(const Ref<RichInsertionOffset>& offset)
{
    return offset ? offset->dump() : "nil";
}

// compare() gives -1 in both directions when either side is unset, even for an unset offset
// against itself, so the result is no ordering to sort by. The bias takes no part: (3, 5) leaning
// either way compares as 0. A clone of an unset offset is not unset but (0, 0, False).
TEST_F(Positions, AnUnsetOffsetEqualsNothing)
{
    paragraphs({"abc"});
    Offset unset(doc, 0, 0, true);
    unset.clear();
    EXPECT_FALSE(unset.isSet());
    EXPECT_EQ(unset.dump(), "(-1, -1, False)");
    const Offset a(doc, 0, 1, true);
    EXPECT_EQ(a.compare(nullptr), -1);
    EXPECT_EQ(a.compare(&unset), -1);
    EXPECT_EQ(unset.compare(&a), -1);
    EXPECT_EQ(unset.compare(&unset), -1);
    const Offset leaningBack(doc, 3, 5, false);
    EXPECT_EQ(Offset(doc, 3, 5, true).compare(&leaningBack), 0);
    EXPECT_EQ(unset.clone()->dump(), "(0, 0, False)");
}

// A non-empty paragraph admits one place past its length: 7 in "abc" becomes 4, not 3. An empty
// one admits only 0. A paragraph number past the last gives the end of the last paragraph, leaning
// back, and a null offset gives the start of the document.
TEST_F(Positions, SettingClampsIntoTheDocument)
{
    paragraphs({"a", "b", "abc", ""});
    const struct {
        qint64 paragraph, offset;
        const char* result;
    } cases[] = {
        {2, -4, "(2, 0, True)"}, {2, 7, "(2, 4, False)"}, {2, 2, "(2, 2, False)"},
        {3, 5, "(3, 0, True)"},  {9, 0, "(3, 0, False)"},
    };
    for (const auto& c : cases) {
        Offset offset(doc);
        offset.set(c.paragraph, c.offset);
        EXPECT_EQ(offset.dump(), c.result) << c.paragraph << ", " << c.offset;
    }
    Offset offset(doc);
    offset.set(nullptr);
    EXPECT_EQ(offset.dump(), "(0, 0, True)");
}

// Moves, unlike set(), stop at the text's length. From (0, 3), seven steps are one over the break
// to (1, 0), five to (1, 5) and one more to (2, 0). Too many steps end at the first or last place
// of the document.
TEST_F(Positions, MovesCountABreakAsOneStepAndStopAtTheEnds)
{
    paragraphs({"abc", "abcde", "", "ab"});
    const struct {
        qint64 paragraph, offset, steps;
        const char* result;
    } cases[] = {
        {1, 5, 1, "(2, 0, True)"},   {2, 0, -1, "(1, 5, False)"}, {0, 1, 1, "(0, 2, False)"},
        {0, 3, 7, "(2, 0, True)"},   {0, 3, 9, "(3, 1, False)"},  {0, 3, 99, "(3, 2, False)"},
        {3, 1, -99, "(0, 0, True)"}, {3, 0, -2, "(1, 5, False)"}, {1, 2, -4, "(0, 2, False)"},
    };
    for (const auto& c : cases) {
        const Offset from(doc, c.paragraph, c.offset, false);
        EXPECT_EQ(dumped(from + c.steps), c.result) << from.dump().toStdString() << " + " << c.steps;
        EXPECT_EQ(dumped(c.steps + from), c.result) << c.steps << " + " << from.dump().toStdString();
        // With the number on the left, minus still moves the offset: n - from goes back n steps,
        // so -1 - from goes forward one.
        EXPECT_EQ(dumped(-c.steps - from), c.result) << -c.steps << " - " << from.dump().toStdString();
    }
    // A paragraph that does not exist gives null even for zero steps; it is not clamped.
    EXPECT_EQ(dumped(Offset(doc, 7, 0, true) + 0), "nil");
}

// A distance is not the inverse of a move. From (1, 5) to (3, 0) takes two steps but measures 1,
// for the empty paragraph alone, and neighbouring paragraphs with no empty one between them
// measure 0 from end to start. Zero therefore does not prove that two places are the same.
TEST_F(Positions, DistancesCountNoBreaksAndOneForAnEmptyParagraph)
{
    paragraphs({"x", "abcde", "", "abc"});
    EXPECT_EQ(Offset(doc, 3, 0, true) - Offset(doc, 1, 5, true), 1) << "the empty paragraph between";
    EXPECT_EQ(Offset(doc, 2, 0, true) - Offset(doc, 1, 0, true), 5);
    EXPECT_EQ(Offset(doc, 1, 0, true) - Offset(doc, 2, 0, true), -5);
    EXPECT_EQ(Offset(doc, 3, 2, true) - Offset(doc, 3, 2, true), 0);
    paragraphs({"x", "abcde", "z"});
    EXPECT_EQ(Offset(doc, 2, 0, true) - Offset(doc, 1, 5, true), 0);
}

// Beginning and end of an empty paragraph share offset 0, and only the bias decides which one is
// meant: true for the beginning, false for the end.
TEST_F(Positions, EndsOfEmptyParagraphsFollowTheBias)
{
    paragraphs({"abc", ""});
    const Offset before(doc, 1, 0, true);
    const Offset after(doc, 1, 0, false);
    EXPECT_TRUE(before.isBeginningOfParagraph());
    EXPECT_FALSE(before.isEndOfParagraph());
    EXPECT_FALSE(after.isBeginningOfParagraph());
    EXPECT_TRUE(after.isEndOfParagraph());
    EXPECT_TRUE(after.isEnd());
    EXPECT_FALSE(Offset(doc, 0, 3, true).isEnd());

    Offset start(doc, 1, 0, false), end(doc, 1, 0, true);
    // Both offsets are changed in place; the pair starts with its biases the wrong way round to
    // show that they are overwritten.
    Offset::setRelativeEndBias(start, end);
    EXPECT_TRUE(start.bias);
    EXPECT_FALSE(end.bias);

    Offset moving(doc, 0, 2, true);
    moving.moveToEnd();
    EXPECT_EQ(moving.dump(), "(1, 0, False)");
    // Going back lands on the end of the paragraph before, going forward on the start of the next.
    // In the last paragraph a further step forward changes nothing.
    moving.moveToPreviousParagraph();
    EXPECT_EQ(moving.dump(), "(0, 3, False)");
    moving.moveToNextParagraph();
    EXPECT_EQ(moving.dump(), "(1, 0, True)");
    moving.moveToNextParagraph();
    EXPECT_EQ(moving.dump(), "(1, 0, True)");
}

// With no paragraph left, moveToEnd() throws, adding steps gives null, and checkOffset() leaves
// the offset as it was.
TEST_F(Positions, AnEmptyDocumentFailsClearly)
{
    doc->removeAllParagraphs();
    Offset offset(doc, 0, 0, true);
    EXPECT_THROW(offset.moveToEnd(), NilObjectException);
    EXPECT_EQ(dumped(offset + 1), "nil");
    offset.checkOffset();
    EXPECT_EQ(offset.dump(), "(0, 0, True)");
}

// Records the editor's caret signal as "previous > current" strings. The connection is made after
// the text is laid out, so changes holds nothing from that.
class Caret : public RunsTest {
protected:
    Caret()
    {
        paragraphs({"abc", "defgh", ""});
        editor->InsertionPointChanged.connect(
            [this](const Ref<RichInsertionOffset>& previous, const Ref<RichInsertionOffset>& current) {
                changes.push_back(previous->dump() + " > " + current->dump());
            });
    }

    RichInsertionPoint& caret() { return *doc->getInsertionPoint(); }
    QString at() { return caret().getOffset()->dump(); }

    std::vector<QString> changes;
};

// A paragraph below 0 gives the start of the document whatever the offset, and one past the last
// gives its end; both set the bias themselves. Within paragraph 1 the bias asked for is kept, and
// 9 in "defgh" becomes 6, one past its length.
TEST_F(Caret, IsPlacedWithinTheDocumentAndReportsRealMoves)
{
    const struct {
        qint64 paragraph, offset;
        bool bias;
        const char* result;
    } cases[] = {
        {-3, 12, false, "(0, 0, True)"}, {9, 0, true, "(2, 0, False)"}, {0, 0, false, "(0, 0, True)"},
        {1, -2, false, "(1, 0, False)"}, {1, 9, true, "(1, 6, True)"},
    };
    for (const auto& c : cases) {
        caret().setInsertionPoint(c.paragraph, c.offset, false, c.bias);
        EXPECT_EQ(at(), c.result) << c.paragraph << ", " << c.offset;
    }
    // Drops the moves of the table, whose last case leaves the caret at (1, 6, True), the starting
    // point of the one change expected below.
    changes.clear();
    caret().setInsertionPoint(1, 2, false, true);
    caret().setInsertionPoint(1, 2, false, false);
    EXPECT_EQ(changes, std::vector<QString>{"(1, 6, True) > (1, 2, True)"}) << "a move of the bias is no move";
    // The new bias is stored although no signal told of it.
    EXPECT_FALSE(caret().previousInsertionOffset->bias);
}

TEST_F(Caret, AResetCaretStillStandsSomewhere)
{
    caret().setInsertionPoint(1, 3, false, false);
    caret().reset();
    EXPECT_FALSE(caret().io->isSet());
    EXPECT_EQ(at(), "(0, 0, False)");
    EXPECT_EQ(caret().getCurrentParagraph(), nullptr);
    EXPECT_EQ(caret().getCurrentProxyParagraph(), nullptr);
    EXPECT_EQ(caret().getHeightToOffset(), 0);
    changes.clear();
    // The place last reported outlives reset(), so going back to it raises no signal.
    caret().setInsertionPoint(1, 3, false, false);
    EXPECT_TRUE(changes.empty()) << "the same place as before the reset";
    // Offset 5 is the length of "defgh" and not yet the end for the caret; 6 is.
    caret().setInsertionPoint(1, 5, false, false);
    EXPECT_FALSE(caret().isAtEndOfParagraph());
    caret().setInsertionPoint(1, 6, false, false);
    EXPECT_TRUE(caret().isAtEndOfParagraph());
    caret().setInsertionPoint(nullptr, false);
    EXPECT_EQ(at(), "(0, 0, True)");
}

// The false passed to the constructor keeps the probe's moves from the editor's signal, yet the
// probe still finds its current paragraph.
TEST_F(Caret, AnUntrackedCaretReportsNothing)
{
    RichInsertionPoint probe(editor, doc, false);
    probe.setInsertionPoint(1, 1, false, true);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(probe.getCurrentParagraph(), doc->getParagraph(1));
}

TEST_F(Positions, SegmentsHoldCopiesThatKeepTheirIds)
{
    paragraphs({"abcdef"});
    const auto original = doc->getParagraph(0);
    RichSegment segment;
    EXPECT_EQ(segment.getNumberOfParagraphs(), 0);
    segment.setParent(editor);
    segment.addParagraph(original);
    // The range counts characters from 1 and includes both ends: 2 to 4 of "abcdef" is "bcd".
    segment.addParagraph(original, 2, 4);
    // Changes the original after both copies are taken; the segment must go on showing the old
    // text.
    original->insertString(0, "X");
    ASSERT_EQ(segment.getNumberOfParagraphs(), 2);
    EXPECT_EQ(segment.getParagraph(0)->getText(false), "abcdef");
    EXPECT_EQ(segment.getParagraph(0)->getId(), original->getId());
    EXPECT_EQ(segment.getParagraph(1)->getText(false), "bcd");
    EXPECT_THROW(segment.getParagraph(2), OutOfBoundsException);

    const auto other = makeRef<RichTextEditor>();
    const auto otherDoc = makeRef<RichDocument>(other);
    other->setDoc(otherDoc);
    // The copies follow their segment to the new editor, and their document becomes that editor's
    // instead of the one they came from.
    segment.setParent(other);
    EXPECT_EQ(segment.getParagraph(0)->getParentControl(), other);
    EXPECT_EQ(segment.getParagraph(0)->getDocument(), otherDoc);
}

} // namespace
