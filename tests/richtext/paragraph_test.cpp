// The paragraph as a model: its items, its text, its attributes, and what editing does to them.
#include "paragraph_fixture.h"

#include "richtext/model/rich_character_style.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

using Paragraphs = ParagraphFixture;

// Passing an empty string makes add skip addText, so the single empty run checked here is what a
// new paragraph has by itself. Indices outside the items give an empty handle rather than
// throwing.
TEST_F(Paragraphs, StartWithOneEmptyRunAndReadStoredAlignmentsAsTheyAre)
{
    const auto paragraph = add(QString());
    ASSERT_EQ(paragraph->getItemCount(), 1);
    EXPECT_TRUE(paragraph->getItem(0).as<RichStyleRun>());
    EXPECT_EQ(paragraph->getLength(), 0);
    EXPECT_FALSE(paragraph->getItem(-1));
    EXPECT_FALSE(paragraph->getItem(1));
    // A paragraph nobody has aligned reads as Left, while a stored 0 converts to None. The two
    // ways of asking for an alignment therefore differ for an unset value.
    EXPECT_EQ(paragraph->getAlignment(), Alignment_Type::Left);
    EXPECT_FALSE(paragraph->HasContent());
    for (const auto& [stored, alignment] : std::vector<std::pair<qint64, Alignment_Type>>{{2, Alignment_Type::Center},
                                                                                          {3, Alignment_Type::Right},
                                                                                          {0, Alignment_Type::None},
                                                                                          {4, Alignment_Type::None},
                                                                                          {-1, Alignment_Type::None}})
        EXPECT_EQ(RichParagraph::GetAlignmentFromValue(stored), alignment) << stored;
}

// The paragraph's colour is worked out when it is asked for: white at first, then the style's grey
// as soon as the style changes, with no call on the paragraph between. Its own red then wins over
// that grey.
TEST_F(Paragraphs, ShowTheirOwnBackgroundOverTheStyleOnlyWhereTheyHaveOne)
{
    const auto paragraph = add(QStringLiteral("x"));
    const QColor grey(211, 211, 211);
    EXPECT_EQ(paragraph->getBackgroundColor(), QColor(255, 255, 255));
    doc->defaultParagraphStyle->setBackgroundColor(grey);
    EXPECT_EQ(paragraph->getBackgroundColor(), grey);
    paragraph->setBackgroundColor(Qt::red);
    EXPECT_EQ(paragraph->getBackgroundColor(), QColor(Qt::red));
}

// The flag of clone decides about the id: false keeps it, true gives a new one. Either way the
// copy stands outside the document, so its index is -1, and it has no lines until it is composed.
// Its tag comes along.
TEST_F(Paragraphs, CopiesKeepOrTakeAnIdAndHoldARangeOfCharacters)
{
    const auto paragraph = add(QStringLiteral("abcdef"));
    paragraph->tag = 7;
    const auto same = paragraph->clone(false);
    const auto fresh = paragraph->clone(true);
    EXPECT_EQ(same->getId(), paragraph->getId());
    EXPECT_NE(fresh->getId(), paragraph->getId());
    EXPECT_EQ(same->getAbsoluteIndex(), -1);
    EXPECT_EQ(fresh->tag, 7);
    EXPECT_EQ(fresh->getLineCount(), 0);

    // Positions count from 1 and both ends belong to the range, so 2 to 4 of "abcdef" is "bcd". A
    // start of 0 reads as 1, and an end of 99 stops at the last character, which makes 4 to 99
    // "def".
    for (const auto& [start, end, text] : std::vector<std::tuple<qint64, qint64, QString>>{
             {2, 4, "bcd"}, {0, 3, "abc"}, {1, 6, "abcdef"}, {4, 99, "def"}}) {
        const auto part = paragraph->clone(start, end);
        part->updatePositions(true);
        EXPECT_EQ(part->getText(false), text) << start << "-" << end;
    }
    // Four stretches have been copied by now, and the source must still hold all its text.
    EXPECT_EQ(paragraph->getText(false), "abcdef");
}

