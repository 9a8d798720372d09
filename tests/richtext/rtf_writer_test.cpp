/*
 * Checks the RTF writer from single characters up to whole documents. The first tests drive
 * RTFWriter and RTFContext directly and compare bytes. The RtfRoundTrip tests build a document in
 * the fixture, write it with RichRtf::getRTF and mostly read it back into a second document with
 * an editor of its own, so what is compared must have travelled through the RTF. The last test
 * hands the file to another program, which shows faults that a writer and reader sharing the same
 * mistake would hide.
 */
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_tab_stop.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/rtf/rich_text_converters.h"
#include "richtext/rtf/rtf_writer.h"
#include "runs_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using testing::HasSubstr;
using testing::Not;

namespace {

TEST(RtfWriter, EscapesText)
{
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {"a{b}\\c", "a\\{b\\}\\\\c"},
        {"\u00e9", "\\'E9"},
        {"\u20ac", "\\uc0\\u8364 "},
        {"\u0100", "\\uc0\\u256 "},
        {"\uff21", "\\uc0\\u-223 "},
        // Characters the code pages do not agree on, and those beyond the basic plane as two halves.
        {"\u0085", "\\uc0\\u133 "},
        {"\U0001f600", "\\uc0\\u-10179 \\u-8704 "},
        {"tab\there", "tab\there"},
        {"line\rends\n", "line\\'0Dends\\'0A"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RTFWriter::escape(text), expected) << text.toStdString();
}

TEST(RtfWriter, WritesTablesPageAndParagraphs)
{
    RTFWriter writer;
    // Braces in free text must be escaped, or they would open and close groups of the document.
    writer.setInfoGroup("Kal{vora}", "3");
    writer.setDocumentMargins(0.75, 0.75, 1, 1);
    // 8.27 inches are 11908.8 twips, cut to 11908.
    writer.setPageSize(8.27, 11);
    writer.newParagraph();
    // The name holds each character that has a meaning in the font table. The semicolon would end
    // the entry, so it is written as \'3b.
    writer.setFont("Odd {Font};\\");
    writer.setFontSize(12);
    writer.setBeforeSpace(0.7);
    writer.setLineSpacing(1.5);
    writer.addTabStop(1, 0.5);
    // The group writes what it changes and leaves out the font and size, which it inherits from
    // the paragraph. Its end brings the paragraph's look back for the link.
    writer.startGroup();
    writer.setForegroundColor(QColor(255, 0, 0));
    writer.setCharacterSpacing(1);
    writer.setShadow();
    // 0.33 points are 6.6 twips, rounded to 7; the spacing of 1 is 2.4 twips, rounded to 2.
    writer.setShadowOffset(0.33);
    writer.setText("Hello");
    writer.endGroup();
    writer.startGroup();
    // A quote would end the quoted target inside the field instruction, so it is written as %22,
    // while the braces get a backslash.
    writer.setHyperLink("http://x.example/a\"b{c}");
    writer.setText("link");
    writer.endGroup();
    const QByteArray rtf = writer.getRTF();
    // The empty entry before the first semicolon of the colour table has number 0. Black is
    // therefore 1 and the red of the first group 2, which is what \cf2 and \shadc1 refer to.
    EXPECT_THAT(rtf.toStdString(), HasSubstr("{\\f0\\fnil Odd \\{Font\\}\\'3b\\\\;}"));
    EXPECT_THAT(rtf.toStdString(),
                HasSubstr("{\\colortbl ;\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"));
    EXPECT_THAT(rtf.toStdString(), HasSubstr("{\\company Kal\\{vora\\}}"));
    EXPECT_THAT(rtf.toStdString(), HasSubstr("\\margl1080 \\margr1080 \\margt1440 \\margb1440 \\paperw11908 "));
    EXPECT_THAT(rtf.toStdString(), HasSubstr("\\sb1007 \\sl360 \\slmult1 \\f0 \\fs24 \\kerning0 \\tldot\\tx720 "));
    // Fractions would be read as text: they are rounded.
    EXPECT_THAT(rtf.toStdString(), HasSubstr("{\\expndtw2 \\cf2 \\shad \\shadx7 \\shadc1 \\shado255 Hello}"));
    EXPECT_THAT(rtf.toStdString(), HasSubstr("HYPERLINK \"http://x.example/a%22b\\{c\\}\""));
    EXPECT_TRUE(rtf.endsWith("link}}}\n}}"));
    // The output stays within seven bits, so its bytes do not depend on a code page.
    for (const char c : rtf)
        EXPECT_LT(uchar(c), 0x80);
}

TEST(RtfWriter, ComparesCopiesAndListsContexts)
{
    RTFContext a, b;
    EXPECT_TRUE(a == b);
    // A tab compares equal to a single character although the fonts differ. Once the other text
    // has two characters the font counts, and then the case of its name does not matter.
    a.text = "\t";
    a.font = "Serif";
    b.text = "x";
    EXPECT_TRUE(a == b);
    b.text = "xy";
    EXPECT_FALSE(a == b);
    b.font = "SERIF";
    EXPECT_TRUE(a == b);
    // Indents, the link and the shadow take no part; the plain flag does.
    b.leftMargin = 1;
    b.HyperLink = "x";
    b.shadow = true;
    EXPECT_TRUE(a == b);
    b.plain = true;
    EXPECT_FALSE(a == b);

    RTFContext source;
    source.bold = true;
    source.fontSize = 12;
    source.shadowOpacity = 9;
    source.paragraphStyleName = "Body";
    source.leftMargin = 2;
    source.lineSpacing = 2;
    source.text = "source";
    source.HyperLink = "http://x.example";
    source.addTabStop(0, 1);
    RTFContext target;
    target.text = "target";
    target.firstIndent = 0.5;
    // Copies the look of the characters and the name of the paragraph style. The text, indents,
    // line spacing, link and tab stops stay those of the target.
    target.copyAttributes(source);
    EXPECT_TRUE(target.bold);
    EXPECT_EQ(target.fontSize, 12);
    EXPECT_EQ(target.shadowOpacity, 9);
    EXPECT_EQ(target.paragraphStyleName, "Body");
    EXPECT_EQ(target.text, "target");
    EXPECT_DOUBLE_EQ(target.firstIndent, 0.5);
    EXPECT_DOUBLE_EQ(target.leftMargin, 0);
    EXPECT_DOUBLE_EQ(target.lineSpacing, 0);
    EXPECT_TRUE(target.HyperLink.isEmpty());
    EXPECT_TRUE(target.tabstops.isEmpty());

    // Flags are listed when they are set, while numbers and names are listed even when they are 0
    // or empty. The first indent of 0.5 does not appear. The 4 is the alignment of a context where
    // none was set.
    EXPECT_EQ(target.dump(), "  bold\n  character spacing = 0\n  font = \n  font size = 12\n  before space = 0\n"
                             "  after space = 0\n  alignment = 4\n  character style name = \n"
                             "  paragraph style name = Body\n  text = target\n");
    RTFWriter writer;
    writer.setPlain();
    EXPECT_TRUE(writer.getContext().plain);
}

class RtfRoundTrip : public RunsTest {
protected:
    Ref<RichStyleRun> runAt(qint64 paragraph) const
    {
        // Holds the first item of the paragraph as a run. An empty paragraph has one too, and the
        // tests below style it through this.
        return doc->getParagraph(paragraph)->getItem(0).as<RichStyleRun>();
    }
};

TEST_F(RtfRoundTrip, ReadsBackEqual)
{
    paragraphs({"First\tline", "", "Second \u00e9\u20ac\U0001f600 {braces} \\ end"});
    auto first = doc->getParagraph(0);
    first->setAlignment(Alignment_Type::Center);
    // These measures are whole numbers of twips, for example -0.25 inches is -360 and 0.125 is
    // 180, so they can come back exactly.
    first->setLeftMargin(0.5);
    first->setFirstIndent(-0.25);
    first->setBeforeSpace(0.125);
    first->addTabStop(1, 1.5, Tab_Leader_Type::Dot);
    auto styled = makeRef<RichStyleRun>(editor, "bold red", true, -1);
    styled->setBold(true);
    styled->setItalic(true);
    styled->underline = true;
    styled->setFont("Liberation Mono");
    styled->setFontSize(17);
    styled->textColor = QColor(200, 10, 20);
    doc->getParagraph(2)->addObject(styled);
    auto link = makeRef<RichStyleRun>(editor, "a link", true, -1);
    // The target has backslashes and a space: the first must survive the escaping of the field
    // instruction, and the second must not end the target.
    link->editDecorations().HyperLink = "C:\\docs\\x y.doc";
    link->setFont("Liberation Serif");
    link->setFontSize(20);
    link->setBold(true);
    doc->getParagraph(2)->addObject(link);
    doc->margins.left = 0.5;
    doc->docMargins.pageWidth = 11.5;

    const QByteArray rtf = RichRtf::getRTF(*doc);
    auto readerEditor = makeRef<RichTextEditor>();
    auto reader = makeRef<RichDocument>(readerEditor);
    readerEditor->setDoc(reader);
    RichRtf::setRTF(*reader, rtf);

    ASSERT_EQ(reader->getParagraphCount(), 3) << rtf.toStdString();
    for (qint64 i = 0; i < 3; ++i)
        EXPECT_EQ(reader->getParagraph(i)->getText(false), doc->getParagraph(i)->getText(false));
    const auto back = reader->getParagraph(0);
    EXPECT_EQ(back->getAlignment(), Alignment_Type::Center);
    EXPECT_DOUBLE_EQ(back->getParagraphAttributes().leftMargin, 0.5);
    EXPECT_DOUBLE_EQ(back->getParagraphAttributes().firstIndent, -0.25);
    EXPECT_DOUBLE_EQ(back->getParagraphAttributes().beforeSpace, 0.125);
    const auto stops = back->getTabStops();
    ASSERT_FALSE(stops.empty());
    EXPECT_DOUBLE_EQ(stops.front()->getTabStop(), 1.5);
    EXPECT_EQ(stops.front()->GetTabLeader(), Tab_Leader_Type::Dot);
    EXPECT_DOUBLE_EQ(reader->margins.left, 0.5);
    EXPECT_DOUBLE_EQ(reader->docMargins.pageWidth, 11.5);

    // The runs are found by their text and not by position, as the reader may split the text
    // before them differently, for instance around escaped characters.
    Ref<RichStyleRun> boldBack, linkBack;
    const auto last = reader->getParagraph(2);
    for (qint64 i = 0; i < last->getItemCount(); ++i)
        if (auto run = last->getItem(i).as<RichStyleRun>()) {
            if (run->getText(false) == "bold red")
                boldBack = run;
            if (run->getText(false) == "a link")
                linkBack = run;
        }
    ASSERT_TRUE(boldBack);
    EXPECT_TRUE(boldBack->bold() && boldBack->italic() && boldBack->underline);
    EXPECT_EQ(boldBack->font(), "Liberation Mono");
    EXPECT_EQ(boldBack->fontSize(), 17);
    EXPECT_EQ(QColor(boldBack->textColor), QColor(200, 10, 20));
    ASSERT_TRUE(linkBack);
    EXPECT_EQ(linkBack->decorations().HyperLink, "C:\\docs\\x y.doc");
    // The text of a link keeps its own look.
    EXPECT_EQ(linkBack->font(), "Liberation Serif");
    EXPECT_EQ(linkBack->fontSize(), 20);
    EXPECT_TRUE(linkBack->bold());
}

// An empty paragraph keeps the look of its run, which sets its height, also as the last one of the text.
TEST_F(RtfRoundTrip, EmptyParagraphsKeepTheirLook)
{
    paragraphs({"text", "", ""});
    for (qint64 i : {1, 2}) {
        const auto paragraph = doc->getParagraph(i);
        paragraph->setAlignment(Alignment_Type::Right);
        // The margins and sizes differ between the two paragraphs (0.5 and 1 inch, 11 and 12
        // points), so a look that lands on the wrong one is noticed.
        paragraph->setLeftMargin(0.5 * double(i));
        const auto empty = runAt(i);
        empty->setFont("Liberation Mono");
        empty->setFontSize(10 + i);
        empty->setBold(true);
    }
    auto readerEditor = makeRef<RichTextEditor>();
    auto reader = makeRef<RichDocument>(readerEditor);
    readerEditor->setDoc(reader);
    const QByteArray rtf = RichRtf::getRTF(*doc);
    RichRtf::setRTF(*reader, rtf);
    ASSERT_EQ(reader->getParagraphCount(), 3) << rtf.toStdString();
    for (qint64 i : {1, 2}) {
        SCOPED_TRACE(i);
        const auto back = reader->getParagraph(i);
        EXPECT_EQ(back->getAlignment(), Alignment_Type::Right);
        EXPECT_DOUBLE_EQ(back->getParagraphAttributes().leftMargin, 0.5 * double(i));
        const auto run = back->getItem(0).as<RichStyleRun>();
        ASSERT_TRUE(run);
        EXPECT_EQ(run->font(), "Liberation Mono");
        EXPECT_EQ(run->fontSize(), 10 + i);
        EXPECT_TRUE(run->bold());
    }

    // A raised or shadowed empty paragraph passes the size it shows and its shadow.
    paragraphs({""});
    const auto raised = runAt(0);
    raised->setScriptLevel(1);
    // The size before raising is 12 and the size shown is 8. The words must hold \fs16, twice the
    // size shown, and not \fs24.
    raised->setOriginalFontSize(12);
    raised->setFontSize(8);
    raised->editDecorations().hasShadow = true;
    EXPECT_THAT(RichRtf::getRTF(*doc).toStdString(), HasSubstr("{\\pard \\ql \\sa216 \\sl240 \\slmult1 \\f0 \\fs16 "
                                                               "\\kerning0 \\shad \\shadc1 \\shado255 \\super \n{"));
}

TEST_F(RtfRoundTrip, WritesARange)
{
    paragraphs({"Hello world", "middle\tline", "last one"});
    doc->getParagraph(0)->setAlignment(Alignment_Type::Right);
    const auto read = [&](const QByteArray& rtf) { return RichUtilities::convertRTFToText(rtf); };
    // An offset counts characters from the start of its paragraph, with a tab as one.
    const auto at = [&](qint64 paragraph, qint64 offset) {
        return RichInsertionOffset::make(doc, paragraph, offset, false);
    };
    // The end offset is exclusive, and paragraphs are joined by a carriage return. In the next
    // check offsets 2 to 8 of "middle\tline" take "ddle", the tab and one "l".
    EXPECT_EQ(read(RichRtf::getRTF(*doc, *at(0, 6), *at(2, 4))), "world\rmiddle\tline\rlast");
    EXPECT_EQ(read(RichRtf::getRTF(*doc, *at(1, 2), *at(1, 8))), "ddle\tl");
    // An empty range still gives a document with its page size, but no paragraph.
    const QByteArray none = RichRtf::getRTF(*doc, *at(1, 2), *at(1, 2));
    EXPECT_THAT(none.toStdString(), Not(HasSubstr("\\pard")));
    EXPECT_THAT(none.toStdString(), HasSubstr("\\paperw"));
    // A part of a paragraph keeps the paragraph's attributes.
    EXPECT_THAT(RichRtf::getRTF(*doc, *at(0, 6), *at(0, 8)).toStdString(), HasSubstr("\\qr "));
}

TEST_F(RtfRoundTrip, NamedStylesReadBack)
{
    paragraphs({"styled"});
    // The name has braces and a semicolon, which would break the style sheet if written raw, and
    // characters inside and outside Latin-1, which take the two kinds of escape.
    auto emphasis = makeRef<RichCharacterStyle>(editor, "Em{ph};asis \u00e9\u20ac");
    emphasis->setId(7);
    emphasis->setItalic(true);
    // Bold is defined as off. It must come back as off and defined, not as left to the text.
    emphasis->setBold(false);
    emphasis->setTextColor(QColor(9, 8, 7));
    emphasis->setCharacterSpacing(25);
    emphasis->shadow = true;
    emphasis->shadowOffset = 2;
    emphasis->shadowColor = QColor(1, 2, 3);
    doc->addCharacterStyle(emphasis);
    auto heading = makeRef<RichParagraphStyle>(editor, "Heading");
    heading->setAlignment(qint64(Alignment_Type::Center));
    heading->setBeforeSpace(0.25);
    heading->setFontSize(20);
    heading->setFontName("Liberation Serif");
    // No paragraph uses this style, so finding it again shows that the style sheet also carries
    // unused styles.
    doc->addParagraphStyle(heading);
    // The run refers to its style by the id given above.
    runAt(0)->setCharacterStyle(7);

    const QByteArray rtf = RichRtf::getRTF(*doc);
    auto readerEditor = makeRef<RichTextEditor>();
    auto reader = makeRef<RichDocument>(readerEditor);
    readerEditor->setDoc(reader);
    RichRtf::setRTF(*reader, rtf);
    const auto headingBack = reader->getParagraphStyle("Heading");
    ASSERT_TRUE(headingBack) << rtf.toStdString();
    EXPECT_EQ(headingBack->getStyleName(), "Heading");
    EXPECT_EQ(headingBack->getAlignment(), qint64(Alignment_Type::Center));
    EXPECT_DOUBLE_EQ(headingBack->getBeforeSpace(), 0.25);
    EXPECT_EQ(headingBack->getFontSize(), 20);
    EXPECT_EQ(headingBack->getFontName(), "Liberation Serif");
    Ref<RichCharacterStyle> emphasisBack;
    // The search goes by name because the second document may give the style another id; the run
    // is then compared with the id found here.
    for (const auto& [id, style] : reader->characterStyles)
        if (style->getStyleName() == "Em{ph};asis \u00e9\u20ac")
            emphasisBack = style;
    ASSERT_TRUE(emphasisBack) << rtf.toStdString();
    EXPECT_TRUE(emphasisBack->getItalic());
    EXPECT_TRUE(emphasisBack->isBoldDefined());
    EXPECT_FALSE(emphasisBack->getBold());
    EXPECT_EQ(emphasisBack->getTextColor(), QColor(9, 8, 7));
    EXPECT_EQ(emphasisBack->getCharacterSpacing(), 25);
    EXPECT_TRUE(emphasisBack->isShadowDefined());
    EXPECT_DOUBLE_EQ(emphasisBack->shadowOffset, 2);
    EXPECT_EQ(emphasisBack->shadowColor, QColor(1, 2, 3));
    const auto run = reader->getParagraph(0)->getItem(0).as<RichStyleRun>();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->getCharacterStyle(), emphasisBack->getId());
}

