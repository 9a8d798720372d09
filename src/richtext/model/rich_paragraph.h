// One paragraph of a rich-text document: its inline items (style runs, tabs, markers), its attributes and tab
// stops, the lines it is composed into and its parts on pages.
//
// Three ways of counting meet here. A character position is 1-based and names one character; an item covers its
// start to its end position inclusive, so an empty item ends one before it starts. An offset within an item is
// 1-based. A caret offset is the 0-based gap: offset o lies after the first o characters, and the paragraph's
// length is a valid offset. Editing marks the paragraph dirty; the document composes it again before it is
// measured or drawn.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_paragraph_attributes.h"
#include "richtext/model/rich_tab_stop.h"

#include <QStringList>

#include <functional>

#include <string>
#include <vector>

class Graphics;
class RichCharacterStyle;
class RichInsertionPoint;
class RichLine;
class RichObject;
class RichParagraphProxy;
class RichParagraphStyle;
class RichStyleRun;

class RichParagraph : public RichBase {
public:
    using Alignment_Type = ::Alignment_Type;
    // Every stored number other than 1, 2 and 3 reads as None.
    static Alignment_Type GetAlignmentFromValue(qint64 value);

    // Takes the template's paragraph style, attributes and tab stops.
    RichParagraph(const Ref<RichTextEditor>& control, qint64 absoluteIndex, const RichParagraph& model);
    RichParagraph(const Ref<RichTextEditor>& control, qint64 absoluteIndex, qint64 paragraphStyle);
    ~RichParagraph() override;

    // A detached, dirty copy without lines or proxies; with `newId` it gets an id of its own.
    Ref<RichParagraph> clone(bool newId) const;
    // A copy of the characters `start` to `end`.
    Ref<RichParagraph> clone(qint64 start, qint64 end) const;
    static Ref<RichObject> cloneItem(const Ref<RichObject>& item);
    void clear();
    // Keeps the items up to `lastIndex`; -1 empties the list. The paragraph is not marked.
    void clearItems(qint64 lastIndex);
    // Clears every proxy on `page` or later; -1 clears all.
    void clearProxies(qint64 page);

    // --- Items and attributes
    Ref<RichObject> getItem(qint64 index) const;
    qint64 getItemCount() const { return qint64(m_items.size()); }
    qint64 getLength() const;
    qint64 getId() const { return m_id; }
    qint64 getAbsoluteIndex() const { return m_absoluteIndex; }
    void setAbsoluteIndex(qint64 index) { m_absoluteIndex = index; }
    Alignment_Type getAlignment() const { return m_pa->alignment; }
    double getLineSpacing() const { return m_pa->lineSpacing; }
    qint64 getParagraphStyle() const { return m_pa->paragraphStyle; }
    bool getPageBreak() const { return m_pa->pageBreak; }
    double getLeftMargin() const { return m_pa->leftMargin; }
    double getRightMargin() const { return m_pa->rightMargin; }
    double getLeftMarginWidth() const { return m_pa->leftMargin * 72; }
    double getRightMarginWidth() const { return m_pa->rightMargin * 72; }
    double getFirstIndent() const { return m_pa->firstIndent; }
    double getFirstIndentWidth(double scale) const { return m_pa->firstIndent * 72 * scale; }
    double getBeforeParagraphSpace() const { return m_pa->beforeSpace; }
    double getAfterParagraphSpace() const { return m_pa->afterSpace; }
    double getBeforeParagraphSpaceLength() const;
    double getAfterParagraphSpaceLength() const;
    // The paragraph's own colour, or its style's where it has none.
    QColor getBackgroundColor() const;
    RichUtilities::ParagraphAttributes getParagraphAttributes() const { return *m_pa; }
    // Whether the two hold one copy of their attributes, as paragraphs made alike do.
    bool sharesAttributesWith(const RichParagraph& other) const { return m_pa.isSharedWith(other.m_pa); }
    // All fields at once; nothing is marked.
    void setParagraphAttributes(const RichUtilities::ParagraphAttributes& attributes);

    void setAlignment(Alignment_Type alignment);
    // 0 or less means single spacing.
    void setLineSpacing(double spacing);
    void setBeforeSpace(double inches);
    void setAfterSpace(double inches);
    void setFirstIndent(double inches);
    // Negative margins become 0.
    void setLeftMargin(double inches);
    void setRightMargin(double inches);
    void setBackgroundColor();
    void setBackgroundColor(const QColor& color);
    void setPageBreak(bool on) { m_pa.setMember(&RichUtilities::ParagraphAttributes::pageBreak, on); }
    // Applies a named paragraph style of the document; the number is kept even when the document lacks it.
    void setParagraphStyle(qint64 styleId, bool updateItems);
    void updateSettings(const RichParagraphStyle& style);
    // Clears margins that leave no room in the text column.
    void verifyAttibutes();