// Runs of one style are joined as they come in; empty items are dropped once the paragraph has two.
// A copy of a stretch numbers its own items: the tab it copies keeps its place in the paragraph it came from.
TEST_F(Paragraphs, CopiesOfAStretchLeaveTheTabsOfTheirParagraphInPlace)
{
    // The characters stand at 1 to 6, with the tab at 3. In the copy of 2 to 4 the same tab stands
    // second.
    const auto paragraph = add(QStringLiteral("aa\tab "));
    // Lines exist only after composing, and the last check compares a line's item with the
    // paragraph's.
    doc->compose();
    const auto part = paragraph->clone(2, 4);
    part->updatePositions(true);
    EXPECT_EQ(part->getText(false), "a\ta");
    // The result is of no interest here. The call takes a stretch of the paragraph a second way,
    // and the checks after it would show a tab renumbered by that as well.
    doc->getXML(*RichInsertionOffset::make(doc, 0, 1, false), *RichInsertionOffset::make(doc, 0, 4, false));
    // Two characters come before the tab, so 3 is its place in the whole paragraph. Had the copy
    // shared the tab and renumbered it, this would read 2.
    EXPECT_EQ(paragraph->getItem(1)->getStartPosition(), 3);
    EXPECT_TRUE(paragraph->isConsistent());
    // A line still holds the paragraph's own tab.
    EXPECT_EQ(paragraph->getLine(0)->getItem(1), paragraph->getItem(1));
}

// Cutting the items keeps the ones up to an index, and the length counts what is left.
TEST_F(Paragraphs, CutTheirItemsAfterAnIndex)
{
    // The index is that of the last item kept, so 1 keeps "ab" and the tab, three characters in
    // all, and -1 keeps nothing.
    for (const auto& [last, kept, length] : std::vector<std::tuple<qint64, std::vector<QString>, qint64>>{
             {1, {"ab", "\t"}, 3}, {0, {"ab"}, 2}, {-1, {}, 0}}) {
        const auto paragraph = add(QStringLiteral("ab\tcd"));
        // Length and text are read once before the cut, so that a value remembered from the full
        // paragraph would show up in the checks after it as a stale 5.
        ASSERT_EQ(paragraph->getLength(), 5);
        EXPECT_EQ(paragraph->getText(false), "ab\tcd");
        paragraph->clearItems(last);
        EXPECT_EQ(items(*paragraph), kept) << last;
        EXPECT_EQ(paragraph->getLength(), length) << last;
        // The range still asks for all five old positions and must give just the text of the items
        // that are left.
        EXPECT_EQ(paragraph->getText(1, 5), QStringList(kept.begin(), kept.end()).join("")) << last;
    }
    const auto paragraph = add(QStringLiteral("abc"));
    // Read for the same reason as above: a remembered 3 must not outlive clear.
    paragraph->getLength();
    paragraph->clear();
    // Clearing leaves no item at all, not the one empty run a new paragraph starts with.
    EXPECT_EQ(paragraph->getItemCount(), 0);
    EXPECT_EQ(paragraph->getLength(), 0);
}

// A tab becomes an item of its own and the line break vanishes, so the characters around it end up
// in one run: "b\r\nc" gives "bc". The length is 4: a, the tab, b and c.
TEST_F(Paragraphs, BuildFromTextWithTabsIntoRunsAndTabItems)
{
    const auto paragraph = add(QStringLiteral("a\tb\r\nc"));
    EXPECT_THAT(items(*paragraph), ElementsAre("a", "\t", "bc"));
    EXPECT_TRUE(paragraph->getItem(1).as<RichTab>());
    EXPECT_EQ(paragraph->getLength(), 4);

    auto bold = makeRef<RichStyleRun>(editor, QStringLiteral("B"), true, -1);
    bold->setBold(true);
    // addObject looks at what it is given. The bold run differs in style from "bc" and stays
    // apart, while the empty run that follows is dropped. addObjectFast, used by the fixture's
    // addItems, takes items as they stand.
    paragraph->addObject(bold);
    paragraph->addObject(makeRef<RichStyleRun>(editor, QString(), true, -1));
    EXPECT_THAT(items(*paragraph), ElementsAre("a", "\t", "bc", "B"));
    EXPECT_EQ(paragraph->getLength(), 5);
}

// One row of the table below: the text the paragraph starts with, the edit, and the items expected
// after it. Rows that need items addText would not produce start from an empty text and build them
// inside the edit.
struct Edit {
    const char* name;
    QString text;
    std::function<void(RichParagraph&)> edit;
    std::vector<QString> items;
};

