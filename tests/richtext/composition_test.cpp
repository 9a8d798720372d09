// Composing paragraphs into lines, and the lines into parts on the continuous page.
#include "paragraph_fixture.h"

#include "richtext/model/rich_utilities.h"

#include <functional>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Fixture for composing paragraphs of the document. Column widths are measured from sample texts
// in the default font rather than written as numbers, so the expected breaks do not hang on one
// font's metrics.
class Composition : public ParagraphFixture {
protected:
    // Width in points of a text in the document's default font, at scale 1.
    double widthOf(const QString& text)
    {
        // The run belongs to no paragraph, so it is given the default paragraph style by hand
        // before it is measured.
        RichStyleRun run(editor, text, true, -1);
        run.updateWithStyle(doc->defaultParagraphStyle.get());
        return run.getWidth(1.0, 0);
    }

    // A text column of `points` between the page's margins.
    void setColumn(double points)
    {
        // Margins are in inches, 72 points each. With 1 inch on the left, the right margin takes
        // what remains: for 144 points on a page 8 inches wide it is 8 - 1 - 2 = 5. Paragraphs
        // already there are made dirty, as their lines were broken for the old width.
        doc->margins.left = 1;
        doc->margins.right = doc->docMargins.pageWidth - 1 - points / 72;
        for (const auto& paragraph : doc->paragraphs)
            paragraph->makeDirty();
    }

    // Adds to the paragraphs already in the document and composes them all; the earlier ones stay.
    Ref<RichParagraph> composed(const QString& text, Alignment_Type alignment = Alignment_Type::Left)
    {
        const auto paragraph = add(text);
        paragraph->setAlignment(alignment);
        doc->compose();
        return paragraph;
    }
};

TEST_F(Composition, AnEmptyParagraphIsOneLineWithItsSpaces)
{
    const auto paragraph = add(QString());
    paragraph->setBeforeSpace(0.25);
    paragraph->setAfterSpace(0.5);
    doc->compose();
    ASSERT_EQ(paragraph->getLineCount(), 1);
    const auto line = paragraph->getLine(0);
    EXPECT_EQ(line->getLineType(), RichLine::Line_Type::OnlyLine);
    // The spaces are in inches: 0.25 is 18 points before and 0.5 is 36 after. With false only the
    // space before is left out.
    EXPECT_EQ(paragraph->getHeight(true), line->getHeight(1.0) + 18 + 36);
    EXPECT_EQ(paragraph->getHeight(false), line->getHeight(1.0) + 36);
}

// Spaces hang at the end of a left-aligned or centred line; a right-aligned line gives them to the next.
TEST_F(Composition, BreaksBetweenWordsByAlignment)
{
    // The column ends inside "world", so the break has to go back to the space before that word.
    setColumn(widthOf(QStringLiteral("Hello wor")));
    EXPECT_THAT(lines(*composed(QStringLiteral("Hello world"))), ElementsAre("Hello ", "world"));
    EXPECT_THAT(lines(*composed(QStringLiteral("Hello world"), Alignment_Type::Center)),
                ElementsAre("Hello ", "world"));
    EXPECT_THAT(lines(*composed(QStringLiteral("Hello world"), Alignment_Type::Right)), ElementsAre("Hello", " world"));
    const auto two = composed(QStringLiteral("Hello world"));
    EXPECT_EQ(two->getLine(0)->getLineType(), RichLine::Line_Type::FirstLine);
    EXPECT_EQ(two->getLine(1)->getLineType(), RichLine::Line_Type::LastLine);
}

// Every character lies in exactly one line, whatever white space a line break meets.
TEST_F(Composition, EveryCharacterLiesInOneLine)
{
    setColumn(widthOf(QStringLiteral("abcdefgh")));
    // Runs of spaces, a word with no place to break, tabs next to spaces, spaces at both ends, and
    // characters that take two code units each.
    const QString texts[] = {"aa bb  cc   dd    ee ff gg hh ii", "abcdefghijklmnopqrstuvwxyz", "a\tb  \t  c d e f g",
                             "    leading and trailing    ", "\U0001F600\U0001F600 \U0001F600\U0001F600\U0001F600 x"};
    for (const auto alignment :
         {Alignment_Type::Left, Alignment_Type::Center, Alignment_Type::Right, Alignment_Type::None})
        for (const auto& text : texts) {
            const auto paragraph = composed(text, alignment);
            EXPECT_TRUE(linesCover(*paragraph)) << text.toStdString() << " aligned " << int(alignment);
            // A text that fitted on one line would show nothing about breaks.
            EXPECT_GT(paragraph->getLineCount(), 1) << text.toStdString();
        }
}

TEST_F(Composition, AWordLongerThanTheLineBreaksWhereTheWidthEnds)
{
    // The extra point keeps rounding from pushing out the fourth letter and is too little for a
    // fifth.
    setColumn(widthOf(QStringLiteral("abcd")) + 1);
    const auto paragraph = composed(QStringLiteral("abcdabcdab"));
    EXPECT_THAT(lines(*paragraph), ElementsAre("abcd", "abcd", "ab"));
}

