// Line numbers and the error line, which are drawn over the document and never belong to it, wrapping, the page width
// for sideways scrolling, and the font of all text.
#include "controls/fields/code/script_field.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "richtext/document/rich_document.h"
#include "richtext/model/rich_character_style.h"
#include "richtext/model/rich_insertion_offset.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"

#include <cmath>

namespace {

// Room for six digits, and the gaps around them.
const QString kWidestNumber = QStringLiteral("888888");
constexpr double kGutterPadding = 10;
constexpr double kGap = 5;

} // namespace

void RichScriptField::setupScratchGraphic()
{
    if (!m_scratchPicture)
        return;
    auto& g = m_scratchPicture->Graphics();
    g.SetFontName(DefaultFont);
    g.SetFontSize(double(DefaultFontSize));
}

Ref<RichParagraphStyle> RichScriptField::defaultParagraphStyle()
{
    auto style = makeRef<RichParagraphStyle>(refTo(this), QString());
    style->setFontName(DefaultFont);
    style->setFontSize(DefaultFontSize);
    return style;
}

void RichScriptField::showLineNumbers(bool show, bool force)
{
    if (!force && show == ShowLineNumbers)
        return;
    ShowLineNumbers = show;
    m_lineNumberWidth =
        show && m_scratchPicture ? qint64(m_scratchPicture->Graphics().TextWidth(kWidestNumber) + kGutterPadding) : 0;
    double base = 0;
    if (isPageViewMode() || isNormalViewMode())
        base = LeftMargin;
    else if (isEditViewMode() || isSingleViewMode())
        base = EditViewMargin;
    if (const auto doc = getDoc()) {
        doc->setLeftMargin(double(m_lineNumberWidth) / 72 + base);
        doc->markAllParagraphsDirty();
    }
    // The gutter takes from the page's width: the longest line's end must still be reached by scrolling.
    findWidth();
    update(true, true);
}

void RichScriptField::drawLine(RichParagraphProxy* proxy, RichLine* line, Graphics& g, qint64 left, qint64 right,
                               double y, bool printing, double scale)
{
    if (!proxy || !line)
        return;
    const auto paragraph = proxy->getParent();
    if (!paragraph)
        return;
    if (paragraph == m_errorLine.lock()) {
        // From the text column's left edge across the line, under its text.
        const double s = printing ? scale : getDisplayScale();
        const double from = double(left) - paragraph->getLeftMarginWidth() * s;
        const double to = printing ? double(right) : double(g.Width());
        g.SetDrawingColor(Error);
        g.FillRectangle(from, y, std::max(to - from, 0.0), line->getLineHeight(false, s));
    }
    if (!ShowLineNumbers)
        return;
    const auto type = line->getLineType();
    const double factor = printing ? scale : (IsHiDPT ? 2 : 1);
    m_lineNumberCache.push_back({qint64(y + line->getAscent(1.0) * factor), paragraph->getAbsoluteIndex() + 1,
                                 type == RichLine::Line_Type::FirstLine || type == RichLine::Line_Type::OnlyLine});
}

void RichScriptField::drawGutter(Graphics& g, bool printing, double scale)
{
    const auto doc = getDoc();
    if (ShowLineNumbers && !m_lineNumberCache.empty() && doc && m_scratchPicture) {
        const double lm = doc->getLeftMarginWidth();
        const double top = doc->getTopMarginWidth();
        const double w = double(m_lineNumberWidth);
        const double first = double(m_lineNumberCache.front().yPos);
        const double last = double(m_lineNumberCache.back().yPos);
        const double h = m_scratchPicture->Graphics().TextHeight();
        // Points of the page at scale 1, times the print scale or the screen's density: on a dense screen the
        // gutter is the same in points as on any other.
        const double factor = printing ? scale : (IsHiDPT ? 2 : 1);
        const double leftEdge = (lm - w - kGap) * factor;
        const double separator = (lm - 2 * kGap) * factor;
        const double gutterTop = (top - kGap) * factor;
        const double height = (last - first) + (h + 2 * kGap) * factor;
        const double numbersRight = separator - kGap * factor;
        const double fontSize = double(DefaultFontSize) * factor;
        g.SetDrawingColor(LineNumberBackground);
        g.FillRectangle(leftEdge, gutterTop, separator - leftEdge, height);
        g.SetDrawingColor(LineSeparator);
        g.DrawLine(separator, gutterTop, separator, gutterTop + height - 1);
        g.SetDrawingColor(LineNumberColor);
        g.SetFontName(DefaultFont);
        g.SetFontSize(fontSize);
        g.SetBold(false);
        g.SetItalic(false);
        for (const auto& entry : m_lineNumberCache) {
            const QString label = entry.firstLine ? QString::number(entry.number) : QStringLiteral(".");
            const double x = numbersRight - g.TextWidth(label);
            g.DrawText(label, std::trunc(x), double(entry.yPos));
        }
    }
    m_lineNumberCache.clear();
}

