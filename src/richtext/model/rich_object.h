// An inline item of a paragraph: a style run, a tab, a marker, or one object that is not text. It holds what every
// item has whatever it shows: its place in the paragraph, its id, the attributes that do not depend on a font, the
// selection box it painted last and where it was drawn. A subclass measures and paints itself through the protected
// hooks; the plain item is one position long, shows a blank and takes no text.
//
// Positions in a paragraph count characters from 1 and are inclusive: an item of length n at s ends at s + n - 1, so
// an empty item ends one before it starts. Offsets inside an item count from 1 as well.
#pragma once

#include "richtext/model/rich_base.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

class DesktopMenuItem;

// A colour as every inline item keeps several of: four bytes, read and written as a QColor of 8-bit channels.
class RichColor {
public:
    RichColor() = default;
    RichColor(const QColor& color) : m_rgba(color.rgba()) {}
    // Black and white, which every new item holds, without making a QColor.
    RichColor(Qt::GlobalColor color)
        : m_rgba(color == Qt::black   ? qRgb(0, 0, 0)
                 : color == Qt::white ? qRgb(255, 255, 255)
                                      : QColor(color).rgba())
    {}
    operator QColor() const { return QColor::fromRgba(m_rgba); }
    bool operator==(const QColor& other) const { return QColor(*this) == other; }
    bool operator==(const RichColor& other) const = default;

private:
    QRgb m_rgba = qRgb(0, 0, 0);
};

class RichObject : public RichBase {
public:
    // The style codes of changeStyle().
    enum StyleCode {
        Plain = 0,
        Bold = 1,
        Italic = 2,
        Underline = 3,
        StrikeThrough = 4,
        Superscript = 5,
        Subscript = 6
    };
    // The states of a hyperlink.
    enum LinkState { Normal = 0, Rollover = 1, Visited = 2, Disabled = 3 };

    RichObject() = default;
    // A copy holds decorations of its own.
    RichObject(const RichObject& other);
    RichObject& operator=(const RichObject& other);
    ~RichObject() override;
    RichObject(const Ref<RichTextEditor>& control, bool newId);
    // The inline attributes of the XML format; an attribute that is absent reads as empty text.
    RichObject(const Ref<RichTextEditor>& control, const XmlAttributes& attributes, bool newId);
    RichObject(const Ref<RichTextEditor>& control, const XmlElement& element, bool newId);

    // The plain item is shared, not copied; runs and markers answer a new item.
    virtual Ref<RichObject> clone();
    using RichBase::copy;
    // Everything but the paragraph, the owners, the empty-selection flag and the last drawing; the id included.
    virtual void copy(RichObject& target) const;
    virtual void updateWithStyle(const RichCharacterStyle* style);

