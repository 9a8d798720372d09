#include "richtext/model/rich_insertion_offset.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_line.h"
#include "richtext/model/rich_paragraph.h"

RichInsertionOffset::RichInsertionOffset(const Ref<RichDocument>& document) : bias(true), doc(document) {}

RichInsertionOffset::RichInsertionOffset(const Ref<RichDocument>& document, qint64 paragraph, qint64 offset, bool bias)
    : bias(bias), doc(document), offset(std::max<qint64>(offset, 0)), paragraph(std::max<qint64>(paragraph, 0))
{}

Ref<RichInsertionOffset> RichInsertionOffset::make(const Ref<RichDocument>& document, qint64 paragraph, qint64 offset,
                                                   bool bias)
{
    return makeRef<RichInsertionOffset>(document, paragraph, offset, bias);
}

Ref<RichDocument> RichInsertionOffset::getDocument() const
{
    return doc.lock();
}

qint64 RichInsertionOffset::paragraphLength(qint64 index) const
{
    return getDocument()->getParagraph(index)->getLength();
}

void RichInsertionOffset::checkOffset()
{
    const auto document = getDocument();
    const qint64 last = document->getParagraphCount() - 1;
    if (last < 0)
        return;
    if (paragraph > last) {
        paragraph = last;
        offset = paragraphLength(last);
        bias = false;
        return;
    }
    const qint64 length = paragraphLength(paragraph);
    if (length == 0) {
        offset = 0;
        bias = true;
    } else if (offset > length + 1) {
        offset = length + 1;
        bias = false;
    }
}

void RichInsertionOffset::clear()
{
    paragraph = -1;
    offset = -1;
    bias = false;
}

Ref<RichInsertionOffset> RichInsertionOffset::clone() const
{
    auto copy = make(getDocument(), paragraph, offset, bias);
    copy->parentControl = parentControl;
    return copy;
}

void RichInsertionOffset::copy(const RichInsertionOffset& other)
{
    paragraph = other.paragraph;
    offset = other.offset;
    bias = other.bias;
}

QString RichInsertionOffset::dump() const
{
    return QString("(%1, %2, %3)").arg(paragraph).arg(offset).arg(bias ? "True" : "False");
}

Ref<RichParagraph> RichInsertionOffset::getParagraph() const
{
    return getDocument()->getParagraph(paragraph);
}

bool RichInsertionOffset::isBeginningOfParagraph() const
{
    const qint64 length = getParagraph()->getLength();
    return length <= 0 ? bias : offset == 0;
}

bool RichInsertionOffset::isEndOfParagraph() const
{
    const qint64 length = getParagraph()->getLength();
    return length <= 0 ? !bias : offset >= length;
}

bool RichInsertionOffset::isEnd() const
{
    const auto document = getDocument();
    const qint64 last = document->getParagraphCount() - 1;
    return last >= 0 && paragraph == last && offset >= paragraphLength(last);
}

bool RichInsertionOffset::isBetweenLines() const
{
    bool atLineStart = false;
    return isBetweenLines(atLineStart);
}

bool RichInsertionOffset::isBetweenLines(bool& atLineStart) const
{
    const auto owner = getParagraph();
    // Looked up leaning back, so that a wrap is measured as the end of the line before it: a bias forward moves the
    // line on, but not the offset within it, which is still counted from the line before.
    qint64 line = 0, lineOffset = 0;
    owner->findLine(0, offset, false, line, lineOffset);
    atLineStart = lineOffset == 0;
    if (atLineStart)
        return true;
    const auto found = owner->getLine(line);
    if (!found || lineOffset != found->getLength())
        return false;
    atLineStart = bias && line < owner->getLineCount() - 1;
    return true;
}

void RichInsertionOffset::moveToBeginning()
{
    paragraph = 0;
    offset = 0;
    bias = true;
}

void RichInsertionOffset::moveToBeginningOfParagraph()
{
    offset = 0;
    bias = true;
}

void RichInsertionOffset::moveToEnd()
{
    const auto document = getDocument();
    const auto last = document->getParagraph(document->getParagraphCount() - 1);
    paragraph = last->getAbsoluteIndex();
    offset = last->getLength();
    bias = false;
}