// Each edit acts at the offset it is given, whatever stands there.
TEST_F(Paragraphs, InsertAndDeleteAtTheGivenPlace)
{
    // As a reader may build it: a tab as the very first item.
    const auto leadingTab = [this](RichParagraph& p) {
        // The empty run of the new paragraph has to go first, or the tab would be the second item.
        p.clearItems(-1);
        p.addObjectFast(makeRef<RichTab>(editor, true));
        p.addObjectFast(makeRef<RichStyleRun>(editor, QStringLiteral("ab"), true, -1));
        p.updatePositions(true);
    };
    // Inserting takes an offset, the number of characters before the new one: 2 in "abcd" gives
    // "abXcd". Deleting takes positions from 1, both ends included: 2 to 4 of "ab\tcd" removes b,
    // the tab and c. An inserted tab brings an empty run behind it, and deleteSegment on a lone
    // tab leaves one in its place where deleteCharacter leaves none. The range 1 to 0 is empty and
    // deletes nothing.
    const std::vector<Edit> edits{
        {"typing inside a run", "abcd", [](RichParagraph& p) { p.insertString(2, "X"); }, {"abXcd"}},
        {"typing at the end", "abcd", [](RichParagraph& p) { p.insertString(4, "X"); }, {"abcdX"}},
        {"typing into an empty paragraph", "", [](RichParagraph& p) { p.insertString(0, "X"); }, {"X"}},
        {"typing after a last tab", "ab\t", [](RichParagraph& p) { p.insertString(3, "X"); }, {"ab", "\t", "X"}},
        {"typing before a leading tab",
         "",
         [&](RichParagraph& p) {
             leadingTab(p);
             p.insertString(0, "X");
         },
         {"X", "\t", "ab"}},
        {"a tab inside a run", "abcd", [](RichParagraph& p) { p.insertTabCharacter(2); }, {"ab", "\t", "", "cd"}},
        {"a tab before a leading tab",
         "",
         [&](RichParagraph& p) {
             leadingTab(p);
             p.insertTabCharacter(0);
         },
         {"\t", "", "\t", "ab"}},
        {"a tab before a tab that follows an empty run",
         "\tab",
         [](RichParagraph& p) { p.insertTabCharacter(0); },
         {"", "\t", "", "\t", "ab"}},
        {"a tab after a last tab", "a\t", [](RichParagraph& p) { p.insertTabCharacter(2); }, {"a", "\t", "\t", ""}},
        {"deleting a last character", "ab", [](RichParagraph& p) { p.deleteCharacter(2); }, {"a"}},
        {"deleting beyond the end", "ab", [](RichParagraph& p) { p.deleteCharacter(9); }, {"a"}},
        {"deleting a tab", "a\tb", [](RichParagraph& p) { p.deleteCharacter(2); }, {"a", "b"}},
        {"deleting a range over runs", "ab\tcd", [](RichParagraph& p) { p.deleteSegment(2, 4); }, {"a", "d"}},
        {"deleting exactly one tab", "a\tb", [](RichParagraph& p) { p.deleteSegment(2, 2); }, {"a", "", "b"}},
        {"deleting up to the start", "ab", [](RichParagraph& p) { p.deleteSegment(1, 0); }, {"ab"}},
    };
    for (const auto& edit : edits) {
        const auto paragraph = add(edit.text);
        edit.edit(*paragraph);
        // Positions are renumbered after the edit, before items and length are compared.
        paragraph->updatePositions(true);
        EXPECT_EQ(items(*paragraph), edit.items) << edit.name;
        // The length is held against the number of code points, not of QString's UTF-16 units. For
        // the plain characters in this table the two agree.
        EXPECT_EQ(paragraph->getLength(), paragraph->getText(false).toStdU32String().size()) << edit.name;
    }
}

// Offsets before the start or beyond the end edit there; nothing before the first character is deleted.
TEST_F(Paragraphs, TakeOffsetsOutsideTheTextAsItsEnds)
{
    const auto paragraph = add(QStringLiteral("ab"));
    // With the whole text a link, every insertion below lands at an edge of the link or outside
    // it.
    paragraph->ChangeHyperLink(QStringLiteral("https://example.org"), false);
    paragraph->insertString(99, QStringLiteral("x"));
    paragraph->insertTabCharacter(99);
    paragraph->insertObjects(99, {makeRef<RichStyleRun>(editor, QStringLiteral("y"), true, -1)});
    // This comes last because it moves everything else. The three insertions at 99 have made
    // "abx", then the tab, then "y", and z goes before them all, which gives six characters.
    paragraph->insertString(-5, QStringLiteral("z"));
    paragraph->updatePositions(true);
    EXPECT_EQ(paragraph->getText(false), "zabx\ty");
    EXPECT_EQ(paragraph->getLength(), 6);

    // Position 0 lies before the first character, so neither deletion finds anything, and the
    // paragraph keeps its one empty run.
    const auto empty = add(QString());
    empty->deleteCharacter(0);
    empty->deleteSegment(0, 0);
    EXPECT_THAT(items(*empty), ElementsAre(""));
    // A paragraph without any item is a different state from one with an empty run. Its text can
    // be read and it composes to one line, but insertString throws because there is no item to
    // insert at. Callers that clear the items must add one before typing.
    empty->clearItems(-1);
    EXPECT_EQ(empty->getText(1, 5), "");
    EXPECT_THROW(empty->insertString(0, QStringLiteral("x")), OutOfBoundsException);
    doc->compose();
    EXPECT_EQ(empty->getLineCount(), 1);
}