    // --- Composition into lines
    // Recomposes a dirty paragraph, from the line before the one that holds the compose hint.
    void composeLines();
    // The items from `position` on, which leave the paragraph when it is broken in two there.
    std::vector<Ref<RichObject>> getLeftOvers(qint64 position);
    // Points: the text column less the paragraph's margins, and the first line less its indent.
    double getWrapWidth() const;
    double getFirstLineWidth(double scale) const;
    // The width of every item on one line.
    double getSingleLineWidth() const;
    void computeHeight();
    double getHeight(bool withSpaceBefore) const;
    // The height of lines `first` to `last`, as a part on a page needs it.
    double getHeight(bool withSpaceBefore, qint64 first, qint64 last, double scale) const;
    double getBaseLineOffset(qint64 first, qint64 last) const;
    // The caret offset at which the next edit will be made; -1 recomposes every line. Edits made before the next
    // composition keep the earliest of their offsets, and one that came without a hint recomposes every line.
    void setComposeLinesHint(qint64 offset);
    void makeDirty();
    bool isDirty() const { return m_dirty; }
    // Drops the cached measurements of the paragraph and its items.
    void reset();
    void updateData() {}
    void notifyChangeScale();
    void updatePositions(bool force);
    // Splits the item at `index` in front of its `offset`-th character; only style runs split.
    void splitItem(qint64 index, qint64 offset);
    void optimizeParagraph();
    void removeEmptyStyleRuns();
    // 0 when both hold the same items and text, -1 otherwise.
    int operator_compare(RichParagraph& other);

    // --- Parts on pages and lines
    void addFullProxy(qint64 page, double composePosition);
    void addPartialProxy(qint64 page, qint64 first, qint64 last, double composePosition);
    // The next run of lines that fits into `availableHeight`.
    bool getProxyLines(qint64 availableHeight, qint64& first, qint64& last, bool reset);
    // A trial proxy, not kept, for the lines from `first` that fit.
    Ref<RichParagraphProxy> getProxy(qint64 first, qint64 availableHeight, bool includeBeforeSpace,
                                     double composePosition) const;
    Ref<RichParagraphProxy> getProxyById(qint64 id) const;
    Ref<RichParagraphProxy> getProxyItem(qint64 index) const;
    qint64 getProxyItemCount() const { return qint64(m_proxies.size()); }
    qint64 getFirstProxyPage() const;
    qint64 getLastProxyPage() const;
    bool hasPageProxy(qint64 page) const;
    bool hasLineId(qint64 lineId) const;
    void removeProxy(qint64 proxyId);
    Ref<RichLine> getLine(qint64 index) const;
    qint64 getLineCount() const { return qint64(m_lines.size()); }
    qint64 getLineLength(qint64 firstIndex, qint64 lastIndex) const;

    // --- Content
    // Appends while building: merges a run into a last run of the same style, drops empty items.
    void addObject(const Ref<RichObject>& item);
    void addObjectFast(const Ref<RichObject>& item);
    void addObjects(const std::vector<Ref<RichObject>>& items);
    void addParagraph(const RichParagraph& other);
    // Plain text in the paragraph style; tab characters become tab items, line ends are dropped.
    void addText(const QString& text, qint64 textLength = -1);
    void insertObject(qint64 index, const Ref<RichObject>& item, bool renumber);
    void insertObjects(qint64 offset, const std::vector<Ref<RichObject>>& items);
    void insertString(qint64 offset, const QString& text);
    void insertTabCharacter(qint64 offset);
    void deleteCharacter(qint64 position);
    void deleteSegment(qint64 first, qint64 last);
    qint64 findAndSplitSegment(qint64 position);
    void copyStyleAtOffset(qint64 offset, RichStyleRun& run) const;
    void removeMarkers();

