/*
 * Turns RTF or XML into plain text by loading it into a temporary document and joining the text of
 * its paragraphs; the two public functions differ only in the loader they hand to one shared
 * template.
 */
#include "richtext/rtf/rich_text_converters.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/xml/rich_xml.h"

#include <QStringList>

namespace {

// A document of its own for each conversion, which holds one empty paragraph before it reads.
template <class Load>
QString convert(Load load)
{
    auto editor = makeRef<RichTextEditor>();
    auto document = makeRef<RichDocument>(editor);
    editor->setDoc(document);
    document->addNewParagraph();
    document->setInsertionPoint(0, 0, false);
    load(*document);
    QStringList lines;
    for (const auto& paragraph : document->paragraphs)
        lines.push_back(paragraph->getText(false));
    editor->setDoc(nullptr);
    // The CR stands only between entries: paragraphs "a" and "b" give three characters, a single
    // paragraph "a" gives one.
    return lines.join(QChar(13));
}

} // namespace

namespace RichUtilities {

QString convertRTFToText(const QByteArray& rtf)
{
    return convert([&](RichDocument& document) { RichRtf::setRTF(document, rtf); });
}

QString convertXMLToText(const QString& xml)
{
    return convert([&](RichDocument& document) { RichXml::setXML(document, xml); });
}

} // namespace RichUtilities