TEST_F(Paragraphs, TypingAtALinkGrowsItOnlyInside)
{
    const auto paragraph = add(QStringLiteral("linkplain"));
    // Positions 1 to 4 are the word "link", so the edge between link and plain text lies at offset
    // 4.
    paragraph->ChangeHyperLink(1, 4, QStringLiteral("https://example.org"), false);
    // Tidies the runs so that the link is item 0 and the plain text item 1; the indices used below
    // rely on that.
    paragraph->optimizeParagraph();
    ASSERT_THAT(items(*paragraph), ElementsAre("link", "plain"));

    // Offset 4 is just behind the link's last character. The X gets a run of its own there and
    // joins neither the link nor "plain".
    paragraph->insertString(4, QStringLiteral("X"));
    paragraph->updatePositions(true);
    EXPECT_THAT(items(*paragraph), ElementsAre("link", "X", "plain"));
    EXPECT_FALSE(paragraph->getItem(1).cast<RichStyleRun>()->isHyperlink());

    // After the link's first character the text goes into the link, and before it in front of it.
    paragraph->insertString(1, QStringLiteral("Y"));
    // Inserted after the Y, because a character put in front first would have moved the offset the
    // Y is meant for.
    paragraph->insertString(0, QStringLiteral("Z"));
    paragraph->updatePositions(true);
    EXPECT_THAT(items(*paragraph), ElementsAre("Z", "lYink", "X", "plain"));
    EXPECT_TRUE(paragraph->getItem(1).cast<RichStyleRun>()->isHyperlink());
    EXPECT_FALSE(paragraph->getItem(0).cast<RichStyleRun>()->isHyperlink());
}

// The result is the index of the item that begins at the position. Position 3 is the tab, which
// already begins there, so nothing is split. Position 5 is the d, so "cd" is cut and the d becomes
// item 3. A position beyond the text gives the number of items, 4.
TEST_F(Paragraphs, SplitAtAPositionWithoutCopyingATab)
{
    const auto paragraph = add(QStringLiteral("ab\tcd"));
    EXPECT_EQ(paragraph->findAndSplitSegment(3), 1);
    EXPECT_THAT(items(*paragraph), ElementsAre("ab", "\t", "cd"));
    EXPECT_EQ(paragraph->findAndSplitSegment(5), 3);
    EXPECT_THAT(items(*paragraph), ElementsAre("ab", "\t", "c", "d"));
    EXPECT_EQ(paragraph->findAndSplitSegment(9), 4);
}

TEST_F(Paragraphs, FindTheItemsThatHoldAPosition)
{
    const auto paragraph = add(QStringLiteral("abc"));
    // The marker holds no character: "abc" covers positions 1 to 3 and "de" goes on with 4 and 5.
    // Added by addObjectFast, the items stay three.
    paragraph->addObjectFast(makeRef<RichMarker>(editor, 1));
    paragraph->addObjectFast(makeRef<RichStyleRun>(editor, QStringLiteral("de"), true, -1));
    paragraph->updatePositions(true);
    // Position 3 is the last of "abc". The flag moves the answer from the run that holds it to the
    // marker standing right behind.
    EXPECT_EQ(paragraph->findItem(3, false), 0);
    EXPECT_EQ(paragraph->findItem(3, true), 1);
    EXPECT_EQ(paragraph->findItem(4, false), 2);
    // Beyond the end the forward search answers with the number of items, which is no valid index,
    // whereas the reverse search answers 0. Callers have to check the first before using it.
    EXPECT_EQ(paragraph->findItem(6, false), 3);
    EXPECT_EQ(paragraph->findItemReverse(6, false), 0);
    qint64 index, offset;
    // Index and offset are the inverse of getPosition. Position 5 is the second character of item
    // 2, and item 2 with offset 2 leads back to 5.
    paragraph->getIndexOffsetFromPosition(5, index, offset);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(offset, 2);
    EXPECT_EQ(paragraph->getPosition(2, 2), 5);
    paragraph->getIndexOffsetFromPosition(9, index, offset);
    // Only the index tells that the position was not found, so the offset is not looked at.
    EXPECT_EQ(index, -1);
}

// A selection that ends at offset 0 asks for positions 1 to 0; tabs at the ends of a range are tabs.
TEST_F(Paragraphs, GiveTheTextOfARange)
{
    // The tab stands at 4, so the range 4 to 4 is the tab alone. An end beyond the text is cut to
    // it, while a range that runs backwards or starts past the end is empty.
    const auto paragraph = add(QStringLiteral("abc\tde"));
    for (const auto& [start, end, text] : std::vector<std::tuple<qint64, qint64, QString>>{{2, 5, "bc\td"},
                                                                                           {2, 99, "bc\tde"},
                                                                                           {4, 6, "\tde"},
                                                                                           {1, 4, "abc\t"},
                                                                                           {4, 4, "\t"},
                                                                                           {1, 0, ""},
                                                                                           {5, 3, ""},
                                                                                           {9, 12, ""}})
        EXPECT_EQ(paragraph->getText(start, end), text) << start << "-" << end;
    EXPECT_EQ(paragraph->getText(true), "abc\tde");
}