    // --- Character formatting, over the whole paragraph or the characters `start` to `end`
    void changeBackgroundColor();
    void changeBackgroundColor(const QColor& color);
    void changeBackgroundColor(qint64 start, qint64 end);
    void changeBackgroundColor(qint64 start, qint64 end, const QColor& color);
    void changeCharacterSpacing(qint64 spacing);
    void changeCharacterSpacing(qint64 start, qint64 end, qint64 spacing);
    void changeCharacterStyle(qint64 styleId);
    void changeCharacterStyle(qint64 start, qint64 end, qint64 styleId);
    void changeColor(const QColor& color);
    void changeColor(qint64 start, qint64 end, const QColor& color);
    void changeFont(const QString& name);
    void changeFont(qint64 start, qint64 end, const QString& name);
    void ChangeHyperLink(const QString& target, bool newWindow);
    void ChangeHyperLink(qint64 start, qint64 end, const QString& target, bool newWindow);
    void ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                              const QColor& disabled, bool underlineNormal, bool underlineRollover,
                              bool underlineVisited, bool underlineDisabled);
    void ChangeHyperLinkColor(qint64 start, qint64 end, const QColor& normal, const QColor& rollover,
                              const QColor& visited, const QColor& disabled, bool underlineNormal,
                              bool underlineRollover, bool underlineVisited, bool underlineDisabled);
    void changeMark();
    void changeMark(const QColor& color);
    void changeMark(qint64 start, qint64 end);
    void changeMark(qint64 start, qint64 end, const QColor& color);
    void ChangeOpacity(double opacity);
    void ChangeOpacity(qint64 start, qint64 end, double opacity);
    void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle);
    void ChangeShadow(qint64 start, qint64 end, bool on, const QColor& color, double offset, double blur,
                      double opacity, double angle);
    void changeSize(qint64 points);
    void changeSize(qint64 start, qint64 end, qint64 points);
    // Codes: 0 plain, 1 bold, 2 italic, 3 underline, 4 strike-through, 5 superscript, 6 subscript.
    void changeStyle(qint64 code, bool on);
    void changeStyle(qint64 start, qint64 end, qint64 code, bool on);
    void changeToLowerCase();
    void changeToLowerCase(qint64 start, qint64 end);
    void changeToTitleCase();
    void changeToTitleCase(qint64 start, qint64 end);
    void changeToUpperCase();
    void changeToUpperCase(qint64 start, qint64 end);
    void updateWithStyle(const RichCharacterStyle& style);
    void updateWithStyle(qint64 first, qint64 last, const RichCharacterStyle& style);
    void makeFontBigger();
    void makeFontBigger(qint64 first, qint64 last);
    void makeFontSmaller();
    void makeFontSmaller(qint64 first, qint64 last);
    void removeHyperlinks();
    void removeHyperlinks(qint64 first, qint64 last);
    // Splits the runs at the ends of a range so that items `firstItem` to `lastItem` hold just its characters.
    bool setupChange(qint64 first, qint64 last, qint64& firstItem, qint64& lastItem);
    void changeParent(const Ref<RichTextEditor>& control);
    void setParent(const Ref<RichTextEditor>& control) override;
    // Takes another paragraph's attributes and clones of its tab stops.
    void copyParagraphStyle(const RichParagraph& source, bool takeStyle);

    // --- Lookup and text
    // The last item holding `position`; with `includeEmpty` an empty item ending there counts.
    qint64 findItem(qint64 position, bool includeEmpty) const;
    qint64 findItemReverse(qint64 position, bool includeEmpty) const;
    // With `pictures`, objects other than tabs read as character 0, else as a blank.
    QString getText(bool pictures) const;
    QString getText(qint64 start, qint64 end) const;
    qint64 getWordCount() const;
    bool HasContent() const;

    // --- Positions, selection and caret
    void findLine(qint64 startLine, qint64 offset, bool bias, qint64& line, qint64& lineOffset) const;
    qint64 getInsertionLine(qint64 offset, bool bias, qint64& lineOffset) const;
    qint64 getCaretOffset(qint64 offset, bool bias) const;
    qint64 findOffsetInLine(qint64 line, qint64 x, double scale) const;
    // Where the caret is drawn, relative to the part that starts at `firstLine`.
    void getInsertionPoint(qint64 firstLine, RichInsertionPoint& caret, double& x, double& y, double& ascent,
                           double& descent) const;
    void getIndexOffsetFromPosition(qint64 position, qint64& index, qint64& offset) const;
    qint64 getPosition(qint64 index, qint64 offset) const;
    bool hasSelection() const;
    qint64 getSelectionStartOffset() const;
    qint64 getSelectionEndOffset() const;
    bool isAllSelected() const;
    bool isFirstPositionSelected() const;
    bool isLastPositionSelected() const;
    bool selectPilcrow() const { return m_selectPilcrow; }
    void setSelectPilcrow(bool on) { m_selectPilcrow = on; }

    // --- Tab stops
    void addTabStop(RichTabStop::TabStopType type, double position, Tab_Leader_Type leader);
    void clearTabStops();
    // Inches: the first stop beyond `x` points, else the right edge of the text column.
    double findTabStop(double x);
    Tab_Leader_Type findTabStopLeader(double x);
    // The own stops followed by the document's default stops beyond them.
    const std::vector<Ref<RichTabStop>>& getTabStops();
    // The paragraph's own stops alone, without taking the document's defaults in.
    std::vector<Ref<RichTabStop>> getOwnTabStops() const;
    void SetTabStops(std::vector<Ref<RichTabStop>> stops);
    void SetDefaultTabStops(double interval);
    bool hasTabs() const;

    // --- Developer aids
    // Silent consistency checks: a failed condition changes and reports nothing.
    void audit() const override;
    // Whether every condition of audit() holds, for tests and the abuse runs.
    bool isConsistent() const;
    QString dump() const;
    QString dumpLines() const;
    void addTestItems(bool plain, const QString& prefix, qint64 count);

