// The part of a paragraph that lies on one page: its lines `lineStart` to `lineEnd`, the page, and where the part
// was last drawn, which the hit tests read. In normal view every paragraph has one part on page 0.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_utilities.h"

class Graphics;
class RichInsertionPoint;
class RichPage;
class RichParagraph;

class RichParagraphProxy : public RichBase {
public:
    // A negative page leaves page 0. A `lineEnd` of -1 stands for the paragraph's last line.
    RichParagraphProxy(const Ref<RichTextEditor>& control, const Ref<RichParagraph>& paragraph, qint64 page,
                       qint64 lineStart, qint64 lineEnd, double composePosition);

    // Leaves the paragraph's list and the page's.
    void clear();
    void audit() const override;
    bool isConsistent() const;

    // Floored; at scale 1 measured once for the proxy's life.
    double getHeight(bool withSpaceBefore, double scale);
    // The height of the part's lines down to the one holding the character after paragraph offset `count`.
    double findLineHeightToOffset(qint64 count, bool beforeLine, double scale) const;
    // The paragraph offset under a point of the latest drawing; `bias` tells a line's start from the end before.
    qint64 findOffset(qint64 x, qint64 y, qint64 firstLine, qint64 lastLine, bool& bias) const;
    bool isPointAfterParagraph(bool withSpaceBefore, qint64 y) const;
    bool isPointBeforeParagraph(qint64 y) const { return y < m_yPos; }
    bool isPointInParagraph(bool withSpaceBefore, qint64 x, qint64 y, bool verticalOnly, double scale) const;
    bool isFirstParagraphOnPage() const;
    bool isLastParagraphOnPage() const;

    qint64 getLineCount() const { return m_lineEnd - m_lineStart + 1; }
    qint64 getLineStart() const { return m_lineStart; }
    qint64 getLineEnd() const { return m_lineEnd; }
    void getStartAndEndLines(qint64& first, qint64& last) const;
    qint64 getPage() const { return m_page; }
    qint64 getAbsolutePage() const { return m_page; }
    void setPage(const RichPage& page);
    double getComposePosition() const { return m_composePosition; }
    double getYPosition() const { return m_yPos; }
    double getXPosition() const { return m_xPos; }
    qint64 getParagraphStart() const { return qint64(m_yPos); }
    void setXPosition(double x) { m_xPos = x; }
    void setYPosition(double y) { m_yPos = y; }
    Ref<RichParagraph> getParent() const { return m_parent.lock(); }
    qint64 getParentId() const;
    qint64 getProxyId() const { return m_id; }
    bool drawsBeforeSpace() const { return m_drawBeforeSpace; }

    // Draw the part's background, lines and, where it stands here, the caret; answer the height taken.
    qint64 drawNormalView(Graphics& g, bool drawBeforeSpace, double y, RichInsertionPoint* caret);
    qint64 drawPageView(Graphics& g, bool drawBeforeSpace, double y, RichInsertionPoint* caret, bool printing,
                        double scale);

private:
    double linesHeight(bool withSpaceBefore, double scale) const;
    qint64 drawLines(Graphics& g, double y, bool printing, double scale, RichInsertionPoint* caret);
    void drawBackground(Graphics& g, qint64 x, qint64 y, bool printing, double scale);
    void drawInsertionPoint(Graphics& g, double x, double y, double rightEdge, RichInsertionPoint* caret);
    Ref<RichPage> page() const;

    double m_composePosition;
    bool m_drawBeforeSpace = false;
    RichUtilities::DoubleCache m_heightCache;
    qint64 m_id;
    qint64 m_lineEnd;
    qint64 m_lineStart;
    qint64 m_page = 0;
    WeakRef<RichParagraph> m_parent;
    double m_xPos = 0;
    double m_yPos = 0;
};