// A paragraph that names no style takes "\\s0" in other readers: that is no named style, and a paragraph with one
// names its own.
TEST_F(RtfRoundTrip, ParagraphsNameTheirOwnStyle)
{
    paragraphs({"plain", "body"});
    for (const char* name : {"Caption", "Body"}) {
        auto style = makeRef<RichParagraphStyle>(editor, name);
        style->setItalic(true);
        doc->addParagraphStyle(style);
    }
    const auto body = doc->getParagraphStyle("Body");
    ASSERT_TRUE(body);
    // "Caption" stays unused, so that a paragraph written with the wrong style's number can be
    // told from a right one.
    doc->getParagraph(1)->setParagraphStyle(body->getId(), false);

    const QString rtf = QString::fromLatin1(RichRtf::getRTF(*doc));
    const auto number = [&](const QString& name) {
        // Finds the entry of a style in the style sheet and takes its number, or -1 if there is
        // none. The pattern allows no braces inside the entry, so it cannot run over into the next
        // one.
        const auto entry = QRegularExpression("\\{\\\\s(\\d+) [^{}]*" + name + ";\\}").match(rtf);
        return entry.hasMatch() ? entry.captured(1).toInt() : -1;
    };
    EXPECT_GT(number("Caption"), 0) << rtf.toStdString();
    EXPECT_GT(number("Body"), 0);
    EXPECT_NE(number("Caption"), number("Body"));
    // Dropping the piece before the first paragraph removes the style sheet, whose own \s words
    // would otherwise match below.
    const QStringList paragraphs = rtf.split("{\\pard ").mid(1);
    ASSERT_EQ(paragraphs.size(), 2) << rtf.toStdString();
    // The digit right after the s keeps words such as \sa and \sl from matching. In the next check
    // the space after the number keeps 1 from matching 12.
    EXPECT_FALSE(paragraphs[0].contains(QRegularExpression("\\\\s\\d"))) << paragraphs[0].toStdString();
    EXPECT_TRUE(paragraphs[1].contains(QString("\\s%1 ").arg(number("Body")))) << paragraphs[1].toStdString();
}

