/*
 * Turns a RichDocument into XML text, whole or in part. The three overloads that return a string
 * first let createXmlDocument build the root with the version, document and style sections, then
 * append a "Paragraphs" element and pass each chosen paragraph to the overload that writes a
 * single one. The document adds its tag data to the root last, and the tree becomes text. The
 * overloads differ in how they choose paragraphs: all of them, those between two caret positions,
 * or a range of indexes. getSelectedXML takes the caret positions from the selection and hands
 * them to the second.
 */
#include "richtext/xml/rich_xml.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_object.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_segment.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_tab_stop.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/formats/xml.h"

namespace {

using namespace RichUtilities;

void getXMLVersionAttributes(const RichDocument& document, XmlElement& element)
{
    element.SetAttribute("c", document.xmlCreator);
    element.SetAttribute("ft", document.xmlFileType);
    element.SetAttribute("fv", document.xmlFileVersion);
    element.SetAttribute("dt", document.xmlDocumentTag);
}

void getXMLDocumentAttributes(const RichDocument& document, XmlElement& element)
{
    element.SetAttribute("bm", numberToString(document.margins.bottom));
    element.SetAttribute("lm", numberToString(document.margins.left));
    element.SetAttribute("pbc", colorToString(document.pageBackgroundColor));
    element.SetAttribute("ph", numberToString(document.docMargins.pageHeight));
    element.SetAttribute("pw", numberToString(document.docMargins.pageWidth));
    element.SetAttribute("rm", numberToString(document.margins.right));
    element.SetAttribute("tm", numberToString(document.margins.top));
}

// Builds one style element apart from the tree and moves it into the container when it is
// complete. The style writes its own attributes first, then its tag data.
void writeStyle(const RichCharacterStyle& style, XmlElement& container, const char* name)
{
    XmlElement element(name);
    style.getXML(element);
    style.getXMLTagData(element);
    container.appendChild(std::move(element));
}

// "root" with every section but the paragraphs.
XmlElement createXmlDocument(const RichDocument& document)
{
    // Each section is filled before the next one is appended to the root, so a reference returned
    // by appendChild is not used after the root has gained another child. The callers keep to the
    // same order with "Paragraphs".
    XmlElement root("root");
    getXMLVersionAttributes(document, root.appendChild(XmlElement("version")));
    getXMLDocumentAttributes(document, root.appendChild(XmlElement("RichDocument")));
    XmlElement& paragraphStyles = root.appendChild(XmlElement("ParagraphStyles"));
    // The default paragraph style is written ahead of the named ones under the same element name,
    // so only its place as the first child sets it apart here. It must be set, as it is
    // dereferenced without a test.
    writeStyle(*document.defaultParagraphStyle, paragraphStyles, "RichParagraphStyle");
    for (const auto& [name, style] : document.paragraphStyles)
        writeStyle(*style, paragraphStyles, "RichParagraphStyle");
    XmlElement& characterStyles = root.appendChild(XmlElement("CharacterStyles"));
    for (const auto& [id, style] : document.characterStyles)
        writeStyle(*style, characterStyles, "RichCharacterStyle");
    return root;
}

bool isNotZero(double value)
{
    // True for a negative or positive value, false for 0, for -0.0 and also for NaN, which fails
    // both comparisons. The paragraph writer uses it to leave out attributes that would only say
    // zero.
    return value < 0 || value > 0;
}

// Copies of the paragraphs between two caret positions, the ends cut there.
RichSegment segmentBetween(RichDocument& document, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    RichSegment segment;
    // An unset end, equal positions or a start behind the end give an empty segment, so the caller
    // writes an empty "Paragraphs" element rather than failing.
    if (!start.isSet() || !end.isSet() || start.compare(&end) >= 0)
        return segment;
    const auto first = document.getParagraph(start.paragraph);
    const auto last = document.getParagraph(end.paragraph);
    if (!first || !last)
        return segment;
    if (first == last) {
        // A caret offset counts the characters before the caret, while addParagraph takes the
        // first and last character counted from 1. With the carets at 2 and 5, characters 3 to 5
        // are taken.
        segment.addParagraph(first, start.offset + 1, end.offset);
        return segment;
    }
    // Over several paragraphs the first is taken from behind the caret to its end, those between
    // are taken whole, and the last from character 1 to its caret. From paragraph 2 to paragraph
    // 5, the loop adds 3 and 4.
    segment.addParagraph(first, start.offset + 1, first->getLength());
    for (qint64 i = start.paragraph + 1; i < end.paragraph; ++i)
        segment.addParagraph(document.getParagraph(i));
    segment.addParagraph(last, 1, end.offset);
    return segment;
}

XmlElement& paragraphElement(XmlElement& paragraphs)
{
    return paragraphs.appendChild(XmlElement("RichParagraph"));
}

} // namespace

