// One page of a composed document: the paragraph parts on it, top to bottom. In normal view the document is one
// endless page 0 holding every paragraph, so the page keeps the heights of blocks of twenty-five parts to turn a
// vertical position into a part without walking them all.
#pragma once

#include "platform/base/ref.h"
#include "richtext/model/rich_base.h"

#include <vector>

class Graphics;
class Picture;
class RichDocument;
class RichInsertionOffset;
class RichInsertionPoint;
class RichParagraph;
class RichParagraphProxy;

class RichPage : public RichBase {
public:
    explicit RichPage(const Ref<RichTextEditor>& control);
    ~RichPage() override;

    // A part covering all of the paragraph's lines.
    void addParagraph(const Ref<RichParagraph>& paragraph, double composePosition);
    void addParagraph(const Ref<RichParagraphProxy>& proxy);
    void replaceParagraph(qint64 index, const Ref<RichParagraphProxy>& proxy);
    void clear() { m_paragraphs.clear(); }
    void removeProxy(qint64 proxyId);
    void removeParagraph(qint64 index);
    void setAbsolutePage(qint64 page) { m_absolutePage = page; }
    qint64 getAbsolutePage() const { return m_absolutePage; }

    Ref<RichParagraphProxy> getParagraph(qint64 index) const;
    qint64 getParagraphCount() const { return qint64(m_paragraphs.size()); }
    qint64 getPageLineCount() const;
    qint64 getFirstLineId() const;
    Ref<RichInsertionOffset> getBeginOffset() const;
    Ref<RichInsertionOffset> getEndOffset() const;
    void setInsertionPointToEnd(bool toEnd);
    bool isPointBeforeParagraphs(qint64 y) const;
    bool isPointAfterParagraphs(qint64 y) const;

    // Places every part vertically below the top margin; answers their summed height.
    double computePositions();
    qint64 findPositionSlot(qint64 y, double& top) const;
    // The part holding the height `y`, measured from the top of the first part.
    qint64 findParagraphIndex(qint64 y) const;
    qint64 findParagraphPosition(qint64 index) const;
    // The part under a point of the latest drawing, or nil.
    Ref<RichParagraphProxy> findParagraph(qint64 x, qint64 y, double scale, bool verticalOnly) const;
    qint64 lastDrawnIndex() const { return m_endParagraphNormalMode; }

    void markAllParagraphsDirty();
    void markVisibleNormalModeParagraphsDirty();
    void audit() const override;

    // Normal view: only the parts in sight, into the document's page picture, then onto `g`.
    void drawNormalViewMode(Graphics& g, RichDocument& doc, qint64 x, qint64 y, RichInsertionPoint* caret);
    // The whole page with its top-left corner at (x, y); when printing straight onto `g`.
    void drawPageViewMode(Graphics& g, RichDocument& doc, qint64 x, qint64 y, RichInsertionPoint* caret, bool printing,
                          double printScale);
    void drawPage(Graphics& g, const Ref<Picture>& picture, qint64 x, qint64 y, double scale);

private:
    double proxyHeight(qint64 index, bool withSpaceBefore) const;

    qint64 m_absolutePage = 0;
    qint64 m_endParagraphNormalMode = 0;
    std::vector<Ref<RichParagraphProxy>> m_paragraphs;
    std::vector<qint64> m_positions;
    qint64 m_startParagraphNormalMode = 0;
};
