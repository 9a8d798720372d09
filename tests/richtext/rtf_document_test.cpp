/*
 * Reads RTF into a document and checks the text, looks, paragraph attributes, page and styles that
 * come out. Most tests hand a short RTF string to setRTF() and then query the document through
 * texts(), runAt() and runWith(); others insert at the caret, read sample files from the source
 * tree, or convert RTF and XML straight to plain text. A test that reads twice into one document
 * lays out an empty paragraph in between, so the second reading starts from an empty text.
 */
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_tab.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/rtf/rich_text_converters.h"
#include "richtext/xml/rich_xml.h"
#include "runs_fixture.h"

#include <QDir>
#include <QFile>

namespace {

class RtfDocument : public RunsTest {
protected:
    std::vector<QString> texts() const
    {
        std::vector<QString> result;
        for (const auto& paragraph : doc->paragraphs)
            result.push_back(paragraph->getText(false));
        return result;
    }

    // Counts both from 0 and gives null when the item is not a run.
    Ref<RichStyleRun> runAt(qint64 paragraph, qint64 item) const
    {
        return doc->getParagraph(paragraph)->getItem(item).as<RichStyleRun>();
    }

    // The run that holds `text` in the first paragraph that has it.
    Ref<RichStyleRun> runWith(const QString& text) const
    {
        for (const auto& paragraph : doc->paragraphs)
            for (qint64 i = 0; i < paragraph->getItemCount(); ++i)
                if (auto run = paragraph->getItem(i).as<RichStyleRun>(); run && run->getText(false) == text)
                    return run;
        // The whole text of a run has to match, so null can also mean that the text was split over
        // several runs or merged into a longer one.
        return nullptr;
    }
};

TEST_F(RtfDocument, BuildsParagraphsRunsAndTabs)
{
    // The space after a control word only ends it, so none appears around the tab. The tab is an
    // item of its own as well as a character of the text.
    RichRtf::setRTF(*doc, "{\\rtf1 Hello\\tab World\\par Next}");
    EXPECT_EQ(texts(), (std::vector<QString>{"Hello\tWorld", "Next"}));
    const auto first = doc->getParagraph(0);
    bool tab = false;
    for (qint64 i = 0; i < first->getItemCount(); ++i)
        tab = tab || bool(first->getItem(i).as<RichTab>());
    EXPECT_TRUE(tab);
    EXPECT_EQ(doc->getInsertionPoint()->getOffset()->paragraph, 0);
    EXPECT_EQ(doc->getInsertionPoint()->getOffset()->offset, 0);
    // Escaped line ends are no part of a run's text.
    paragraphs({""});
    // The line ends come as hex bytes 0d and 0a and as Unicode 13, whose "?" is the substitute for
    // readers without Unicode and is skipped too.
    RichRtf::setRTF(*doc, "{\\rtf1 a\\'0d\\'0ab\\u13?c}");
    EXPECT_EQ(texts(), std::vector<QString>{"abc"});
}

TEST_F(RtfDocument, RunsTakeTheLookOfTheirText)
{
    // Font sizes are in half points, so \fs24 is 12 and \fs36 is 18. The colour table opens with
    // an empty entry, which makes \cf1 and \cb1 the red that follows it.
    RichRtf::setRTF(*doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Liberation Mono;}}"
                          "{\\colortbl;\\red200\\green10\\blue20;}"
                          "\\f0\\fs24 plain {\\b\\i\\ul\\cf1\\f1\\fs36 loud}{\\super\\fs24 up}"
                          "{\\strike\\cb1 gone}\\par}");
    // The space after \fs24 is swallowed as its delimiter, but the one after "plain" belongs to
    // the run and has to be part of the search.
    const auto plain = runWith("plain ");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->font(), "Liberation Serif");
    EXPECT_EQ(plain->fontSize(), 12);
    EXPECT_FALSE(plain->bold());
    const auto loud = runWith("loud");
    ASSERT_TRUE(loud);
    EXPECT_TRUE(loud->bold());
    EXPECT_TRUE(loud->italic());
    EXPECT_TRUE(loud->underline);
    EXPECT_EQ(loud->font(), "Liberation Mono");
    EXPECT_EQ(loud->fontSize(), 18);
    EXPECT_EQ(QColor(loud->textColor), QColor(200, 10, 20));
    const auto up = runWith("up");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->scriptLevel(), 1);
    // A superscript run reports its reduced size here and keeps the size it was given as the
    // original one.
    EXPECT_EQ(up->fontSize(), 7);
    EXPECT_EQ(up->originalFontSize(), 12);
    const auto gone = runWith("gone");
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->strikeThrough);
    EXPECT_TRUE(gone->useBackgroundColor());
    EXPECT_EQ(gone->getBackgroundColor(), QColor(200, 10, 20));
    // Escaped characters of one look make one run, not one each.
    paragraphs({""});
    // Also shows that text without the \rtf1 header is read.
    RichRtf::setRTF(*doc, "\\u1052?\\u1080?\\u1088?");
    EXPECT_EQ(texts(), std::vector<QString>{"\u041c\u0438\u0440"});
    EXPECT_EQ(doc->getParagraph(0)->getItemCount(), 1);
}