TEST_F(Composition, TheFirstLineIsNarrowerByItsIndent)
{
    setColumn(200);
    const auto paragraph = add(QStringLiteral("x"));
    paragraph->setFirstIndent(0.5);
    EXPECT_EQ(paragraph->getWrapWidth(), 200);
    // Half an inch is 36 points, so 200 - 36 = 164, and twice that at scale 2. The wrap width
    // itself leaves the indent out.
    EXPECT_EQ(paragraph->getFirstLineWidth(1.0), 164);
    EXPECT_EQ(paragraph->getFirstLineWidth(2.0), 328);
}

// Margins wider than the column, or a single view, still give one line of everything.
TEST_F(Composition, NoRoomToWrapStillGivesOneLineOfEverything)
{
    const auto paragraph = add(QStringLiteral("one two three four"));
    paragraph->setLeftMargin(4);
    paragraph->setRightMargin(4);
    doc->compose();
    EXPECT_THAT(lines(*paragraph), ElementsAre("one two three four"));

    const auto hanging = add(QStringLiteral("one two three four"));
    hanging->setLeftMargin(3.25);
    hanging->setRightMargin(3.25);
    hanging->setFirstIndent(-0.5);
    doc->compose();
    EXPECT_TRUE(linesCover(*hanging));

    editor->Mode = RichTextEditor::Display_Mode::SingleView;
    // 20 points are far too few for this text, so a single line shows that the width plays no part
    // in this mode.
    setColumn(20);
    const auto single = composed(QStringLiteral("a long text\tthat never wraps"));
    EXPECT_EQ(single->getLineCount(), 1);
    // The tab still reaches its stop in a single line.
    EXPECT_GT(single->getItem(1)->getWidth(1.0, widthOf(QStringLiteral("a long text"))), 0);
}

TEST_F(Composition, ATabStaysOnTheLineWhereItStarts)
{
    // Only 2 points are left after "abc". The tab still belongs to the first line, and "def" is
    // what moves down.
    setColumn(widthOf(QStringLiteral("abc")) + 2);
    const auto paragraph = composed(QStringLiteral("abc\tdef"));
    ASSERT_GE(paragraph->getLineCount(), 2);
    EXPECT_EQ(paragraph->getLine(0)->getText(), "abc\t");
    EXPECT_TRUE(paragraph->getLine(0)->hasTabs());
    // The line's tab is the paragraph's own.
    EXPECT_EQ(paragraph->getLine(0)->getItem(1), paragraph->getItem(1));
}

TEST_F(Composition, TypingRecomposesFromTheLineBeforeTheEditedOne)
{
    // Two words of ten characters with their spaces fill a line, so twelve words make six lines.
    setColumn(widthOf(QStringLiteral("word word ")) + 1);
    const auto paragraph = composed(QStringLiteral("word word word word word word word word word word word word"));
    ASSERT_EQ(paragraph->getLineCount(), 6);
    // A line that is composed again gets a new id, so equal ids show that the old line was kept.
    const qint64 kept0 = paragraph->getLine(0)->getId(), kept3 = paragraph->getLine(3)->getId();
    const qint64 rebuilt = paragraph->getLine(4)->getId();
    // Five lines of ten characters come before, so the last line starts at character 51 and the
    // offset is 52. The "s" goes in after "wo", giving "wosrd".
    const qint64 offset = paragraph->getLine(5)->getParagraphOffset() + 1;
    paragraph->setComposeLinesHint(offset);
    paragraph->insertString(offset, QStringLiteral("s"));
    doc->compose();
    EXPECT_EQ(paragraph->getLine(0)->getId(), kept0);
    EXPECT_EQ(paragraph->getLine(3)->getId(), kept3);
    // The line before the edited one is built again too, because a changed first word might now
    // fit at its end.
    EXPECT_NE(paragraph->getLine(4)->getId(), rebuilt);
    EXPECT_TRUE(linesCover(*paragraph));
    EXPECT_THAT(paragraph->getText(false).toStdString(), HasSubstr("wosrd"));
}

