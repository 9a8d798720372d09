#include "richtext/rtf/rtf_reader.h"

#include <gtest/gtest.h>

namespace {

// Writes down what the reader reports: text with the look it has, and the other events.
class Recorder : public RTFReader {
public:
    QString events;

protected:
    void TextSegment(const QString& text) override { add(text); }
    void EscapedCharacter(const QString& text) override { add(text); }
    void NewParagraph() override { events += oParagraphAttributes.pageBreak ? "[page]" : "[par]"; }
    void NonbreakingSpace() override { events += "[~]"; }
    void NonbreakingHyphen() override { events += "[_]"; }

private:
    void add(const QString& text)
    {
        QString look;
        const RTFStyleAttributes& s = oStyleAttributes;
        if (s.bold)
            look += 'b';
        if (s.italic)
            look += 'i';
        if (s.underline)
            look += 'u';
        if (s.scriptLevel)
            look += s.scriptLevel > 0 ? '^' : 'v';
        if (!s.font.font.isEmpty())
            look += "f=" + s.font.font;
        if (s.fontSize)
            look += "s=" + QString::number(s.fontSize);
        if (s.useForegroundColor)
            look += "c=" + s.textColor.name();
        if (!s.hyperlink.isEmpty())
            look += "->" + s.hyperlink;
        events += look.isEmpty() ? "<" + text + ">" : "<" + look + "|" + text + ">";
    }
};

QString read(const QByteArray& rtf)
{
    Recorder reader;
    reader.parse(rtf);
    return reader.events;
}

QByteArray fonts(const char* table)
{
    return QByteArray("{\\rtf1\\ansi{\\fonttbl") + table + "}";
}

TEST(RtfReader, ReportsTextParagraphsAndLooks)
{
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"", ""},
        {"{\\rtf1 Hello\\par World}", "<Hello>[par]<World>"},
        {"caf\\'e9s", "<caf><\u00e9><s>"},
        {"\\'e9\n\\'e8", "<\u00e9\u00e8>"},
        {"{\\b bold} plain", "<b|bold>< plain>"},
        // A group ends with the look of the group around it.
        {"{\\b a{\\i b}c}", "<b|a><bi|b><b|c>"},
        {"{\\super a}b", "<^|a><b>"},
        {"{\\*\\generator Writer 1.0;}Text", "<Text>"},
        // Nothing of a skipped destination shows, escaped characters and the fixed spaces included.
        {"{\\*\\x a\\~b\\{\\'e9}c", "<c>"},
        {"\\\\\\{\\}", "<\\><{><}>"},
        {"a\\\rb\\\nc", "<a>[par]<b>[par]<c>"},
        {"\\page\\par x", "[page]<x>"},
        {"\\pard\\b x\\pard y", "<b|x><y>"},
        {"\\b0 a\\b00 b\\b2 c", "<a><b|b><b|c>"},
        {"\\fs25 x", "<s=13|x>"},
        {"\\super x\\super0 y\\sub z\\nosupersub w", "<^|x><y><v|z><w>"},
        {"\\tab\\lquote\\rdblquote\\bullet\\emdash\\qmspace", "<\t><'><\"><\u2022><\u2014><\u2001>"},
        {"\\unknownword123 x", "<x>"},
        // The cells of a table stay apart.
        {"\\intbl a\\cell b\\cell\\row c", "<a><\t><b><\t>[par]<c>"},
        // A nested table is read, and its fallback for readers without nested tables is not; the end of a nested row
        // ends its paragraph as a row of the outer table does.
        {"\\pard\\intbl\\itap2 Two\\par\\pard\\intbl\\itap3 "
         "Deep\\nestcell{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}"
         "{\\nonesttables Fallback\\par}\\pard\\intbl\\itap2 Back\\nestcell{\\*\\nesttableprops\\trowd\\nestrow}"
         "\\pard\\intbl Outer\\cell\\row",
         "<Two>[par]<Deep><\t>[par]<Back><\t>[par]<Outer><\t>[par]"},
        // Hidden text is not shown, though a cell that it ends stays apart; a footnote's mark shows its number.
        {"a{\\v hidden\\~\\{\\'e9\\u233?\\tab\\cell}b\\v c\\v0 d", "<a><\t><b><d>"},
        {"a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} Note}b{\\super\\chftn}{\\footnote x}", "<a><^|1><b><^|2>"},
        {"{\\pict{\\*\\blipuid 1}{x}0123}after", "<after>"},
        {"}}x", "<x>"},
        {"a\\~b\\_c\\-d", "<a>[~]<b>[_]<c><d>"},
    };
    for (const auto& [rtf, expected] : cases)
        EXPECT_EQ(read(rtf), expected) << rtf.toStdString();
}