void RichScriptField::showErrorLine(qint64 index)
{
    const auto doc = getDoc();
    if (const auto marked = m_errorLine.lock())
        marked->makeDirty();
    m_errorLine.reset();
    if (const auto paragraph = doc ? doc->getParagraph(index) : Ref<RichParagraph>()) {
        m_errorLine = paragraph;
        paragraph->makeDirty();
    }
    update(true, true);
}

qint64 RichScriptField::getErrorLine() const
{
    const auto marked = m_errorLine.lock();
    const auto doc = getDoc();
    if (!marked || !doc)
        return -1;
    const qint64 index = marked->getAbsoluteIndex();
    return doc->getParagraph(index) == marked ? index : -1;
}

void RichScriptField::setSoftwrap(bool wrap, bool force)
{
    if (!force && wrap == Softwrap)
        return;
    Softwrap = wrap;
    const bool previous = setInhibitUpdates(true);
    if (wrap)
        setEditViewMode(EditViewMargin);
    else
        setSingleViewMode(EditViewMargin);
    showLineNumbers(ShowLineNumbers, true);
    HScrollbarAutoHide = !wrap;
    setInhibitUpdates(previous);
    updateFull();
}

void RichScriptField::findWidth()
{
    const auto doc = getDoc();
    if (Softwrap || !doc)
        return;
    double widest = 0;
    for (const auto& paragraph : doc->paragraphs)
        widest = std::max(widest, paragraph->getLeftMarginWidth() + paragraph->getSingleLineWidth());
    setPageWidthFor(widest);
}

void RichScriptField::widenForChangedLines()
{
    const auto doc = getDoc();
    if (Softwrap || !doc)
        return;
    refreshChangedLines();
    double widest = double(m_longestWidth);
    for (const qint64 index : doc->dirtyIndexes)
        if (const auto paragraph = doc->getParagraph(index))
            widest = std::max(widest, paragraph->getLeftMarginWidth() + paragraph->getSingleLineWidth());
    if (widest > double(m_longestWidth))
        setPageWidthFor(widest);
}

void RichScriptField::setPageWidthFor(double widest)
{
    // The longest line with the margins, and at least what the view shows: a script that fits has nothing to scroll
    // sideways.
    m_longestWidth = qint64(widest);
    const auto doc = getDoc();
    // The view holds the page and the space the editor leaves beside it.
    const double shown =
        double(std::max<qint64>(getDisplayWidth() - doc->getPageSpace(), 0)) / double(doc->getMonitorPixelsPerInch());
    const double width = std::max(widest / 72 + doc->getLeftMargin() + doc->getRightMargin(), shown);
    if (width == doc->getPageWidth())
        return;
    doc->setPageWidth(width);
    // A bar left for the width before would scroll code that fits, or not far enough.
    adjustScrollbarParameters();
}

namespace {

template <class Change>
void changeAll(RichScriptField& field, Change change)
{
    const auto doc = field.getDoc();
    Ref<RichInsertionOffset> start, end;
    const bool selected = doc->isSelected();
    if (selected)
        doc->getSelectionRange(start, end);
    else
        start = doc->getInsertionOffset();
    change();
    doc->setDefaultParagraphStyle(field.callDefaultParagraphStyle());
    const QString text = doc->getText();
    doc->deleteAll();
    doc->setText(text);
    doc->markAllParagraphsDirty();
    field.composeDirtyParagraphs();
    field.indentAllLines();
    if (selected)
        doc->selectSegment(*start, *end);
    else
        field.setInsertionPoint(*start, true);
    field.update(true, true);
}

} // namespace

void RichScriptField::changeFontAll(const QString& name)
{
    changeAll(*this, [&] {
        setDefaultFont(name.trimmed());
        setupScratchGraphic();
    });
    // Six digits in the new font: a gutter measured in the old one would cut them off, or stand too wide.
    if (ShowLineNumbers)
        showLineNumbers(true, true);
}

void RichScriptField::changeFontSizeAll(qint64 size)
{
    changeAll(*this, [&] {
        setDefaultFontSize(size);
        setupScratchGraphic();
    });
    if (ShowLineNumbers)
        showLineNumbers(true, true);
}

qint64 RichScriptField::fixedLeftWidth() const
{
    const auto doc = getDoc();
    return ShowLineNumbers && doc ? qint64(doc->getLeftMarginWidth() * getDisplayScale()) : 0;
}
