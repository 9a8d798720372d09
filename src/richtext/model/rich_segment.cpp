/*
 * Keeps a segment's paragraphs as clones, so later edits to the source do not reach them, and
 * redraws an editor from a timer's ticks. The timer holds its editor weakly: once that is gone,
 * ticks, starts and stops touch only the timer.
 */
#include "richtext/model/rich_segment.h"

#include "richtext/editor/rich_text_editor.h"
#include "richtext/model/rich_paragraph.h"

void RichSegment::addParagraph(const Ref<RichParagraph>& paragraph)
{
    items.push_back(paragraph->clone(false));
}

void RichSegment::addParagraph(const Ref<RichParagraph>& paragraph, qint64 start, qint64 end)
{
    addParagraph(paragraph->clone(start, end));
}

Ref<RichParagraph> RichSegment::getParagraph(qint64 index) const
{
    checkIndex(index, getNumberOfParagraphs());
    return items[std::size_t(index)];
}

void RichSegment::setParent(const Ref<RichTextEditor>& control)
{
    for (const auto& paragraph : items)
        paragraph->setParent(control);
}

RichUpdateTimer::RichUpdateTimer(const Ref<RichTextEditor>& control) : m_timer(kPeriod), m_parentControl(control)
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    // The handler holds this object's address, so the object has to stay where it was made.
    m_timer.Action.connect([this] { tick(); });
}

void RichUpdateTimer::tick()
{
    if (const auto control = m_parentControl.lock())
        control->updateDraw();
}

void RichUpdateTimer::start()
{
    // The mode changes before the update, during which isRunning() is therefore already true.
    m_timer.SetRunMode(Timer::RunModes::Multiple);
    if (const auto control = m_parentControl.lock())
        control->update(true, true);
}

void RichUpdateTimer::stop()
{
    m_timer.SetRunMode(Timer::RunModes::Off);
    if (const auto control = m_parentControl.lock())
        control->update(true, true);
}

bool RichUpdateTimer::isRunning() const
{
    return m_timer.RunMode() != Timer::RunModes::Off;
}