TEST(RtfReader, DecodesUnicodeEscapes)
{
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"\\u233?", "<\u00e9>"},
        {"\\uc1\\u8212\\'97", "<\u2014>"},
        {"\\u8212?x", "<\u2014><x>"},
        {"\\uc0\\u233 e", "<\u00e9><e>"},
        {"\\uc2\\u8212{\\b x}", "<\u2014><b|x>"},
        {"\\uc2\\u8212abc", "<\u2014><c>"},
        {"\\u-3913?", "<\uf0b7>"},
        {"\\u8212\\par x", "<\u2014><x>"},
        // Two halves make one character; a half alone or a value beyond the code space is a replacement.
        {"\\u-10179?\\u-8704?", "<\U0001f600>"},
        {"\\u55357?x", "<\ufffd><x>"},
        {"\\uc0\\u-10179 \\uc0\\u-8704 ", "<\U0001f600>"},
        {"\\u56832?x", "<\ufffd><x>"},
        {"\\u55357?\\u55357?\\u56832?", "<\ufffd><\U0001f600>"},
        {"\\u9999999?x", "<\ufffd><x>"},
        // A line separator breaks the paragraph and keeps what follows.
        {"a\\u8232?\\u233?b", "<a>[par]<\u00e9><b>"},
        // The fallback count belongs to its group.
        {"{\\uc0 \\u233}\\u233?", "<\u00e9><\u00e9>"},
    };
    for (const auto& [rtf, expected] : cases)
        EXPECT_EQ(read(rtf), expected) << rtf.toStdString();
}

TEST(RtfReader, DecodesCodePagesOfFontsAndDocument)
{
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {fonts("{\\f0\\fcharset238 Arial CE;}}\\f0 \\'9cl\\'b9sk"),
         "<f=Arial CE|\u015b><f=Arial CE|l><f=Arial CE|\u0105><f=Arial CE|sk>"},
        {fonts("{\\f0\\fcharset204 Arial Cyr;}}\\f0 \\'cc\\'e8\\'f0"), "<f=Arial Cyr|\u041c\u0438\u0440>"},
        {fonts("{\\f0\\fcharset161 Arial Greek;}}\\f0 \\'e1\\'e2"), "<f=Arial Greek|\u03b1\u03b2>"},
        {fonts("{\\f0\\fcharset134 SimSun;}}\\f0 \\'d6\\'d0\\'ce\\'c4"), "<f=SimSun|\u4e2d\u6587>"},
        {fonts("{\\f0\\fcharset128 MS Gothic;}}\\f0 \\'82\\'a0"), "<f=MS Gothic|\u3042>"},
        {fonts("{\\f0\\fcharset77 Times;}}\\f0 \\'8e"), "<f=Times|\u00e9>"},
        // A name in the font table is in the character set of its entry.
        {fonts("{\\f0\\fcharset204 \\'c0\\'e1;}}\\f0 x"), "<f=\u0410\u0431|x>"},
        // A font without a character set reads in the document's code page.
        {"{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'c0}", "<f=Arial|\u0410>"},
        {"{\\rtf1\\mac \\'8e}", "<\u00e9>"},
        {"{\\rtf1\\pc \\'82}", "<\u00e9>"},
        // The outer font and so its code page come back after a group.
        {fonts("{\\f1\\fcharset204 Cyr;}}\\f1 \\'c0{\\b x}\\'c1"), "<f=Cyr|\u0410><bf=Cyr|x><f=Cyr|\u0411>"},
        // A byte that the code page lacks is a replacement character.
        {fonts("{\\f0\\fcharset161 G;}}\\f0 \\'ff"), "<f=G|\ufffd>"},
        // Code pages with combining marks keep the last letter of every run, escaped or raw, and join a mark to
        // the letter before it in the run.
        {"{\\rtf1\\ansi\\ansicpg1255 \\'f9\\'ec\\'e5\\'ed \\'f2\\'e5\\'ec\\'ed}",
         "<\u05e9\u05dc\u05d5\u05dd>< ><\u05e2\u05d5\u05dc\u05dd>"},
        {fonts("{\\f0\\fcharset177 David;}}\\f0 \xf9\xec\xe5\xed"), "<f=David|\u05e9\u05dc\u05d5\u05dd>"},
        {fonts("{\\f0\\fcharset163 Times;}}\\f0 L\\'e0m"), "<f=Times|L><f=Times|\u00e0><f=Times|m>"},
        {fonts("{\\f0\\fcharset163 Times;}}\\f0 L\xe0m"), "<f=Times|L\u00e0m>"},
        {fonts("{\\f0\\fcharset163 Times;}}\\f0 \\'e0\\'ff\\'e0"), "<f=Times|\u00e0\u00ff\u00e0>"},
        {fonts("{\\f0\\fcharset163 Times;}}\\f0 \\'e2\\'ec"), "<f=Times|\u1ea5>"},
    };
    for (const auto& [rtf, expected] : cases)
        EXPECT_EQ(read(rtf), expected) << rtf.toStdString();
}