private:
    RichParagraph(const Ref<RichTextEditor>& control, qint64 absoluteIndex);
    void applyRange(qint64 start, qint64 end, bool runsOnly, const std::function<void(RichObject&)>& change);
    void applyAll(bool runsOnly, const std::function<void(RichObject&)>& change);
    void clearLines(qint64 lastIndex);
    bool findRunItem(qint64 position, qint64& index, qint64& offset) const;
    void findEndPosition(qint64 startIndex, qint64 startOffset, qint64& endIndex, qint64& endOffset,
                         double lineWidth) const;
    Ref<RichLine> getSubRun(qint64 position, qint64 startIndex, qint64 startOffset, qint64 endIndex,
                            qint64 endOffset) const;
    Ref<RichLine> parseLine(qint64& position, double width, bool firstLine);
    Ref<RichLine> lineOfRest(qint64 position);
    bool composeFrom(qint64 restartLine, qint64 position);
    bool lineReaches(qint64 index, qint64 offset);
    void populateTabs(qint64 startIndex, qint64 startOffset);
    void trimStartPosition(qint64& index, qint64& offset, qint64 requested);
    void trimEndPosition(qint64 startIndex, qint64 startOffset, qint64& endIndex, qint64& endOffset);
    void trimLines();
    char32_t characterAt(qint64 position) const;
    static bool isSpace(char32_t c) { return c <= 32; }
    qint64 isPreviousItemTab(qint64 index) const;
    Ref<RichStyleRun> newRunInParagraphStyle() const;
    Ref<RichStyleRun> newPlainRun() const;
    qint64 insertionIndexAfter(qint64 found, Ref<RichObject>& target) const;
    qint64 clampedOffset(qint64 offset) const;
    void removeDefaultTabStops();
    // An edit at caret offset `offset` (-1: all of the paragraph) lowers a pending compose hint to it.
    void lowerComposeHint(qint64 offset);

    // Fields are grouped by size, so that ten thousand paragraphs waste no room on padding.
    qint64 m_absoluteIndex = 0;
    mutable double m_afterParagraphSpaceCache = -1;
    mutable double m_beforeParagraphSpaceCache = -1;
    qint64 m_characterInsertionPoint = 0;
    mutable QString m_currentText;
    mutable QString m_currentTextWithPictures;
    // The text with objects as code points, while composition reads it character by character.
    const std::u32string* m_composeText = nullptr;
    double m_height = -1;
    qint64 m_id = 0;
    std::vector<Ref<RichObject>> m_items;
    mutable qint64 m_length = -1;
    std::vector<Ref<RichLine>> m_lines;
    // Paragraphs made one after another share their attributes until one of them changes.
    RichShared<RichUtilities::ParagraphAttributes> m_pa;
    std::vector<Ref<RichParagraphProxy>> m_proxies;
    mutable double m_singleLineWidth = -1;
    std::vector<Ref<RichTabStop>> m_tabStops;
    mutable double m_wrapWidthCache = -1;
    // The word count and the flags share one word.
    mutable qint32 m_wordCountCache = -1;
    bool m_addDefaultTabStops : 1 = true;
    // Nothing has been edited since the lines were last composed.
    bool m_composeClean : 1 = false;
    bool m_dirty : 1 = false;
    bool m_positionsChanged : 1 = false;
    bool m_selected : 1 = false;
    bool m_selectPilcrow : 1 = false;
};

// The paragraph mark that a deletion removes by joining two paragraphs, as the deletion's undo step keeps it: the
// joined-away paragraph's attributes and tab stops, as its items those of an empty paragraph it was joined into (the
// style of its empty run), and the joined-away paragraph's own items as they stood, which splitting the two again
// does not always give back (an empty run in front of a leading tab).
class RichParagraphMark : public RichParagraph {
public:
    using RichParagraph::RichParagraph;

    std::vector<Ref<RichObject>> joinedItems;
};
