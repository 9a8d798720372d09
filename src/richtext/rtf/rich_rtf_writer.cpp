/*
 * Writes a rich-text document, or the span between two carets, as RTF bytes through an RTFWriter
 * made for that one call. Both ways in register the styles and the page first, then send the
 * paragraphs in document order and take the finished bytes last. A paragraph sends its attributes
 * and tab stops before its items; a run or a tab is a group that holds its look and then its text.
 * What differs between whole and partial output is decided by the two caret offsets that a
 * paragraph is written with.
 */
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_tab.h"
#include "richtext/model/rich_tab_stop.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/rtf/rtf_writer.h"

namespace {

// NotSet marks an alignment that has no case here; the caller then writes none.
qint64 rtfAlignment(Alignment_Type alignment)
{
    switch (alignment) {
    case Alignment_Type::Left: return RTFParagraphAttributes::Left;
    case Alignment_Type::Center: return RTFParagraphAttributes::Center;
    case Alignment_Type::Right: return RTFParagraphAttributes::Right;
    default: return RTFParagraphAttributes::NotSet;
    }
}

void writeShadow(RTFWriter& writer, const RichObject& item)
{
    // Colour, blur, offset and opacity go out only together with the shadow: values that remain on
    // an item whose shadow is off are dropped.
    const auto& decorations = item.decorations();
    if (!decorations.hasShadow)
        return;
    writer.setShadow();
    writer.setShadowColor(decorations.shadowColor);
    writer.setShadowBlur(decorations.shadowBlur);
    writer.setShadowOffset(decorations.shadowOffset);
    writer.setShadowOpacity(qint64(decorations.shadowOpacity));
}

// What every inline item has.
void writeObject(RTFWriter& writer, const RichObject& item)
{
    if (item.useBackgroundColor())
        writer.setBackgroundColor(item.getBackgroundColor());
    if (item.strikeThrough)
        writer.setStrikeThrough();
    if (item.underline)
        writer.setUnderline();
    // Black is not written: the reader sets a text colour only where the RTF names one, and
    // otherwise leaves the run's default.
    const QColor text = item.textColor;
    if (text.red() || text.green() || text.blue())
        writer.setForegroundColor(text);
    writeShadow(writer, item);
}

void writeRun(RTFWriter& writer, RichStyleRun& run, const QString& text)
{
    // Bold, italic and the like are only switched on here, never off. The group ends them, so that
    // they do not run on into the next item.
    writer.startGroup();
    // The run holds a style number, RTF output takes the name. Number 0, a run without a document
    // or a number the document does not know gives no style, and the run's own look is written all
    // the same.
    if (run.getCharacterStyle() != 0)
        if (const auto document = run.getDocument())
            if (const auto style = document->getCharacterStyle(run.getCharacterStyle()))
                writer.setCharacterStyle(style->getStyleName());
    writer.setFont(run.font());
    writer.setFontSize(run.fontSize());
    if (run.bold())
        writer.setBold();
    writer.setCharacterSpacing(run.characterSpacing());
    if (run.italic())
        writer.setItalic();
    // The font size of a script run is already reduced: from 12 the reader makes 7 (12 * 0.66 =
    // 7.92, cut). The script calls therefore get the original size, less any fraction.
    if (run.scriptLevel() < 0)
        writer.setSubscript(qint64(run.originalFontSize()));
    else if (run.scriptLevel() > 0)
        writer.setSuperscript(qint64(run.originalFontSize()));
    if (!run.decorations().HyperLink.isEmpty())
        writer.setHyperLink(run.decorations().HyperLink);
    writeObject(writer, run);
    writer.setText(text);
    writer.endGroup();
}

// The characters after caret offset `from` up to offset `to`, with the whole paragraph's attributes.
void writeParagraph(RTFWriter& writer, RichParagraph& paragraph, qint64 from, qint64 to)
{
    writer.newParagraph();
    if (paragraph.getPageBreak())
        writer.setPageBreak();
    const auto pa = paragraph.getParagraphAttributes();
    if (pa.paragraphStyle > 0)
        if (const auto document = paragraph.getDocument())
            if (const auto style = document->getParagraphStyleById(pa.paragraphStyle))
                writer.setParagraphStyle(style->getStyleName());
    const qint64 alignment = rtfAlignment(paragraph.getAlignment());
    if (alignment != RTFParagraphAttributes::NotSet)
        writer.setAlignment(alignment);
    // Spaces, margins and indent are held in inches, line spacing as a multiple of a single line:
    // the reader makes 1 inch of 1440 twips and 1.0 of a spacing of 240.
    writer.setBeforeSpace(pa.beforeSpace);
    writer.setAfterSpace(pa.afterSpace);
    writer.setLineSpacing(pa.lineSpacing);
    writer.setLeftMargin(pa.leftMargin);
    writer.setRightMargin(pa.rightMargin);
    writer.setFirstIndent(pa.firstIndent);
    // White, or no colour at all, is no background.
    const QColor background = paragraph.getBackgroundColor();
    if (background.alpha() != 0 && background.rgb() != QColor(Qt::white).rgb())
        writer.setParagraphBackgroundColor(background);
    // Only stops set by hand are written; the reader clears a paragraph's stops before it adds
    // those it finds.
    for (const auto& stop : paragraph.getTabStops())
        if (!stop->isDefault())
            writer.addTabStop(qint64(stop->GetTabLeader()), stop->getTabStop());
    const qint64 length = paragraph.getLength();
    const bool whole = from <= 0 && to >= length;
    // Also taken when no character of a filled paragraph is wanted, as when a selection ends at
    // offset 0 of its last paragraph.
    if ((length == 0 || from >= to) && paragraph.getItemCount() > 0) {
        // An empty paragraph keeps the look of its run, which sets its height.
        if (const auto run = paragraph.getItem(0).as<RichStyleRun>()) {
            writer.setFont(run->font());
            writer.setFontSize(run->fontSize());
            if (run->bold())
                writer.setBold();
            if (run->italic())
                writer.setItalic();
            if (run->strikeThrough)
                writer.setStrikeThrough();
            if (run->underline)
                writer.setUnderline();
            writeShadow(writer, *run);
            // The size that the paragraph shows, reduced as it is.
            if (run->scriptLevel() < 0)
                writer.setSubscript(run->fontSize());
            else if (run->scriptLevel() > 0)
                writer.setSuperscript(run->fontSize());
        }
    }
    qint64 before = 0;
    for (qint64 i = 0; i < paragraph.getItemCount(); ++i) {
        const auto item = paragraph.getItem(i);
        const qint64 itemLength = item->getLength();
        // The part of this item inside the span, counted from 1 within the item. With items of 5
        // and 4 characters, from 3 and to 7, the first gives 4 to 5 and the second 1 to 2.
        const qint64 first = std::max(before + 1, from + 1) - before;
        const qint64 last = std::min(before + itemLength, to) - before;
        before += itemLength;
        // An item outside the span has first above last, and so does an empty run (1 and 0). A
        // paragraph written whole keeps its empty runs.
        if (!whole && first > last)
            continue;
        if (const auto run = item.as<RichStyleRun>()) {
            writeRun(writer, *run, whole ? run->getText(false) : run->getText(first, last));
        } else if (item.as<RichTab>()) {
            writer.startGroup();
            writeObject(writer, *item);
            writer.setText(QStringLiteral("\t"));
            writer.endGroup();
        } else {
            writeObject(writer, *item);
        }
    }
}

// What belongs to the document as a whole.
void writeDocument(RTFWriter& writer, const RichDocument& document)
{
    for (const auto& [id, style] : document.characterStyles)
        if (style)
            writer.addCharacterStyle(RTFCharacterStyle(*style));
    for (const auto& [name, style] : document.paragraphStyles)
        if (style)
            writer.addParagraphStyle(RTFParagraphStyle(*style));
    writer.setInfoGroup(document.xmlCreator, document.xmlFileVersion);
    writer.setPageSize(document.docMargins.pageWidth, document.docMargins.pageHeight);
    writer.setDocumentMargins(document.margins.left, document.margins.right, document.margins.top,
                              document.margins.bottom);
}

} // namespace

