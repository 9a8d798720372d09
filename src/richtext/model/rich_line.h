// One composed line of a paragraph: copies of the paragraph's items cut to the line (a tab is the paragraph's own
// tab item, shared), its place in the paragraph, its spacing, its metrics and where it was last drawn.
//
// A line offset counts characters from the line's start (0 to its length); the line's paragraph offset is the
// 1-based position of its first character in the paragraph.
#pragma once

#include "richtext/model/rich_base.h"
#include "richtext/model/rich_paragraph_attributes.h"

#include <QStringList>

#include <vector>

class Graphics;
class RichObject;
class RichParagraph;
class RichParagraphProxy;

class RichLine : public RichBase {
public:
    // Where the line sits in its paragraph: the first carries the space before, the last the space after.
    enum class Line_Type : qint32 { FirstLine = 0, MiddleLine = 1, LastLine = 2, OnlyLine = 3 };

    // Starts with one empty style run, which the first added item replaces.
    RichLine(const Ref<RichTextEditor>& control, const Ref<RichParagraph>& paragraph, qint64 paragraphOffset,
             double lineSpacing);

    void addObject(const Ref<RichObject>& item);
    // A line that holds its paragraph whole holds the paragraph's own items, at the same positions: it copies them
    // only when trimming has to change one.
    void addSharedObject(const Ref<RichObject>& item);
    void setLineSpacing(double spacing) { m_lineSpacing = spacing; }
    // Spaces in inches.
    void setLineType(Line_Type type, double beforeSpace, double afterSpace);
    // Takes underline, strike-through and mark off the spaces at both ends of the line.
    void trim(Alignment_Type alignment);
    void updateLinePositions();

    Ref<RichObject> getItem(qint64 index) const;
    qint64 getItemCount() const { return qint64(m_items.size()); }
    // The item holding the character at a paragraph offset, or nil.
    Ref<RichObject> getItemFromOffset(qint64 offset) const;
    bool hasTabs() const;
    bool isEmpty(bool exact) const;
    qint64 getId() const { return m_id; }
    qint64 getLength() const { return m_length; }
    Line_Type getLineType() const { return m_lineType; }
    qint64 getParagraphOffset() const { return m_paragraphOffset; }
    Ref<RichParagraph> getParagraph() const { return m_paragraph.lock(); }
    double getBeforeSpace() const { return m_beforeSpace; }
    double getAfterSpace() const { return m_afterSpace; }

    // Pixels at `scale`.
    double getAscent(double scale);
    // The tallest item times the line spacing.
    double getHeight(double scale);
    double getDescent(double scale);
    // The room the line takes when drawn, spaces included.
    double getLineHeight(bool includeBeforeSpace, double scale);
    double getWidth(double scale);
    // The width of the line's first `offset` characters.
    double getOffsetWidth(qint64 offset, double scale) const;
    double getOffsetAscent(qint64 offset, double scale) const;
    double getOffsetDecent(qint64 offset, double scale) const;

    QString getText() const;
    // The line offset nearest to `x`: -1 left of the line, the length (or one more on a paragraph's last line)
    // beyond it.
    qint64 findOffset(double x, double scale) const;
    // Against the box of the latest drawing.
    bool isPointInLine(qint64 x, qint64 y, bool verticalOnly) const;

    bool isFirstPositionSelected() const;
    bool isLastPositionSelected() const;
    bool isLineSelected() const;
    // The box around what the items highlighted when they were last drawn.
    bool getSelectionDimensions(qint64& x, qint64& y, qint64& width, qint64& height) const;

    // Draws at `x` (alignment applied) and `y` (the top of the line's box); answers the height it took.
    qint64 draw(RichParagraphProxy* proxy, Graphics& g, bool drawBeforeSpace, qint64 firstIndent, qint64 page, double x,
                double y, qint64 left, qint64 right, Alignment_Type alignment, bool printing, double scale,
                bool endOfDoc, bool selectPilcrow);
    qint64 drawBackgrounds(Graphics& g, qint64 left, qint64 right, bool includeBeforeSpace, bool printing, double x,
                           double y, double scale);
    void drawForegrounds(Graphics& g, qint64 page, qint64 left, qint64 right, bool printing, double x, double baseY,
                         double scale);
    // The left x and the base line of the latest drawing.
    void getDrawnPosition(qint64& x, qint64& y) const;
    qint64 getYPos() const { return m_yPos; }
    qint64 getTop() const { return m_top; }
    qint64 getBottom() const { return m_bottom; }

    QString dump() const;
    void dumpRuns(std::vector<QString>& lines) const;

private:
    void ownItems();
    bool handleLeadingSpaces(qint64 index);
    bool handleTrailingSpaces(qint64 index);
    void handlePilcrow(Graphics& g, qint64 x, qint64 y, qint64 height, double s);
    double drawingScale(bool printing, double scale) const;
    const Ref<RichObject>& itemAtOffset(qint64 offset) const;

    // Fields are grouped by size: a document has a line object for every line it shows.
    double m_afterSpace = 0;
    double m_ascent = -1;
    double m_ascentScale = 0;
    double m_beforeSpace = 0;
    qint64 m_bottom = 0;
    double m_height = -1;
    double m_heightScale = 0;
    qint64 m_id = 0;
    std::vector<Ref<RichObject>> m_items;
    qint64 m_length = 0;
    double m_lineSpacing = 1;
    WeakRef<RichParagraph> m_paragraph;
    qint64 m_paragraphOffset = 0;
    qint64 m_top = 0;
    double m_width = -1;
    qint64 m_xPos = 0;
    qint64 m_yPos = 0;
    Alignment_Type m_alignment = Alignment_Type::None;
    Line_Type m_lineType = Line_Type::MiddleLine;
    bool m_drawBeforeSpace = false;
    bool m_endOfDoc = false;
    bool m_selectPilcrow = false;
    bool m_sharedItems = false;
};
