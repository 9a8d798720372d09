/*
 * Checks how a style becomes RTF words, and how its attributes pass between the RTF records, the
 * look of text and a document's own styles. The expected words come from a real RTFWriter: a style
 * is added, the document is built, and the words are then looked up by the style's name. A
 * recurring rule is that being defined is separate from having a value, so bold switched off and
 * bold left alone give different results.
 */
#include "richtext/rtf/rtf_style.h"
#include "richtext/rtf/rtf_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The attributes of a style as the writer puts them into its style sheet, after the words that name the style.
QByteArray attributesOf(const RTFCharacterStyle& style)
{
    RTFWriter writer;
    // Takes font number 0, so a style that names another font shows up as \f1 in the cases below.
    writer.setFont("Base");
    if (const auto* paragraph = dynamic_cast<const RTFParagraphStyle*>(&style))
        writer.addParagraphStyle(*paragraph);
    else
        writer.addCharacterStyle(style);
    // The returned bytes are dropped: the call stands here so that the document is built before
    // the style's words are looked up.
    writer.getRTF();
    const bool character = !dynamic_cast<const RTFParagraphStyle*>(&style);
    const QByteArray reference =
        character ? writer.getCharacterStyle(style.getStyleName()) : writer.getParagraphStyle(style.getStyleName());
    // Cuts after the first space, which ends the word with the style's number. Without a space
    // indexOf gives -1 and the whole reference is kept.
    return reference.mid(reference.indexOf(' ') + 1);
}

TEST(RtfStyle, WritesWhatItDefines)
{
    struct Case {
        const char* what;
        std::function<void(RTFParagraphStyle&)> set;
        QByteArray expected;
    };
    const QColor red(255, 0, 0);
    // Lengths are in twips, 1440 to the inch, and font sizes in half points, so 11 becomes \fs22.
    // Line spacing counts 240 to a line: 1.5 gives \sl360. Zero is written where it was set, as in
    // \fi0, except for a font size of 0, which gives no word. \kerning0 stands where no character
    // spacing is set; \expndtw takes its place at 2.4 twips a unit, so 25 gives 60.
    const std::vector<Case> cases = {
        {"nothing", [](RTFParagraphStyle&) {}, "\\kerning0 "},
        {"alignment 0", [](RTFParagraphStyle& s) { s.setAlignment(0); }, "\\ql \\kerning0 "},
        {"centred", [](RTFParagraphStyle& s) { s.setAlignment(RTFParagraphStyle::Center); }, "\\qc \\kerning0 "},
        {"indent 0", [](RTFParagraphStyle& s) { s.setFirstIndent(0); }, "\\fi0 \\kerning0 "},
        {"space before, no flag",
         [](RTFParagraphStyle& s) {
             // A negative space passes through with its sign. 0.7 inches is slightly under 1008
             // twips in floating point and is cut to 1007.
             s.setBeforeSpace(-0.25);
             s.setAfterSpace(0.7);
         },
         "\\sb-360 \\sa1007 \\kerning0 "},
        {"line spacing", [](RTFParagraphStyle& s) { s.setLineSpacing(1.5); }, "\\sl360 \\slmult1 \\kerning0 "},
        {"size", [](RTFParagraphStyle& s) { s.setFontSize(11); }, "\\fs22 \\kerning0 "},
        {"size 0", [](RTFParagraphStyle& s) { s.setFontSize(0); }, "\\kerning0 "},
        {"bold off", [](RTFParagraphStyle& s) { s.setBold(false); }, "\\b0 \\kerning0 "},
        {"faces",
         [](RTFParagraphStyle& s) {
             s.setBold(true);
             s.setItalic(true);
             s.setUnderline(true);
             s.setStrikeThrough(true);
         },
         "\\b \\kerning0 \\i \\ul \\strike "},
        {"spacing 25", [](RTFParagraphStyle& s) { s.setCharacterSpacing(25); }, "\\expndtw60 "},
        // 2.4 twips: a fraction would end the parameter and show as text.
        {"spacing 1", [](RTFParagraphStyle& s) { s.setCharacterSpacing(1); }, "\\expndtw2 "},
        {"the font's number", [](RTFParagraphStyle& s) { s.setFontName("Other"); }, "\\f1 \\kerning0 "},
        {"colours",
         [&](RTFParagraphStyle& s) {
             // Red is set first but gets number 3. Black holds number 1, and the colours' text
             // keys sort "0 0 255" before "255 0 0".
             s.setTextColor(red);
             s.setBackgroundColor(QColor(0, 0, 255));
         },
         "\\kerning0 \\cf3 \\cb2 "},
        {"shadow colour alone", [&](RTFParagraphStyle& s) { s.setShadowColor(red); }, "\\kerning0 "},
        {"shadow",
         [&](RTFParagraphStyle& s) {
             // The offset is in points, 20 twips each: 1.5 gives \shadx30. With the shadow
             // switched on, its colour gets a place in the colour table, unlike in the case
             // before.
             s.setShadow(true);
             s.setShadowColor(red);
             s.setShadowOffset(1.5);
         },
         "\\kerning0 \\shad \\shadx30 \\shadc2 "},
        {"subscript", [](RTFParagraphStyle& s) { s.setScriptLevel(-1); }, "\\kerning0 \\sub "},
    };
    for (const Case& c : cases) {
        RTFParagraphStyle style(QStringLiteral("P"));
        c.set(style);
        EXPECT_EQ(attributesOf(style), c.expected) << c.what;
    }
    // A character style writes no paragraph words, and the same character words.
    RTFCharacterStyle character(QStringLiteral("C"));
    // The helper takes a base reference and picks the writer's method by the dynamic type, so this
    // goes the character style way.
    EXPECT_EQ(attributesOf(character), "\\kerning0 ");
    character.setFontSize(11);
    character.setTextColor(red);
    EXPECT_EQ(attributesOf(character), "\\fs22 \\kerning0 \\cf2 ");
}