// A long document holds its runs and paragraphs in a few looks: runs and paragraphs of one look share one copy of it,
// and a run that changes gets its own without changing the others.
TEST_F(RtfDocument, RunsAndParagraphsOfOneLookShareIt)
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}{\\f1 Liberation Serif;}}";
    // \pard and \plain reset the state, so the three lines begin alike. Each gives five runs: "a
    // ", "b", " c ", "d" and " e".
    for (int line = 0; line < 3; ++line)
        rtf += "\\pard\\plain\\f0\\fs24 a {\\b b} c {\\i\\f1 d} e\\par\n";
    RichRtf::setRTF(*doc, rtf + "}");
    ASSERT_GE(doc->getParagraphCount(), 3);
    // Compares addresses, not values: equal pointers mean that two runs hold the very same look.
    const auto look = [&](qint64 paragraph, qint64 item) { return &runAt(paragraph, item)->look(); };
    for (qint64 paragraph = 1; paragraph < 3; ++paragraph) {
        for (qint64 item = 0; item < 5; ++item)
            EXPECT_EQ(look(paragraph, item), look(0, item)) << paragraph << " " << item;
        EXPECT_TRUE(doc->getParagraph(paragraph)->sharesAttributesWith(*doc->getParagraph(0)));
    }
    EXPECT_EQ(look(0, 0), look(0, 2));
    EXPECT_NE(look(0, 0), look(0, 1));
    // Changing a shared look must detach this run alone; the same runs of the paragraphs before
    // and after stay plain.
    runAt(1, 0)->setBold(true);
    EXPECT_TRUE(runAt(1, 0)->bold());
    EXPECT_FALSE(runAt(0, 0)->bold());
    EXPECT_FALSE(runAt(2, 0)->bold());
    // The changed run does not keep a private copy: it comes to share the look that already exists
    // for bold in that font.
    EXPECT_EQ(look(1, 0), look(0, 1)) << "bold in the same font, as the second run is";
    // Paragraph attributes detach in the same way when one paragraph changes.
    doc->getParagraph(1)->setLeftMargin(1);
    EXPECT_FALSE(doc->getParagraph(1)->sharesAttributesWith(*doc->getParagraph(0)));
    EXPECT_EQ(doc->getParagraph(0)->getLeftMargin(), 0);
    EXPECT_EQ(doc->getParagraph(1)->getLeftMargin(), 1);
}

