#include "richtext/model/rich_insertion_point.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_paragraph_proxy.h"

RichInsertionPoint::RichInsertionPoint(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document,
                                       bool trackChanges)
    : RichBase(control, document), io(RichInsertionOffset::make(document, 0, 0, false)),
      previousInsertionOffset(io->clone()), trackChanges(trackChanges)
{}

void RichInsertionPoint::calculateCaretOffset()
{
    caretOffset = 0;
    if (const auto paragraph = getCurrentParagraph()) {
        double x = 0, y = 0, ascent = 0, descent = 0;
        paragraph->getInsertionPoint(0, *this, x, y, ascent, descent);
        caretOffset = x;
    }
}

void RichInsertionPoint::findProxy()
{
    if (currentProxyParagraph != -1 && !setProxy) {
        setProxy = true;
        return;
    }
    const auto document = getDocument();
    const auto paragraph = document ? document->getParagraph(io->paragraph) : nullptr;
    if (!paragraph)
        return;
    const qint64 count = paragraph->getProxyItemCount();
    if (count == 1) {
        currentProxyParagraph = paragraph->getProxyItem(0)->getProxyId();
        return;
    }
    qint64 line = 0, lineOffset = 0;
    paragraph->findLine(0, io->offset, io->bias, line, lineOffset);
    for (qint64 i = 0; i < count; ++i) {
        const auto part = paragraph->getProxyItem(i);
        qint64 first = 0, last = 0;
        part->getStartAndEndLines(first, last);
        if (first <= line && line <= last) {
            currentProxyParagraph = part->getProxyId();
            return;
        }
    }
}

double RichInsertionPoint::getCaretOffset(bool recalculate)
{
    if (recalculate)
        calculateCaretOffset();
    return caretOffset;
}

Ref<RichParagraph> RichInsertionPoint::getCurrentParagraph() const
{
    const auto document = getDocument();
    return io->isSet() && document ? document->getParagraph(io->paragraph) : nullptr;
}

Ref<RichParagraphProxy> RichInsertionPoint::getCurrentProxyParagraph()
{
    if (currentProxyParagraph < 0)
        return nullptr;
    const auto paragraph = getCurrentParagraph();
    if (auto part = paragraph->getProxyById(currentProxyParagraph))
        return part;
    getDocument()->compose();
    findProxy();
    return getCurrentParagraph()->getProxyById(currentProxyParagraph);
}

qint64 RichInsertionPoint::getHeightToOffset()
{
    if (currentProxyParagraph == -1)
        return 0;
    const auto part = getCurrentProxyParagraph();
    return qint64(part->findLineHeightToOffset(io->offset, false, getParentControl()->getDisplayScale()));
}

bool RichInsertionPoint::isAtEndOfParagraph() const
{
    const auto paragraph = getCurrentParagraph();
    return paragraph && io->offset == paragraph->getLength() + 1;
}

void RichInsertionPoint::reset()
{
    caretState = false;
    io->clear();
    caretOffset = 0;
    currentProxyParagraph = -1;
}

void RichInsertionPoint::setInsertionPoint(const RichInsertionOffset* position, bool recalculate)
{
    if (!position)
        setInsertionPoint(qint64(0), 0, recalculate, true);
    else
        setInsertionPoint(position->paragraph, position->offset, recalculate, position->bias);
}

void RichInsertionPoint::setInsertionPoint(const Ref<RichParagraph>& paragraph, qint64 offset, bool recalculate,
                                           bool bias)
{
    if (paragraph)
        setInsertionPoint(paragraph->getAbsoluteIndex(), offset, recalculate, bias);
}

void RichInsertionPoint::setInsertionPoint(const Ref<RichParagraphProxy>& part, qint64 offset, bool recalculate,
                                           bool bias)
{
    currentProxyParagraph = part->getProxyId();
    const auto paragraph = part->getParent();
    const qint64 base = paragraph->getLineLength(0, part->getLineStart() - 1);
    setProxy = false;
    setInsertionPoint(paragraph->getAbsoluteIndex(), offset + base, recalculate, bias);
}

void RichInsertionPoint::setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate, bool bias)
{
    if (io->isSet() && paragraph == previousInsertionOffset->paragraph && offset == previousInsertionOffset->offset &&
        bias == previousInsertionOffset->bias) {
        if (recalculate)
            calculateCaretOffset();
        return;
    }
    const auto document = getDocument();
    const qint64 count = document->getParagraphCount();
    if (paragraph < 0) {
        paragraph = 0;
        offset = 0;
        bias = true;
    } else if (paragraph >= count) {
        paragraph = std::max<qint64>(count - 1, 0);
        // A document without paragraphs fails here, with a nil paragraph 0.
        offset = document->getParagraph(paragraph).operator->()->getLength();
        bias = false;
    }
    offset = std::max<qint64>(offset, 0);
    if (paragraph == 0 && offset == 0)
        bias = true;
    io->set(paragraph, offset);
    io->bias = bias;
    findProxy();
    if (recalculate)
        calculateCaretOffset();
    if (trackChanges && (!previousInsertionOffset || previousInsertionOffset->compare(io.get()) != 0))
        getParentControl()->callInsertionPointChangedEvent(previousInsertionOffset, io);
    previousInsertionOffset = io->clone();
}

RichInsertionPointTimer::RichInsertionPointTimer(const Ref<RichTextEditor>& control)
    : m_timer(kPeriod), m_parentControl(control)
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    m_timer.Action.connect([this] { tick(); });
}

void RichInsertionPointTimer::tick()
{
    if (const auto control = m_parentControl.lock())
        control->blinkCaret(m_state);
    m_state = !m_state;
}

void RichInsertionPointTimer::start()
{
    m_timer.SetRunMode(Timer::RunModes::Multiple);
    if (const auto control = m_parentControl.lock())
        control->blinkCaret(true);
    m_state = true;
}

void RichInsertionPointTimer::stop()
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    if (const auto control = m_parentControl.lock())
        control->blinkCaret(false);
    m_state = false;
}

bool RichInsertionPointTimer::isRunning() const
{
    return m_timer.RunMode() != Timer::RunModes::Off;
}
