// A rich-text document: its paragraphs, its named styles, its page and its caret. What stands here is what the runs,
// styles, positions and the XML format need of it; composition into pages, drawing and undo come with the rest of the
// document.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/event.h"
#include "platform/base/text.h"

#include <QColor>

class Picture;

#include <map>
#include <set>
#include <vector>

class RichDocument : public RichBase {
public:
    // An empty document: no paragraph yet, a letter page of 8.5 x 11 inches with margins of 1 inch.
    explicit RichDocument(const Ref<RichTextEditor>& control);
    ~RichDocument() override;

    // Paragraphs, counted from 0. Nil outside.
    Ref<RichParagraph> getParagraph(qint64 index) const;
    qint64 getParagraphCount() const { return qint64(paragraphs.size()); }
    void appendParagraph(const Ref<RichParagraph>& paragraph);
    void insertParagraph(qint64 index, const Ref<RichParagraph>& paragraph);
    void removeParagraph(qint64 index);
    void removeAllParagraphs();
    // Gives every paragraph its index again, after paragraphs were added or removed.
    void renumberParagraphs(qint64 from = 0);

    // Named styles. Character styles are found by id, paragraph styles by name.
    Ref<RichCharacterStyle> getCharacterStyle(qint64 id) const;
    void addCharacterStyle(const Ref<RichCharacterStyle>& style);
    Ref<RichParagraphStyle> getParagraphStyle(const QString& name) const;
    Ref<RichParagraphStyle> getParagraphStyleById(qint64 id) const;
    void addParagraphStyle(const Ref<RichParagraphStyle>& style);
    void removeAllStyles();

    // The selection: both ends unset while there is none.
    bool isSelected() const;
    // Copies of the two ends.
    void getSelectionRange(Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end) const;
    void setSelectionRange(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void clearSelection();
    Ref<RichInsertionPoint> getInsertionPoint() const { return insertionPoint; }

    // Brings the lines and pages up to date with the edits since the last time.
    void compose();
    // Pixels at the display scale: the height of the continuous page's paragraphs.
    double normalViewLength = 0;

    // --- What the paragraphs, lines and pages read of the page and the layout. Lengths are inches; a "Width" is
    // points (x 72), a page "Length" monitor pixels.
    double getMarginWidth() const { return docMargins.pageWidth - margins.left - margins.right; }
    double getMarginHeight() const { return docMargins.pageHeight - margins.top - margins.bottom; }
    double getTopMargin() const { return margins.top; }
    double getLeftMargin() const { return margins.left; }
    double getLeftMarginWidth() const { return margins.left * 72; }
    double getRightMarginWidth() const { return margins.right * 72; }
    double getPageWidth() const { return docMargins.pageWidth; }
    double getMonitorPixelsPerInch() const { return MonitorPixelsPerInch; }
    double getPageWidthLength() const { return docMargins.pageWidth * MonitorPixelsPerInch; }
    // The page's height in page view, the normal view's length in the others.
    qint64 getPageHeightLength() const;
    double MonitorPixelsPerInch = 72;
    double normalViewPageHeight = 11;

    // Records a paragraph to compose again; an index outside the list is ignored.
    void setDirtyParagraph(qint64 index);
    std::set<qint64> dirtyParagraphs;
    // Pages by number; nil outside.
    Ref<RichPage> getPage(qint64 index) const;
    qint64 getNumberOfPages() const { return qint64(pages.size()); }
    std::vector<Ref<RichPage>> pages;
    // The stops at the default interval and its multiples, each marked default.
    const std::vector<Ref<RichTabStop>>& getDefaultTabStops();
    double defaultTabInterval = 0.5;
    std::vector<Ref<RichTabStop>> defaultTabStops;
    // The picture that one page is drawn into, as large as the view.
    Ref<Picture> getClippingPage();
    Ref<Picture> clippingPage;
    QColor getPageBackgroundColor() const { return pageBackgroundColor; }
    // Ring 0 (next to the page) to 6 of the page's shadow.
    QColor getPageBorderColor(int ring) const;
    QColor pageBorderColor = QColor(128, 128, 128);
    bool showMarginGuides() const;
    void layOutContinuousPage();
    void composeDirtyParagraphs(RichPage& page);
    // Paragraphs came or went since the pages were laid out.
    bool layoutInvalid = true;
    // Moves the caret; a nil offset does nothing.
    void setInsertionPoint(const RichInsertionOffset* offset, bool recalculate);

    // Editing that the XML format needs.
    // A new paragraph at the end, in the default paragraph style, holding one empty run.
    Ref<RichParagraph> addNewParagraph();
    // Breaks `paragraph` at caret offset `offset`: what follows goes into a new paragraph right after it, which takes
    // its style, attributes and tab stops.
    Ref<RichParagraph> insertNewParagraph(const Ref<RichParagraph>& paragraph, qint64 offset);
    // Removes the selected characters and breaks, and leaves the caret where the selection began.
    void deleteSelected();
    void setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate);

    // Hooks of the XML format: an unknown child of "root" while the content is replaced, the end of that, and the
    // whole tree before it is written.
    Event<void(const XmlElement& element)> LoadXMLItem;
    Event<void()> EndXMLLoad;
    Event<void(XmlElement& root)> SaveXML;

    // Page geometry, in inches.
    RichUtilities::DisplayMargins margins{1, 1, 1, 1};
    RichUtilities::DocumentMargins docMargins{8.5, 11};
    RichUtilities::PrintMarginOffset printOffset;
    QColor pageBackgroundColor = Qt::white;
    // The four free values of the XML format's header.
    QString xmlCreator, xmlFileType, xmlFileVersion, xmlDocumentTag;

    std::vector<Ref<RichParagraph>> paragraphs;
    std::map<qint64, Ref<RichCharacterStyle>> characterStyles;
    TextMap<Ref<RichParagraphStyle>> paragraphStyles;
    Ref<RichParagraphStyle> defaultParagraphStyle;
    Ref<RichInsertionPoint> insertionPoint;
    Ref<RichInsertionOffset> selectStart, selectEnd;
};