TEST_F(RtfDocument, ParagraphsTakeTheAttributesOfTheirEnd)
{
    // Lengths are in twips, 1440 to the inch: \li720 is 0.5 and \fi-360 is -0.25, a hanging
    // indent. Line spacing counts 240 as one line, so \sl360 is 1.5. The last paragraph has no
    // \par and still takes its \qj.
    RichRtf::setRTF(*doc, "{\\rtf1\\paperw11906\\paperh16838\\margl720\\margr1080"
                          "\\pard\\qc\\li720\\ri360\\fi-360\\sb240\\sa120\\sl360\\tx1440\\tldot\\tx2880 one\\par"
                          "\\pard\\qr two\\par\\pard\\qj three}");
    ASSERT_EQ(texts(), (std::vector<QString>{"one", "two", "three"}));
    const auto one = doc->getParagraph(0);
    EXPECT_EQ(one->getAlignment(), Alignment_Type::Center);
    const auto& pa = one->getParagraphAttributes();
    EXPECT_DOUBLE_EQ(pa.leftMargin, 0.5);
    EXPECT_DOUBLE_EQ(pa.rightMargin, 0.25);
    EXPECT_DOUBLE_EQ(pa.firstIndent, -0.25);
    EXPECT_DOUBLE_EQ(pa.beforeSpace, 240 / 1440.0);
    EXPECT_DOUBLE_EQ(pa.afterSpace, 120 / 1440.0);
    EXPECT_DOUBLE_EQ(pa.lineSpacing, 1.5);
    EXPECT_EQ(doc->getParagraph(1)->getAlignment(), Alignment_Type::Right);
    // Justified text is read as left aligned.
    EXPECT_EQ(doc->getParagraph(2)->getAlignment(), Alignment_Type::Left);
    EXPECT_NEAR(doc->docMargins.pageWidth, 11906 / 1440.0, 1e-9);
    EXPECT_NEAR(doc->docMargins.pageHeight, 16838 / 1440.0, 1e-9);
    EXPECT_DOUBLE_EQ(doc->margins.left, 0.5);
    EXPECT_DOUBLE_EQ(doc->margins.right, 0.75);
    // The RTF names no top margin, and the document then has 1.
    EXPECT_DOUBLE_EQ(doc->margins.top, 1);
}

TEST_F(RtfDocument, InsertsAtTheCaretInPlaceOfTheSelection)
{
    paragraphs({"Hello world"});
    doc->margins.left = 2;
    // Selects "world", characters 6 to 11. The first inserted paragraph joins what stands before
    // the selection, giving "Hello big", and the caret ends after the last inserted character, at
    // (1, 3).
    doc->setSelectionRange(*RichInsertionOffset::make(doc, 0, 6, false), *RichInsertionOffset::make(doc, 0, 11, false));
    EXPECT_TRUE(RichRtf::insertRtfString(*doc, "{\\rtf1 {\\b big}\\par new}"));
    EXPECT_EQ(texts(), (std::vector<QString>{"Hello big", "new"}));
    // Inserting leaves the page margins of the document alone.
    EXPECT_DOUBLE_EQ(doc->margins.left, 2);
    EXPECT_TRUE(runWith("big")->bold());
    const auto caret = doc->getInsertionPoint()->getOffset();
    EXPECT_EQ(caret->paragraph, 1);
    EXPECT_EQ(caret->offset, 3);
    // An empty string inserts nothing and says so by returning false.
    EXPECT_FALSE(RichRtf::insertRtfString(*doc, ""));
}

TEST_F(RtfDocument, BadInputGivesWhatCouldBeRead)
{
    // Covers a group cut short, stray braces, a \bin count beyond the data, text with no RTF at
    // all, numbers far out of range and a zero byte. The last array is given its length of 16,
    // since a plain C string would end at that byte.
    const QByteArray cases[] = {
        "{\\rtf1 trunc\\b ated",
        "}}}{{{\\rtf1 braces}}}}}",
        "{\\rtf1 \\bin99999999999999999999999999 data}",
        "plain text, no RTF",
        "{\\rtf1 \\fs999999999999 \\li-99999999999 \\sl99999999999 \\paperw-5 \\margl999999999 huge\\par}",
        QByteArray("{\\rtf1 nul\0byte}", 16),
    };
    for (const auto& rtf : cases) {
        paragraphs({""});
        RichRtf::setRTF(*doc, rtf);
        ASSERT_GE(doc->getParagraphCount(), 1);
        // Laying out is part of the test: absurd sizes and margins have to get through composition
        // too.
        doc->compose();
        EXPECT_FALSE(texts().front().isEmpty()) << rtf.toStdString();
    }
    // The document still holds the last case here. The zero byte stays in the text, which makes 3
    // + 1 + 4 = 8 characters.
    EXPECT_EQ(texts().front(), QString::fromUtf8("nul\0byte", 8));
}

