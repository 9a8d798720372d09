/*
 * Checks a run's text editing, its style attributes, named character styles, cloning, the listing
 * of differences and reading from XML, all without drawing. The tests change runs and read the
 * result back, and those with a table of cases make a fresh run for each case so that none
 * inherits from another. Named styles are added to the document before a run is given their id.
 * Defaults that a run is to pick up are set on the editor, which the runs are built with.
 */
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_tab.h"
#include "runs_fixture.h"

#include "platform/base/formats/xml.h"

#include <functional>

using testing::ElementsAreArray;

namespace {

using StyleRun = RunsTest;

// Turns a list of items into plain strings, with a marker for tabs, so that one comparison checks
// both the kinds of the items and their texts.
std::vector<QString> texts(const std::vector<Ref<RichObject>>& items)
{
    std::vector<QString> result;
    for (const auto& item : items)
        result.push_back(item.as<RichTab>() ? "<tab>" : item->getText(false));
    return result;
}

TEST_F(StyleRun, InsertsAfterTheGivenParagraphPosition)
{
    // The position counts within the paragraph and the new text goes behind it, so start - 1 puts
    // it before the run's first character. With start 5, "abc" stands at 5 to 7: X after 5 lands
    // at 6, YZ after 6 at 7 and 8, and the mark after 8 gives "aXYZ!bc".
    const struct {
        qint64 start;
        std::vector<std::pair<qint64, const char*>> inserts;
        const char* result;
    } cases[] = {
        {1, {{0, "X"}}, "Xabc"},
        {1, {{3, "X"}}, "abcX"},
        {1, {{1, "X"}, {2, "Y"}}, "aXYbc"},
        {5, {{5, "X"}, {6, "YZ"}, {8, "!"}}, "aXYZ!bc"},
        {1, {{1, "🙈"}, {2, "é"}}, "a🙈ébc"},
    };
    for (const auto& c : cases) {
        const auto r = run("abc", c.start);
        for (const auto& [position, text] : c.inserts)
            r->insertText(position, QString::fromUtf8(text));
        EXPECT_EQ(r->getText(false), QString::fromUtf8(c.result));
        // toUcs4() gives one element per code point, so the monkey counts once although it takes
        // two units in a QString.
        EXPECT_EQ(r->getLength(), QString::fromUtf8(c.result).toUcs4().size());
    }
}

TEST_F(StyleRun, TypingGoesOnRightAfterTheRunMoved)
{
    // An edit earlier in the paragraph moves the run between two keys.
    const auto r = run("abc", 1);
    r->insertText(1, "X");
    // The X now stands at 4, so inserting after 4 puts Y right behind it. Back at start 1 the Y is
    // at 3 and Z follows it. Anything the run remembers about the place of its last insertion must
    // therefore not be tied to paragraph positions.
    r->setPosition(3);
    r->insertText(4, "Y");
    EXPECT_EQ(r->getText(false), "aXYbc");
    r->setPosition(1);
    r->insertText(3, "Z");
    EXPECT_EQ(r->getText(false), "aXYZbc");
}

TEST_F(StyleRun, CountsCharactersNotUnits)
{
    // Each monkey takes two UTF-16 units, so the string has six units but four characters.
    // Positions must never fall between the two halves.
    const auto r = run("a🙈b🙉");
    EXPECT_EQ(r->getLength(), 4);
    EXPECT_EQ(r->getEndPosition(), 4);
    EXPECT_EQ(r->getText(2, 3), "🙈b");
    EXPECT_EQ(r->getCharacter(4), "🙉");
    // One past the end gives empty text, not an error.
    EXPECT_EQ(r->getCharacter(5), "");
    r->deleteText(2);
    EXPECT_EQ(r->getText(false), "ab🙉");
    r->deleteMid(3, 3);
    EXPECT_EQ(r->getText(false), "ab");
}

TEST_F(StyleRun, DeletesFromTheLeftTheMiddleAndTheRight)
{
    // The run starts at 10, which tells the two ways of counting apart. deleteText takes a
    // paragraph position, so 11 removes the "b". The others count within the run: deleteLeft names
    // the first character that stays, deleteRight the last one. Arguments beyond the text are
    // allowed: deleteLeft(9) empties the run and deleteRight(5) changes nothing.
    const struct {
        std::function<void(RichStyleRun&)> edit;
        const char* result;
    } cases[] = {
        {[](RichStyleRun& r) { r.deleteLeft(1); }, "abcd"},      {[](RichStyleRun& r) { r.deleteLeft(0); }, "abcd"},
        {[](RichStyleRun& r) { r.deleteLeft(3); }, "cd"},        {[](RichStyleRun& r) { r.deleteLeft(9); }, ""},
        {[](RichStyleRun& r) { r.deleteRight(4); }, "abcd"},     {[](RichStyleRun& r) { r.deleteRight(5); }, "abcd"},
        {[](RichStyleRun& r) { r.deleteRight(0); }, ""},         {[](RichStyleRun& r) { r.deleteMid(2, 3); }, "ad"},
        {[](RichStyleRun& r) { r.deleteText(11); }, "acd"},      {[](RichStyleRun& r) { r.appendText(""); }, "abcd"},
        {[](RichStyleRun& r) { r.appendText("ef"); }, "abcdef"},
    };
    for (const auto& c : cases) {
        const auto r = run("abcd", 10);
        c.edit(*r);
        EXPECT_EQ(r->getText(false), c.result);
        // strlen counts bytes, which equals characters here because the expected texts are plain
        // ASCII.
        EXPECT_EQ(r->getLength(), qint64(strlen(c.result)));
    }
}

TEST_F(StyleRun, CaseChangesCountTheCharactersAgain)
{
    const auto r = run("straße");
    // The sharp s becomes two letters, so six characters turn into seven and a length kept from
    // before would be wrong. Lower case does not bring the single letter back.
    r->changeToUpperCase();
    EXPECT_EQ(r->getText(false), "STRASSE");
    EXPECT_EQ(r->getLength(), 7);
    r->changeToLowerCase();
    EXPECT_EQ(r->getText(false), "strasse");

    const auto title = run("one two");
    // The argument acts as the text in front of the run. After the letter x, "one" counts as the
    // rest of a word and stays small; with nothing in front it begins a word and is raised.
    title->changeToTitleCase("x");
    EXPECT_EQ(title->getText(false), "one Two");
    title->changeToTitleCase("");
    EXPECT_EQ(title->getText(false), "One Two");
    title->changeToTitleCase("a ");
    EXPECT_EQ(title->getText(false), "One Two");
}

TEST_F(StyleRun, SplitsAtTabsKeepingEmptyPieces)
{
    // A tab has a run on either side, even an empty one, so n tabs give 2n + 1 items: the two tabs
    // of the last case give five. The first item is thus a run also where the text begins with a
    // tab, which the cast below relies on.
    const struct {
        const char* text;
        std::vector<QString> pieces;
    } cases[] = {
        {"abc", {"abc"}},
        {"\tb", {"", "<tab>", "b"}},
        {"a\t", {"a", "<tab>", ""}},
        {"a\t\tb", {"a", "<tab>", "", "<tab>", "b"}},
    };
    for (const auto& c : cases) {
        const auto r = run(c.text);
        r->setBold(true);
        const auto items = r->splitOnTabs();
        EXPECT_THAT(texts(items), ElementsAreArray(c.pieces)) << c.text;
        EXPECT_TRUE(items.front().cast<RichStyleRun>()->bold());
        // Splitting builds new items and leaves the run it was called on as it was.
        EXPECT_EQ(r->getText(false), c.text);
    }
}

TEST_F(StyleRun, EmptinessSamenessAndStyle)
{
    // The argument says whether blanks count as content: with false a run of two blanks is empty,
    // with true it is not.
    EXPECT_TRUE(run("  ")->isEmpty(false));
    EXPECT_FALSE(run("  ")->isEmpty(true));
    // The two runs differ only in the letter case of their texts and font names, and isSame must
    // overlook both.
    const auto a = run("Text");
    const auto b = run("tEXT");
    a->setFont("liberation sans");
    b->setFont("Liberation Sans");
    EXPECT_TRUE(a->isSame(b.get()));
    b->marked = true;
    EXPECT_FALSE(a->isSameStyle(*b));
    b->marked = false;
    b->markColor = Qt::red;
    EXPECT_TRUE(a->isSameStyle(*b)) << "unmarked runs do not compare their mark colours";
    EXPECT_FALSE(a->isSame(nullptr));
}

TEST_F(StyleRun, SizeStepsStayWithinOneToAThousandPoints)
{
    const auto r = run("a");
    // The default changes after the run was made, and 14 + 1 = 15 is still expected: a run without
    // a size of its own follows the editor's present default.
    editor->DefaultFontSize = 14;
    r->makeFontBigger();
    EXPECT_EQ(r->fontSize(), 15);
    r->setFontSize(1000);
    r->makeFontBigger();
    EXPECT_EQ(r->fontSize(), 1000);
    r->setFontSize(1);
    r->makeFontSmaller();
    EXPECT_EQ(r->fontSize(), 1);
    // A negative size is not raised to 1 but stands for the editor's default.
    r->setFontSize(-3);
    EXPECT_EQ(r->fontSize(), 14);
}

TEST_F(StyleRun, ScriptLevelsReduceTheSizeOnceAndPlainKeepsIt)
{
    const auto r = run("x");
    r->setFontSize(12);
    r->changeStyle(RichObject::Superscript, true);
    EXPECT_EQ(r->scriptLevel(), 1);
    EXPECT_EQ(r->fontSize(), 7);
    // Going straight from superscript to subscript must start from the remembered 12 and not from
    // the reduced 7, or the text would shrink with each change. Switching the script off then
    // gives back 12.
    r->changeStyle(RichObject::Subscript, true);
    EXPECT_EQ(r->scriptLevel(), -1);
    EXPECT_EQ(r->fontSize(), 7);
    r->changeStyle(RichObject::Subscript, false);
    EXPECT_EQ(r->scriptLevel(), 0);
    EXPECT_EQ(r->fontSize(), 12);

    r->changeStyle(RichObject::Superscript, true);
    r->setBold(true);
    r->setItalic(true);
    r->underline = r->strikeThrough = true;
    r->setCharacterSpacing(5);
    r->textColor = Qt::red;
    // Plain clears the script level but leaves the size at the reduced 7, unlike switching
    // superscript off, which restores the original size.
    r->changeStyle(RichObject::Plain, false);
    EXPECT_EQ(r->scriptLevel(), 0);
    EXPECT_EQ(r->fontSize(), 7);
    EXPECT_FALSE(r->bold() || r->italic() || r->underline || r->strikeThrough);
    EXPECT_EQ(r->characterSpacing(), 0);
    EXPECT_EQ(r->textColor, QColor(Qt::black));
}

TEST_F(StyleRun, NamedStylesApplyWhatTheyDefineAndGiveBackTheLookBefore)
{
    // Each style defines only part of a look. What it leaves open must stay with the run, as the
    // italic set below does when the heading is applied.
    auto heading = makeRef<RichCharacterStyle>(editor, "Heading");
    heading->setBold(true);
    heading->setBackgroundColor(Qt::yellow);
    doc->addCharacterStyle(heading);
    auto quote = makeRef<RichCharacterStyle>(editor, "Quote");
    quote->setTextColor(Qt::blue);
    doc->addCharacterStyle(quote);

    const auto r = run("a");
    r->setItalic(true);
    r->changeCharacterStyle(heading->getId());
    EXPECT_TRUE(r->bold());
    EXPECT_TRUE(r->italic());
    EXPECT_TRUE(r->useBackgroundColor());
    EXPECT_TRUE(r->isSameCharacterStyle(*heading));
    EXPECT_FALSE(r->isSameCharacterStyle(*quote));

    // Changing from one style to another without removing the first: the look given back later is
    // the one this second style replaced, with the heading's bold still in it, and not the run's
    // look before any style.
    r->changeCharacterStyle(quote->getId());
    EXPECT_EQ(r->textColor, QColor(Qt::blue));
    r->changeCharacterStyle(0);
    EXPECT_EQ(r->getCharacterStyle(), 0);
    EXPECT_TRUE(r->bold()) << "the look of the first style comes back";
    EXPECT_EQ(r->textColor, QColor(Qt::black));

    // This id is not taken from a style. The run keeps the number and its look does not change.
    r->changeCharacterStyle(12345);
    EXPECT_EQ(r->getCharacterStyle(), 12345);
    EXPECT_TRUE(r->bold());
}

// Removing a style gives back the run's own background, also where it had none: no white box on a coloured paragraph.
TEST_F(StyleRun, RemovingAStyleGivesBackTheBackgroundAsItWas)
{
    auto bold = makeRef<RichCharacterStyle>(editor, "Bold");
    bold->setBold(true);
    doc->addCharacterStyle(bold);
    auto marker = makeRef<RichCharacterStyle>(editor, "Marker");
    marker->setBackgroundColor(Qt::yellow);
    doc->addCharacterStyle(marker);

    // Pairs a style that sets a background and one that does not with runs that have a background
    // of their own or none. With marker and true, yellow covers cyan and cyan must return; with
    // marker and false, no background may be left over.
    const struct {
        Ref<RichCharacterStyle> style;
        bool backgroundBefore;
    } cases[] = {{bold, false}, {marker, false}, {bold, true}, {marker, true}};
    for (const auto& c : cases) {
        const auto r = run("a");
        if (c.backgroundBefore)
            r->changeBackgroundColor(Qt::cyan);
        r->changeCharacterStyle(c.style->getId());
        r->changeCharacterStyle(0);
        EXPECT_EQ(r->useBackgroundColor(), c.backgroundBefore) << c.style->getStyleName().toStdString();
        if (c.backgroundBefore) {
            EXPECT_EQ(r->getBackgroundColor(), QColor(Qt::cyan));
        }
        EXPECT_FALSE(r->bold());
    }
    // Without a style to remove, only the background goes.
    const auto plain = run("a");
    plain->changeBackgroundColor(Qt::cyan);
    plain->setItalic(true);
    plain->changeCharacterStyle(0);
    EXPECT_FALSE(plain->useBackgroundColor());
    EXPECT_TRUE(plain->italic());
}

TEST_F(StyleRun, ClonesAreDeepAndCopiesLeaveTextAndPlace)
{
    const auto r = run("abc", 4);
    // A run that is given a style id keeps its look from before in defaultCharacterStyle. The test
    // needs that object further down, to see that the clone gets one of its own.
    r->changeCharacterStyle(77);
    r->setBold(true);
    r->tag = 5;
    r->ChangeHyperLink("https://example.org/a", true);
    const auto copy = r->clone().cast<RichStyleRun>();
    // The original changes after the clone was taken. If the two shared their decorations, the new
    // link would show in the copy as well.
    r->ChangeHyperLink("https://example.org/b", false);
    r->tag = 6;
    EXPECT_EQ(copy->decorations().HyperLink, "https://example.org/a");
    EXPECT_TRUE(copy->decorations().inNewWindow);
    EXPECT_EQ(copy->getId(), r->getId());
    EXPECT_EQ(copy->getText(false), "abc");
    EXPECT_EQ(copy->getStartPosition(), 4);
    EXPECT_TRUE(copy->bold());
    EXPECT_EQ(copy->tag, 5);
    ASSERT_TRUE(copy->defaultCharacterStyle);
    EXPECT_NE(copy->defaultCharacterStyle.get(), r->defaultCharacterStyle.get());

    const auto target = run("xyz", 9);
    target->setCharacterStyle(3);
    r->setItalic(true);
    target->ChangeHyperLink("https://example.org/c", true);
    // Copies from r to the target. Only the look crosses over: the target's text, position and
    // style id are checked below to be its own.
    r->copyStyleData(*target);
    // The link comes across; the window it opens in stays the target's.
    EXPECT_EQ(target->decorations().HyperLink, "https://example.org/b");
    EXPECT_TRUE(target->decorations().inNewWindow);
    r->removeHyperlinks();
    // The link colours go back to the editor's defaults, which stand in for them while no custom colours are used.
    RichObject::Decorations plain;
    plain.hyperLinkColorDisabled = editor->defaultHyperLinkColorDisabled;
    EXPECT_TRUE(r->decorations() == plain);
    // Removing the link from the source must not reach the target, so the copied decorations
    // cannot be shared either.
    EXPECT_EQ(target->decorations().HyperLink, "https://example.org/b");
    EXPECT_EQ(target->getText(false), "xyz");
    EXPECT_EQ(target->getStartPosition(), 9);
    EXPECT_EQ(target->getCharacterStyle(), 3);
    EXPECT_TRUE(target->bold() && target->italic());
}

TEST_F(StyleRun, DescribesItsDifferencesLineByLine)
{
    const auto a = run("a");
    const auto b = run("b");
    b->setBold(true);
    const QStringList lines = a->findDifference(*b).split('\n');
    // The list has the same 22 lines whether or not the runs differ, as the last check shows with
    // a run against itself. A line holds a label, the value of the run asked and then that of the
    // other run.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[0], "bold: False True");
    EXPECT_EQ(lines[2], "font: Arial Arial");
    EXPECT_EQ(lines[5], "textColor: &h00000000 &h00000000");
    EXPECT_EQ(a->findDifference(*a).split('\n').size(), 22);
}

// Whatever keeps two runs apart shows in the list of their differences, and a run that differs from another in one
// attribute is not of its look.
TEST_F(StyleRun, ShowsEveryDifferenceThatPartsTwoRuns)
{
    // Each label must be the word that findDifference prints before the colon. The cases for
    // shadow offset and shadow colour leave the shadow itself off, so that only the one attribute
    // differs, and even then the runs must not count as alike.
    const std::pair<const char*, std::function<void(RichStyleRun&)>> changes[] = {
        {"bold", [](RichStyleRun& r) { r.setBold(true); }},
        {"underline", [](RichStyleRun& r) { r.underline = true; }},
        {"useBackgroundColor", [](RichStyleRun& r) { r.changeBackgroundColor(Qt::yellow); }},
        {"marked", [](RichStyleRun& r) { r.changeMark(Qt::green); }},
        {"hasShadow", [](RichStyleRun& r) { r.ChangeShadow(true, Qt::black, 0, 0, 0, 0); }},
        {"shadowOffset", [](RichStyleRun& r) { r.ChangeShadow(false, Qt::black, 4, 0, 0, 0); }},
        {"shadowColor", [](RichStyleRun& r) { r.ChangeShadow(false, Qt::red, 0, 0, 0, 0); }},
        {"colorOpacity", [](RichStyleRun& r) { r.editDecorations().colorOpacity = 40; }},
        {"hyperlink", [](RichStyleRun& r) { r.ChangeHyperLink("https://example.org", false); }},
    };
    for (const auto& [label, change] : changes) {
        SCOPED_TRACE(label);
        const auto a = run("a");
        const auto b = run("a");
        // Both runs must be alike beforehand, or the difference found later could come from
        // something other than the change.
        ASSERT_TRUE(a->isSameStyle(*b));
        change(*b);
        EXPECT_FALSE(a->isSameStyle(*b));
        QStringList differing;
        for (const QString& line : a->findDifference(*b).split('\n')) {
            const QStringList parts = line.split(' ');
            // A line falls into label, first value and second value only if neither value contains
            // a blank; lines with another number of parts are passed over.
            if (parts.size() == 3 && parts[1] != parts[2])
                differing << parts[0];
        }
        EXPECT_TRUE(differing.contains(QString(label) + ":")) << differing.join(' ').toStdString();
    }
}

TEST_F(StyleRun, ReadsItsXmlAttributesWithTheEditorsDefaults)
{
    // The defaults are set before the first element is read, since the run takes them for
    // attributes that are missing.
    editor->DefaultFontSize = 15;
    editor->defaultHyperLinkColor = QColor(1, 2, 3);
    const auto read = [&](const char* xml) { return makeRef<RichStyleRun>(editor, XmlElement::parse(xml), true); };
    const auto plain = read("<RichStyleRun/>");
    EXPECT_EQ(plain->fontSize(), 15);
    EXPECT_EQ(plain->font(), "Arial");
    EXPECT_EQ(plain->decorations().hyperLinkColor, QColor(1, 2, 3));
    EXPECT_EQ(plain->markColor, QColor(Qt::white));
    EXPECT_EQ(plain->scriptLevel(), 0);
    // The blanks around the font name are ignored and System is replaced by Arial.
    EXPECT_EQ(read(R"(<r f=" System " s="0"/>)")->font(), "Arial");
    // With both script attributes set superscript wins, and the letter case of "true" does not
    // matter.
    EXPECT_EQ(read(R"(<r sps="TRUE" sbs="true"/>)")->scriptLevel(), 1);
    EXPECT_EQ(read(R"(<r sbs="true" os="9"/>)")->scriptLevel(), -1);
    // The same t value is decoded where te is true and taken literally where te is missing, as the
    // next check shows.
    EXPECT_EQ(read(R"(<r te="true" t="8J+ZiMOp"/>)")->getText(false), "🙈é");
    EXPECT_EQ(read(R"(<r t="8J+ZiMOp"/>)")->getText(false), "8J+ZiMOp");
    // Fractions are cut off, not rounded: 12.7 gives 12.
    EXPECT_EQ(read(R"(<r s="12.7" ts="3.9" cs="4"/>)")->fontSize(), 12);
    EXPECT_EQ(read(R"(<r cushlc="9 8 7" cushlucc="true"/>)")->getHyperLinkColor(RichObject::Normal), QColor(9, 8, 7));
    // Numbers beyond any the editor writes are held, not wrapped.
    const auto huge = read(R"(<r s="1e300" os="1e300" ts="-1e300" cs="1e300" t="x"/>)");
    // Converting a double that is out of range to an integer is undefined in C++, so the values
    // have to be limited before the conversion. Sizes end at 1000, spacing and style id at the
    // ends of qint64.
    EXPECT_EQ(huge->fontSize(), 1000);
    EXPECT_EQ(huge->originalFontSize(), 1000);
    EXPECT_EQ(huge->characterSpacing(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(huge->getCharacterStyle(), std::numeric_limits<qint64>::max());
    // Switching a script off can bring back the original size, so that one must be held at 1000
    // too.
    huge->changeStyle(RichObject::Superscript, false);
    EXPECT_EQ(huge->fontSize(), 1000);
    // A named style reads its size from XML by itself and must keep to the same limit.
    EXPECT_EQ(RichCharacterStyle(editor, XmlElement::parse(R"(<s s="1e300" sl="-1e300"/>)")).getFontSize(), 1000);
}

} // namespace
