// The caret of a document: its position, the per-page part of the paragraph it is drawn on, its horizontal place and
// its blink phase. Setting it clamps the position into the document, finds the part that shows it and, for the
// document's own caret, tells the editor when the position changed. Also the editor's blink timer.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_insertion_offset.h"

class RichInsertionPoint : public RichBase {
public:
    // Starts at (0, 0) leaning back. Only the document's own caret tracks changes.
    RichInsertionPoint(const Ref<RichTextEditor>& control, const Ref<RichDocument>& document, bool trackChanges);

    void calculateCaretOffset();
    void findProxy();
    bool getBias() const { return io->bias; }
    void setBias(bool value) { io->bias = value; }
    double getCaretOffset(bool recalculate);
    bool getCaretState() const { return caretState; }
    void setCaretState(bool value) { caretState = value; }
    Ref<RichParagraph> getCurrentParagraph() const;
    Ref<RichParagraphProxy> getCurrentProxyParagraph();
    qint64 getHeightToOffset();
    // A copy: changing it does not move the caret.
    Ref<RichInsertionOffset> getOffset() const { return io->clone(); }
    // Behind the paragraph's end mark: offset length + 1.
    bool isAtEndOfParagraph() const;
    void reset();

    // A nil position is the start of the document.
    void setInsertionPoint(const RichInsertionOffset* position, bool recalculate);
    // Nothing for a nil paragraph.
    void setInsertionPoint(const Ref<RichParagraph>& paragraph, qint64 offset, bool recalculate, bool bias);
    // `offset` counts from the part's first line, and the part is kept for the next search.
    void setInsertionPoint(const Ref<RichParagraphProxy>& part, qint64 offset, bool recalculate, bool bias);
    void setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate, bool bias);

    double caretOffset = 0;
    bool caretState = false;
    qint64 currentProxyParagraph = -1;
    Ref<RichInsertionOffset> io;
    Ref<RichInsertionOffset> previousInsertionOffset;
    bool setProxy = true;
    bool trackChanges = false;
};

// Shows the caret at once on start, keeps it through the first tick, then blinks every 333 ms.
class RichInsertionPointTimer {
public:
    static constexpr int kPeriod = 333;

    explicit RichInsertionPointTimer(const Ref<RichTextEditor>& control);

    void start();
    void stop();
    bool isRunning() const;
    void tick();

private:
    Timer m_timer;
    WeakRef<RichTextEditor> m_parentControl;
    bool m_state = false;
};