// Several edits before one composition: it starts from the earliest of them, and from the first line when one came
// without a hint, so that no line keeps text that has changed under it.
TEST_F(Composition, EditsBeforeOneCompositionRecomposeFromTheEarliest)
{
    // One word fits on a line, so the six words below make six lines, and an edit at either end is
    // far from the other.
    setColumn(widthOf(QStringLiteral("line ")) + 1);
    const QString pasted = QStringLiteral("word word word word ");
    // Asked anew at each use, since an insertion moves the end.
    const auto end = [](RichParagraph& p) { return p.getLength(); };
    const std::vector<std::pair<const char*, std::function<void(RichParagraph&)>>> batches{
        {"a pasted text with a tab, at the start",
         [&](RichParagraph& p) {
             // The pasted text has 20 characters, the tab makes 21, and "b" follows it with a hint
             // of 21. That later hint must not replace the earlier 0, or the first lines would
             // keep the old text.
             p.setComposeLinesHint(0);
             p.insertString(0, pasted);
             p.insertTabCharacter(pasted.size());
             p.setComposeLinesHint(pasted.size() + 1);
             p.insertString(pasted.size() + 1, QStringLiteral("b"));
         }},
        {"a deletion at the start, then typing at the end",
         [&](RichParagraph& p) {
             // The deletion gives no hint and only makes the paragraph dirty. The hint that
             // follows points to the end and must not hide the change at the start.
             p.deleteSegment(1, 3);
             p.makeDirty();
             p.setComposeLinesHint(end(p));
             p.insertString(end(p), QStringLiteral("x"));
         }},
        {"typing at the end, then a deletion at the start",
         [&](RichParagraph& p) {
             p.setComposeLinesHint(end(p));
             p.insertString(end(p), QStringLiteral("x"));
             // The same in the other order: the hint for the end is already set when an edit
             // without one changes the first line.
             p.deleteCharacter(1);
         }},
        {"typing at the end, then a margin",
         [&](RichParagraph& p) {
             p.setComposeLinesHint(end(p));
             p.insertString(end(p), QStringLiteral("x"));
             // A margin of 0.1 inch takes 7.2 points from every line, so lines before the hint are
             // out of date as well.
             p.setLeftMargin(0.1);
         }},
        // Last, as it narrows the page's column for good.
        {"a place for an edit that does not come, then a narrower column",
         [&](RichParagraph& p) {
             // The hint is left over from an edit that never happened. A change to the page must
             // still break every line again.
             p.setComposeLinesHint(end(p));
             doc->margins.right += 0.1;
             doc->markAllParagraphsDirty();
         }},
    };
    for (const auto& [name, batch] : batches) {
        // Each batch starts from a freshly composed paragraph, so no hint or line of the batch
        // before plays a part.
        doc->removeAllParagraphs();
        const auto paragraph = composed(QStringLiteral("line line line line line line"));
        ASSERT_EQ(paragraph->getLineCount(), 6);
        batch(*paragraph);
        doc->compose();
        EXPECT_TRUE(linesCover(*paragraph)) << name;
        // A line holds no more than fits, but for a space hanging at its end and a tab reaching its stop.
        for (qint64 i = 0; i < paragraph->getLineCount(); ++i)
            if (!paragraph->getLine(i)->hasTabs()) {
                // A line kept from before the column became narrower would be wider than this,
                // even with one space hanging.
                EXPECT_LE(paragraph->getLine(i)->getWidth(1.0), paragraph->getWrapWidth() + widthOf(" "))
                    << name << ", line " << i;
            }
    }
}

TEST_F(Composition, SplittingOffTheRestKeepsTheStyleOfTheTextBefore)
{
    const auto paragraph = add(QStringLiteral("abcd"));
    // Offsets count from 1 and name the first character to move, so 5 is just past the four
    // letters. The result is an empty run and not an empty list, so that a new paragraph has a run
    // to carry the style.
    const auto end = paragraph->getLeftOvers(5);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end.front()->getLength(), 0);
    EXPECT_EQ(paragraph->getText(false), "abcd");

    const auto rest = paragraph->getLeftOvers(3);
    EXPECT_THAT(items(*paragraph), ElementsAre("ab"));
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest.front()->getText(false), "cd");

    // At the first character of a run, the new paragraph starts in the style of the text before it.
    const auto styled = add(QStringLiteral("ab"));
    auto bold = makeRef<RichStyleRun>(editor, QStringLiteral("cd"), true, -1);
    bold->setBold(true);
    styled->addObject(bold);
    styled->addObject(makeRef<RichStyleRun>(editor, QStringLiteral("ef"), true, -1));
    // The runs were added one by one, so their positions are worked out before anything is looked
    // up by offset.
    styled->updatePositions(true);
    ASSERT_THAT(items(*styled), ElementsAre("ab", "cd", "ef"));
    // Character 3 is the first of the bold run. An empty plain run goes in front of the moved
    // ones, so typing at the start of the new paragraph is not bold.
    const auto split = styled->getLeftOvers(3);
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0]->getLength(), 0);
    EXPECT_FALSE(split[0].cast<RichStyleRun>()->bold());
    EXPECT_EQ(split[1]->getText(false), "cd");
    EXPECT_TRUE(split[1].cast<RichStyleRun>()->bold());
    EXPECT_EQ(split[2]->getText(false), "ef");
    // The old paragraph keeps an empty run at its end, which adds nothing to its length of 2.
    EXPECT_THAT(items(*styled), ElementsAre("ab", ""));
    EXPECT_EQ(styled->getLength(), 2);

    // When the split falls on a tab, the tab itself moves first, with no empty run before it.
    const auto tabbed = add(QStringLiteral("ab\tcd"));
    const auto moved = tabbed->getLeftOvers(3);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_TRUE(moved.front().as<RichTab>());
    EXPECT_THAT(items(*tabbed), ElementsAre("ab"));
}