TEST(RtfStyle, FlagsAndColours)
{
    RTFCharacterStyle style(QStringLiteral("S"));
    // The colour and offset are kept but do not switch the shadow on, so the colour is not
    // collected until setShadow(true).
    style.setShadowColor(QColor(1, 2, 3));
    style.setShadowOffset(2);
    EXPECT_FALSE(style.isShadowDefined());
    std::map<QString, qint64> colors;
    style.findColors(colors);
    EXPECT_TRUE(colors.empty());
    style.setShadow(true);
    style.setTextColor(QColor(4, 5, 6));
    style.findColors(colors);
    EXPECT_EQ(colors.size(), 2u);
    // The keys are the three components in decimal with spaces between, the form that
    // colorToString gives.
    EXPECT_TRUE(colors.count("1 2 3") && colors.count("4 5 6"));

    RTFParagraphStyle paragraph(QStringLiteral("P"));
    paragraph.setParagraphBackgroundColor(QColor(7, 8, 9));
    colors.clear();
    paragraph.findColors(colors);
    // findColors leaves out the background of a paragraph, so a style with nothing else adds no
    // colour.
    EXPECT_TRUE(colors.empty());
}

TEST(RtfStyle, TakesTheLookOfText)
{
    RTFStyleAttributes attributes;
    attributes.bold = true;
    attributes.font.font = QStringLiteral("Mono");
    attributes.fontSize = 12;
    // A colour of text counts when its use flag is set. The flag is still off here, so the first
    // record leaves the colour undefined.
    attributes.textColor = QColor(1, 2, 3);
    attributes.shadow = true;
    // The number of the text's style is not taken over: the record starts with number 0 and no
    // name.
    attributes.characterStyle = 5;
    const RTFCharacterStyle style(attributes);
    EXPECT_EQ(style.getStyleName(), "");
    EXPECT_EQ(style.getStyleNumber(), 0);
    EXPECT_TRUE(style.getBold());
    EXPECT_EQ(style.getFontName(), "Mono");
    // Text has a value for each of these, so they are defined even where the value is the default,
    // such as italic off.
    for (const bool defined : {style.isBoldDefined(), style.isFontNameDefined(), style.isFontSizeDefined(),
                               style.isItalicDefined(), style.isStrikeThroughDefined(), style.isUnderlineDefined(),
                               style.isScriptLevelDefined(), style.isCharacterSpacingDefined()})
        EXPECT_TRUE(defined);
    EXPECT_FALSE(style.isTextColorDefined());
    EXPECT_FALSE(style.isBackgroundColorDefined());
    EXPECT_FALSE(style.isShadowDefined());
    attributes.useForegroundColor = true;
    EXPECT_EQ(RTFCharacterStyle(attributes).getTextColor(), QColor(1, 2, 3));
}

