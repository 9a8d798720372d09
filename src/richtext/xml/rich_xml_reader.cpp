/*
 * Reads the XML format into a document, either as its whole content through setXML() or at the
 * caret through insertXml(), which appendXML() uses with the caret at the very end. A full load
 * hands the root's sections to one handler each, in the order they stand, while an insertion takes
 * up nothing but "Paragraphs". Both ways meet in itemsOf(), which turns the children of a
 * paragraph element into runs and tabs. Paragraphs look up their style in the document, so in a
 * full load the style sections must come before them. Malformed structure is reported by
 * exceptions.
 */
#include "richtext/xml/rich_xml.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/formats/xml.h"
#include "platform/base/text.h"

namespace {

using namespace RichUtilities;

// Where the format places elements, anything else is malformed: a comment, an instruction, text.
const XmlElement& elementAt(const XmlElement& parent, qint64 index)
{
    const XmlElement& child = parent.child(index);
    if (!child.isElement())
        throw XmlException(QString("\"%1\" holds something that is no element.").arg(parent.name()));
    return child;
}

// The format holds elements only, at every depth.
void requireElementsOnly(const XmlElement& element)
{
    for (qint64 i = 0; i < element.childCount(); ++i)
        requireElementsOnly(elementAt(element, i));
}

// An element of another name gives nil, which itemsOf() leaves out. Unknown elements are thus
// skipped, whereas something that is no element makes the reading fail.
Ref<RichObject> itemFrom(const Ref<RichTextEditor>& control, const XmlElement& element)
{
    if (element.hasName("RichStyleRun"))
        return makeRef<RichStyleRun>(control, element, true);
    if (element.hasName("RichTab"))
        return makeRef<RichTab>(control, element, true);
    return nullptr;
}

std::vector<Ref<RichObject>> itemsOf(const Ref<RichTextEditor>& control, const XmlElement& element)
{
    std::vector<Ref<RichObject>> items;
    for (qint64 i = 0; i < element.childCount(); ++i)
        if (auto item = itemFrom(control, elementAt(element, i)))
            items.push_back(std::move(item));
    return items;
}

void xmlHandleVersion(RichDocument& document, const XmlElement& element)
{
    document.xmlCreator = element.GetAttribute("c");
    document.xmlFileType = element.GetAttribute("ft");
    document.xmlFileVersion = element.GetAttribute("fv");
    document.xmlDocumentTag = element.GetAttribute("dt");
}

void xmlHandleDocument(RichDocument& document, const XmlElement& element)
{
    document.margins.bottom = stringToNumber(element.GetAttribute("bm"));
    document.margins.left = stringToNumber(element.GetAttribute("lm"));
    document.margins.right = stringToNumber(element.GetAttribute("rm"));
    document.margins.top = stringToNumber(element.GetAttribute("tm"));
    document.docMargins.pageWidth = stringToNumber(element.GetAttribute("pw"));
    document.docMargins.pageHeight = stringToNumber(element.GetAttribute("ph"));
    document.pageBackgroundColor = stringToColor(element.GetAttribute("pbc"), Qt::white);
    document.readXMLTagData(element.GetAttribute("tg"));
}

// Every child from `first` on becomes a style of the document, and then gets its tag.
template <class Style>
void readStyles(RichDocument& document, const XmlElement& element, qint64 first,
                void (RichDocument::*add)(const Ref<Style>&))
{
    // The start index lets the paragraph styles leave out their first child, which is the default
    // style and not part of the list.
    for (qint64 i = first; i < element.childCount(); ++i) {
        const XmlElement& child = elementAt(element, i);
        auto style = makeRef<Style>(document.getParentControl(), child);
        (document.*add)(style);
        style->readXMLTagData(child.GetAttribute("tg"));
    }
}

// The first child is the default style, which no paragraph names and whose tag is not read.
void xmlHandleParagraphStyle(RichDocument& document, const XmlElement& element)
{
    document.paragraphStyles.clear();
    if (element.childCount() == 0)
        throw XmlException("\"ParagraphStyles\" holds no default paragraph style.");
    document.defaultParagraphStyle = makeRef<RichParagraphStyle>(document.getParentControl(), elementAt(element, 0));
    readStyles(document, element, 1, &RichDocument::addParagraphStyle);
}

void xmlHandleCharacterStyle(RichDocument& document, const XmlElement& element)
{
    document.characterStyles.clear();
    // Starts at 0, as there is no default among the character styles.
    readStyles(document, element, 0, &RichDocument::addCharacterStyle);
}

void xmlHandleAddParagraphs(RichDocument& document, const XmlElement& element)
{
    for (qint64 i = 0; i < element.childCount(); ++i) {
        const XmlElement& child = elementAt(element, i);
        // The paragraph joins the document before it is filled, because reading its attributes
        // looks up the style through the paragraph's document.
        RichXml::addXmlNode(*document.addNewParagraph(), child);
    }
}

// Joins the first paragraph to the caret's and splits at the running offset for each further one,
// which pushes the text behind the caret along. With the caret at 2 in "abcd", the paragraphs "X",
// "Y", "Z" give "abX", then "Y", then "Zcd".
void xmlHandleInsertParagraphs(RichDocument& document, const XmlElement& element, bool single, bool force)
{
    if (element.childCount() == 0)
        return;
    const auto caret = document.getInsertionPoint();
    Ref<RichParagraph> paragraph = caret->getCurrentParagraph();
    qint64 offset = caret->getOffset()->offset;
    // Decides whether the caret's paragraph takes the attributes of the first one read. Force
    // always does; a single paragraph goes by its flag; several do so only at offset 0. Without
    // force, three paragraphs inserted at offset 4 leave the attributes of the existing paragraph
    // alone.
    const bool takeAttributes = force || (element.childCount() > 1 ? offset == 0 : single);
    offset += RichXml::insertXmlNode(*paragraph, elementAt(element, 0), offset, takeAttributes);
    // The offset now lies behind the inserted items. The caret follows it in every round, so it
    // ends up behind the last insertion and in front of the text that was pushed along.
    document.setInsertionPoint(paragraph->getAbsoluteIndex(), offset, false);
    for (qint64 i = 1; i < element.childCount(); ++i) {
        const XmlElement& child = elementAt(element, i);
        paragraph = document.insertNewParagraph(paragraph, offset);
        // Further paragraphs are new, so they take their own attributes whatever the flags say.
        offset = RichXml::insertXmlNode(*paragraph, child, 0, true);
        document.setInsertionPoint(paragraph->getAbsoluteIndex(), offset, false);
    }
}

// Goes through the sections in the order they stand and does not sort them. A name not known here
// is passed to the document, not rejected.
void readRoot(RichDocument& document, const XmlElement& root)
{
    for (qint64 i = 0; i < root.childCount(); ++i) {
        const XmlElement& child = elementAt(root, i);
        if (child.hasName("version"))
            xmlHandleVersion(document, child);
        else if (child.hasName("RichDocument"))
            xmlHandleDocument(document, child);
        else if (child.hasName("ParagraphStyles"))
            xmlHandleParagraphStyle(document, child);
        else if (child.hasName("CharacterStyles"))
            xmlHandleCharacterStyle(document, child);
        else if (child.hasName("Paragraphs"))
            xmlHandleAddParagraphs(document, child);
        else
            document.LoadXMLItem(child);
    }
}

} // namespace