// The files of the corpus read into the text beside them, paragraphs on lines of their own.
TEST_F(RtfDocument, ReadsTheCorpus)
{
    const QDir folder(support::inSources("tests/richtext/rtf_corpus"));
    const auto files = folder.entryList({"*.rtf"}, QDir::Files, QDir::Name);
    // Without this a wrong folder would give an empty list, and the test would pass having read
    // nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile rtf(folder.filePath(name));
        QFile text(folder.filePath(QFileInfo(name).completeBaseName() + ".txt"));
        ASSERT_TRUE(rtf.open(QIODevice::ReadOnly)) << name.toStdString();
        ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << name.toStdString();
        // Each sample gets a document of its own, so styles or margins of one cannot reach the
        // next.
        auto fresh = makeRef<RichDocument>(editor);
        editor->setDoc(fresh);
        RichRtf::setRTF(*fresh, rtf.readAll());
        QStringList lines;
        for (const auto& paragraph : fresh->paragraphs)
            lines.push_back(paragraph->getText(false));
        // Empty paragraphs at the end, like line ends at the end of the expected text, are cut
        // off, so the comparison ignores how many of them close a sample.
        while (!lines.isEmpty() && lines.back().isEmpty())
            lines.pop_back();
        QString expected = QString::fromUtf8(text.readAll());
        while (expected.endsWith('\n'))
            expected.chop(1);
        EXPECT_EQ(lines.join('\n'), expected) << name.toStdString();
    }
    // Puts the fixture's own document back into the editor.
    editor->setDoc(doc);
}

} // namespace

namespace {

TEST_F(RtfDocument, ConvertsToPlainText)
{
    using RichUtilities::convertRTFToText;
    // Paragraphs are joined by a carriage return, with none after the last: two \par make three
    // paragraphs and so two separators.
    EXPECT_EQ(convertRTFToText("{\\rtf1 {\\b Hello}\\tab there\\par World}"), "Hello\tthere\rWorld");
    EXPECT_EQ(convertRTFToText("{\\rtf1 }"), "");
    EXPECT_EQ(convertRTFToText("{\\rtf1 \\par\\par}"), "\r\r");
    EXPECT_EQ(convertRTFToText(""), "");

    using RichUtilities::convertXMLToText;
    paragraphs({"Hello", "Wor\tld"});
    EXPECT_EQ(convertXMLToText(RichXml::getXML(*doc)), "Hello\rWor\tld");
    // Blank input counts as an empty text, while XML that breaks off, as in the last check,
    // throws.
    EXPECT_EQ(convertXMLToText("  "), "");
    EXPECT_EQ(
        convertXMLToText("<root><Paragraphs><RichParagraph/><RichParagraph/><RichParagraph/></Paragraphs></root>"),
        "\r\r");
    EXPECT_ANY_THROW(convertXMLToText("<root><Paragraphs>"));
}

} // namespace

namespace {

// A word processor's own file keeps its looks, its link and its page.
TEST_F(RtfDocument, ReadsAWordProcessorsFile)
{
    QFile file(support::inSources("tests/richtext/rtf_corpus/writer_document.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    paragraphs({""});
    RichRtf::setRTF(*doc, file.readAll());
    EXPECT_TRUE(runWith("bold")->bold());
    EXPECT_TRUE(runWith("italic")->italic());
    EXPECT_TRUE(runWith("underlined")->underline);
    EXPECT_EQ(QColor(runWith("red")->textColor), QColor(200, 10, 20));
    EXPECT_EQ(runWith("Course programme")->fontSize(), 24);
    EXPECT_EQ(runWith("Course programme")->font(), "Liberation Sans Unicode MS");
    // The address is kept with the run's decorations, and its text is an ordinary run.
    EXPECT_EQ(runWith("book a place")->decorations().HyperLink, "https://example.org/booking?id=7&x=1");
    EXPECT_EQ(doc->getParagraph(2)->getAlignment(), Alignment_Type::Center);
    // Paragraphs count from 0, so this is the eighth.
    EXPECT_DOUBLE_EQ(doc->getParagraph(7)->getParagraphAttributes().leftMargin, 1);
    EXPECT_NEAR(doc->docMargins.pageWidth, 11906 / 1440.0, 1e-9);
    EXPECT_NEAR(doc->margins.right, 567 / 1440.0, 1e-9);
    // Its style sheet joins the document's named styles.
    const auto heading = doc->getParagraphStyle("Heading 1");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->getStyleName(), "Heading 1");
    EXPECT_TRUE(heading->isBoldDefined());
    EXPECT_EQ(heading->getFontSize(), 24);
    const auto link = doc->getCharacterStyle(17);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->getStyleName(), "Internet Link");
    EXPECT_TRUE(link->isUnderlineDefined());
}

} // namespace