// Parts that fit a height: a line is placed while the running total stays strictly below it.
TEST_F(Composition, ParagraphsDivideIntoPartsThatFitAHeight)
{
    setColumn(widthOf(QStringLiteral("line ")) + 1);
    const auto paragraph = composed(QStringLiteral("line line line line line"));
    ASSERT_EQ(paragraph->getLineCount(), 5);
    // A middle line is measured, which has no space before or after the paragraph in it.
    const qint64 height = qint64(paragraph->getLine(1)->getLineHeight(true, 1.0));
    qint64 first = -1, last = -1;
    ASSERT_TRUE(paragraph->getProxyLines(2 * height, first, last, true));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    paragraph->addPartialProxy(0, 0, 3, 0);
    ASSERT_TRUE(paragraph->getProxyLines(10 * height, first, last, false));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 4);
    paragraph->addPartialProxy(1, 4, 4, 0);
    EXPECT_FALSE(paragraph->getProxyLines(10 * height, first, last, false));
    EXPECT_FALSE(paragraph->getProxy(0, 0, false, 0));
    const auto trial = paragraph->getProxy(0, 100 * height, false, 0);
    ASSERT_TRUE(trial);
    EXPECT_EQ(trial->getLineEnd(), -1);
    // A range whose end lies before its start has no length.
    EXPECT_EQ(paragraph->getLineLength(2, 1), 0);
    EXPECT_FALSE(paragraph->hasLineId(paragraph->getLine(1)->getId()));
    EXPECT_TRUE(paragraph->hasLineId(paragraph->getLine(4)->getId()));
}

// The usable height of a page keeps its fraction: a paragraph that ends within it stays on the page.
TEST_F(Composition, AParagraphEndingWithinTheUsableHeightStaysOnThePage)
{
    const auto first = add(QStringLiteral("one"));
    const auto second = add(QStringLiteral("two"));
    // The space of 7.2 points helps to give the total height a fraction, without which the test
    // would have nothing to show.
    first->setAfterSpace(0.1);
    editor->Mode = RichTextEditor::Display_Mode::PageView;
    doc->compose();
    const double both = first->getHeight(true) + second->getHeight(true);
    const double fraction = both - std::floor(both);
    ASSERT_GT(fraction, 0);
    auto page = doc->getDocumentMargins();
    // Sets the usable height between the total and the next whole point. For a total of 40.7 the
    // fraction is 0.7, so 0.15 is added to make 40.85. The text fits, but cut down to 40 points it
    // would not, and the second paragraph would move to page 1.
    page.pageHeight = doc->margins.top + doc->margins.bottom + (both + (1 - fraction) / 2) / 72;
    doc->setDocumentMargins(page);
    doc->markAllParagraphsDirty();
    doc->compose();
    EXPECT_EQ(second->getFirstProxyPage(), 0);
    EXPECT_EQ(doc->getNumberOfPages(), 1);
}