TEST(RtfReader, ReadsFontAndColourTables)
{
    Recorder reader;
    reader.parse("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}{\\f1 Times;}"
                 "{\\f3{\\*\\panose 0}Arial{\\*\\falt Helvetica};}\\f4 A\\'e9;B;}"
                 "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red1\\green2;\\blue3;}x}");
    EXPECT_EQ(reader.LookUpFont(0).font, "Helvetica");
    EXPECT_EQ(reader.LookUpFont(0).characterSet, 0);
    EXPECT_EQ(reader.LookUpFont(1).font, "Times");
    EXPECT_EQ(reader.LookUpFont(1).characterSet, -1);
    EXPECT_EQ(reader.LookUpFont(3).font, "Arial");
    EXPECT_EQ(reader.LookUpFont(4).font, "A\u00e9");
    EXPECT_EQ(reader.LookUpFont(2147483647).font, "Symbol");
    EXPECT_EQ(reader.LookUpFont(9).font, "");
    EXPECT_FALSE(reader.LookUpFont(9).hasCharSet());
    ASSERT_EQ(reader.arColors.size(), 3u);
    EXPECT_EQ(reader.LookUpColor(0), QColor(255, 0, 0));
    EXPECT_EQ(reader.LookUpColor(1), QColor(0, 0, 255));
    EXPECT_EQ(reader.LookUpColor(2), QColor(1, 2, 3));
    EXPECT_EQ(reader.LookUpColor(-1), QColor(0, 0, 0));
    EXPECT_EQ(reader.LookUpColor(3), QColor(0, 0, 0));
    EXPECT_EQ(reader.events, "<x>");

    EXPECT_EQ(read("{\\colortbl;\\red255\\green0\\blue0;}\\cf1 r\\cf0 k\\cf9 k"),
              "<c=#ff0000|r><c=#000000|k><c=#000000|k>");
    Recorder empty;
    empty.parse("{\\colortbl;}");
    EXPECT_EQ(empty.arColors.size(), 1u);
}