// A record holds the attributes of a document's style; only what the style defines goes out and comes back in.
TEST(RtfStyle, CarriesWhatADocumentsStyleDefines)
{
    RichParagraphStyle model;
    model.styleName = "M";
    // Values that the style leaves to the text, such as those of a paragraph taken as a style.
    model.fontSize = 14;
    // Assigning the field directly sets a value without marking it as defined. The setters used
    // below do mark it, which is why \i0 and \li360 are written and these values are not.
    model.characterSpacing = 5;
    model.beforeSpace = 0.5;
    model.lineSpacing = 2;
    // RTF has no word for an alignment of none.
    model.setAlignment(0);
    model.setItalic(false);
    model.setLeftMargin(0.25);
    // The shadow has no such difference: the plain field is enough to make it defined.
    model.shadow = true;
    model.shadowOffset = 1;
    const RTFParagraphStyle record(model);
    EXPECT_EQ(record.getStyleName(), "M");
    EXPECT_TRUE(record.isShadowDefined());
    EXPECT_EQ(attributesOf(record), "\\li360 \\kerning0 \\i0 \\shad \\shadx20 \\shadc1 ");
    EXPECT_EQ(attributesOf(RTFCharacterStyle(model)), "\\kerning0 \\i0 \\shad \\shadx20 \\shadc1 ");

    RTFParagraphStyle read(QStringLiteral("R"));
    // Values out of range are brought into range on the way to the document's style: size -3 is
    // left undefined and reads as 0, alignment 7 becomes Right, and a margin of 1e9 inches stops
    // at 200.
    read.setFontSize(-3);
    read.setAlignment(7);
    read.setLeftMargin(1e9);
    read.setBold(false);
    read.setShadowColor(QColor(1, 2, 3));
    // With the shadow off, its colour is not carried over, and the target keeps its black.
    read.setShadow(false);
    RichParagraphStyle into;
    into.styleName = "kept";
    into.id = 5;
    read.copyAttributes(into);
    // Copying attributes leaves the identity of the target alone, so a style can be refilled under
    // its own name and id.
    EXPECT_EQ(into.styleName, "kept");
    EXPECT_EQ(into.id, 5);
    EXPECT_TRUE(into.isBoldDefined());
    EXPECT_FALSE(into.isItalicDefined());
    EXPECT_TRUE(into.isStrikeThroughDefined());
    EXPECT_FALSE(into.isFontSizeDefined());
    EXPECT_EQ(into.getFontSize(), 0);
    EXPECT_EQ(into.getAlignment(), RTFParagraphStyle::Right);
    EXPECT_DOUBLE_EQ(into.getLeftMargin(), 200);
    EXPECT_FALSE(into.isLineSpacingDefined());
    EXPECT_DOUBLE_EQ(into.getLineSpacing(), 1);
    EXPECT_FALSE(into.isShadowDefined());
    EXPECT_EQ(into.shadowColor, QColor(Qt::black));
}

TEST(RtfStyle, Units)
{
    EXPECT_EQ(RTFUtilities::colorToString(QColor(255, 255, 255)), "255 255 255");
    EXPECT_EQ(RTFUtilities::colorToString(QColor(255, 128, 0)), "255 128 0");
    EXPECT_DOUBLE_EQ(RTFUtilities::TWIPSToInches(1440), 1);
    EXPECT_DOUBLE_EQ(RTFUtilities::TWIPSToInches(720), 0.5);
    // The fraction is cut towards zero, not rounded, so both signs lose the same amount.
    EXPECT_EQ(RTFUtilities::inchesToTWIPS(0.7), 1007);
    EXPECT_EQ(RTFUtilities::inchesToTWIPS(-0.7), -1007);
}

} // namespace
