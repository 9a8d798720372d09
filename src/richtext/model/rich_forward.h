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
