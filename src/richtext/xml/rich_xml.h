// The engine's own XML format: a whole document, or a range of it, as one text that reads back equal. It never goes
// into a file: it carries clipboard and drag data, and the undo records keep removed or replaced content in it.
//
// The tree: "root" (the document's tag), then "version" (four free header texts), "RichDocument" (page size, margins
// and colour), "ParagraphStyles" (the default style first), "CharacterStyles" and "Paragraphs", whose "RichParagraph"
// elements hold "RichStyleRun" and "RichTab" elements. Names compare ignoring case; numbers use "." under any locale.
#pragma once

#include "richtext/model/rich_forward.h"

#include <QString>

namespace RichXml {

// Writing. The whole document also normalises its paragraphs and gives runs without a font or size the editor's.
QString getXML(RichDocument& document);
// The range from start to end, the first and last paragraph cut there; no paragraphs when start is not before end.
QString getXML(RichDocument& document, const RichInsertionOffset& start, const RichInsertionOffset& end);
// The paragraphs from index first to last, whole (also empty ones); none where an index is out of range.
QString getXML(RichDocument& document, qint64 firstParagraph, qint64 lastParagraph);
// The selection, and its ends through `start` and `end`; without one the caret twice and empty text.
QString getSelectedXML(RichDocument& document, Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end);
void getXML(RichParagraph& paragraph, XmlElement& element);

// Reading. Replaces the content; on failure the document keeps one empty paragraph and the error is thrown on.
void setXML(RichDocument& document, const QString& xml);
// Inserts the paragraphs at the caret: the first joins the caret's paragraph, which takes its attributes as the two
// flags say, and the text after the caret ends up behind the last. The text is parsed before the selection goes, so
// that malformed input changes nothing.
void insertXml(RichDocument& document, const QString& xml, bool singleParagraphAttributes,
               bool forceParagraphAttributes);
// At the end of the last paragraph.
void appendXML(RichDocument& document, const QString& xml);

// One paragraph element: into a new paragraph, or its items at a caret offset (the number of characters inserted).
void addXmlNode(RichParagraph& paragraph, const XmlElement& element);
qint64 insertXmlNode(RichParagraph& paragraph, const XmlElement& element, qint64 offset, bool applyAttributes);
void addXMLParagraphAttributes(RichParagraph& paragraph, const XmlAttributes& attributes);
// "type:position:leader" entries separated by single blanks; the paragraph's own stops are replaced.
void addXMLTabstops(RichParagraph& paragraph, const QString& text);

} // namespace RichXml