// Dividers in a row make no empty words between them, so a text of nothing else counts 0. In the
// last text the accented letters do not break their word, and the character beyond 16 bits adds no
// word to the x beside it.
TEST_F(Paragraphs, CountWordsBetweenDividers)
{
    EXPECT_EQ(add(QStringLiteral("it's 2 good-ish"))->getWordCount(), 4);
    EXPECT_EQ(add(QStringLiteral(" ,.; "))->getWordCount(), 0);
    EXPECT_EQ(add(QString())->getWordCount(), 0);
    EXPECT_EQ(add(QStringLiteral("\u00e9t\u00e9 \U0001F600x"))->getWordCount(), 2);
}

// Where the range starts at the first character and ends inside the run, an empty run is left in
// front, as 1 to 2 shows. A range over the whole run changes it unsplit. Ranges beyond the text,
// at 0 or running backwards change nothing and split nothing.
TEST_F(Paragraphs, ChangeTheCharactersOfARangeOnly)
{
    struct Case {
        qint64 start, end;
        std::vector<QString> items;
        std::vector<bool> bold;
    };
    for (const auto& [start, end, texts, bold] : std::vector<Case>{
             {2, 2, {"a", "b", "c"}, {false, true, false}},
             {1, 2, {"", "ab", "c"}, {false, true, false}},
             {0, 2, {"", "ab", "c"}, {false, true, false}},
             {1, 3, {"abc"}, {true}},
             {2, 99, {"a", "bc"}, {false, true}},
             {4, 5, {"abc"}, {false}},
             {0, 0, {"abc"}, {false}},
             {3, 1, {"abc"}, {false}},
         }) {
        const auto paragraph = add(QStringLiteral("abc"));
        paragraph->changeStyle(start, end, RichObject::Bold, true);
        EXPECT_EQ(items(*paragraph), texts) << start << "-" << end;
        // The second bound keeps a wrong number of items, already reported by the line above, from
        // turning into a read of an item that is not there.
        for (size_t i = 0; i < bold.size() && i < size_t(paragraph->getItemCount()); ++i)
            EXPECT_EQ(paragraph->getItem(qint64(i)).cast<RichStyleRun>()->bold(), bold[i]) << start << "-" << end;
    }
}

// Only the runs at the range's ends are split, tabs never; the items between them change, whatever their kind.
TEST_F(Paragraphs, ChangeARangeOverSeveralItems)
{
    struct Case {
        std::vector<QString> before;
        qint64 start, end;
        std::vector<QString> after;
        std::vector<bool> marked;
    };
    // In the first row the six characters stand at 1 to 6. The range 2 to 5 cuts "ab" before the b
    // and "ef" after the e, and takes "cd" whole. Ends that fall on the edge of an item cut
    // nothing, as 1 to 7 and the lone tab at 3 show.
    for (const auto& [before, start, end, after, marked] : std::vector<Case>{
             {{"ab", "cd", "ef"}, 2, 5, {"a", "b", "cd", "e", "f"}, {false, true, true, true, false}},
             {{"abc", "defg"}, 2, 5, {"a", "bc", "de", "fg"}, {false, true, true, false}},
             {{"abc", "defg"}, 1, 7, {"abc", "defg"}, {true, true}},
             {{"ab", "\t", "cd"}, 2, 3, {"a", "b", "\t", "cd"}, {false, true, true, false}},
             {{"ab", "\t", "cd"}, 3, 4, {"ab", "\t", "c", "d"}, {false, true, true, false}},
             {{"ab", "\t", "cd"}, 3, 3, {"ab", "\t", "cd"}, {false, true, false}},
             {{"ab", "\t", "cd"}, 5, 5, {"ab", "\t", "c", "d"}, {false, false, false, true}},
         }) {
        // Built from separate pieces, because addText would join these runs of one style into one.
        const auto paragraph = addItems(before);
        paragraph->changeMark(start, end, Qt::yellow);
        std::vector<bool> marks;
        // The mark is kept on the item itself, so it can be read from a tab as well as from a run.
        for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
            marks.push_back(paragraph->getItem(i)->marked);
        EXPECT_EQ(items(*paragraph), after) << start << "-" << end;
        EXPECT_EQ(marks, marked) << start << "-" << end;
    }
}