// Another word processor reads the same text from what is written; skipped where none is installed.
TEST_F(RtfRoundTrip, AnotherReaderReadsTheSameText)
{
    const QString office = QStandardPaths::findExecutable("soffice");
    if (office.isEmpty())
        GTEST_SKIP() << "soffice is not installed: the check that another reader reads our RTF is skipped";
    // Covers Latin-1, the euro sign, Cyrillic, Greek and Chinese, as well as the characters that
    // need a backslash.
    paragraphs({"Plain \u00e9t\u00e9 \u20ac {x} \\ y", "\u041f\u0440\u0438\u0432\u0435\u0442 \u03b1\u03b2 \u4e2d\u6587",
                "tab\there"});
    QTemporaryDir dir;
    QFile file(dir.filePath("out.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RichRtf::getRTF(*doc));
    // Closing the file flushes it to disk before the other program opens it.
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // A profile inside the temporary directory keeps the run apart from the user's settings and
    // from an instance that is already open.
    process.start(office, {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless", "--convert-to",
                           "txt:Text (encoded):UTF8", "out.rtf"});
    // However long it takes: making its profile anew took longer than two minutes on a loaded machine.
    ASSERT_TRUE(process.waitForFinished(-1));
    QFile text(dir.filePath("out.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << process.readAllStandardError().toStdString();
    QString read = QString::fromUtf8(text.readAll());
    // The converted text can start with a byte order mark, which is not part of what was written.
    // Trimming then removes the line end after the last paragraph.
    read.remove(QChar(0xFEFF));
    EXPECT_EQ(read.trimmed().split(QRegularExpression("\r?\n")),
              QStringList({"Plain \u00e9t\u00e9 \u20ac {x} \\ y",
                           "\u041f\u0440\u0438\u0432\u0435\u0442 \u03b1\u03b2 \u4e2d\u6587", "tab\there"}));
}

} // namespace
