// A rich-text document: its paragraphs, its named styles, its page and its caret. It composes its paragraphs into
// lines and pages, turns points of the view into text positions and back, and offers the editing that the undo
// records restore through.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_paragraph_attributes.h"
#include "richtext/model/rich_tab_stop.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/event.h"
#include "platform/base/text.h"

#include <QColor>
#include <QStringList>

class Picture;

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Graphics;
class PrinterSetup;
class RichUpdateDataTimer;

class RichDocument : public RichBase {
public:
    // At which end of the selection the caret stands.
    enum class AnchorTag : qint64 { Left = 0, Right = 1, None = 2 };

    // An empty document: no paragraph yet, a letter page of 8.5 x 11 inches with margins of 1 inch.
    explicit RichDocument(const Ref<RichTextEditor>& control);
    ~RichDocument() override;

    // Copies of the paragraphs, with their ids, in a new document of `control`, numbered and marked to compose;
    // styles, page setup, caret and selection are those of a new document.
    Ref<RichDocument> clone(const Ref<RichTextEditor>& control) const;
    // Empties the document and lets go of all it holds; a second call finds nothing to do.
    void dispose();
    // 0 when both hold equal paragraphs, else -1; styles and page setup play no part.
    int operator_compare(const RichDocument* other) const;
    // Every paragraph's own check, then every page's; stops at the first fault by throwing.
    void audit() const override;
    // Every paragraph's dump, each followed by an empty line.
    QString dump() const;
    // Appends the whole document of another editor at the end.
    void appendEditor(const Ref<RichTextEditor>& other);

    // Paragraphs, counted from 0. Nil outside.
    Ref<RichParagraph> getParagraph(qint64 index) const;
    Ref<RichParagraph> getNextParagraph(qint64 index) const { return getParagraph(index + 1); }
    Ref<RichParagraph> getPreviousParagraph(qint64 index) const { return getParagraph(index - 1); }
    qint64 getNextAbsoluteIndex() const { return getParagraphCount(); }
    // The character offset at which the paragraph with that one's id starts; the document's length if none has.
    qint64 getParagraphStart(const RichParagraph& paragraph) const;
    // Gives paragraphs from `first` on their position as index; a negative start is out of bounds.
    void updateParagraphIndexes(qint64 first);
    void clearParagraphs();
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
    // The registries handed over whole.
    void setCharacterStyles(std::map<qint64, Ref<RichCharacterStyle>> styles) { characterStyles = std::move(styles); }
    void setParagraphStyles(TextMap<Ref<RichParagraphStyle>> styles) { paragraphStyles = std::move(styles); }
    void setParentControl(const Ref<RichTextEditor>& control) { setOwners(control, getDocument()); }
    // The first character style of that name, or nil.
    Ref<RichCharacterStyle> getCharacterStyle(const QString& name) const;
    bool hasCharacterStyle(const QString& name) const { return bool(getCharacterStyle(name)); }
    bool hasParagraphStyle(const QString& name) const { return paragraphStyles.count(name) > 0; }
    void clearCharacterStyles() { characterStyles.clear(); }
    void clearParagraphStyles() { paragraphStyles.clear(); }
    void setDefaultParagraphStyle(const Ref<RichParagraphStyle>& style) { defaultParagraphStyle = style; }
    // One default stop in position order, after any at the same place.
    void addDefaultTabStop(RichTabStop::TabStopType type, double position);
    // Stops at every multiple of the interval across the widest of the page and 200 of them; every paragraph
    // composes again. An interval of 0 or less leaves none.
    void addDefaultTabStops(RichTabStop::TabStopType type, double interval);
    void fillDefaultTabStops(RichTabStop::TabStopType type, double interval);

