// Paragraph copies that travel as one piece: a selection taken out of a document, or content going into one. Also the
// editor's redraw timer, which carries out the redraws and scrolls that other code only flagged.
#pragma once

#include "richtext/model/rich_forward.h"

#include "platform/base/timer.h"

#include <vector>

class RichSegment {
public:
    // Stores a copy that keeps the paragraph's id.
    void addParagraph(const Ref<RichParagraph>& paragraph);
    // A copy of the characters `start` to `end` (1-based, inclusive).
    void addParagraph(const Ref<RichParagraph>& paragraph, qint64 start, qint64 end);
    qint64 getNumberOfParagraphs() const { return qint64(items.size()); }
    // The stored copy itself; throws OutOfBoundsException.
    Ref<RichParagraph> getParagraph(qint64 index) const;
    // The copies move to another editor's document.
    void setParent(const Ref<RichTextEditor>& control);

    std::vector<Ref<RichParagraph>> items;
};

// Ticks every 55 ms while the editor has the focus; starting and stopping each force one compose and redraw.
class RichUpdateTimer {
public:
    static constexpr int kPeriod = 55;

    explicit RichUpdateTimer(const Ref<RichTextEditor>& control);

    void start();
    void stop();
    bool isRunning() const;
    void tick();

private:
    Timer m_timer;
    WeakRef<RichTextEditor> m_parentControl;
};
