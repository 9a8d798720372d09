/*
 * Writes documents as XML, reads them into a second document and compares the texts, the
 * attributes and the XML written again. The fixture's doc and editor are the source, reader and
 * readerEditor the target, so a value has to travel through the XML to arrive. Builder functions
 * fill the source for the round trips, while other tests give the reader XML written by hand, some
 * of it broken. The insertion tests start from a reader that already has text and check what
 * becomes of its paragraphs, caret and selection.
 */
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_tab_stop.h"
#include "richtext/xml/rich_xml.h"
#include "runs_fixture.h"

#include "platform/base/formats/xml.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class XmlFormat : public RunsTest {
protected:
    // A second editor and document, into which texts are read.
    XmlFormat() : readerEditor(makeRef<RichTextEditor>()), reader(makeRef<RichDocument>(readerEditor))
    {
        readerEditor->setDoc(reader);
    }

    // Both indexes count from 0. Callers use the result without a check, so the item has to be a
    // run.
    Ref<RichStyleRun> runOf(qint64 paragraph, qint64 item) const
    {
        return doc->getParagraph(paragraph)->getItem(item).as<RichStyleRun>();
    }

    static std::vector<QString> texts(const RichDocument& document)
    {
        std::vector<QString> result;
        for (const auto& paragraph : document.paragraphs)
            result.push_back(paragraph->getText(false));
        return result;
    }

    // Writes the document, reads the text into the reader, and writes that again.
    std::pair<QString, QString> roundTrip()
    {
        // Comparing the two texts shows what reading lost or changed, but a value that was never
        // written is missing from both alike. Tests that care about a value therefore look at it
        // in the reader too.
        const QString written = RichXml::getXML(*doc);
        RichXml::setXML(*reader, written);
        return {written, RichXml::getXML(*reader)};
    }

    Ref<RichTextEditor> readerEditor;
    Ref<RichDocument> reader;
};

using Build = std::function<void(RichDocument&, const Ref<RichTextEditor>&)>;

void formatted(RichDocument& doc, const Ref<RichTextEditor>& editor)
{
    auto paragraph = doc.getParagraph(0);
    paragraph->addText("Plain, ");
    // Ampersand, angle brackets and quotes all need escaping in XML, and a mistake in it would
    // break the load or change the text.
    auto bold = makeRef<RichStyleRun>(editor, "bold & <odd> \"quoted\"", true, -1);
    bold->setBold(true);
    bold->setFontSize(17);
    bold->setFont("Liberation Mono");
    bold->textColor = QColor(10, 20, 30);
    bold->changeBackgroundColor(QColor(200, 201, 202));
    paragraph->addObject(bold);
    // The spaces at both ends must survive, along with letters outside ASCII and an emoji outside
    // the 16-bit range.
    auto fancy = makeRef<RichStyleRun>(editor, " ünïcödé 🙈 ", true, -1);
    fancy->setItalic(true);
    fancy->underline = fancy->strikeThrough = true;
    fancy->changeMark(QColor(255, 255, 0));
    fancy->setCharacterSpacing(4);
    fancy->ChangeOpacity(33.3);
    fancy->ChangeShadow(true, QColor(1, 2, 3), 2.5, 1.25, 40, 135);
    fancy->setFontSize(12);
    fancy->changeStyle(RichObject::Subscript, true);
    paragraph->addObject(fancy);
    auto link = makeRef<RichStyleRun>(editor, "a link", true, -1);
    link->ChangeHyperLink("https://example.org/?a=1&b=<2>", true);
    // Four different colours and alternating flags make a mix-up between two of the fields visible
    // in the second text.
    link->ChangeHyperLinkColor(Qt::red, Qt::green, Qt::blue, Qt::gray, true, false, true, false);
    paragraph->addObject(link);
}

void paragraphsAndTabs(RichDocument& doc, const Ref<RichTextEditor>& editor)
{
    auto first = doc.getParagraph(0);
    first->addText("Name\tPlace\tDate");
    first->addTabStop(1, 1.5, Tab_Leader_Type::Dot);
    first->addTabStop(3, 3.25, Tab_Leader_Type::None);
    first->setAlignment(Alignment_Type::Center);
    first->setLeftMargin(0.5);
    first->setRightMargin(0.25);
    // A negative indent starts the first line to the left of the others, so the sign has to
    // survive as well.
    first->setFirstIndent(-0.125);
    // Neither 0.1 nor 0.2 is exact in binary, so the text must carry enough digits to give the
    // same numbers again.
    first->setBeforeSpace(0.1);
    first->setAfterSpace(0.2);
    first->setLineSpacing(1.5);
    auto second = doc.addNewParagraph();
    second->addText("after a page break");
    second->setPageBreak(true);
    second->setBackgroundColor(QColor(240, 250, 255));
    // Left without text on purpose: an empty paragraph between two others must not vanish.
    doc.addNewParagraph();
    doc.addNewParagraph()->addText("\tafter an empty one");
}