TEST(RtfReader, KeepsFieldResultsAndLinkTargets)
{
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"{\\field{\\*\\fldinst{HYPERLINK \"docs/page2\"}}{\\fldrslt{\\ul click here}}}after",
         "<u->docs/page2|click here><after>"},
        // Escaped characters and tabs of the result stay; a result naming the keyword is shown, not taken.
        {"{\\field{\\*\\fldinst HYPERLINK  \"http://a.example/x\" }{\\fldrslt a\\{b\\}\\tab c HYPERLINK}}",
         "<->http://a.example/x|a><->http://a.example/x|{><->http://a.example/x|b><->http://a.example/x|}>"
         "<->http://a.example/x|\t><->http://a.example/x|c HYPERLINK>"},
        {"{\\field{\\*\\fldinst {HYPERLINK \\\\l \"part2\" \\\\o \"tip\"}}{\\fldrslt x}}", "<->#part2|x>"},
        // A backslash in the quoted target is doubled, as in a file's path; one alone is the target's own.
        {"{\\field{\\*\\fldinst {HYPERLINK \"C:\\\\docs\"}}{\\fldrslt x}}", "<->C:\\docs|x>"},
        {"{\\field{\\*\\fldinst {HYPERLINK \"C:\\\\\\\\docs\\\\\\\\a \\\\\"b\\\\\".doc\"}}{\\fldrslt x}}",
         "<->C:\\docs\\a \"b\".doc|x>"},
        // Other fields keep the text of their result.
        {"{\\field{\\*\\fldinst { PAGE }}{\\fldrslt 7}} of 9", "<7>< of 9>"},
        {"{\\field{\\*\\fldinst DATE}{\\fldrslt{\\b 1 May}}}", "<b|1 May>"},
        {"{\\field{\\*\\fldinst {HYPERLINK \"x\"}}{\\fldrslt\\u233?}}", "<->x|\u00e9>"},
        // Of two link instructions the last holds, also past a picture; a picture before the first keyword makes the
        // field no link.
        {"{\\field{\\*\\fldinst {HYPERLINK \"a\"}{HYPERLINK \"b\"}}{\\fldrslt x}}", "<->b|x>"},
        {"{\\field{\\*\\fldinst HYPERLINK \"a\" HYPERLINK \"b/HYPERLINK\"}{\\fldrslt x}}", "<->b/HYPERLINK|x>"},
        {"{\\field{\\*\\fldinst {\\pict\\pngblip 89504e}{HYPERLINK \"a\"}}{\\fldrslt x}}", "<x>"},
        {"{\\field{\\*\\fldinst {HYPERLINK \"a\"}{\\*\\shppict{\\pict 00}}{HYPERLINK \"b\"}}{\\fldrslt x}}", "<->b|x>"},
        // A result marked as a destination that may be ignored is read all the same.
        {"{\\field{\\*\\fldinst {HYPERLINK \"http://a.example\"}}{\\*\\fldrslt {\\ul site}}}.",
         "<u->http://a.example|site><.>"},
    };
    for (const auto& [rtf, expected] : cases)
        EXPECT_EQ(read(rtf), expected) << rtf.toStdString();
}

TEST(RtfReader, CollectsParagraphAttributes)
{
    struct Paragraphs : RTFReader {
        std::vector<RTFParagraphAttributes> seen;
        void NewParagraph() override { seen.push_back(oParagraphAttributes); }
    } reader;
    reader.parse("\\li720\\fi-360\\sb240\\sl-360\\qc\\tx720\\tx1440\\tldot\\tx2880\\tqr\\tx5000 a\\par"
                 "\\pard\\tlhyph\\tx100 b\\par");
    ASSERT_EQ(reader.seen.size(), 2u);
    const auto& first = reader.seen[0];
    EXPECT_DOUBLE_EQ(first.leftMargin, 0.5);
    EXPECT_DOUBLE_EQ(first.firstIndent, -0.25);
    EXPECT_DOUBLE_EQ(first.beforeSpace, 240);
    EXPECT_DOUBLE_EQ(first.lineSpacing, 360);
    EXPECT_EQ(first.alignment, RTFParagraphAttributes::Center);
    EXPECT_EQ(first.tabStops, QStringList({"0;720", "0;1440", "1;2880", "0;5000"}));
    const auto& second = reader.seen[1];
    EXPECT_EQ(second.alignment, RTFParagraphAttributes::NotSet);
    EXPECT_EQ(second.tabStops, QStringList({"3;100"}));
    EXPECT_DOUBLE_EQ(second.leftMargin, 0);
}

TEST(RtfReader, SurvivesBadInput)
{
    QByteArray deep(100000, '{');
    deep += "\\b x";
    deep += QByteArray(100000, '}');
    deep += "y";
    EXPECT_EQ(read(deep), "<b|x><y>");
    EXPECT_EQ(read("{\\rtf1 abc\\b de"), "<abc><b|de>");
    EXPECT_EQ(read("{\\rtf1 a\\bin999999999999 b}"), "<a><b>");
    EXPECT_EQ(read("\\'"), "");
    EXPECT_EQ(read("not rtf at all"), "<not rtf at all>");
    EXPECT_EQ(read("\xEF\xBB\xBF{\\rtf1 a}"), "<a>");
    EXPECT_EQ(read("{\\*"), "");
    EXPECT_EQ(read("\\fs99999999999999999999 x"), "<s=500000000|x>");
}

} // namespace