namespace RichRtf {

QByteArray getRTF(RichDocument& document)
{
    RTFWriter writer;
    writeDocument(writer, document);
    for (const auto& paragraph : document.paragraphs)
        writeParagraph(writer, *paragraph, 0, paragraph->getLength());
    return writer.getRTF();
}

// From paragraph 1 offset 3 to paragraph 3 offset 2, paragraph 1 is written from 3 to its end,
// paragraph 2 whole and paragraph 3 up to 2. If the end lies past the last paragraph, that
// paragraph is written to its own end.
QByteArray getRTF(RichDocument& document, const RichInsertionOffset& start, const RichInsertionOffset& end)
{
    RTFWriter writer;
    writeDocument(writer, document);
    if (start.isSet() && end.isSet() && start.compare(&end) < 0) {
        const qint64 last = std::min(end.paragraph, document.getParagraphCount() - 1);
        for (qint64 index = std::max<qint64>(start.paragraph, 0); index <= last; ++index) {
            const auto paragraph = document.getParagraph(index);
            const qint64 from = index == start.paragraph ? start.offset : 0;
            const qint64 to = index == end.paragraph ? end.offset : paragraph->getLength();
            writeParagraph(writer, *paragraph, from, to);
        }
    }
    return writer.getRTF();
}

} // namespace RichRtf