namespace RichXml {

void addXMLParagraphAttributes(RichParagraph& paragraph, const XmlAttributes& a)
{
    // Starts from the paragraph's present attributes, so that a field not set below keeps its
    // value.
    ParagraphAttributes pa = paragraph.getParagraphAttributes();
    pa.afterSpace = stringToNumber(a.value("as"));
    pa.beforeSpace = stringToNumber(a.value("bs"));
    pa.lineSpacing = stringToNumber(a.value("ls"));
    pa.leftMargin = stringToNumber(a.value("lm"));
    pa.rightMargin = stringToNumber(a.value("rm"));
    pa.firstIndent = stringToNumber(a.value("fi"));
    const auto document = paragraph.getDocument();
    const auto style = document ? document->getParagraphStyle(a.value("ps")) : nullptr;
    // A style name the document does not know becomes 0, so a paragraph from another document can
    // be read without its style.
    pa.paragraphStyle = style ? style->getId() : 0;
    pa.backgroundColor = stringToColor(a.value("bc"), Qt::white);
    pa.pageBreak = stringToBoolean(a.value("pb"));
    paragraph.setParagraphAttributes(pa);
    // Comes after setParagraphAttributes(), so that the alignment from the XML has the last word.
    paragraph.setAlignment(RichParagraph::GetAlignmentFromValue(qint64(stringToNumber(a.value("a")))));
    paragraph.makeDirty();
}

void addXMLTabstops(RichParagraph& paragraph, const QString& value)
{
    // Clears before looking at the text, so an empty list means no tab stops, not the old ones.
    paragraph.clearTabStops();
    // Splitting keeps empty parts, so a blank at either end would otherwise turn into an entry of
    // its own.
    const QString text = value.trimmed();
    if (text.isEmpty())
        return;
    for (const QString& entry : text.split(' ')) {
        const QStringList fields = entry.split(':');
        const auto field = [&](int index) { return index < fields.size() ? fields[index] : QString(); };
        const qint64 leader = qint64(stringToNumber(field(2)));
        const qint64 type = qint64(stringToNumber(field(0)));
        // Values out of range fall back instead of failing: a type other than 2 or 3 becomes 1, a
        // leader outside 1 to 4 becomes None. "2:120:3 7:200:9" gives type 2 at 120 with leader 3,
        // then type 1 at 200 without a leader.
        paragraph.addTabStop(type == 2 || type == 3 ? type : 1, stringToNumber(field(1)),
                             leader >= 1 && leader <= 4 ? Tab_Leader_Type(leader) : Tab_Leader_Type::None);
    }
}

void addXmlNode(RichParagraph& paragraph, const XmlElement& element)
{
    addXMLParagraphAttributes(paragraph, element.attributes());
    paragraph.readXMLTagData(element.GetAttribute("tg"));
    addXMLTabstops(paragraph, element.GetAttribute("ts"));
    // The items are built before the paragraph is emptied. If the element yields none, the empty
    // run stays and the paragraph is not left without an item.
    const auto items = itemsOf(paragraph.getParentControl(), element);
    // The empty run a new paragraph starts with would swallow the first run read, and with it its id and tag.
    if (paragraph.getLength() == 0 && !items.empty())
        paragraph.clearItems(-1);
    for (const auto& item : items) {
        // The builder's append drops an empty run once two items stand; one that was written stood beside a tab
        // and holds the style of text typed there, so it is kept.
        const auto run = item.as<RichStyleRun>();
        if (run && run->getLength() == 0 && paragraph.getItemCount() >= 2) {
            paragraph.addObjectFast(item);
            paragraph.makeDirty();
        } else {
            paragraph.addObject(item);
        }
    }
}

// The flag governs the attributes alone; the tag and the tab stops are taken from the element in
// either case.
qint64 insertXmlNode(RichParagraph& paragraph, const XmlElement& element, qint64 offset, bool applyAttributes)
{
    if (applyAttributes)
        addXMLParagraphAttributes(paragraph, element.attributes());
    // An empty paragraph gives up its empty run, so that the inserted items bring their own style
    // along.
    if (paragraph.getLength() == 0)
        paragraph.clearItems(-1);
    paragraph.readXMLTagData(element.GetAttribute("tg"));
    addXMLTabstops(paragraph, element.GetAttribute("ts"));
    const auto items = itemsOf(paragraph.getParentControl(), element);
    // Added up from the items before they are handed over, so the result does not depend on how
    // insertObjects() arranges them in the paragraph.
    qint64 inserted = 0;
    for (const auto& item : items)
        inserted += item->getLength();
    paragraph.insertObjects(offset, items);
    return inserted;
}

void setXML(RichDocument& document, const QString& xml)
{
    // The old content goes before parsing, so unlike insertXml() a failed load does not keep it.
    // Blank text is a valid way to empty the document.
    document.removeAllParagraphs();
    if (xml.trimmed().isEmpty()) {
        document.addNewParagraph();
        return;
    }
    try {
        const XmlElement root = XmlElement::parse(xml);
        // The writer puts the document's tag here; "RichDocument" may carry it as well.
        document.readXMLTagData(root.GetAttribute("tg"));
        readRoot(document, root);
        // The rest of the engine counts on a paragraph, which a text without any would not give.
        if (document.getParagraphCount() == 0)
            document.addNewParagraph();
        // Stands inside the try block, so that a failure while the load is being finished also
        // ends in the one empty paragraph.
        document.EndXMLLoad();
    } catch (...) {
        // The paragraphs read so far are dropped, as a half-read text must not stay behind; the
        // caller still gets the original exception.
        document.removeAllParagraphs();
        document.addNewParagraph();
        throw;
    }
    document.setInsertionPoint(0, 0, false);
}

void insertXml(RichDocument& document, const QString& xml, bool singleParagraphAttributes,
               bool forceParagraphAttributes)
{
    // Without text or a paragraph at the caret, nothing happens, and a selection stays as it is.
    if (xml.isEmpty() || !document.getInsertionPoint()->getCurrentParagraph())
        return;
    const XmlElement root = XmlElement::parse(xml);
    // Stands between parsing and deleting on purpose: both checks can throw, and up to here the
    // document has not been touched.
    requireElementsOnly(root);
    if (document.isSelected())
        document.deleteSelected();
    document.readXMLTagData(root.GetAttribute("tg"));
    // Styles, page size and margins in the text are passed over, so pasted content cannot change
    // those of the document.
    for (qint64 i = 0; i < root.childCount(); ++i) {
        const XmlElement& child = elementAt(root, i);
        if (child.hasName("Paragraphs"))
            xmlHandleInsertParagraphs(document, child, singleParagraphAttributes, forceParagraphAttributes);
    }
}

void appendXML(RichDocument& document, const QString& xml)
{
    const qint64 last = document.getParagraphCount() - 1;
    if (last < 0)
        return;
    // The caret goes to the end of the last paragraph, and insertXml() does the rest. With both
    // flags set, that paragraph takes the attributes of the first one appended, even if it already
    // holds text.
    document.setInsertionPoint(last, document.getParagraph(last)->getLength(), false);
    insertXml(document, xml, true, true);
}

} // namespace RichXml