// Page view gives every line a place, one part after the other: lines taller than the page and the lines after them
// in the same paragraph, and a paragraph whose space after does not fit below the text, which the next paragraph
// must not overlap.
TEST_F(Composition, PageViewPlacesEveryLineBelowTheOneBefore)
{
    struct Case {
        const char* name;
        std::function<void()> build;
    };
    const Case cases[] = {
        {"a paragraph of tall lines, then ordinary ones",
         [&] {
             setColumn(widthOf(QStringLiteral("line ")) + 1);
             add(QStringLiteral("first"));
             // Three letters at 120 points are taller than the 72 points of text on the page, so
             // their lines fit on no page and must be placed all the same. The ordinary words
             // after them share the paragraph.
             add(QStringLiteral("BIG line line line"))->changeSize(1, 3, 120);
             add(QStringLiteral("after"));
         }},
        {"space after that does not fit",
         [&] {
             // Of the inch, "one" takes more than half, "two" with its space less than the rest.
             add(QStringLiteral("one"))->setAfterSpace(0.4);
             add(QStringLiteral("two"))->setAfterSpace(0.5);
             add(QStringLiteral("three"));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        doc->clearParagraphs();
        doc->clearPages();
        // Undoes the narrow column that the case before may have set, as the margins belong to the
        // document that all cases share.
        doc->margins = {1, 1, 1, 1};
        // Runs before the page height is set and the mode changed, so a case only needs to add
        // paragraphs and may set the column.
        test.build();
        // One inch of the page for text.
        doc->setDocumentMargins({doc->docMargins.pageWidth, doc->margins.top + doc->margins.bottom + 1});
        editor->Mode = RichTextEditor::Display_Mode::PageView;
        doc->markAllParagraphsDirty();
        doc->compose();
        EXPECT_TRUE(pagesPlaceEveryLine());
        EXPECT_NO_THROW(doc->audit());
    }
}

// A part lower down a paragraph measures the caret's height from its own first line.
TEST_F(Composition, APartMeasuresTheCaretsHeightFromItsFirstLine)
{
    setColumn(widthOf(QStringLiteral("line ")) + 1);
    const auto paragraph = composed(QStringLiteral("line line line line"));
    ASSERT_EQ(paragraph->getLineCount(), 4);
    const double h = paragraph->getLine(1)->getHeight(1.0);
    // Composing has already given the paragraph a part. It goes first, so that the two added next
    // have the indexes 0 and 1.
    paragraph->clearProxies(-1);
    paragraph->addPartialProxy(0, 0, 1, 0);
    paragraph->addPartialProxy(1, 2, 3, 0);
    const auto lower = paragraph->getProxyItem(1);
    // Each line has five characters, so the lower part starts at character 11, with nothing of its
    // own above it. Measured from the paragraph's start it would be two lines.
    EXPECT_EQ(lower->findLineHeightToOffset(11, true, 1.0), 0);
    // Character 16 opens the part's second line. With true the height ends above that line, giving
    // h; with false it takes the line in, giving 2h.
    EXPECT_EQ(lower->findLineHeightToOffset(16, true, 1.0), h);
    EXPECT_EQ(lower->findLineHeightToOffset(16, false, 1.0), 2 * h);
    EXPECT_EQ(paragraph->getProxyItem(0)->findLineHeightToOffset(0, false, 1.0), paragraph->getLine(0)->getHeight(1.0));
}

// In single view a new margin still shows: the paragraph is composed and drawn again.
TEST_F(Composition, AMarginSetInSingleViewShows)
{
    editor->Mode = RichTextEditor::Display_Mode::SingleView;
    const auto paragraph = composed(QStringLiteral("text"));
    // Nothing wraps in this mode, so no line would break differently, yet the text has to move 72
    // points to the right.
    paragraph->setLeftMargin(1);
    EXPECT_TRUE(paragraph->isDirty());
    EXPECT_EQ(paragraph->getLeftMarginWidth(), 72);
}

TEST_F(Composition, TheContinuousPageFindsItsPartsByHeight)
{
    std::vector<Ref<RichParagraph>> paragraphs;
    // All sixty paragraphs have one line and the same height, so a position is the index times
    // that height.
    for (int i = 0; i < 60; ++i)
        paragraphs.push_back(add(QStringLiteral("paragraph %1").arg(i)));
    doc->compose();
    const auto page = doc->getPage(0);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->getParagraphCount(), 60);
    const qint64 h = qint64(page->getParagraph(1)->getHeight(true, 1.0));
    EXPECT_EQ(page->findParagraphPosition(30), 30 * h);
    for (const qint64 index : {0, 1, 24, 25, 26, 59}) {
        // A height that ends exactly at a paragraph's lower edge still belongs to that paragraph.
        EXPECT_EQ(page->findParagraphIndex(index * h + h), index) << index;
        // One point further belongs to the next. After the last there is none, so for index 59 the
        // answer stays 59 instead of 60.
        EXPECT_EQ(page->findParagraphIndex(index * h + h + 1), std::min<qint64>(index + 1, 59)) << index;
    }
    EXPECT_EQ(page->findParagraphIndex(1000 * h), 59);
    // The position on the page includes the top margin of 72 points, which findParagraphPosition()
    // leaves out.
    EXPECT_EQ(page->getParagraph(0)->getYPosition(), 72);
    const auto begin = page->getBeginOffset();
    const auto end = page->getEndOffset();
    EXPECT_EQ(begin->paragraph, 0);
    EXPECT_EQ(end->paragraph, 59);
    EXPECT_EQ(end->offset, paragraphs.back()->getLength());

    // A typed character gives its paragraph a new part in the same place.
    paragraphs[30]->setComposeLinesHint(3);
    paragraphs[30]->insertString(3, QStringLiteral("x"));
    doc->compose();
    EXPECT_EQ(page->getParagraphCount(), 60);
    // Composing replaces the part, so the new one must take the old one's index and height and not
    // be added at the end.
    EXPECT_EQ(page->getParagraph(30)->getParent(), paragraphs[30]);
    EXPECT_EQ(page->getParagraph(30)->getYPosition(), 72 + 30 * h);
}

// Clearing a part takes it off its page too, and taking one off a page by index removes that one only.
TEST_F(Composition, PartsLeaveTheirPageOneByOne)
{
    for (int i = 0; i < 3; ++i)
        add(QStringLiteral("p%1").arg(i));
    doc->compose();
    const auto page = doc->getPage(0);
    // This reference keeps the part alive after its removal, so it can be asked for its parent.
    const auto second = page->getParagraph(1);
    page->removeParagraph(1);
    EXPECT_EQ(page->getParagraphCount(), 2);
    EXPECT_EQ(page->getParagraph(0)->getParent(), doc->paragraphs[0]);
    EXPECT_EQ(page->getParagraph(1)->getParent(), doc->paragraphs[2]);
    EXPECT_FALSE(second->getParent());
    // The link is cut on both sides: the page loses the part and so does the paragraph, whose text
    // stays in the document.
    EXPECT_EQ(doc->paragraphs[1]->getProxyItemCount(), 0);
    // The same from the other side: the paragraph drops its part and the page's count falls with
    // it.
    doc->paragraphs[2]->clearProxies(-1);
    EXPECT_EQ(page->getParagraphCount(), 1);
}

TEST_F(Composition, LinesAnswerCaretOffsetsByBias)
{
    setColumn(widthOf(QStringLiteral("aaaaaaaaa ")) + 1);
    const auto paragraph = composed(QStringLiteral("aaaaaaaaa bbbb"));
    ASSERT_THAT(lines(*paragraph), ElementsAre("aaaaaaaaa ", "bbbb"));
    struct Case {
        qint64 start, offset;
        bool bias;
        qint64 line, lineOffset;
    };
    for (const auto& [start, offset, bias, line, lineOffset] : std::vector<Case>{{0, 10, false, 0, 10},
                                                                                 {0, 10, true, 1, 10},
                                                                                 {0, 14, true, 1, 4},
                                                                                 {0, 20, false, 1, 4},
                                                                                 {1, 3, false, 1, 4},
                                                                                 {0, 0, false, 0, 0}}) {
        // No case expects -1, so a result that is never written shows up.
        qint64 foundLine = -1, foundOffset = -1;
        paragraph->findLine(start, offset, bias, foundLine, foundOffset);
        EXPECT_EQ(foundLine, line) << offset << bias;
        EXPECT_EQ(foundOffset, lineOffset) << offset << bias;
    }
    // The caret is placed at whole points, so the fraction of the width is cut off.
    EXPECT_EQ(paragraph->getCaretOffset(4, false), qint64(paragraph->getLine(0)->getOffsetWidth(4, 1.0)));
}

// A position between two lines is at the end of the one and the start of the other, by its bias.
TEST_F(Composition, PositionsKnowWhetherTheyLieBetweenLines)
{
    setColumn(widthOf(QStringLiteral("aaaaaaaaa ")) + 1);
    const auto paragraph = composed(QStringLiteral("aaaaaaaaa bbbb"));
    ASSERT_THAT(lines(*paragraph), ElementsAre("aaaaaaaaa ", "bbbb"));
    const qint64 index = paragraph->getAbsoluteIndex();
    struct Case {
        qint64 offset;
        bool bias, between, atLineStart;
    };
    // Offset 10 lies between the lines with either bias, but only true puts it at a line's start.
    // Offset 14 is the end of the text: it counts as between lines, yet no line follows, so it is
    // no start even with true.
    for (const auto& [offset, bias, between, atLineStart] : std::vector<Case>{{0, true, true, true},
                                                                              {4, true, false, false},
                                                                              {10, false, true, false},
                                                                              {10, true, true, true},
                                                                              {12, false, false, false},
                                                                              {14, false, true, false},
                                                                              {14, true, true, false}}) {
        // Starts as the opposite of what is expected, so the call has to set it even where it
        // returns false.
        bool start = !atLineStart;
        EXPECT_EQ(RichInsertionOffset(doc, index, offset, bias).isBetweenLines(start), between) << offset << bias;
        EXPECT_EQ(start, atLineStart) << offset << bias;
    }
}

// Parts on a page and after it go; parts on earlier pages stay.
TEST_F(Composition, PartsFromAPageOnAreCleared)
{
    setColumn(widthOf(QStringLiteral("line ")) + 1);
    const auto paragraph = composed(QStringLiteral("line line line line"));
    ASSERT_EQ(paragraph->getLineCount(), 4);
    paragraph->clearProxies(-1);
    // One part with one line on each of the pages 0 to 3, whatever the page could hold.
    for (qint64 page = 0; page < 4; ++page)
        paragraph->addPartialProxy(page, page, page, 0);
    // Takes away the parts on pages 2 and 3. The argument is the first page to clear, and -1
    // clears them all.
    paragraph->clearProxies(2);
    ASSERT_EQ(paragraph->getProxyItemCount(), 2);
    EXPECT_EQ(paragraph->getFirstProxyPage(), 0);
    EXPECT_EQ(paragraph->getLastProxyPage(), 1);
    EXPECT_FALSE(paragraph->hasPageProxy(2));
    paragraph->clearProxies(-1);
    EXPECT_EQ(paragraph->getProxyItemCount(), 0);
    // Without parts there is no page to name, so the question is an error and not a -1. Callers
    // check the count first.
    EXPECT_THROW(paragraph->getFirstProxyPage(), OutOfBoundsException);
}

TEST_F(Composition, LinesFindTheOffsetNearestToAPoint)
{
    const auto paragraph = composed(QStringLiteral("abc"));
    const auto line = paragraph->getLine(0);
    const double a = line->getOffsetWidth(1, 1.0), b = line->getOffsetWidth(2, 1.0);
    EXPECT_EQ(line->findOffset(0, 1.0), 0);
    // Left of the line gives -1, which callers must tell apart from offset 0 at its very start.
    EXPECT_EQ(line->findOffset(-0.5, 1.0), -1);
    // The second letter lies between a and b. A point left of its middle gives offset 1, one right
    // of it gives 2.
    EXPECT_EQ(line->findOffset(a + (b - a) / 2 - 0.6, 1.0), 1);
    EXPECT_EQ(line->findOffset(a + (b - a) / 2 + 0.6, 1.0), 2);
    // Far to the right the answer is one past the three letters, and no item covers that offset,
    // as the last check shows.
    EXPECT_EQ(line->findOffset(1000, 1.0), 4);
    EXPECT_EQ(line->getOffsetWidth(0, 1.0), 0);
    // An offset beyond the text measures the whole line.
    EXPECT_EQ(line->getOffsetWidth(99, 1.0), line->getWidth(1.0));
    EXPECT_FALSE(line->getItemFromOffset(4));
}

TEST_F(Composition, TabStopsComeFromTheParagraphThenTheDocument)
{
    const auto paragraph = add(QStringLiteral("x"));
    // Added out of order on purpose, as the search for the next stop relies on a sorted list.
    paragraph->addTabStop(1, 1.0, Tab_Leader_Type::None);
    paragraph->addTabStop(1, 2.0, Tab_Leader_Type::Dot);
    paragraph->addTabStop(1, 0.5, Tab_Leader_Type::None);
    paragraph->addTabStop(1, 1.5, Tab_Leader_Type::None);
    std::vector<double> positions;
    for (const auto& stop : paragraph->getTabStops())
        positions.push_back(stop->getTabStop());
    ASSERT_GE(positions.size(), 5u);
    // The first four are the paragraph's own; 2.5 was not added here and continues after the last
    // of them.
    EXPECT_THAT(std::vector<double>(positions.begin(), positions.begin() + 5), ElementsAre(0.5, 1.0, 1.5, 2.0, 2.5));
    EXPECT_EQ(paragraph->findTabStop(0), 0.5);
    // The position is in points and the answer in inches. 72 points is exactly the stop at 1.0,
    // which is passed over, or the tab would have no width.
    EXPECT_EQ(paragraph->findTabStop(72), 1.5);
    // 110 points are about 1.53 inches, so the next stop is the one at 2.0 with the dots.
    EXPECT_EQ(paragraph->findTabStopLeader(110), Tab_Leader_Type::Dot);
    // Past the last stop a tab goes to the end of the text's width.
    EXPECT_EQ(paragraph->findTabStop(200 * 72), doc->getMarginWidth());

    paragraph->SetDefaultTabStops(0);
    EXPECT_TRUE(paragraph->getTabStops().empty() || paragraph->getTabStops().front()->isDefault());
    const auto generated = add(QStringLiteral("y"));
    // Has the stops generated before the interval is set, so the check below sees whether old ones
    // are replaced.
    generated->getTabStops();
    generated->SetDefaultTabStops(0.5);
    EXPECT_EQ(generated->getTabStops().size(), 16u);
    generated->SetDefaultTabStops(1e-9);
    // So small an interval would ask for billions of stops; the limit ends the loop.
    EXPECT_EQ(generated->getTabStops().size(), size_t(RichTabStop::MostGenerated)) << "a tiny interval ends";
    EXPECT_EQ(RichTab::GetTabLeaderFromText(QStringLiteral("------")), Tab_Leader_Type::Hyphen);
    EXPECT_EQ(RichTab::GetTabLeaderFromText(QStringLiteral("xyz")), Tab_Leader_Type::None);
    // The value is outside the enumeration and gives an empty text.
    EXPECT_EQ(RichTab::GetTabLeaderExample(Tab_Leader_Type(9)), "");
}

// The spaces at a line's ends are drawn without the underline; the paragraph's own run keeps it.
TEST_F(Composition, TrimmingALineLeavesTheParagraphsRunsAlone)
{
    const auto paragraph = add(QStringLiteral("  ab  "));
    paragraph->changeStyle(RichObject::Underline, true);
    doc->compose();
    const auto line = paragraph->getLine(0);
    // The paragraph's single run becomes three in the line: spaces, "ab", spaces. The line splits
    // copies, and the paragraph's run keeps its text and underline.
    ASSERT_EQ(line->getItemCount(), 3);
    EXPECT_EQ(line->getItem(0)->getText(false), "  ");
    EXPECT_FALSE(line->getItem(0)->underline);
    EXPECT_TRUE(line->getItem(1)->underline);
    EXPECT_FALSE(line->getItem(2)->underline);
    EXPECT_THAT(items(*paragraph), ElementsAre("  ab  "));
    EXPECT_TRUE(paragraph->getItem(0)->underline);
    EXPECT_TRUE(paragraph->isConsistent());
}

// Trimming takes the decorations off the spaces at a line's two ends only: the leading pass walks past plain
// runs, the trailing one stops at the first it meets, and a tab at either end loses its decorations too.
TEST_F(Composition, TrimmingTakesDecorationsOffTheSpacesAtALinesEnds)
{
    // The paragraph stays empty and only serves as the lines' parent; their items are added
    // directly.
    const auto paragraph = add(QString());
    const auto run = [this](const QString& text, bool underlined) {
        auto item = makeRef<RichStyleRun>(editor, text, true, -1);
        item->underline = underlined;
        return Ref<RichObject>(item);
    };
    struct Case {
        std::vector<Ref<RichObject>> items;
        std::vector<QString> texts;
        std::vector<bool> underlined;
    };
    auto underlinedTab = makeRef<RichTab>(editor, true);
    underlinedTab->underline = true;
    // In the second case the leading pass goes past the plain "a" and takes the underline off the
    // space in " b". In the fourth the trailing pass meets the plain "b" at once, so the space in
    // "a " keeps its underline. Runs without underline are not split, and a run of nothing but
    // spaces stays whole and loses it.
    for (const auto& [before, texts, underlined] : std::vector<Case>{
             {{run("  ab  ", true)}, {"  ", "ab", "  "}, {false, true, false}},
             {{run("a", false), run(" b", true)}, {"a", " ", "b"}, {false, false, true}},
             {{run("ab  ", true), underlinedTab}, {"ab", "  ", "\t"}, {true, false, false}},
             {{run("a ", true), run("b", false)}, {"a ", "b"}, {true, false}},
             {{run("  ab  ", false)}, {"  ab  "}, {false}},
             {{run("   ", true)}, {"   "}, {false}},
         }) {
        auto line = makeRef<RichLine>(editor, paragraph, 5, 1.0);
        for (const auto& item : before)
            line->addObject(item);
        line->trim(Alignment_Type::Left);
        std::vector<QString> gotTexts;
        std::vector<bool> gotUnderlined;
        for (qint64 i = 0; i < line->getItemCount(); ++i) {
            gotTexts.push_back(line->getItem(i)->getText(false));
            gotUnderlined.push_back(line->getItem(i)->underline);
        }
        EXPECT_EQ(gotTexts, texts);
        EXPECT_EQ(gotUnderlined, underlined) << texts.front().toStdString();
        // The line starts at character 5, and splitting must leave the items' positions joined up.
        // In the first case six characters end at 5 + 6 - 1 = 10.
        EXPECT_EQ(line->getItem(line->getItemCount() - 1)->getEndPosition(), 5 + line->getLength() - 1);
    }
}

// A line's own measures: the tallest item times the spacing, spaces by its type, and nothing selected before a
// drawing.
TEST_F(Composition, ALineMeasuresItsTallestItemAndItsSpaces)
{
    const auto paragraph = add(QString());
    auto line = makeRef<RichLine>(editor, paragraph, 1, 1.5);
    auto big = makeRef<RichStyleRun>(editor, QStringLiteral("B"), true, -1);
    big->setFontSize(30);
    line->addObject(makeRef<RichStyleRun>(editor, QStringLiteral("s"), true, -1));
    line->addObject(big);
    line->addObject(makeRef<RichTab>(editor, true));
    EXPECT_EQ(line->getItemCount(), 3);
    // The spacing of 1.5 applies to the tallest item, the run of size 30, and not to the sum or
    // the first item.
    EXPECT_DOUBLE_EQ(line->getHeight(1.0), big->getHeight(1.0) * 1.5);
    EXPECT_GE(line->getDescent(1.0), 0);
    line->setLineType(RichLine::Line_Type::LastLine, 0.5, 0.25);
    // 0.25 inch after the line is 18 points, or 36 at scale 2.
    EXPECT_DOUBLE_EQ(line->getLineHeight(false, 2) - line->getHeight(2), 36);
    // With true the 0.5 inch before it counts too: 0.75 * 72 * 2 = 108.
    EXPECT_DOUBLE_EQ(line->getLineHeight(true, 2) - line->getHeight(2), 108);
    EXPECT_TRUE(line->getText().endsWith(u'\t'));
    EXPECT_TRUE(line->dump().startsWith("sB<tab-"));

    qint64 x, y, width, height;
    EXPECT_FALSE(line->getSelectionDimensions(x, y, width, height));
    // With nothing selected x is left at the largest 32-bit number, so the values are of use only
    // when the call returns true.
    EXPECT_EQ(x, 2147483647);
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(line->isLineSelected());

    // A lone empty item gives way to the first real one; a lone tab stays.
    auto tabbed = makeRef<RichLine>(editor, paragraph, 1, 1.0);
    tabbed->addObject(makeRef<RichTab>(editor, true));
    tabbed->addObject(makeRef<RichStyleRun>(editor, QStringLiteral("x"), true, -1));
    EXPECT_EQ(tabbed->getItemCount(), 2);
    // Offset 0 is answered by the first item, here the tab.
    EXPECT_EQ(tabbed->getOffsetAscent(0, 1.0), tabbed->getItem(0)->getAscent(1.0));
}

// A paragraph of a million characters without a break composes into lines, and in reasonable time.
TEST_F(Composition, AMillionCharactersWithoutABreakCompose)
{
    // With no space anywhere, each line ends where the width does. Work that started again from
    // the paragraph's beginning for every line would grow with the square of the length and be
    // felt here.
    const auto paragraph = add(QString(1'000'000, u'm'));
    doc->compose();
    EXPECT_GT(paragraph->getLineCount(), 1000);
    // Checks that no character is lost or doubled at any of the breaks.
    EXPECT_TRUE(linesCover(*paragraph));
    EXPECT_TRUE(paragraph->isConsistent());
}

} // namespace
