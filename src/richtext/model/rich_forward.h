// The classes of the rich-text engine, declared for headers that only pass them on.
#pragma once

#include "platform/base/ref.h"

class RichBase;
class RichCharacterStyle;
class RichDocument;
class RichInsertionOffset;
class RichInsertionPoint;
class RichLine;
class RichMarker;
class RichObject;
class RichPage;
class RichParagraph;
class RichParagraphProxy;
class RichParagraphStyle;
class RichSegment;
class RichStyleRun;
class RichTab;
class RichTabStop;
class RichTextEditor;
class XmlElement;
class XmlAttributes;
class Graphics;

// What the RTF reader hands a run or a style while it builds a document; declared by the reader.
class RTFStyleAttributes;
class RTFCharacterStyle;
class RTFParagraphStyle;