// The whole-paragraph forms: text colour and case go to the runs alone, marks and decorations to every item.
TEST_F(Paragraphs, ChangeTheWholeParagraphRunByRunOrItemByItem)
{
    const auto paragraph = addItems({"hel", "\t", "lo world"});
    paragraph->changeColor(Qt::red);
    paragraph->changeMark(Qt::yellow);
    paragraph->changeStyle(RichObject::Underline, true);
    for (const qint64 i : {0, 2})
        EXPECT_EQ(QColor(paragraph->getItem(i)->textColor), QColor(Qt::red)) << i;
    const auto tab = paragraph->getItem(1);
    // The tab keeps the colour it was made with, although changeColor was called for the whole
    // paragraph.
    EXPECT_EQ(QColor(tab->textColor), QColor(Qt::black));
    for (qint64 i = 0; i < 3; ++i) {
        EXPECT_TRUE(paragraph->getItem(i)->marked) << i;
        EXPECT_TRUE(paragraph->getItem(i)->underline) << i;
    }
    // Each run is title-cased on its own, so a word split over two runs gets two capitals.
    const auto split = addItems({"hel", "lo world"});
    split->changeToTitleCase();
    EXPECT_THAT(items(*split), ElementsAre("Hel", "Lo World"));

    // Moving to another editor takes the items along; the tab stops stay with the one they were made for.
    paragraph->addTabStop(1, 1.0, Tab_Leader_Type::None);
    const auto other = makeRef<RichTextEditor>();
    other->setDoc(makeRef<RichDocument>(other));
    paragraph->changeParent(other);
    EXPECT_EQ(paragraph->getParentControl(), other);
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_EQ(paragraph->getItem(i)->getParentControl(), other) << i;
    EXPECT_EQ(paragraph->getOwnTabStops().front()->getParentControl(), editor);
}

// The range 3 to 5 begins inside "hello", behind an e, so its first letter is not the start of a
// word and stays small. Position 7 is the w behind the space and gets the capital.
TEST_F(Paragraphs, TitleCaseARangeInTheContextOfTheLetterBeforeIt)
{
    const auto middle = add(QStringLiteral("hello world"));
    middle->changeToTitleCase(3, 5);
    EXPECT_EQ(middle->getText(false), "hello world");
    middle->changeToTitleCase(7, 11);
    EXPECT_EQ(middle->getText(false), "hello World");
}

TEST_F(Paragraphs, KeepTheirAttributesWithinBounds)
{
    const auto paragraph = add(QStringLiteral("x"));
    // A value out of bounds is replaced, not refused: a negative spacing becomes 1.0 and a
    // negative margin 0.
    paragraph->setLineSpacing(-2);
    EXPECT_EQ(paragraph->getLineSpacing(), 1.0);
    paragraph->setLeftMargin(-0.5);
    EXPECT_EQ(paragraph->getLeftMargin(), 0);
    paragraph->setLeftMargin(0.5);
    // The margin is given in inches and its width in points: 0.5 times 72 is 36.
    EXPECT_EQ(paragraph->getLeftMarginWidth(), 36);

    doc->margins.left = doc->margins.right = 1;
    // Margins of 4 and 3 inches together do not fit a text column of 6.5. The side the text is
    // aligned to then keeps its margin and the other becomes 0; centred text loses both.
    for (const auto& [alignment, left, right] : std::vector<std::tuple<Alignment_Type, double, double>>{
             {Alignment_Type::Left, 4, 0}, {Alignment_Type::Center, 0, 0}, {Alignment_Type::Right, 0, 3}}) {
        paragraph->setAlignment(alignment);
        // Set anew in each pass, since the pass before has put at least one of the two to 0.
        paragraph->setLeftMargin(4);
        paragraph->setRightMargin(3);
        paragraph->verifyAttibutes();
        EXPECT_EQ(paragraph->getLeftMargin(), left);
        EXPECT_EQ(paragraph->getRightMargin(), right);
    }
}

// The copy has equal attributes and as many tab stops, but the stops are objects of its own, so a
// later change to one paragraph's stop cannot reach the other.
TEST_F(Paragraphs, CopyAttributesAndTabStopsAsTheirOwn)
{
    const auto source = add(QStringLiteral("a"));
    source->setFirstIndent(0.25);
    source->addTabStop(2, 1.5, Tab_Leader_Type::Hyphen);
    const auto target = add(QStringLiteral("b"));
    target->copyParagraphStyle(*source, false);
    EXPECT_EQ(target->getParagraphAttributes(), source->getParagraphAttributes());
    ASSERT_EQ(target->getTabStops().size(), source->getTabStops().size());
    EXPECT_NE(target->getTabStops().front(), source->getTabStops().front());
    EXPECT_EQ(target->getTabStops().front()->GetTabLeader(), Tab_Leader_Type::Hyphen);

    // Without the style the copy leaves the paragraph's dirty mark alone; with it the style is applied.
    doc->compose();
    // Composing has cleared the dirty mark. Without that the next check could not tell whether the
    // copy had set it.
    ASSERT_FALSE(target->isDirty());
    target->copyParagraphStyle(*source, false);
    EXPECT_FALSE(target->isDirty());
    target->copyParagraphStyle(*source, true);
    EXPECT_TRUE(target->isDirty());
    // The indent copied from the source is still there after the style has been applied.
    EXPECT_EQ(target->getFirstIndent(), 0.25);
}