namespace {

TEST(RtfReader, ReadsTheStyleSheet)
{
    Recorder reader;
    reader.parse("{\\rtf1{\\fonttbl{\\f1 Mono;}}{\\colortbl;\\red1\\green2\\blue3;}"
                 "{\\stylesheet{\\s0 Normal;}{\\s1\\qc\\b\\fs25\\sb240\\sl360\\slmult1\\expndtw-24 Heading;}"
                 "{\\*\\cs10 \\additive \\i\\cf1\\f1\\qc\\shad\\shadx40\\shadc1 Emphasis;}{\\s2\\b0\\super0 Not bold;}"
                 "{\\s3\\i\\f9\\cf0 normal;}{\\s4\\li720 Split\\'e9name;}}text}");
    EXPECT_EQ(reader.events, "<text>");
    const auto paragraphs = reader.getParagraphStyles();
    // In the order of their names; a later "normal" stands in place of "Normal".
    ASSERT_EQ(paragraphs.size(), 4u);
    const auto& heading = paragraphs[0];
    EXPECT_EQ(heading.getStyleName(), "Heading");
    EXPECT_EQ(heading.getStyleNumber(), 1);
    EXPECT_TRUE(heading.getBold());
    // 12.5 points round to a whole size.
    EXPECT_EQ(heading.getFontSize(), 13);
    EXPECT_EQ(heading.getCharacterSpacing(), -10);
    EXPECT_EQ(heading.getAlignment(), RTFParagraphStyle::Center);
    EXPECT_DOUBLE_EQ(heading.getBeforeSpace(), 240 / 1440.0);
    EXPECT_DOUBLE_EQ(heading.getLineSpacing(), 1.5);
    EXPECT_FALSE(heading.isItalicDefined());
    EXPECT_FALSE(heading.isAfterSpaceDefined());
    const auto& normal = paragraphs[1];
    EXPECT_EQ(normal.getStyleName(), "normal");
    EXPECT_EQ(normal.getStyleNumber(), 3);
    EXPECT_TRUE(normal.getItalic());
    // A font that the table lacks has no name; colour 0 is black.
    EXPECT_TRUE(normal.isFontNameDefined());
    EXPECT_EQ(normal.getFontName(), "");
    EXPECT_EQ(normal.getTextColor(), QColor(0, 0, 0));
    EXPECT_EQ(reader.LookUpStyle("NORMAL"), "normal");
    EXPECT_EQ(reader.LookUpStyle("Emphasis"), "");
    // A style that switches a face off says so, and does not switch it on.
    const auto& notBold = paragraphs[2];
    EXPECT_EQ(notBold.getStyleName(), "Not bold");
    EXPECT_TRUE(notBold.isBoldDefined());
    EXPECT_FALSE(notBold.getBold());
    EXPECT_TRUE(notBold.isScriptLevelDefined());
    EXPECT_EQ(notBold.getScriptLevel(), 0);
    EXPECT_FALSE(notBold.isAlignmentDefined());
    // An escaped character is part of the name.
    EXPECT_EQ(paragraphs[3].getStyleName(), "Split\u00e9name");
    EXPECT_DOUBLE_EQ(paragraphs[3].getLeftMargin(), 0.5);

    const auto characters = reader.getCharacterStyles();
    ASSERT_EQ(characters.size(), 1u);
    const auto& emphasis = characters[0];
    EXPECT_EQ(emphasis.getStyleName(), "Emphasis");
    EXPECT_EQ(emphasis.getStyleNumber(), 10);
    EXPECT_TRUE(emphasis.getItalic());
    EXPECT_EQ(emphasis.getTextColor(), QColor(1, 2, 3));
    EXPECT_EQ(emphasis.getFontName(), "Mono");
    EXPECT_TRUE(emphasis.isShadowDefined());
    EXPECT_DOUBLE_EQ(emphasis.getShadowOffset(), 2);
    EXPECT_EQ(emphasis.getShadowColor(), QColor(1, 2, 3));
    EXPECT_FALSE(emphasis.isBoldDefined());
}

} // namespace
