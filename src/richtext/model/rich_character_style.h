// Named styles of a document. A character style is a set of character attributes, each with its own defined flag, so
// that it sets some attributes and leaves the rest to the text it is applied to. A paragraph style adds alignment,
// margins, indent, spaces and line spacing, again each with its flag.
#pragma once

#include "richtext/model/rich_base.h"

#include <QColor>
#include <QString>

class RichCharacterStyle : public RichBase {
public:
    RichCharacterStyle() = default;
    // Captures everything the run shows; the mark only when the run is marked.
    RichCharacterStyle(const Ref<RichTextEditor>& control, RichStyleRun& run);
    // A new id and nothing defined.
    RichCharacterStyle(const Ref<RichTextEditor>& control, const QString& name);
    RichCharacterStyle(const Ref<RichTextEditor>& control, const XmlAttributes& attributes);
    RichCharacterStyle(const Ref<RichTextEditor>& control, const XmlElement& element);

    // Same name, a new id, all character attributes with their flags; a paragraph style clones to a character style.
    Ref<RichCharacterStyle> clone() const;

    QColor getBackgroundColor() const { return backgroundColor; }
    bool isBackgroundColorDefined() const { return backgroundColorDefined; }
    void setBackgroundColor(); // white, not defined
    void setBackgroundColor(const QColor& color) { define(backgroundColor, backgroundColorDefined, color); }
    bool getBold() const { return bold; }
    bool isBoldDefined() const { return boldDefined; }
    void setBold(bool on) { define(bold, boldDefined, on); }
    qint64 getCharacterSpacing() const { return characterSpacing; }
    bool isCharacterSpacingDefined() const { return characterSpacingDefined; }
    void setCharacterSpacing(qint64 spacing) { define(characterSpacing, characterSpacingDefined, spacing); }
    QString getFontName() const { return fontName; }
    bool isFontNameDefined() const { return fontNameDefined; }
    void setFontName(const QString& name) { define(fontName, fontNameDefined, name); }
    qint64 getFontSize() const { return fontSize; }
    bool isFontSizeDefined() const { return fontSizeDefined; }
    void setFontSize(qint64 size) { define(fontSize, fontSizeDefined, size); }
    qint64 getId() const { return id; }
    void setId(qint64 value) { id = value; }
    bool getItalic() const { return italic; }
    bool isItalicDefined() const { return italicDefined; }
    void setItalic(bool on) { define(italic, italicDefined, on); }
    QColor getMarkColor() const { return markColor; }
    // Whether the style sets the mark; `on` tells whether it switches it on.
    bool isMarkDefined(bool& on) const;
    void setMarkColor(); // the mark off, defined
    void setMarkColor(const QColor& color);
    qint64 getScriptLevel() const { return scriptLevel; }
    bool isScriptLevelDefined() const { return scriptLevelDefined; }
    void setScriptLevel(qint64 level) { define(scriptLevel, scriptLevelDefined, level); }
    bool isShadowDefined() const { return shadow; }
    bool getStrikeThrough() const { return strikeThrough; }
    bool isStrikeThroughDefined() const { return strikeThroughDefined; }
    void setStrikeThrough(bool on) { define(strikeThrough, strikeThroughDefined, on); }
    QString getStyleName() const { return styleName; }
    QColor getTextColor() const { return textColor; }
    bool isTextColorDefined() const { return textColorDefined; }
    void setTextColor(const QColor& color) { define(textColor, textColorDefined, color); }
    bool getUnderline() const { return underline; }
    bool isUnderlineDefined() const { return underlineDefined; }
    void setUnderline(bool on) { define(underline, underlineDefined, on); }

    // One point up or down within 1 to 1000; the flag stays.
    void makeFontBigger();
    void makeFontSmaller();
    // Defines the plain look; font, size and mark stay as they are.
    void setPlain();

    // The XML format: the style's element, appended to `parent`.
    virtual void getXML(XmlElement& parent) const;