    // The selection: both ends unset while there is none.
    bool isSelected() const;
    // Copies of the two ends.
    void getSelectionRange(Ref<RichInsertionOffset>& start, Ref<RichInsertionOffset>& end) const;
    void setSelectionRange(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void clearSelection();
    Ref<RichInsertionPoint> getInsertionPoint() const { return insertionPoint; }

    // Brings the lines and pages up to date with the edits since the last time: in page view onto pages of the page
    // size, in the other views onto one endless page 0.
    void compose();
    // The other views: one endless page 0 with every paragraph whole.
    void composeNormalViewPages();
    // Composes the dirty paragraphs, then places every paragraph on pages again from page 0, whatever the view.
    void composePartial();
    void clearParagraphProxies();
    // After the editor's zoom changed: every paragraph composes again, and every item hears of it.
    void scale();
    void notifyChangeScale();
    // Page view from the first dirty paragraph on; `allPagesDirty` asks for everything from there to the end.
    void composePageViewPages();
    // Breaks the dirty paragraphs into lines: the range of their indexes, and whether a line count or height changed.
    void composeParagraphs(qint64& first, qint64& last, bool& changed);
    // Places paragraphs `first` to `last` (to the end with `toEnd`) on pages. Every line gets a place: a line taller
    // than the page stands alone on its page, and the next paragraph goes on from where the last part ends.
    void composePageProxies(qint64 first, qint64 last, bool toEnd);
    // Rebuilds the page objects from the parts, from `firstPage`; past `lastPage` only with `toEnd`.
    void composePagePages(qint64 firstPage, qint64 lastPage, bool toEnd);
    // An emptied page object for that number; a number past the end gives one new page at the end.
    Ref<RichPage> addNewPage(qint64 page);
    void clearPages();
    // Puts an empty paragraph in front of a first paragraph that starts a new page. Composition does not call it: a
    // paragraph slipped in there would move every position that the undo records hold, so page view simply starts
    // the first paragraph on the first page whatever it says.
    void checkFirstParagraph();
    double partHeight(const RichParagraph& paragraph, const RichParagraphProxy& part) const;
    bool allPagesDirty = false;
    bool composedInPageView = false;

    // --- Dirty tracking. The set is keyed by index, the paragraph's own flag is the authority.
    bool hasDirtyParagraphs() const { return !dirtyIndexes.empty(); }
    void clearDirtyParagraphs() { dirtyIndexes.clear(); }
    void setCleanParagraph(qint64 index) { dirtyIndexes.erase(index); }
    // The set again from the paragraphs' flags, after paragraphs came or went before marked ones.
    void scanForDirtyParagraphs();
    void markAllPagesDirty() { allPagesDirty = true; }
    void markAllParagraphsDirty();
    std::vector<qint64> getDirtyIndexes() const { return {dirtyIndexes.begin(), dirtyIndexes.end()}; }
    // The paragraphs of the pages in sight, and of `before` pages above and `after` below them.
    void markAllVisibleParagraphsDirty(qint64 before, qint64 after);
    // The paragraphs from the selection's first to its last, or the caret's.
    void markDirtySelectedParagraphs();
    void optimizeAllParagraphs();
    // The background pass over the paragraphs, one a tick.
    void startThreads();
    void restartUpdateData();
    void releaseThreads();
    std::unique_ptr<RichUpdateDataTimer> updateDataTimer;

    // --- Hit-testing, on the latest composition and drawing. Points are in pixels of the view.
    // The position under the point; above the text the start, below it the end; nil in a gap or without pages.
    Ref<RichInsertionOffset> findInsertionOffset(qint64 x, qint64 y) const;
    // Moves the caret to the point; false (and nothing moved) where findInsertionOffset gives nil.
    bool findInsertionPoint(qint64 x, qint64 y, bool& bias);
    // The position of the text under the point, or nil off the text.
    Ref<RichInsertionOffset> findCharacterOffset(qint64 x, qint64 y) const;
    // As findCharacterOffset, and nil right of the page.
    Ref<RichInsertionOffset> findXYOffset(qint64 x, qint64 y) const;
    // The offset of x on one line of the paragraph; past its end the paragraph's length + 1.
    qint64 findLineOffset(const RichParagraph& paragraph, qint64 x, qint64 line, double scale) const;
    qint64 findParagraphIndex(qint64 id) const;
    qint64 findParagraphOffset(qint64 id) const;
    qint64 findParagraphHeightOffset(qint64 id) const;
    // The page showing that position; `hint` (-1 for none) names the page to look around first.
    qint64 findParagraphPage(const RichParagraph& paragraph, qint64 offset, bool bias, qint64 hint) const;
    // The paragraph just before the first one with a part on the page, or 0.
    qint64 findStartParagraph(qint64 page) const;
    // The page at a height measured from the top of the first page; always 0 outside page view.
    qint64 findVisiblePage(qint64 y) const;
    qint64 getPageTop(qint64 page, double scale) const;
    qint64 getStartOfPageDistance(qint64 page) const;
    double getTotalPageLength() const;
    qint64 getLineCount() const;
    // The running character count of a position; paragraph ends add nothing.
    qint64 insertionPointToOffset(qint64 paragraph, qint64 offset) const;
    // The summed lengths of the first `count` paragraphs; more than there are is out of bounds.
    qint64 getParagraphStart(qint64 count) const;
    bool isOffsetBetweenLines(const RichInsertionOffset& position) const;
    // The paragraphs and lines that the selection covers, or the caret's line twice. A selection that ends at a
    // paragraph's start ends on the line before.
    void findSelectionLines(qint64& startParagraph, qint64& startLine, qint64& endParagraph, qint64& endLine) const;
    // A point of the view as a page and a point on it, in pixels at the display scale.
    void convertDisplayToPageCoordinates(qint64 x, qint64 y, qint64& page, qint64& px, qint64& py) const;
    qint64 getPageSpace() const { return pageSpace; }
    qint64 pageSpace = 10;

    // --- Page setup in inches; a change of the margins or the page makes every paragraph compose again.
    RichUtilities::DisplayMargins getDisplayMargins() const { return margins; }
    void setDisplayMargins(const RichUtilities::DisplayMargins& value);
    RichUtilities::DocumentMargins getDocumentMargins() const { return docMargins; }
    void setDocumentMargins(const RichUtilities::DocumentMargins& value);
    double getBottomMargin() const { return margins.bottom; }
    double getRightMargin() const { return margins.right; }
    double getTopMarginWidth() const { return margins.top * 72; }
    double getBottomMarginWidth() const { return margins.bottom * 72; }
    void setTopMargin(double inches) { margins.top = inches; }
    void setBottomMargin(double inches) { margins.bottom = inches; }
    void setLeftMargin(double inches) { margins.left = inches; }
    void setRightMargin(double inches) { margins.right = inches; }
    // All four, and every paragraph composes again.
    void setMargins(double left, double right, double top, double bottom);
    double getPageHeight() const { return docMargins.pageHeight; }
    void setPageWidth(double inches) { docMargins.pageWidth = inches; }
    void setPageHeight(double inches) { docMargins.pageHeight = inches; }
    void setPageSize(double width, double height);
    // The text column in whole inches, toward zero.
    qint64 getDocumentWidth() const { return qint64(getMarginWidth()); }
    void setPageSpace(qint64 pixels) { pageSpace = pixels; }
    void setNormalViewLength(double inches) { normalViewPageHeight = inches; }
    void setMonitorPixelsPerInch(qint64 resolution) { MonitorPixelsPerInch = double(resolution); }
    void setPageBackgroundColor(const QColor& color) { pageBackgroundColor = color; }

    // --- Drawing and printing. `x` is where the page's left edge goes, `y` the document's top (0 or below when
    // scrolled down), `height` the view's.
    void draw(Graphics& g, qint64 x, qint64 y, qint64 height);
    void drawNormalViewMode(Graphics& g, qint64 x, qint64 y);
    void drawPageViewMode(Graphics& g, qint64 x, qint64 y, qint64 height);
    bool isPageVisible(qint64 page, qint64 y, qint64 height) const;
    // Scrolls the view to the page's top through the vertical bar, as far as the bar reaches.
    void moveToPage(qint64 page);
    void blinkCaret(bool on);
    // What a print job offers to draw on, in printer dots: the printable area, and the paper's corner seen from it.
    struct PrintArea {
        qint64 width = 0, height = 0, pageLeft = 0, pageTop = 0, pageWidth = 0, pageHeight = 0, resolution = 72;
    };
    static PrintArea printAreaOf(const PrinterSetup& setup);
    // The job's pages onto `g`, one sheet each, laid out for the printable area; afterwards the page setup, the
    // scale and the updates are what they were.
    void print(Graphics& g, const PrintArea& area);
    // The area of the print run in progress, nil outside one.
    const PrintArea* getPrinterSetup() const { return printer ? &*printer : nullptr; }
    std::optional<PrintArea> printer;
    AnchorTag anchor = AnchorTag::None;
    // Raised by the editor while it inserts typed text.
    bool isTyping = false;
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
    // Inches: the length of the continuous page, as its last composition found it.
    double normalViewPageHeight = 0;

    // Records a paragraph to compose again; an index outside the list is ignored.
    void setDirtyParagraph(qint64 index);
    std::set<qint64> dirtyIndexes;
    // Pages by number; nil outside.
    Ref<RichPage> getPage(qint64 index) const;
    qint64 getNumberOfPages() const { return qint64(pages.size()); }
    std::vector<Ref<RichPage>> pages;
    // The stops at the default interval and its multiples, each marked default.
    const std::vector<Ref<RichTabStop>>& getDefaultTabStops();
    double defaultTabInterval = 0.5;
    std::vector<Ref<RichTabStop>> defaultTabStops;
    // The picture that one page is drawn into: in page view as large as the page (zoomed in, never out), in the
    // others as the view (larger when zoomed out). Made again only when that size changes.
    Ref<Picture> getClippingPage();
    void adjustClippingPage();
    Ref<Picture> clippingPage;
    QColor getPageBackgroundColor() const { return pageBackgroundColor; }
    // Ring 0 (next to the page, the darkest) to 6 of the page's shadow; another ring fails as out of bounds.
    QColor getPageBorderColor(qint64 ring) const;
    // The seven shades of the shadow from the colour around the pages.
    void computeBorderColors(const QColor& background);
    std::array<QColor, 7> borderColors;
    bool showMarginGuides() const;
    QColor getMarginGuideColor() const;
    void composeNormalPages();
    void composeDirtyParagraphs(RichPage& page);
    // Paragraphs came or went since the pages were laid out.
    bool layoutInvalid = true;
    // Moves the caret; a nil offset does nothing.
    void setInsertionPoint(const RichInsertionOffset* offset, bool recalculate);

    // Editing that the XML format needs.
    // A new paragraph at the end, in the default paragraph style, holding one empty run; marked to compose.
    Ref<RichParagraph> addNewParagraph();
    // The same right after `after` (at the end without one), in its paragraph style and attributes; the paragraphs
    // behind it move up by one.
    Ref<RichParagraph> addNewParagraph(const Ref<RichParagraph>& after);
    // Breaks `paragraph` at caret offset `offset`: what follows goes into a new paragraph right after it, which takes
    // its style, attributes and tab stops.
    Ref<RichParagraph> insertNewParagraph(const Ref<RichParagraph>& paragraph, qint64 offset);
    // Removes the selected characters and breaks, and leaves the caret where the selection began.
    void deleteSelected();
    void setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate);

