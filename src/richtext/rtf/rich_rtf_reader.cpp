#include "richtext/rtf/rich_rtf.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"

#include "platform/base/exception.h"

#include <algorithm>

namespace {

using RTFUtilities::boundedInches;
using RTFUtilities::kMaxFontSize;
using RTFUtilities::kMaxInches;

Alignment_Type alignmentOf(qint64 rtfAlignment)
{
    switch (rtfAlignment) {
    case RTFParagraphAttributes::Center: return Alignment_Type::Center;
    case RTFParagraphAttributes::Right: return Alignment_Type::Right;
    default: return Alignment_Type::Left;
    }
}

// What a tab shows of the look around it.
void copyObjectData(RichObject& item, const RTFStyleAttributes& style)
{
    item.underline = style.underline;
    item.strikeThrough = style.strikeThrough;
    if (style.useBackgroundColor)
        item.changeBackgroundColor(style.backgroundColor);
}

// Text of another look mostly differs in one of these, which take less to compare than the whole look.
bool differsAtOnce(const RTFStyleAttributes& one, const RTFStyleAttributes& other)
{
    return one.bold != other.bold || one.italic != other.italic || one.underline != other.underline ||
           one.fontSize != other.fontSize || one.useForegroundColor != other.useForegroundColor ||
           one.font.font.size() != other.font.font.size();
}

void copyStyleData(RichStyleRun& run, const RTFStyleAttributes& style, const QString& font)
{
    run.underline = style.underline;
    run.strikeThrough = style.strikeThrough;
    // The look in one step, which the runs of one look share; a new run has none of its own yet.
    RichRunLook look;
    look.bold = style.bold;
    look.italic = style.italic;
    look.characterSpacing = std::clamp<qint64>(style.characterSpacing, -1000, 1000);
    look.characterStyle = style.characterStyle;
    look.font = font;
    const qint64 size = std::clamp<qint64>(style.fontSize, 0, kMaxFontSize);
    look.originalFontSize = double(size);
    look.scriptLevel = style.scriptLevel;
    if (size > 0)
        look.fontSize = style.scriptLevel != 0 ? qint64(double(size) * 0.66) : size;
    run.setLook(look);
    // Most text has neither link nor shadow: its run keeps the shared defaults.
    const bool decorated = !style.hyperlink.isEmpty() || style.shadow || style.shadowBlur != 0 ||
                           style.shadowOffset != 0 || style.shadowOpacity != 0 || style.shadowColor.rgb() != 0xff000000;
    if (decorated) {
        auto decorations = run.decorations();
        decorations.HyperLink = style.hyperlink;
        decorations.hasShadow = style.shadow;
        decorations.shadowBlur = style.shadowBlur;
        decorations.shadowColor = style.shadowColor;
        decorations.shadowOffset = style.shadowOffset;
        decorations.shadowOpacity = double(style.shadowOpacity);
        run.setDecorations(decorations);
    }
    if (style.useForegroundColor)
        run.textColor = style.textColor;
    if (style.useBackgroundColor)
        run.changeBackgroundColor(style.backgroundColor);
}

} // namespace

RichRtfReader::RichRtfReader(const Ref<RichDocument>& document, bool useDocumentAttributes)
    : doc(document), useDocumentAttributes(useDocumentAttributes)
{
    currentParagraph = doc->getInsertionPoint()->getCurrentParagraph();
    m_pendingText.reserve(256);
}

RichRtfReader::~RichRtfReader() = default;

const QString& RichRtfReader::fontOf(const RTFStyleAttributes& style)
{
    // Text keeps its font for many runs: the name is checked once for each font that it changes to.
    const QString& name = style.font.font;
    if (name.isEmpty())
        return name;
    if (name.constData() != m_checkedFontName.constData() && name != m_checkedFontName) {
        m_checkedFontName = name;
        m_checkedFont = RichTextEditor::checkFontName(name);
    }
    return m_checkedFont;
}

Ref<RichStyleRun> RichRtfReader::makeRun(const QString& text, const RTFStyleAttributes& style)
{
    auto run = makeRef<RichStyleRun>(doc->getParentControl(), text, true, -1);
    copyStyleData(*run, style, fontOf(style));
    return run;
}