void stylesAndPage(RichDocument& doc, const Ref<RichTextEditor>& editor)
{
    doc.margins = {0.5, 0.75, 1.25, 1.5};
    doc.docMargins = {8.27, 11.69};
    doc.pageBackgroundColor = QColor(250, 240, 230);
    // The creator and the tag hold characters that need escaping, so the document's own attributes
    // are tested for it too.
    doc.xmlCreator = "Kalvora <Pro>";
    doc.xmlFileType = "notes";
    doc.xmlFileVersion = "99";
    doc.xmlDocumentTag = "tag & more";
    auto heading = makeRef<RichParagraphStyle>(editor, "Heading 1");
    heading->setFontName("Liberation Serif");
    heading->setFontSize(20);
    heading->setBold(true);
    heading->setAlignment(2);
    heading->setBeforeSpace(0.3);
    heading->setLineSpacing(1.25);
    doc.addParagraphStyle(heading);
    auto note = makeRef<RichParagraphStyle>(editor, "Note");
    note->setItalic(true);
    note->setLeftMargin(1);
    doc.addParagraphStyle(note);
    auto emphasis = makeRef<RichCharacterStyle>(editor, "Emphasis");
    emphasis->setItalic(true);
    emphasis->setCharacterSpacing(2);
    emphasis->setMarkColor(QColor(0, 255, 0));
    emphasis->setScriptLevel(1);
    doc.addCharacterStyle(emphasis);
    auto paragraph = doc.getParagraph(0);
    paragraph->addText("A heading");
    // The paragraph is given the style's id, while the XML refers to the style by its name, so the
    // reader has to find the id again from the name.
    paragraph->setParagraphStyle(heading->getId(), true);
    auto styled = doc.addNewParagraph();
    styled->addText("with emphasis");
    styled->getItem(0).cast<RichStyleRun>()->changeCharacterStyle(emphasis->getId());
}

// Bold empty runs beside tabs, which hold the style of text typed there: after a tab, in front of a leading one and
// behind a trailing one.
void emptyRunsBesideTabs(RichDocument& doc, const Ref<RichTextEditor>& editor)
{
    const auto boldEmptyRun = [&] {
        auto run = makeRef<RichStyleRun>(editor, "", true, -1);
        run->setBold(true);
        return run;
    };
    auto first = doc.getParagraph(0);
    first->addText("\tafter");
    first->insertObject(2, boldEmptyRun(), true);
    auto second = doc.addNewParagraph();
    second->addText("\tled");
    second->insertObject(0, boldEmptyRun(), true);
    auto third = doc.addNewParagraph();
    third->addText("trailing\t");
    // Inserting at the item count puts the run behind the last item, after the trailing tab.
    third->insertObject(third->getItemCount(), boldEmptyRun(), true);
    for (const auto& paragraph : doc.paragraphs)
        paragraph->updatePositions(true);
}

void longAndWide(RichDocument& doc, const Ref<RichTextEditor>&)
{
    // One run of 100,000 letters, with the emoji at the very end, where a text cut short or split
    // in the wrong place would lose or damage it.
    doc.getParagraph(0)->addText(QString(100000, 'w') + "🙈");
}

TEST_F(XmlFormat, DocumentsReadBackAsTheyWereWritten)
{
    const std::pair<const char*, Build> documents[] = {
        {"empty", [](RichDocument&, const Ref<RichTextEditor>&) {}},
        {"formatted runs", formatted},
        {"paragraphs and tabs", paragraphsAndTabs},
        {"styles and page", stylesAndPage},
        {"a long paragraph", longAndWide},
        {"empty runs beside tabs", emptyRunsBesideTabs},
    };
    for (const auto& [name, build] : documents) {
        SCOPED_TRACE(name);
        paragraphs({""});
        // Styles belong to the document and not to its paragraphs, so those of an earlier case are
        // removed before the next is built.
        doc->removeAllStyles();
        build(*doc, editor);
        const auto [written, again] = roundTrip();
        EXPECT_EQ(written, again);
        EXPECT_EQ(texts(*reader), texts(*doc));
        // Item for item, empty runs too (writing normalised the paragraphs written).
        ASSERT_EQ(reader->getParagraphCount(), doc->getParagraphCount());
        for (qint64 i = 0; i < doc->getParagraphCount(); ++i)
            EXPECT_EQ(reader->getParagraph(i)->getItemCount(), doc->getParagraph(i)->getItemCount()) << i;
        EXPECT_EQ(reader->margins.left, doc->margins.left);
        EXPECT_EQ(reader->xmlCreator, doc->xmlCreator);
    }
}