void RichInsertionOffset::moveToEndOfParagraph()
{
    offset = getParagraph()->getLength();
    bias = false;
}

void RichInsertionOffset::moveToNextParagraph()
{
    if (paragraph + 1 < getDocument()->getParagraphCount()) {
        ++paragraph;
        offset = 0;
        bias = true;
    }
}

void RichInsertionOffset::moveToPreviousParagraph()
{
    if (paragraph - 1 >= 0) {
        offset = paragraphLength(paragraph - 1);
        --paragraph;
        bias = false;
    }
}

int RichInsertionOffset::compare(const RichInsertionOffset* other) const
{
    if (!other || paragraph < 0 || other->paragraph < 0)
        return -1;
    if (paragraph != other->paragraph)
        return paragraph > other->paragraph ? 1 : -1;
    if (offset != other->offset)
        return offset > other->offset ? 1 : -1;
    return 0;
}

void RichInsertionOffset::set(const RichInsertionOffset* other)
{
    if (!other) {
        paragraph = 0;
        offset = 0;
        bias = true;
    } else {
        copy(*other);
    }
    checkOffset();
}

void RichInsertionOffset::set(qint64 paragraphIndex, qint64 offsetInParagraph)
{
    paragraph = paragraphIndex;
    offset = std::max<qint64>(offsetInParagraph, 0);
    bias = offsetInParagraph < 1;
    checkOffset();
}

Ref<RichInsertionOffset> RichInsertionOffset::addToInsertionOffset(qint64 n) const
{
    const auto document = getDocument();
    if (!document || !document->getParagraph(paragraph))
        return nullptr;
    const qint64 count = document->getParagraphCount();
    qint64 resultParagraph = paragraph;
    qint64 resultOffset = offset + n;
    if (n >= 0) {
        qint64 length = paragraphLength(paragraph);
        if (resultOffset > length) {
            qint64 remaining = resultOffset - length - 1;
            resultParagraph = paragraph + 1;
            while (resultParagraph < count && remaining > (length = paragraphLength(resultParagraph))) {
                remaining -= length + 1;
                ++resultParagraph;
            }
            if (resultParagraph >= count) {
                resultParagraph = count - 1;
                resultOffset = paragraphLength(resultParagraph);
            } else {
                resultOffset = remaining;
            }
        }
    } else if (resultOffset < 0) {
        qint64 toGo = -resultOffset - 1;
        resultParagraph = paragraph - 1;
        while (resultParagraph >= 0 && toGo > paragraphLength(resultParagraph)) {
            toGo -= paragraphLength(resultParagraph) + 1;
            --resultParagraph;
        }
        if (resultParagraph < 0) {
            resultParagraph = 0;
            resultOffset = 0;
        } else {
            resultOffset = paragraphLength(resultParagraph) - toGo;
        }
    }
    auto result = makeRef<RichInsertionOffset>(document);
    result->parentControl = parentControl;
    result->set(resultParagraph, resultOffset);
    if (result->offset == 0)
        result->bias = true;
    return result;
}

qint64 RichInsertionOffset::findDistance(const RichInsertionOffset& other) const
{
    if (paragraph == other.paragraph)
        return offset - other.offset;
    const bool thisIsLater = paragraph > other.paragraph;
    const RichInsertionOffset& earlier = thisIsLater ? other : *this;
    const RichInsertionOffset& later = thisIsLater ? *this : other;
    qint64 sum = std::abs(earlier.offset - std::max<qint64>(paragraphLength(earlier.paragraph), 1));
    for (qint64 p = earlier.paragraph + 1; p < later.paragraph; ++p)
        sum += std::max<qint64>(paragraphLength(p), 1);
    sum += std::min(paragraphLength(later.paragraph), later.offset);
    return thisIsLater ? sum : -sum;
}

void RichInsertionOffset::setRelativeEndBias(RichInsertionOffset& start, RichInsertionOffset& end)
{
    if (start.offset == 0)
        start.bias = true;
    else if (const auto owner = start.getParagraph(); owner && start.offset == owner->getLength())
        start.bias = false;
    if (const auto owner = end.getParagraph(); owner && end.offset == owner->getLength())
        end.bias = false;
    else if (end.offset == 0)
        end.bias = true;
}