void RichRtfReader::addString(const QString& segment)
{
    bool lineEnds = false, tabs = false;
    for (const QChar c : segment) {
        lineEnds = lineEnds || c == u'\r' || c == u'\n';
        tabs = tabs || c == u'\t';
    }
    // A run holds no line ends, as in the document's own paragraphs; RTF ends a paragraph with its words.
    QString text = segment;
    if (lineEnds)
        text.removeIf([](QChar c) { return c == '\r' || c == '\n'; });
    if (text.isEmpty())
        return;
    // Text of the same look joins the last run, so that escaped characters do not give a run each. The run of a
    // text is made when the text ends, so that the pieces are put together once.
    if (!tabs && (!m_pendingText.isEmpty() || m_lastRun) && !differsAtOnce(m_lastStyle, oStyleAttributes) &&
        m_lastStyle == oStyleAttributes) {
        if (m_lastRun)
            m_lastRun->appendText(text);
        else
            m_pendingText.append(text);
        return;
    }
    flushText();
    if (text == QLatin1String("\t")) {
        // A tab word alone is a tab item; the paragraph needs no empty runs around it.
        auto tab = makeRef<RichTab>(doc->getParentControl(), true);
        copyObjectData(*tab, oStyleAttributes);
        items.push_back(tab);
        return;
    }
    m_lastStyle = oStyleAttributes;
    if (!tabs) {
        m_pendingText.append(text);
        return;
    }
    const auto pieces = makeRun(text, oStyleAttributes)->splitOnTabs();
    items.insert(items.end(), pieces.begin(), pieces.end());
    m_lastRun = items.back().as<RichStyleRun>().get();
}

void RichRtfReader::flushText()
{
    m_lastRun = nullptr;
    if (m_pendingText.isEmpty())
        return;
    // The buffer keeps its room for the next text; the run takes a copy of what it holds.
    items.push_back(makeRun(QString(m_pendingText.constData(), m_pendingText.size()), m_lastStyle));
    m_pendingText.truncate(0);
}

qint64 RichRtfReader::getInsertionLength() const
{
    qint64 length = 0;
    for (const auto& item : items)
        length += item->getLength();
    return length;
}

void RichRtfReader::createNewParagraph(bool atEnd)
{
    flushText();
    if (!currentParagraph)
        return;
    const auto point = doc->getInsertionPoint();
    // The caret as it stands is needed only to move it behind the last text read.
    const auto offset = atEnd ? point->getOffset() : Ref<RichInsertionOffset>();
    const qint64 lengthBefore = currentParagraph->getLength();
    const qint64 position = point->io->offset;
    // Where the text read ends, which the caret moves to when nothing more is read.
    qint64 at = position;
    if (!items.empty()) {
        // The empty run that an empty paragraph holds gives way to what is read.
        if (lengthBefore == 0)
            currentParagraph->clearItems(-1);
        currentParagraph->insertObjects(position, items);
        const qint64 length = getInsertionLength();
        at += length;
        if (atEnd)
            point->setInsertionPoint((*offset + length).get(), false);
    }
    items.clear();
    if (!firstParagraph || lengthBefore == 0 || position == 0)
        updateParagraphAttributes();
    firstParagraph = false;
    if (atEnd)
        return;
    currentParagraph = doc->insertNewParagraph(currentParagraph, at);
    doc->setInsertionPoint(currentParagraph->getAbsoluteIndex(), 0, false);
}

void RichRtfReader::updateParagraphAttributes()
{
    const RTFParagraphAttributes& pa = oParagraphAttributes;
    RichParagraph& paragraph = *currentParagraph;
    // All at once and marked for composing once: each setter would mark the paragraph again.
    auto attributes = paragraph.getParagraphAttributes();
    attributes.beforeSpace = boundedInches(double(qint64(pa.beforeSpace)) / 1440.0);
    attributes.afterSpace = boundedInches(double(qint64(pa.afterspace)) / 1440.0);
    const double lineSpacing = std::min(pa.lineSpacing / 240.0, 100.0);
    attributes.lineSpacing = lineSpacing <= 0 ? 1.0 : lineSpacing;
    attributes.firstIndent = boundedInches(pa.firstIndent);
    attributes.leftMargin = std::max(boundedInches(pa.leftMargin), 0.0);
    attributes.rightMargin = std::max(boundedInches(pa.rightMargin), 0.0);
    attributes.backgroundColor = pa.backgroundColor;
    attributes.alignment = alignmentOf(pa.alignment);
    attributes.pageBreak = pa.pageBreak;
    paragraph.setParagraphAttributes(attributes);
    paragraph.makeDirty();
    paragraph.clearTabStops();
    for (const QString& entry : pa.tabStops) {
        const qsizetype split = entry.indexOf(';');
        const qint64 leader = entry.left(split).toLongLong();
        const qint64 twips = split < 0 ? 0 : entry.mid(split + 1).toLongLong();
        paragraph.addTabStop(1, boundedInches(double(twips) / 1440.0),
                             leader >= 1 && leader <= 4 ? Tab_Leader_Type(leader) : Tab_Leader_Type::None);
    }
    paragraph.verifyAttibutes();
    paragraph.reset();
    updateStyleAttributes();
}