TEST_F(Paragraphs, DumpTheirItemsAndLines)
{
    const auto paragraph = add(QString());
    // Without items the dump is its heading alone, which can be compared whole.
    paragraph->clearItems(-1);
    EXPECT_EQ(paragraph->dump(), QString(39, '-') + "\nParagraph index: 0\n" + QString(39, '-') + "\n\n");
    paragraph->addTestItems(true, QString(), 0);
    // This is the total length of the built-in test items, so it has to follow any change to their
    // text.
    EXPECT_EQ(paragraph->getLength(), 463);
    const auto styled = add(QString());
    styled->addTestItems(false, QStringLiteral("P"), 3);
    EXPECT_EQ(styled->getItemCount(), 9);
    doc->compose();
    EXPECT_THAT(paragraph->dumpLines().toStdString(), HasSubstr("Line index: 1\n" + std::string(16, '-')));
}

// Empty runs go where a neighbouring run can stand for them, and runs of one style merge; a kept run stays.
TEST_F(Paragraphs, NormaliseTheirRuns)
{
    // Makes a run with just the properties that matter to merging. It returns the base type so
    // that runs and tabs fit in one list.
    const auto run = [this](const QString& text, bool bold = false, bool saved = false) {
        auto item = makeRef<RichStyleRun>(editor, text, true, -1);
        item->setBold(bold);
        item->setSaveState(saved);
        return Ref<RichObject>(item);
    };
    const auto tab = [this] { return Ref<RichObject>(makeRef<RichTab>(editor, true)); };
    struct Case {
        std::vector<Ref<RichObject>> items;
        std::vector<QString> after;
    };
    // In the first row the empty run goes although its style differs, and the two bold runs then
    // meet and merge. Between two tabs or behind a last tab no run can replace the empty one, so
    // it stays. The save state keeps an empty run next to a text run, and a paragraph without
    // items gets an empty run.
    for (const auto& [before, after] : std::vector<Case>{
             {{run("a", true), run(""), run("b", true)}, {"ab"}},
             {{tab(), run(""), tab()}, {"\t", "", "\t"}},
             {{run(""), run("x", true)}, {"x"}},
             {{run("a"), tab(), run("")}, {"a", "\t", ""}},
             {{run("a", true), run("", false, true), tab()}, {"a", "", "\t"}},
             {{}, {""}},
         }) {
        const auto paragraph = add(QString());
        paragraph->clearItems(-1);
        for (const auto& item : before)
            paragraph->addObjectFast(item);
        paragraph->optimizeParagraph();
        EXPECT_EQ(items(*paragraph), after);
        // No updatePositions is called here: optimizeParagraph leaves the first item numbered from
        // 1 itself.
        EXPECT_EQ(paragraph->getItem(0)->getStartPosition(), 1);
    }
}

// A background switched off keeps its colour unseen; the run does not join its highlighted neighbours for it.
TEST_F(Paragraphs, KeepAHighlightTakenOffTheMiddleOfARun)
{
    const auto paragraph = add(QStringLiteral("abc"));
    paragraph->changeBackgroundColor(1, 3, Qt::yellow);
    // Without a colour the call switches the background off, here for the b alone.
    paragraph->changeBackgroundColor(2, 2);
    paragraph->optimizeParagraph();
    EXPECT_THAT(items(*paragraph), ElementsAre("a", "b", "c"));
    EXPECT_FALSE(paragraph->getItem(1)->useBackgroundColor());

    // Two runs without a background are alike whatever colour either keeps unseen.
    paragraph->changeBackgroundColor(1, 3);
    paragraph->optimizeParagraph();
    EXPECT_THAT(items(*paragraph), ElementsAre("abc"));
}