TEST_F(XmlFormat, NumbersUseAPointUnderAnyLocale)
{
    const QLocale before;
    // The default locale holds for the whole process, so the old one is kept and put back straight
    // after the round trip, before any check.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    paragraphs({"x"});
    doc->getParagraph(0)->setLeftMargin(0.5);
    const auto [written, again] = roundTrip();
    QLocale::setDefault(before);
    // German writes a half as 0,5, so this fails if the writer ever follows the locale.
    EXPECT_THAT(written.toStdString(), HasSubstr("lm=\"0.5\""));
    EXPECT_EQ(reader->getParagraph(0)->getLeftMargin(), 0.5);
    EXPECT_EQ(written, again);
}

TEST_F(XmlFormat, LeavesOutDefaultsAndReadsThemBack)
{
    paragraphs({"black"});
    const auto r = runOf(0, 0);
    r->setScriptLevel(2);
    doc->getParagraph(0)->setPageBreak(true);
    const XmlElement root = XmlElement::parse(RichXml::getXML(*doc));
    const XmlElement& paragraph = root.firstChild("Paragraphs")->child(0);
    const XmlElement& run = paragraph.child(0);
    // Black text, the default link colour and a white background are left out of the XML; the
    // checks after reading show that the reader fills them in itself.
    EXPECT_FALSE(run.attributes().contains("tc"));
    EXPECT_FALSE(run.attributes().contains("cushl"));
    EXPECT_FALSE(paragraph.attributes().contains("bc"));
    // The two elements spell their booleans differently, "True" for the paragraph and "true" for
    // the run, and the exact spelling is part of the format.
    EXPECT_EQ(paragraph.GetAttribute("pb"), "True");
    EXPECT_EQ(run.GetAttribute("te"), "true");
    EXPECT_EQ(run.GetAttribute("f"), "Arial");

    RichXml::setXML(*reader, root.toString());
    const auto back = reader->getParagraph(0)->getItem(0).cast<RichStyleRun>();
    EXPECT_EQ(back->textColor, QColor(Qt::black));
    // The level was set to 2 and comes back as 1, so the direction survives the trip but the
    // amount does not.
    EXPECT_EQ(back->scriptLevel(), 1);
    EXPECT_EQ(back->decorations().hyperLinkColor, readerEditor->defaultHyperLinkColor);
    EXPECT_TRUE(reader->getParagraph(0)->getPageBreak());
    EXPECT_EQ(reader->getParagraph(0)->getBackgroundColor(), QColor(Qt::white));
}

TEST_F(XmlFormat, ReadsWhatOthersMightWrite)
{
    // The root may have any name, "version" and "paragraphs" are found in lower case, and the
    // unknown elements Other and Extra do no harm.
    RichXml::setXML(*reader, R"(<?xml version="1.0"?>
        <anything>
          <version fv="99"/>
          <ParagraphStyles>
            <RichParagraphStyle n="" sid="0"/>
            <RichParagraphStyle n="Known" sid="41"/>
          </ParagraphStyles>
          <paragraphs>
            <RichParagraph a="2.9" ps="Unknown" pb="TRUE" ts=" 1:0.5:0 3:2.25:2 "><RichStyleRun t="one"/><Other/></RichParagraph>
            <RichParagraph a="7" ps="Known" pb="yes" ts="9:1:9"><RichTab/><RichStyleRun t="two"/></RichParagraph>
          </paragraphs>
          <Extra/>
        </anything>)");
    EXPECT_EQ(reader->xmlFileVersion, "99");
    EXPECT_THAT(texts(*reader), ElementsAre("one", "\ttwo"));
    const auto first = reader->getParagraph(0);
    const auto second = reader->getParagraph(1);
    // The fraction in "2.9" does not stop it from being read as centre, while 7 is no alignment
    // and gives None.
    EXPECT_EQ(first->getAlignment(), Alignment_Type::Center);
    EXPECT_EQ(second->getAlignment(), Alignment_Type::None);
    // A style name the document does not know falls back to the default style; "Known" is found
    // and gives its sid, 41.
    EXPECT_EQ(first->getParagraphStyle(), reader->defaultParagraphStyle->getId());
    EXPECT_EQ(second->getParagraphStyle(), 41);
    EXPECT_TRUE(first->getPageBreak());
    EXPECT_FALSE(second->getPageBreak());
    std::vector<QString> stops;
    for (const auto& paragraph : {first, second})
        for (const auto& stop : paragraph->getTabStops())
            if (!stop->isDefault())
                stops.push_back(QString("%1:%2:%3")
                                    .arg(stop->getTabType())
                                    .arg(stop->getTabStop())
                                    .arg(qint64(stop->GetTabLeader())));
    // An entry holds type, position and leader. Spaces around the list are ignored, and in "9:1:9"
    // the unknown type becomes 1 and the unknown leader 0, while the position 1 is kept.
    EXPECT_THAT(stops, ElementsAre("1:0.5:0", "3:2.25:2", "1:1:0"));
    // Two styles were in the text, but the one with an empty name is not taken in.
    EXPECT_EQ(reader->paragraphStyles.size(), 1u);
}