void RichRtfReader::updateStyleAttributes()
{
    if (currentParagraph->getLength() != 0)
        return;
    // An empty paragraph takes the look in force at its end, which sets its caret and line height.
    auto run = makeRun(QString(), oStyleAttributes);
    RichCharacterStyle style(doc->getParentControl(), *run);
    currentParagraph->updateWithStyle(style);
}

void RichRtfReader::addStyles()
{
    const auto control = doc->getParentControl();
    for (const RTFParagraphStyle& record : getParagraphStyles()) {
        auto style = makeRef<RichParagraphStyle>(control, record.getStyleName());
        record.copyAttributes(*style);
        doc->addParagraphStyle(style);
    }
    for (const RTFCharacterStyle& record : getCharacterStyles()) {
        auto style = makeRef<RichCharacterStyle>(control, record.getStyleName());
        record.copyCharacterAttributes(*style);
        style->setId(record.getStyleNumber());
        doc->addCharacterStyle(style);
    }
}

void RichRtfReader::EndOfParsing(const RTFDocumentAttributes& attributes)
{
    flushText();
    if (!items.empty()) {
        createNewParagraph(true);
    } else if (paragraphPending()) {
        // A last paragraph without text and without a break of its own still has its attributes and its look.
        oStyleAttributes = pendingParagraphLook();
        createNewParagraph(true);
    }
    addStyles();
    if (useDocumentAttributes) {
        const auto length = [](qint64 twips, double least) {
            return std::clamp(RTFUtilities::TWIPSToInches(twips), least, kMaxInches);
        };
        doc->margins.left = length(attributes.leftMargin, 0);
        doc->margins.right = length(attributes.rightMargin, 0);
        doc->margins.top = length(attributes.topMargin, 0);
        doc->margins.bottom = length(attributes.bottomMargin, 0);
        doc->docMargins.pageWidth = length(attributes.pageWidth, 1);
        doc->docMargins.pageHeight = length(attributes.pageHeight, 1);
        // Margins that leave no room for text fall back to an inch each.
        if (doc->margins.left + doc->margins.right >= doc->docMargins.pageWidth)
            doc->margins.left = doc->margins.right = std::min(1.0, doc->docMargins.pageWidth / 4);
        if (doc->margins.top + doc->margins.bottom >= doc->docMargins.pageHeight)
            doc->margins.top = doc->margins.bottom = std::min(1.0, doc->docMargins.pageHeight / 4);
    }
}

namespace RichRtf {

void setRTF(RichDocument& document, const QByteArray& rtf)
{
    const Ref<RichDocument> self = refTo(&document);
    // Reading needs a paragraph to read into.
    if (!document.getInsertionPoint()->getCurrentParagraph()) {
        if (document.getParagraphCount() == 0)
            document.addNewParagraph();
        document.setInsertionPoint(0, 0, false);
    }
    try {
        RichRtfReader reader(self, true);
        reader.parse(rtf);
        document.setInsertionPoint(0, 0, false);
    } catch (const RuntimeException&) {
        document.removeAllParagraphs();
        document.addNewParagraph();
        throw;
    }
}

bool insertRtfString(RichDocument& document, const QByteArray& rtf)
{
    if (rtf.isEmpty())
        return false;
    if (!document.getInsertionPoint()->getCurrentParagraph())
        return true;
    if (document.isSelected())
        document.deleteSelected();
    RichRtfReader reader(refTo(&document), false);
    reader.parse(rtf);
    return true;
}

} // namespace RichRtf