// The result 0 means the same text, whatever its case, in the same style. Any difference tested
// gives -1, even against "Hell", which would sort before "Hello", so the result serves as a test
// for equality and not as an order.
TEST_F(Paragraphs, CompareByTextIgnoringCaseAndByStyle)
{
    const auto a = add(QStringLiteral("Hello"));
    const auto b = add(QStringLiteral("hELLO"));
    EXPECT_EQ(a->operator_compare(*b), 0);
    b->changeStyle(1, 2, RichObject::Bold, true);
    EXPECT_EQ(a->operator_compare(*b), -1);
    EXPECT_EQ(a->operator_compare(*add(QStringLiteral("Hell"))), -1);
}

// The document's selection, as it falls into one paragraph.
TEST_F(Paragraphs, TellWhereTheSelectionLiesInThem)
{
    const auto first = add(QStringLiteral("abcdef"));
    const auto second = add(QStringLiteral("ghi"));
    const auto third = add(QStringLiteral("jkl"));
    // With nothing selected the start is the paragraph's length and the end is 0. The start lying
    // behind the end is what marks the empty selection.
    EXPECT_EQ(first->getSelectionStartOffset(), 6);
    EXPECT_EQ(first->getSelectionEndOffset(), 0);
    doc->setSelectionRange(RichInsertionOffset(doc, 0, 2, false), RichInsertionOffset(doc, 0, 5, false));
    EXPECT_EQ(first->getSelectionStartOffset(), 2);
    EXPECT_EQ(first->getSelectionEndOffset(), 5);
    EXPECT_TRUE(first->hasSelection());
    EXPECT_FALSE(second->hasSelection());
    // The selection runs from the start of paragraph 0 to behind the first character of paragraph
    // 2. The one between is covered from 0 to its length of 3, and the last only in part.
    doc->setSelectionRange(RichInsertionOffset(doc, 0, 0, false), RichInsertionOffset(doc, 2, 1, false));
    EXPECT_TRUE(first->isAllSelected());
    EXPECT_TRUE(second->isAllSelected());
    EXPECT_EQ(second->getSelectionStartOffset(), 0);
    EXPECT_EQ(second->getSelectionEndOffset(), 3);
    EXPECT_TRUE(third->hasSelection());
    EXPECT_FALSE(third->isAllSelected());
}

// Applying the style sets margin, alignment and the boldness of the runs, but the paragraph's own
// background stays red. The alignment is given as its stored number, 3 for Right.
TEST_F(Paragraphs, TakeANamedStyleAndKeepTheNumberOfAnUnknownOne)
{
    auto style = makeRef<RichParagraphStyle>(editor, QStringLiteral("Quote"));
    style->setId(7);
    style->setLeftMargin(0.5);
    style->setAlignment(3);
    style->setBold(true);
    doc->addParagraphStyle(style);
    const auto paragraph = add(QStringLiteral("x"));
    paragraph->setBackgroundColor(Qt::red);
    paragraph->setParagraphStyle(7, true);
    EXPECT_EQ(paragraph->getLeftMargin(), 0.5);
    EXPECT_EQ(paragraph->getAlignment(), Alignment_Type::Right);
    EXPECT_EQ(paragraph->getFirstIndent(), 0);
    EXPECT_TRUE(paragraph->getItem(0).cast<RichStyleRun>()->bold());
    EXPECT_EQ(paragraph->getBackgroundColor(), QColor(Qt::red));

    // The document's default style stands in for one it does not know.
    paragraph->setParagraphStyle(99, false);
    // The unknown number is kept as it is, while margin and alignment fall back from the Quote
    // style's values to the default's.
    EXPECT_EQ(paragraph->getParagraphStyle(), 99);
    EXPECT_EQ(paragraph->getLeftMargin(), 0);
    EXPECT_EQ(paragraph->getAlignment(), Alignment_Type::Left);
}

// One step is one point, from the fixture's 12 to 13. At 1000 and at 1 a further step changes
// nothing.
TEST_F(Paragraphs, StepTheirFontSizesWithinBounds)
{
    const auto paragraph = add(QStringLiteral("abc"));
    // The handle stays good for the checks up to the split, because changes to the whole paragraph
    // leave its single run in place.
    const auto run = paragraph->getItem(0).cast<RichStyleRun>();
    paragraph->makeFontBigger();
    EXPECT_EQ(run->getFontSize(), 13);
    paragraph->changeSize(1000);
    paragraph->makeFontBigger();
    EXPECT_EQ(run->getFontSize(), 1000);
    paragraph->changeSize(1);
    paragraph->makeFontSmaller();
    EXPECT_EQ(run->getFontSize(), 1);
    // Just the b grows, from 1 to 2, so the run is split around it and the new size is read from
    // item 1.
    paragraph->makeFontBigger(2, 2);
    EXPECT_THAT(items(*paragraph), ElementsAre("a", "b", "c"));
    EXPECT_EQ(paragraph->getItem(1).cast<RichStyleRun>()->getFontSize(), 2);
}

} // namespace