namespace RichXml {

// Writes one paragraph: its attributes, then its items in order, then its tag data. Margins,
// indents, spacing, page break and background are left out when they have no effect, whereas line
// spacing and alignment are written even when zero. The paragraph is not const because it is
// optimized first, which changes the object passed in.
void getXML(RichParagraph& paragraph, XmlElement& element)
{
    // Must come before the attributes and items are read, as it may change the items that the loop
    // below walks.
    paragraph.optimizeParagraph();
    const ParagraphAttributes pa = paragraph.getParagraphAttributes();
    if (isNotZero(pa.afterSpace))
        element.SetAttribute("as", numberToString(pa.afterSpace));
    if (isNotZero(pa.beforeSpace))
        element.SetAttribute("bs", numberToString(pa.beforeSpace));
    element.SetAttribute("ls", numberToString(pa.lineSpacing));
    element.SetAttribute("a", QString::number(qint64(pa.alignment)));
    if (isNotZero(pa.leftMargin))
        element.SetAttribute("lm", numberToString(pa.leftMargin));
    if (isNotZero(pa.rightMargin))
        element.SetAttribute("rm", numberToString(pa.rightMargin));
    // A colour that is transparent is no colour of the paragraph's own either.
    if (!isNoBackground(pa.backgroundColor) && pa.backgroundColor.alpha() != 0)
        element.SetAttribute("bc", colorToString(pa.backgroundColor));
    if (isNotZero(pa.firstIndent))
        element.SetAttribute("fi", numberToString(pa.firstIndent));
    if (pa.pageBreak)
        element.SetAttribute("pb", "True");
    // The style is written by name, looked up through the owning document. A paragraph without a
    // document, or with a style id the document does not know, gets no "ps" attribute.
    if (const auto document = paragraph.getDocument())
        if (const auto style = document->getParagraphStyleById(pa.paragraphStyle))
            element.SetAttribute("ps", style->getStyleName());
    // Only the paragraph's own stops are written: the document's defaults need not be gathered in for that.
    const auto stops = paragraph.getOwnTabStops();
    const auto document = paragraph.getDocument();
    // With default stops in the document, "ts" is written even if the paragraph has none of its
    // own, and is then an empty string. It is left out only when neither has any stops.
    if (!stops.empty() || (document && !document->getDefaultTabStops().empty())) {
        QStringList entries;
        for (const auto& stop : stops)
            if (!stop->isDefault())
                entries << QString("%1:%2:%3")
                               .arg(stop->getTabType())
                               .arg(numberToString(stop->getTabStop()))
                               .arg(qint64(stop->GetTabLeader()));
        // Stops are separated by spaces, and the type, position and leader within a stop by
        // colons.
        element.SetAttribute("ts", entries.join(' '));
    }
    for (qint64 i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        // A tab gets an element of its own here, filled with its base attributes only. Other items
        // append whatever they need to the paragraph's element themselves.
        if (item.as<RichTab>()) {
            XmlElement tab("RichTab");
            item->getBaseXML(tab);
            element.appendChild(std::move(tab));
        } else {
            item->getXML(element);
        }
    }
    paragraph.getXMLTagData(element);
}

QString getXML(RichDocument& document)
{
    XmlElement root = createXmlDocument(document);
    XmlElement& paragraphs = root.appendChild(XmlElement("Paragraphs"));
    for (const auto& paragraph : document.paragraphs)
        getXML(*paragraph, paragraphElement(paragraphs));
    document.getXMLTagData(root);
    // Comes after all sections are in place, so SaveXML gets the complete tree just before it
    // becomes text. The two partial exports do not call it.
    document.SaveXML(root);
    return root.toString(true);
}

QString getXML(RichDocument& document, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    XmlElement root = createXmlDocument(document);
    XmlElement& paragraphs = root.appendChild(XmlElement("Paragraphs"));
    const RichSegment segment = segmentBetween(document, start, end);
    for (const auto& paragraph : segment.items)
        getXML(*paragraph, paragraphElement(paragraphs));
    document.getXMLTagData(root);
    return root.toString(true);
}

QString getXML(RichDocument& document, qint64 firstParagraph, qint64 lastParagraph)
{
    XmlElement root = createXmlDocument(document);
    XmlElement& paragraphs = root.appendChild(XmlElement("Paragraphs"));
    RichSegment segment;
    // Both indexes count from 0 and are inclusive. If either lies outside the document nothing is
    // exported, not even the part that is in range; a first index above the last also gives no
    // paragraphs.
    if (firstParagraph >= 0 && lastParagraph < document.getParagraphCount())
        for (qint64 i = firstParagraph; i <= lastParagraph; ++i)
            segment.addParagraph(document.getParagraph(i));
    for (const auto& paragraph : segment.items)
        getXML(*paragraph, paragraphElement(paragraphs));
    document.getXMLTagData(root);
    return root.toString(true);
}

// Fills start and end in both cases. With a selection they are its range and the XML of that range
// is returned; without one both are set to the caret's offset, an empty range, and the string is
// null.
QString getSelectedXML(RichDocument& document, Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end)
{
    if (document.isSelected()) {
        document.getSelectionRange(start, end);
        return getXML(document, *start, *end);
    }
    start = document.getInsertionPoint()->getOffset();
    end = document.getInsertionPoint()->getOffset();
    return {};
}

} // namespace RichXml
