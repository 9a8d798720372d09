/*
 * Checks that a style keeps each value apart from the question whether that attribute is defined,
 * since a getter can return a usable value while its defined check answers false. Styles are built
 * here from a name, an XML element, an attribute list, a run or a paragraph, and the route taken
 * decides which attributes count as defined. Setters, the XML round trip and cloning are then
 * tested against both halves. The editor and the document content come from the shared RunsTest
 * fixture.
 */
#include "richtext/model/rich_character_style.h"
#include "runs_fixture.h"

#include "platform/base/formats/xml.h"

namespace {

using Styles = RunsTest;

TEST_F(Styles, CharacterStylesReadOnlyWhatIsThereAndNonEmpty)
{
    const auto read = [&](const char* xml) { return RichCharacterStyle(editor, XmlElement::parse(xml)); };
    const RichCharacterStyle none = read("<s/>");
    EXPECT_EQ(none.getStyleName(), "");
    EXPECT_EQ(none.getId(), 0);
    // isMarkDefined answers twice: the return value tells whether a mark was given at all, and the
    // argument receives whether that mark is switched on.
    bool on = true;
    EXPECT_FALSE(none.isBoldDefined() || none.isFontNameDefined() || none.isMarkDefined(on) ||
                 none.isTextColorDefined());

    // Reading is lenient. TRUE in capitals counts as true, while 1 defines italic but leaves it
    // false. The size 12.7 loses its fraction and becomes 12, and a sid that is not a number gives
    // id 0. An empty f counts as absent, but the single blank in tc is enough to define a text
    // colour, which then reads as white.
    const RichCharacterStyle some = read(R"(<s n="Quote" sid="x" b="TRUE" i="1" s="12.7" f="" mc="1 2 3" tc=" "/>)");
    EXPECT_EQ(some.getStyleName(), "Quote");
    EXPECT_EQ(some.getId(), 0);
    EXPECT_TRUE(some.isBoldDefined() && some.getBold());
    EXPECT_TRUE(some.isItalicDefined() && !some.getItalic());
    EXPECT_EQ(some.getFontSize(), 12);
    EXPECT_FALSE(some.isFontNameDefined());
    EXPECT_TRUE(some.isMarkDefined(on) && on);
    EXPECT_EQ(some.getMarkColor(), QColor(1, 2, 3));
    EXPECT_TRUE(some.isTextColorDefined()) << "present and not empty";
    EXPECT_EQ(some.getTextColor(), QColor(Qt::white));
}

// Each attribute that is set is written under its name and read back the same; what is not set is not written.
TEST_F(Styles, EveryAttributeSetIsWrittenAndReadBack)
{
    RichParagraphStyle style(editor, "All");
    style.setBackgroundColor(QColor(1, 2, 3));
    style.setBold(true);
    style.setCharacterSpacing(2);
    style.setFontName("Times");
    style.setFontSize(14);
    style.setItalic(true);
    style.setMarkColor(QColor(4, 5, 6));
    style.setScriptLevel(-1);
    style.setStrikeThrough(true);
    style.setTextColor(QColor(7, 8, 9));
    style.setUnderline(true);
    // The fractions from here on are sums of powers of two, so a double holds them exactly and
    // they come out as the short texts in the table below.
    style.setAfterSpace(0.25);
    style.setAlignment(3);
    style.setBeforeSpace(0.5);
    style.setFirstIndent(-0.125);
    style.setLeftMargin(1.5);
    style.setRightMargin(0.75);
    style.setLineSpacing(2);
    XmlElement element("RichParagraphStyle");
    style.getXML(element);
    const std::pair<const char*, const char*> written[] = {
        {"n", "All"},     {"bc", "1 2 3"}, {"b", "true"},   {"ts", "2"},  {"f", "Times"},
        {"s", "14"},      {"i", "true"},   {"mc", "4 5 6"}, {"sl", "-1"}, {"st", "true"},
        {"tc", "7 8 9"},  {"u", "true"},   {"as", "0.25"},  {"a", "3"},   {"bs", "0.5"},
        {"fi", "-0.125"}, {"lm", "1.5"},   {"rm", "0.75"},  {"ls", "2"}};
    for (const auto& [name, value] : written)
        EXPECT_EQ(element.GetAttribute(name), value) << name;
    // Writing the style that was read and comparing the whole attribute sets also covers an
    // attribute that the table does not list.
    const RichParagraphStyle read(editor, element);
    XmlElement again("RichParagraphStyle");
    read.getXML(again);
    EXPECT_EQ(again.attributes(), element.attributes());
    bool on = false;
    EXPECT_TRUE(read.isMarkDefined(on) && on);

    XmlElement plain("RichParagraphStyle");
    RichParagraphStyle(editor, "Plain").getXML(plain);
    for (const char* name :
         {"bc", "b", "ts", "f", "s", "i", "mc", "sl", "st", "tc", "u", "as", "bs", "fi", "lm", "rm", "ls"})
        EXPECT_EQ(plain.GetAttribute(name), "") << name;
    // Alignment is the exception and therefore absent from the loop: a style that never set it
    // still writes 0.
    EXPECT_EQ(plain.GetAttribute("a"), "0");
}

TEST_F(Styles, SettersDefineAndStepsKeepTheirBounds)
{
    RichCharacterStyle style(editor, "s");
    style.setMarkColor();
    // Starts as true so that the false expected below can only come from the call: setMarkColor
    // without a colour defines the mark as switched off.
    bool on = true;
    EXPECT_TRUE(style.isMarkDefined(on));
    EXPECT_FALSE(on);
    style.setFontName("Times");
    style.setFontSize(1000);
    style.setPlain();
    EXPECT_TRUE(style.isFontNameDefined() && style.isFontSizeDefined());
    EXPECT_TRUE(style.isBoldDefined() && style.isItalicDefined() && style.isUnderlineDefined() &&
                style.isStrikeThroughDefined() && style.isScriptLevelDefined() && style.isCharacterSpacingDefined() &&
                style.isTextColorDefined() && style.isBackgroundColorDefined());
    // 1000 is the upper bound, so a step up from there changes nothing.
    style.makeFontBigger();
    EXPECT_EQ(style.getFontSize(), 1000);
    // Without a size set, the first step up gives 1, and the step down stays at 1, the lower
    // bound. Stepping changes the value but does not make the size defined.
    RichCharacterStyle zero(editor, "z");
    zero.makeFontBigger();
    EXPECT_EQ(zero.getFontSize(), 1);
    zero.makeFontSmaller();
    EXPECT_EQ(zero.getFontSize(), 1);
    EXPECT_FALSE(zero.isFontSizeDefined());
}

TEST_F(Styles, ClonesGetANewIdAndOnlyTheCharacterPart)
{
    RichParagraphStyle style(editor, "Body");
    style.setStrikeThrough(true);
    style.setMarkColor(Qt::red);
    style.setLeftMargin(2);
    style.tag = 9;
    // Cloning a paragraph style yields a plain character style, so the left margin set above has
    // no place in the copy. The tag is not carried over either, while the name and the defined
    // marks are.
    const auto copy = style.clone();
    EXPECT_NE(copy->getId(), style.getId());
    EXPECT_EQ(copy->getStyleName(), "Body");
    EXPECT_TRUE(copy->isStrikeThroughDefined() && copy->getStrikeThrough());
    bool on = false;
    EXPECT_TRUE(copy->isMarkDefined(on) && on);
    EXPECT_FALSE(copy->tag.isValid());
    EXPECT_EQ(dynamic_cast<RichParagraphStyle*>(copy.get()), nullptr);
}

TEST_F(Styles, AStyleFromARunDefinesItsLookButAnUnusedMarkOrBackground)
{
    const auto r = run("a");
    r->setBold(true);
    // Building from a run defines bold and takes over the font name, but a background or mark the
    // run does not use stays undefined.
    RichCharacterStyle style(editor, *r);
    EXPECT_TRUE(style.isBoldDefined() && style.getBold());
    EXPECT_EQ(style.getFontName(), "Arial");
    EXPECT_FALSE(style.isBackgroundColorDefined());
    bool on = false;
    EXPECT_FALSE(style.isMarkDefined(on));

    // Copying a run's look into a style defines its background colour, even when switched off; the look a run saves
    // before a named style is applied leaves a background that is off undefined.
    RichCharacterStyle copied(editor, "copy");
    r->copyStyleData(copied);
    EXPECT_TRUE(copied.isBackgroundColorDefined());
    EXPECT_EQ(copied.getBackgroundColor(), QColor(Qt::white));
    r->saveDefaultCharacterStyle();
    EXPECT_FALSE(r->defaultCharacterStyle->isBackgroundColorDefined());
    EXPECT_TRUE(r->defaultCharacterStyle->isBoldDefined());
}

TEST_F(Styles, ParagraphStylesReadTheirElementAndTheirAttributeListDifferently)
{
    const auto element = [&](const char* xml) { return RichParagraphStyle(editor, XmlElement::parse(xml)); };
    // Passing attributes() instead of the element selects another constructor, whose rules for
    // defaults and defined flags differ from those of the element one.
    const auto list = [&](const char* xml) { return RichParagraphStyle(editor, XmlElement::parse(xml).attributes()); };

    const RichParagraphStyle bare = element("<p/>");
    EXPECT_TRUE(bare.isAlignmentDefined());
    EXPECT_EQ(bare.getAlignment(), 0);
    EXPECT_EQ(bare.getLineSpacing(), 1.0);
    EXPECT_FALSE(bare.isLineSpacingDefined());
    EXPECT_EQ(element(R"(<p a="2"/>)").getAlignment(), 2);
    // An alignment out of range falls back to 0, whereas the 2 above is kept.
    EXPECT_EQ(element(R"(<p a="7"/>)").getAlignment(), 0);
    const RichParagraphStyle spaced = element(R"(<p ls="1.5" lm="0.25" as="0.1"/>)");
    EXPECT_TRUE(spaced.isLineSpacingDefined() && spaced.isLeftMarginDefined() && spaced.isAfterSpaceDefined());
    EXPECT_EQ(spaced.getLineSpacing(), 1.5);

    // From a list the value alone defines nothing: lm gives 0.5, but only the companion lmd makes
    // the margin defined. Missing line spacing reads as 0 here, not as the 1.0 an element gives.
    const RichParagraphStyle margin = list(R"(<p lm="0.5"/>)");
    EXPECT_EQ(margin.getLeftMargin(), 0.5);
    EXPECT_FALSE(margin.isLeftMarginDefined());
    EXPECT_EQ(margin.getLineSpacing(), 0);
    EXPECT_TRUE(list(R"(<p lm="0.5" lmd="true"/>)").isLeftMarginDefined());

    // A style made from just a name starts with line spacing 1.0 like an element, yet its
    // alignment stays undefined.
    const RichParagraphStyle named(editor, "n");
    EXPECT_EQ(named.getLineSpacing(), 1.0);
    EXPECT_FALSE(named.isAlignmentDefined() || named.isLeftMarginDefined());
}

TEST_F(Styles, AStyleFromAParagraphHoldsItsValuesUndefined)
{
    const auto paragraph = add("text");
    paragraph->setLeftMargin(0.5);
    paragraph->setAfterSpace(0.2);
    paragraph->setAlignment(Alignment_Type::Right);
    paragraph->setBackgroundColor(Qt::yellow);
    const RichParagraphStyle style(*paragraph);
    EXPECT_EQ(style.getLeftMargin(), 0.5);
    EXPECT_EQ(style.getAfterSpace(), 0.2);
    EXPECT_EQ(style.getAlignment(), 3);
    // The values are copied, but the defined flags stay off; the background colour is the one
    // checked here that comes out defined.
    EXPECT_FALSE(style.isLeftMarginDefined() || style.isAlignmentDefined() || style.isAfterSpaceDefined());
    EXPECT_TRUE(style.isBackgroundColorDefined());
    EXPECT_EQ(style.getBackgroundColor(), QColor(Qt::yellow));
}

} // namespace