TEST_F(XmlFormat, TheHooksSeeUnknownElementsTheEndAndTheTreeWritten)
{
    std::vector<QString> unknown;
    int ends = 0;
    reader->LoadXMLItem.connect([&](const XmlElement& element) { unknown.push_back(element.name()); });
    reader->EndXMLLoad.connect([&] { ++ends; });
    // The hook gets the tree before it becomes text, so what it adds is written along with the
    // rest and turns up in the reader as an unknown element.
    doc->SaveXML.connect([](XmlElement& root) { root.appendChild(XmlElement("Extra")); });
    paragraphs({"a"});
    RichXml::setXML(*reader, RichXml::getXML(*doc));
    EXPECT_THAT(unknown, ElementsAre("Extra"));
    EXPECT_EQ(ends, 1);
    // Blank text empties the document down to one empty paragraph, yet the hook for the end of a
    // load does not run, so the count stays at 1.
    RichXml::setXML(*reader, "   ");
    EXPECT_EQ(ends, 1) << "an empty text is no load";
    EXPECT_THAT(texts(*reader), ElementsAre(""));
}

TEST_F(XmlFormat, TagsTravelThroughTheEditorsHooks)
{
    // Both editors need both hooks: the source encodes, the reader decodes, and the second writing
    // encodes again with the reader's editor.
    for (const auto& ed : {editor, readerEditor}) {
        ed->XmlEncodeTag.connect([](const RichBase& object) { return object.tag.toString(); });
        ed->XmlDecodeTag.connect([](const QString& text, RichBase& object) { object.tag = text; });
    }
    paragraphs({"tagged"});
    doc->getParagraph(0)->tag = "paragraph 🙈";
    runOf(0, 0)->tag = "run";
    doc->tag = "document";
    const auto [written, again] = roundTrip();
    EXPECT_EQ(reader->getParagraph(0)->tag.toString(), "paragraph 🙈");
    EXPECT_EQ(reader->getParagraph(0)->getItem(0)->tag.toString(), "run");
    EXPECT_EQ(written, again);
}

TEST_F(XmlFormat, BadTextLeavesOneEmptyParagraphAndSaysWhy)
{
    // The first and last are not well-formed. The other two are, but are refused all the same: one
    // for its empty ParagraphStyles, the other for a comment between paragraphs.
    for (const char* xml :
         {"<root><Paragraphs><RichParagraph></Paragraphs></root>",
          "<root><ParagraphStyles/><Paragraphs><RichParagraph/></Paragraphs></root>",
          "<root><Paragraphs><RichParagraph/><!-- no --><RichParagraph/></Paragraphs></root>", "not xml at all"}) {
        SCOPED_TRACE(xml);
        // Loading good text in each round gives the failed load something to remove; otherwise the
        // reader would be empty already and the check would prove nothing.
        RichXml::setXML(*reader, "<root><Paragraphs><RichParagraph><RichStyleRun t='old'/></RichParagraph>"
                                 "</Paragraphs></root>");
        EXPECT_THROW(RichXml::setXML(*reader, xml), XmlException);
        EXPECT_THAT(texts(*reader), ElementsAre(""));
    }
    RichXml::setXML(*reader, "<root/>");
    EXPECT_THAT(texts(*reader), ElementsAre("")) << "a text without paragraphs still leaves one";
    EXPECT_EQ(reader->getInsertionPoint()->getOffset()->dump(), "(0, 0, True)");
}