    // Attributes.
    void changeBackgroundColor();
    void changeBackgroundColor(const QColor& color);
    void changeColor(const QColor& color);
    void ChangeHyperLink(const QString& target, bool newWindow);
    void ChangeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                              const QColor& disabled, bool underlineNormal, bool underlineRollover,
                              bool underlineVisited, bool underlineDisabled);
    void changeMark();
    void changeMark(const QColor& color);
    void ChangeOpacity(double percent);
    void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle);
    virtual void changeStyle(int code, bool on);
    void clearLines();
    void removeHyperlinks();
    void setParagraph(const Ref<RichParagraph>& owner);
    // Start at `position`, end at position + length - 1.
    void setPosition(qint64 position);
    void setTrimSide(qint64 value);

    // Queries.
    QColor getHyperLinkColor(int state) const;
    void getHyperLinkColorAndUnderline(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                       bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                       bool& underlineDisabled) const;
    QColor getBackgroundColor() const { return backgroundColor; }
    bool useBackgroundColor() const { return useBackgroundColorFlag; }
    bool hasLines() const { return underline || strikeThrough || marked; }
    qint64 getId() const { return id; }
    qint64 getStartPosition() const { return startPosition; }
    qint64 getEndPosition() const { return endPosition; }
    qint64 getTrimSide() const { return trimSide; }
    Ref<RichParagraph> getParagraph() const { return paragraph.lock(); }
    // The scale given when printing, else the editor's display scale.
    double getObjectScale(bool printing, double scale) const;
    virtual void dump(std::vector<QString>& lines) const;

    // Measuring, in pixels at the scale.
    double getAscent(double scale) { return onAscent(scale); }
    double getHeight(double scale) { return onHeight(scale); }
    double getDescent(double scale) { return getHeight(scale) - getAscent(scale); }
    // `x` is where the item starts on its line, which a tab needs.
    double getWidth(double scale, double x) { return onWidth(scale, x); }
    double getWidth(qint64 first, qint64 last, double scale, double x) { return onPartialWidth(first, last, scale, x); }
    void callScaleChanged() { onScaleChanged(); }
    bool callConstructContextualMenu(DesktopMenuItem& base, double x, double y);
    bool callContextualMenuAction(DesktopMenuItem& chosen);

    // Text.
    virtual qint64 getLength() const { return 1; }
    // The character at a 1-based index.
    virtual QString getCharacter(qint64 index) const;
    // With `objects` set, an object that is no text gives NUL (as in a paragraph's text cache), otherwise a blank.
    virtual QString getText(bool objects) const;
    virtual QString getText(qint64 first, qint64 last) const;
    virtual bool isEmpty(bool strict) const;
    // Text typed at a monolithic item goes into a new run beside it.
    virtual bool isMonolithic() const { return true; }
    virtual bool isResizable() const { return false; }
    virtual bool isSame(const RichObject* other) const;
    // The last index in the item that fits into `width` pixels from `start` on.
    virtual qint64 seekEndPosition(qint64 start, double width);
    virtual void insertText(qint64 position, const QString& text);
    virtual void deleteLeft(qint64 position);
    virtual void deleteMid(qint64 first, qint64 last);
    virtual void deleteRight(qint64 count);
    virtual void deleteText(qint64 position);
    // Drops cached measurements.
    virtual void reset() {}

    // Selection, from the document's selection range.
    bool isSelected() const;
    // The selected part as 1-based offsets in the item, -1 and -1 for none. Not clipped to the item.
    void getSelection(qint64& first, qint64& last);
    bool isFirstPositionSelected();
    bool isLastPositionSelected();

    // Painting, called by the line that draws its items. `y` of the foreground is the base line.
    void drawBackground(Graphics& g, double x, double y, double left, double right, double top, double height,
                        bool printing, double scale);
    void drawForeground(Graphics& g, qint64 page, double x, double y, double left, double right, double spaceBefore,
                        double spaceAfter, bool printing, double scale);
    void getLastDrawnCoordinates(qint64& page, double& x, double& y) const;
    void drawObjectBackground(Graphics& g, double x, double right, double top, double height, bool printing,
                              double scale);
    void drawSelectedBackground(Graphics& g, double x, double right, double top, double height, bool printing);
    // The highlight of a selected item that shows no text.
    QColor getObjectColor() const;
    void drawMark(Graphics& g, double width, double x, double y, bool printing, double scale);
    void drawUnderline(double fontSize, Graphics& g, double width, double x, double y, bool printing, double scale);
    void drawStrikethrough(double fontSize, Graphics& g, double width, double x, double y, bool printing, double scale);
    void drawHyperLink(double fontSize, Graphics& g, double width, double x, double y, bool printing, double scale);
    void saveSelectDimensions(double x, double y, double width, double height);
    void getSelectionDimensions(double& x, double& y, double& width, double& height) const;

    // The XML format: the inline attributes, and the item's element (none for a plain item).
    void getBaseXML(XmlElement& element) const;
    virtual void getXML(XmlElement& parent) const;

    // Grouped by size, which keeps the item small: a document holds one or two for each line.
    // An opacity turns into Qt's alpha as 255 - percent / 100 * 255.
    // The hyperlink, the shadow and the opacity, which few items have: held apart, and allocated only while some value
    // differs from the defaults.
    struct Decorations {
        QString HyperLink;
        double colorOpacity = 0;
        double shadowAngle = 0;
        double shadowBlur = 0;
        double shadowOffset = 0;
        double shadowOpacity = 0;
        RichColor hyperLinkColor = QColor(0, 0, 255);
        RichColor hyperLinkColorDisabled = QColor(192, 192, 192);
        RichColor hyperLinkColorRollover = QColor(255, 0, 0);
        RichColor hyperLinkColorVisited = QColor(128, 0, 128);
        RichColor shadowColor = Qt::black;
        bool hasShadow = false;
        bool inNewWindow = false;
        bool noHyperlinkUlDisabled = false;
        bool noHyperlinkUlNormal = false;
        bool noHyperlinkUlRollover = false;
        bool noHyperlinkUlVisited = false;
        bool useCustomHyperLinkColor = false;

        bool operator==(const Decorations&) const = default;
    };
    // The defaults when the item has none of its own.
    const Decorations& decorations() const;
    // Allocates the item's own decorations for a change.
    Decorations& editDecorations();
    // Holds nothing apart when the values are the defaults.
    void setDecorations(const Decorations& values);

private:
    // Where the item was drawn last and the selection box it painted there, held apart and made when it is first
    // drawn: most items of a long document are never drawn.
    struct Drawing {
        qint64 lastDrawnPage = 0;
        float lastDrawnX = -11;
        float lastDrawnY = 0;
        float selectHeight = 0;
        float selectWidth = 0;
        float selectX = 0;
        float selectY = 0;
    };
    const Drawing& drawing() const;
    Drawing& editDrawing();

    // Ahead of the flags, which leaves the room after them to a subclass's own flags.
    std::unique_ptr<Decorations> m_decorations;
    std::unique_ptr<Drawing> m_drawing;

public:
    WeakRef<RichParagraph> paragraph;
    qint64 endPosition = 0;
    qint64 id = 0;
    qint64 startPosition = 0;
    qint64 trimSide = 0;
    RichColor backgroundColor = Qt::white;
    RichColor markColor = Qt::black;
    RichColor textColor = Qt::black;
    bool emptySelect = false;
    bool marked = false;
    bool strikeThrough = false;
    bool underline = false;
    bool useBackgroundColorFlag = false;

protected:
    // The hooks a subclass handles; unhandled they answer 0 and draw nothing.
    virtual double onAscent(double) { return 0; }
    virtual double onHeight(double) { return 0; }
    virtual double onWidth(double, double) { return 0; }
    virtual double onPartialWidth(qint64, qint64, double, double) { return 0; }
    virtual void onScaleChanged() {}
    virtual void onPaintBackground(Graphics&, double, double, double, double, double, double, bool, double) {}
    virtual void onPaintForeground(Graphics&, double, double, double, double, double, double, bool, double) {}
    virtual bool onConstructContextualMenu(DesktopMenuItem&, double, double) { return false; }
    virtual bool onContextualMenuAction(DesktopMenuItem&) { return false; }

    // The attributes that every item reads from the XML format, with a plain item's defaults.
    void readBaseAttributes(const XmlAttributes& attributes);
};

// A place in a paragraph that takes no position: 1 starts and 2 ends content the editor is moving by dragging.
class RichMarker : public RichObject {
public:
    RichMarker() = default;
    RichMarker(const Ref<RichTextEditor>& control, qint64 type);

    // A new marker of type 0 for the same editor.
    Ref<RichObject> clone() override;
    qint64 getLength() const override { return 0; }

    qint64 type = 0;
};