    // --- Editing at the caret and over ranges, as the undo records replay it. Positions are caret positions.
    Ref<RichInsertionOffset> getInsertionOffset() const;
    // Drops the selection; the caret stays where it is, its remembered x too.
    void deselectAll();
    void selectSegment(const RichInsertionOffset& start, const RichInsertionOffset& end);
    // The range goes and the caret stands at its start; a range outside the document is cut to it.
    void deleteSegment(const RichInsertionOffset& start, const RichInsertionOffset& end);
    // The paragraph after `index` joins it and goes.
    void combineParagraphs(qint64 index);
    // Text at the caret, a CR breaking the paragraph; the caret ends behind it. Answers the characters inserted,
    // breaks counted as one.
    qint64 insertString(const QString& text);
    // An item at the caret in place of the selection; the caret then stands behind it. Nil inserts nothing.
    void insertObject(const Ref<RichObject>& item);
    // Removes the character before the caret (or after it with `forward`), or the break there, and answers what went:
    // a one-character run of the same style, the tab itself, or for a break an empty paragraph with the attributes
    // and tab stops of the paragraph that was joined away. Nil at the start (or end) of the document.
    Ref<RichBase> deleteCharacter(bool forward);
    // The empty runs that stood right before and right after the item the latest deleteCharacter removed (nil where
    // none stood): they hold the style of text typed next to a tab or an object, which the item alone does not.
    struct DeletedItemSurroundings {
        Ref<RichObject> item, before, after;
    };
    const DeletedItemSurroundings& lastDeletedSurroundings() const { return deletedSurroundings; }
    // Breaks the paragraph at the caret; the part after it starts a new page.
    void insertPageBreak();
    // The XML of a range, and XML inserted at the caret.
    QString getXML(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void insertXml(const QString& xml, bool singleParagraphAttributes, bool forceParagraphAttributes);
    // The position clamped into the document.
    Ref<RichInsertionOffset> clamped(const RichInsertionOffset& position) const;

    // --- The caret and the selection for the editor's commands and keys (rich_document_selection.cpp).
    // A new position of this document, negative values made 0, bias false.
    Ref<RichInsertionOffset> newInsertionOffset(qint64 paragraph, qint64 offset) const;
    Ref<RichInsertionOffset> newInsertionOffset(const RichInsertionOffset& position) const;
    void setInsertionPoint(const Ref<RichParagraph>& paragraph, qint64 offset, bool recalculate);
    // The caret hidden and unset, then at the document's start when there is a paragraph.
    void resetInsertionCaret();
    void setSelectionRange(qint64 startParagraph, qint64 startOffset, qint64 endParagraph, qint64 endOffset);
    // The selected characters; an empty paragraph inside counts one.
    qint64 getSelectionLength() const;
    // Inside the selection, both ends included.
    bool isPositionSelected(const RichInsertionOffset& position) const;
    // Everything selected; the caret stays. Nothing while the editor inhibits selections.
    void selectAll();
    void selectSegment(qint64 startParagraph, qint64 startOffset, qint64 endParagraph, qint64 endOffset);
    // The same range set anew, after a change of its attributes.
    void reselect();
    void getSelectedParagraphIndexes(qint64& first, qint64& last) const;
    std::vector<Ref<RichParagraph>> getSelectedParagraphs() const;
    // Which end of the selection the caret stands at: None without one, Left at or before its start, else Right.
    void setAnchor();
    // Grows or shrinks the selection by characters at the end that `anchor` names, starting one at the caret.
    void addToSelection(qint64 count);
    // The same by composed lines, at the caret's remembered x; a step past the fixed end turns the selection over.
    void addToSelectionByLine(qint64 count);
    // Sets the selection (or none) and puts the caret at the end that `anchor` names.
    void updateSelectionAndAnchor(bool selected, const RichInsertionOffset& start, const RichInsertionOffset& end);

    // --- Caret moves (rich_document_caret.cpp). None touches the selection, composes or draws.
    // That many characters on (or back); a paragraph break is one step. Onto a line start the caret leans forward.
    void moveInsertionPoint(qint64 count, bool recalculate);
    // That many composed lines down (or up), nearest to `x` (pixels at `scale`), keeping the remembered x.
    void moveInsertionPointByLine(qint64 count, qint64 x, double scale);
    void moveInsertionPointInCurrentLine(qint64 x, double scale);
    void moveToLine(const Ref<RichParagraph>& paragraph, qint64 line, qint64 x, double scale);
    void moveInsertionPointToBeginning(bool recalculate);
    void moveInsertionPointToEnd(bool recalculate);
    void moveInsertionPointToLineStart(bool recalculate);
    void moveInsertionPointToLineEnd(bool recalculate);
    void moveInsertionPointToParagraphStart(bool recalculate);
    void moveInsertionPointToParagraphEnd(bool recalculate);

    // --- Words and links (rich_document_text.cpp). Underscore and other dividers end a word, the apostrophe does
    // not, and a paragraph end always does.
    // From the caret: forward to after the next word (and the dividers behind it with `includeDividers`), or back to
    // its start. The caret does not move.
    Ref<RichInsertionOffset> findWordBoundaryAtInsertion(bool forward, bool includeDividers) const;
    // The word around the caret, only when the caret stands inside one (not at its start or end).
    bool findWordBoundaryAtInsertion(Ref<RichInsertionOffset>& wordStart, Ref<RichInsertionOffset>& wordEnd) const;
    // The word around the position, only when the position stands between two word characters.
    bool findWordBoundaryAtOffset(const RichInsertionOffset& position, Ref<RichInsertionOffset>& wordStart,
                                  Ref<RichInsertionOffset>& wordEnd) const;
    bool inSameWord(const RichInsertionOffset& a, const RichInsertionOffset& b) const;
    // The stretch of runs with the link at the position.
    bool findHyperLinkBoundaryAtOffset(const RichInsertionOffset& position, Ref<RichInsertionOffset>& linkStart,
                                       Ref<RichInsertionOffset>& linkEnd) const;

    // --- Reading (rich_document_text.cpp).
    // Paragraphs joined by CR, none after the last; tabs as tab characters, objects as spaces.
    QString getText() const;
    QString getText(const RichInsertionOffset& from, const RichInsertionOffset& to) const;
    // The character after the position in the text with objects (an object as NUL); empty at a paragraph's end.
    QString getCharacter(const RichInsertionOffset& position) const;
    // Characters, paragraph ends not counted.
    qint64 getLength() const;
    qint64 getWordCount() const;
    // Whether any paragraph holds anything.
    bool HasContent() const;
    // A copy of the item that holds the position.
    Ref<RichObject> getObjectAtOffset(const RichInsertionOffset& position) const;
    // The style run at the caret, or nil.
    Ref<RichStyleRun> getCurrentStyleRun() const;
    // Reads the selected text aloud through the desktop's speech; without a selection nothing is spoken.
    void Speak() const;

    // --- Inserting and deleting for the editor (rich_document_editing.cpp).
    // Text at the caret in the style (the run's own where nil), in place of the selection; CR, LF and CR LF break
    // paragraphs, tabs become tab items.
    void insertString(const QString& text, const Ref<RichCharacterStyle>& style);
    // A tab item at the position; the caret behind it.
    void insertTabCharacter(const RichInsertionOffset& position);
    // Copies of the range's paragraphs, the first and last cut to it.
    Ref<RichSegment> getSegment(const RichInsertionOffset& start, const RichInsertionOffset& end) const;
    // The segment's paragraphs at the caret, in place of the selection.
    void insertSegment(const Ref<RichSegment>& segment);
    // Makes the next text inserted at that offset take the style.
    void insertStyleAtInsertion(const Ref<RichParagraph>& paragraph, qint64 offset,
                                const Ref<RichCharacterStyle>& style);
    // Gives the run the character attributes of the run at the caret; nothing without a caret.
    void copyStyleAtInsertion(RichStyleRun& run) const;
    // The text cut at every separator, each separator a piece of its own and no piece empty.
    static QStringList splitString(const QString& text, const QString& separator);
    // The pieces of a text in order: each paragraph end (CR) and each tab alone, every run of other characters whole.
    static QStringList segmentString(const QString& text);
    // One empty paragraph on one page; the caret at its start; styles and page setup stay.
    void deleteAll();
    // The paragraph with that id goes.
    void deleteParagraph(qint64 id);
    // The caret's paragraph changes place with the next (or previous) one, is selected, and the caret goes to its
    // start; all pages compose again. Nothing at the document's end (or start).
    void moveParagraphForward();
    void moveParagraphBackward();
    // All paragraphs replaced by the lines of a plain text; the caret at the start.
    void setText(const QString& text);

    // --- Attributes over a range (rich_document_attributes.cpp): first paragraph from the start, whole paragraphs
    // between, last up to the end; then the range is set anew.
    void changeStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, qint64 code, bool on);
    void changePlainStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeBoldStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeItalicStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeUnderlineStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeStrikeThrough(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeSuperscript(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeSubscript(const RichInsertionOffset& start, const RichInsertionOffset& end, bool on);
    void changeBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end, const QColor& color);
    void changeTextColor(const RichInsertionOffset& start, const RichInsertionOffset& end, const QColor& color);
    void changeMark(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeMark(const RichInsertionOffset& start, const RichInsertionOffset& end, const QColor& color);
    // The document's spelling; the control's is ChangeOpacity.
    void changeOpacity(double opacity, const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeFont(const QString& name, const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeSize(qint64 size, const RichInsertionOffset& start, const RichInsertionOffset& end);
    void makeFontBigger(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void makeFontSmaller(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeCharacterSpacing(qint64 spacing, const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeCharacterStyle(const RichInsertionOffset& start, const RichInsertionOffset& end, qint64 styleId);
    void updateWithStyle(const RichInsertionOffset& start, const RichInsertionOffset& end,
                         const RichCharacterStyle& style);
    // The document's spelling; the control's is changeHyperLink.
    void ChangeHyperLink(const RichInsertionOffset& start, const RichInsertionOffset& end, const QString& link,
                         bool newWindow);
    void ChangeHyperLinkColor(const RichInsertionOffset& start, const RichInsertionOffset& end, const QColor& normal,
                              const QColor& rollover, const QColor& visited, const QColor& disabled,
                              bool underlineNormal, bool underlineRollover, bool underlineVisited,
                              bool underlineDisabled);
    void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle,
                      const RichInsertionOffset& start, const RichInsertionOffset& end);
    void removeHyperLink(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeToLowerCase(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeToUpperCase(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeToTitleCase(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeParagraphBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void changeParagraphBackgroundColor(const RichInsertionOffset& start, const RichInsertionOffset& end,
                                        const QColor& color);
    // Paragraph settings of the selected paragraphs, or the caret's.
    void setLineSpacing(double spacing);
    void setParagraphAlignment(Alignment_Type alignment);
    void setParagraphStyle(qint64 styleId);

    // --- The selection's attributes (rich_document_attributes.cpp). With `any`: true when some of it has the
    // attribute, else when all of it has; without a selection the typing style, else the run at the caret.
    bool selectionBold(bool any) const;
    bool selectionItalic(bool any) const;
    bool selectionUnderline(bool any) const;
    bool selectionStrikethrough(bool any) const;
    bool selectionSubscript(bool any) const;
    bool selectionSuperscript(bool any) const;
    // The value shared by all runs (or `probe` when one has it); empty or 0 when they differ.
    QString selectionFontName(const QString& probe) const;
    qint64 selectionFontSize(qint64 probe) const;
    qint64 selectionOpacity(qint64 probe) const;
    // Over every item with text, the typing style aside.
    bool selectionMarked(bool any) const;
    bool selectionShadow(QColor& color, double& offset, double& blur, double& opacity, double& angle, bool any) const;
    // The first run's value, `consistent` telling whether every run has it.
    QColor selectionFontColor(bool& consistent) const;
    QColor selectionBackgroundColor(bool& consistent) const;
    bool selectionIsBackgroundColorDefined(bool& consistent) const;
    // The link of the run at the caret, or of the selection's first run.
    QString selectionHyperLink(bool& newWindow) const;
    bool selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                 bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                 bool& underlineDisabled) const;
    // Over the selected paragraphs: the value they share (or `probe` when one has it), else 0.
    Alignment_Type selectionAlignment(Alignment_Type probe) const;
    double selectionLineSpacing(double probe) const;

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
    // The four free values of the XML format's header, read and written as they are.
    QString xmlCreator, xmlFileType, xmlFileVersion, xmlDocumentTag;
    QString getXMLCreator() const { return xmlCreator; }
    QString getXMLFileType() const { return xmlFileType; }
    QString getXMLFileVersion() const { return xmlFileVersion; }
    QString getXMLDocumentTag() const { return xmlDocumentTag; }
    void setXMLCreator(const QString& text) { xmlCreator = text; }
    void setXMLFileType(const QString& text) { xmlFileType = text; }
    void setXMLFileVersion(const QString& text) { xmlFileVersion = text; }
    void setXMLDocumentTag(const QString& text) { xmlDocumentTag = text; }

    std::vector<Ref<RichParagraph>> paragraphs;
    std::map<qint64, Ref<RichCharacterStyle>> characterStyles;
    TextMap<Ref<RichParagraphStyle>> paragraphStyles;
    Ref<RichParagraphStyle> defaultParagraphStyle;
    Ref<RichInsertionPoint> insertionPoint;
    Ref<RichInsertionOffset> selectStart, selectEnd;

private:
    DeletedItemSurroundings deletedSurroundings;
};