TEST_F(XmlFormat, RangesAreWrittenCutAtTheirEnds)
{
    paragraphs({"abcdef", "ghi", "jklmno"});
    doc->getParagraph(0)->setAlignment(Alignment_Type::Right);
    const auto range = [&](qint64 p1, qint64 o1, qint64 p2, qint64 o2) {
        RichXml::setXML(*reader, RichXml::getXML(*doc, RichInsertionOffset(doc, p1, o1, true),
                                                 RichInsertionOffset(doc, p2, o2, true)));
        return texts(*reader);
    };
    // Offsets lie between characters, so 2 to 4 of "abcdef" is "cd". Across paragraphs the first
    // and last are cut and those between are written whole.
    EXPECT_THAT(range(0, 2, 0, 4), ElementsAre("cd"));
    // A paragraph cut at both ends still brings its attributes along.
    EXPECT_EQ(reader->getParagraph(0)->getAlignment(), Alignment_Type::Right);
    EXPECT_THAT(range(0, 4, 2, 2), ElementsAre("ef", "ghi", "jk"));
    EXPECT_THAT(range(1, 2, 1, 2), ElementsAre("")) << "no paragraphs, and the reader keeps one";

    Ref<RichInsertionOffset> start, end;
    doc->getInsertionPoint()->setInsertionPoint(1, 1, false, false);
    // Without a selection the result is empty, but start is still set, to the caret.
    EXPECT_EQ(RichXml::getSelectedXML(*doc, start, end), "");
    EXPECT_EQ(start->dump(), "(1, 1, False)");
    doc->setSelectionRange(RichInsertionOffset(doc, 0, 1, true), RichInsertionOffset(doc, 0, 3, true));
    RichXml::setXML(*reader, RichXml::getSelectedXML(*doc, start, end));
    EXPECT_THAT(texts(*reader), ElementsAre("bc"));
}

// The inserted text is centred and the target aligned right, so the alignment after an insertion
// tells whose attributes the paragraph has. Building the XML changes doc alone, so it can be done
// before or after the reader is prepared.
class XmlInsertion : public XmlFormat {
protected:
    // The XML of paragraphs with these texts, the first centred.
    QString xmlOf(std::initializer_list<const char*> texts)
    {
        paragraphs(texts);
        doc->getParagraph(0)->setAlignment(Alignment_Type::Center);
        doc->getParagraph(0)->addTabStop(1, 2, Tab_Leader_Type::None);
        return RichXml::getXML(*doc);
    }

    // Builds the reader's text anew as a single paragraph, with the caret at the given offset.
    void into(const char* text, qint64 offset)
    {
        reader->removeAllParagraphs();
        reader->addNewParagraph()->addText(text);
        reader->getParagraph(0)->setAlignment(Alignment_Type::Right);
        reader->setInsertionPoint(0, offset, false);
    }
};

TEST_F(XmlInsertion, ThreeParagraphsSurroundTheInsertionPoint)
{
    const QString xml = xmlOf({"one", "two", "three"});
    into("abcdef", 3);
    RichXml::insertXml(*reader, xml, false, false);
    // The target is split at 3: "abc" goes before the first inserted paragraph and "def" behind
    // the last. The caret ends behind "three", at offset 5 of paragraph 2.
    EXPECT_THAT(texts(*reader), ElementsAre("abcone", "two", "threedef"));
    EXPECT_EQ(reader->getInsertionPoint()->getOffset()->dump(), "(2, 5, False)");
    EXPECT_EQ(reader->getParagraph(0)->getAlignment(), Alignment_Type::Right) << "not at offset 0";

    into("abc", 0);
    RichXml::insertXml(*reader, xmlOf({"one", "two"}), false, false);
    // At offset 0 nothing of the old paragraph stands before the inserted text, so the first
    // paragraph takes the attributes of the text.
    EXPECT_EQ(reader->getParagraph(0)->getAlignment(), Alignment_Type::Center);
}