    QColor backgroundColor = Qt::black;
    bool backgroundColorDefined = false;
    bool bold = false;
    bool boldDefined = false;
    qint64 characterSpacing = 0;
    bool characterSpacingDefined = false;
    QString fontName;
    bool fontNameDefined = false;
    qint64 fontSize = 0;
    bool fontSizeDefined = false;
    qint64 id = 0;
    bool italic = false;
    bool italicDefined = false;
    QColor markColor = Qt::black;
    bool markColorDefined = false;
    bool markOn = false;
    qint64 scriptLevel = 0;
    bool scriptLevelDefined = false;
    bool shadow = false;
    double shadowBlur = 0;
    QColor shadowColor = Qt::black;
    double shadowOffset = 0;
    bool strikeThrough = false;
    bool strikeThroughDefined = false;
    QString styleName;
    QColor textColor = Qt::black;
    bool textColorDefined = false;
    bool underline = false;
    bool underlineDefined = false;

protected:
    // Every setter of one attribute: the value, and the flag that says the style sets it.
    template <class T>
    static void define(T& value, bool& defined, const T& to)
    {
        value = to;
        defined = true;
    }
    void readCharacterAttributes(const XmlAttributes& attributes);
    void writeCharacterAttributes(XmlElement& element) const;
};

class RichParagraphStyle : public RichCharacterStyle {
public:
    // The paragraph's alignment values: 0 none, 1 left, 2 centre, 3 right.
    RichParagraphStyle() = default;
    RichParagraphStyle(const Ref<RichTextEditor>& control, const QString& name) : RichCharacterStyle(control, name) {}
    // The element form sets the defined flags of what is present, and always the alignment.
    RichParagraphStyle(const Ref<RichTextEditor>& control, const XmlElement& element);
    // The attribute-list form assigns every value, and takes only "fid", "lmd" and "rmd" as defined flags.
    RichParagraphStyle(const Ref<RichTextEditor>& control, const XmlAttributes& attributes);
    // The paragraph's attributes, none of them defined, and its background colour, defined. No editor, no id.
    explicit RichParagraphStyle(const RichParagraph& paragraph);

    double getAfterSpace() const { return afterSpace; }
    bool isAfterSpaceDefined() const { return afterSpaceDefined; }
    void setAfterSpace(double inches) { define(afterSpace, afterSpaceDefined, inches); }
    qint64 getAlignment() const { return alignment; }
    bool isAlignmentDefined() const { return alignmentDefined; }
    void setAlignment(qint64 value) { define(alignment, alignmentDefined, value); }
    double getBeforeSpace() const { return beforeSpace; }
    bool isBeforeSpaceDefined() const { return beforeSpaceDefined; }
    void setBeforeSpace(double inches) { define(beforeSpace, beforeSpaceDefined, inches); }
    double getFirstIndent() const { return firstIndent; }
    bool isFirstIndentDefined() const { return firstIndentDefined; }
    void setFirstIndent(double inches) { define(firstIndent, firstIndentDefined, inches); }
    double getLeftMargin() const { return leftMargin; }
    bool isLeftMarginDefined() const { return leftMarginDefined; }
    void setLeftMargin(double inches) { define(leftMargin, leftMarginDefined, inches); }
    double getLineSpacing() const { return lineSpacing; }
    bool isLineSpacingDefined() const { return lineSpacingDefined; }
    void setLineSpacing(double factor) { define(lineSpacing, lineSpacingDefined, factor); }
    double getRightMargin() const { return rightMargin; }
    bool isRightMarginDefined() const { return rightMarginDefined; }
    void setRightMargin(double inches) { define(rightMargin, rightMarginDefined, inches); }

    void getXML(XmlElement& parent) const override;

    double afterSpace = 0;
    bool afterSpaceDefined = false;
    qint64 alignment = 0;
    bool alignmentDefined = false;
    double beforeSpace = 0;
    bool beforeSpaceDefined = false;
    double firstIndent = 0;
    bool firstIndentDefined = false;
    double leftMargin = 0;
    bool leftMarginDefined = false;
    double lineSpacing = 1.0;
    bool lineSpacingDefined = false;
    double rightMargin = 0;
    bool rightMarginDefined = false;
};