TEST_F(XmlInsertion, OneParagraphTakesItsAttributesOnlyWhenAsked)
{
    const QString xml = xmlOf({"XY"});
    into("abcd", 2);
    RichXml::insertXml(*reader, xml, false, false);
    EXPECT_THAT(texts(*reader), ElementsAre("abXYcd"));
    EXPECT_EQ(reader->getParagraph(0)->getAlignment(), Alignment_Type::Right);
    // The tab stops are the text's all the same.
    const auto stops = reader->getParagraph(0)->getOwnTabStops();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops.front()->getTabStop(), 2);
    into("abcd", 2);
    // The third argument asks for the attributes, so the same insertion in the middle of the
    // paragraph now centres it.
    RichXml::insertXml(*reader, xml, true, false);
    EXPECT_EQ(reader->getParagraph(0)->getAlignment(), Alignment_Type::Center);

    into("end", 0);
    // Appending ignores the caret at 0: the text joins the end of the last paragraph and brings
    // its alignment.
    RichXml::appendXML(*reader, xml);
    EXPECT_THAT(texts(*reader), ElementsAre("endXY"));
    EXPECT_EQ(reader->getParagraph(0)->getAlignment(), Alignment_Type::Center);
}

TEST_F(XmlInsertion, ASelectionGoesOnlyOnceTheTextIsKnownGood)
{
    into("abcdef", 0);
    reader->setSelectionRange(RichInsertionOffset(reader, 0, 1, true), RichInsertionOffset(reader, 0, 4, true));
    EXPECT_THROW(RichXml::insertXml(*reader, "<root><Paragraphs>", false, false), XmlException);
    // This text is well-formed and fails because of the comment in it, so the selected text may be
    // removed only after the content has been checked too, not just the syntax.
    EXPECT_THROW(
        RichXml::insertXml(*reader, "<root><Paragraphs><RichParagraph/><!--x--></Paragraphs></root>", false, false),
        XmlException);
    EXPECT_THAT(texts(*reader), ElementsAre("abcdef"));
    EXPECT_TRUE(reader->isSelected());
    // Empty text is no error and changes nothing, not even the selection.
    RichXml::insertXml(*reader, "", false, false);
    EXPECT_TRUE(reader->isSelected());

    const QString xml = xmlOf({"XY"});
    reader->setInsertionPoint(0, 1, false);
    RichXml::insertXml(*reader, xml, false, false);
    // The selection from 1 to 4 covered "bcd" and outlived the move of the caret, so the new text
    // replaces it between "a" and "ef".
    EXPECT_THAT(texts(*reader), ElementsAre("aXYef"));
    EXPECT_FALSE(reader->isSelected());
}

TEST_F(XmlInsertion, StylesOfTheTextStayOutOfTheDocument)
{
    paragraphs({"x"});
    auto style = makeRef<RichParagraphStyle>(editor, "Foreign");
    doc->addParagraphStyle(style);
    doc->getParagraph(0)->setParagraphStyle(style->getId(), false);
    const QString xml = RichXml::getXML(*doc);
    into("abc", 1);
    RichXml::insertXml(*reader, xml, true, true);
    // The foreign style is not added to the reader, and the paragraph, whose style has no match
    // there, gets the default one.
    EXPECT_TRUE(reader->paragraphStyles.empty());
    EXPECT_EQ(reader->getParagraph(0)->getParagraphStyle(), reader->defaultParagraphStyle->getId());
}

} // namespace

namespace {

TEST_F(XmlInsertion, ReplacesASelectionOverSeveralParagraphs)
{
    const QString xml = xmlOf({"XY"});
    reader->removeAllParagraphs();
    for (const char* text : {"abc", "def", "ghi"})
        reader->addNewParagraph()->addText(text);
    reader->setSelectionRange(RichInsertionOffset(reader, 0, 1, true), RichInsertionOffset(reader, 2, 2, true));
    RichXml::insertXml(*reader, xml, false, false);
    // What is left of the first and last paragraphs, "a" and "i", closes around the new text in
    // one paragraph, with the caret behind "XY" at offset 3.
    EXPECT_THAT(texts(*reader), ElementsAre("aXYi"));
    EXPECT_EQ(reader->getInsertionPoint()->getOffset()->dump(), "(0, 3, False)");
}

TEST_F(XmlInsertion, ADocumentWithoutParagraphsTakesNothing)
{
    const QString xml = xmlOf({"XY"});
    reader->removeAllParagraphs();
    // The caret's paragraph has just been removed, so the caret is reset before anything uses it.
    reader->getInsertionPoint()->reset();
    RichXml::insertXml(*reader, xml, false, false);
    RichXml::appendXML(*reader, xml);
    // Loading a whole text leaves at least one paragraph, but inserting and appending do not
    // create one.
    EXPECT_EQ(reader->getParagraphCount(), 0);
}

} // namespace
