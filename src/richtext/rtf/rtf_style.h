// Named styles on their way between a document and RTF. The style sheet reader fills one record for each entry of
// an RTF style sheet; the document writer fills one for each named style of a document and hands it to the RTF
// writer, which writes it into its style sheet. Every attribute but the name and the number has a flag that tells
// whether the style sets it, so that a style can leave an attribute to the text it is applied to.
#pragma once

#include "richtext/rtf/rtf_attributes.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <map>

class RTFWriter;

class RTFCharacterStyle {
public:
    // Only the name; nothing defined.
    explicit RTFCharacterStyle(const QString& name);
    // The look of the text being read: the faces, font, size, spacing and script level defined, the colours where
    // the text has its own. No name, number 0; shadow, link and style number are not taken.
    explicit RTFCharacterStyle(const RTFStyleAttributes& attributes);
    virtual ~RTFCharacterStyle() = default;
    RTFCharacterStyle(const RTFCharacterStyle&) = default;
    RTFCharacterStyle& operator=(const RTFCharacterStyle&) = default;

    // Enters the colours that `getAttributes` writes into a writer's colour table (keys of
    // `RTFUtilities::colorToString`); an entry that is there already stays.
    virtual void findColors(std::map<QString, qint64>& colors) const;
    // The control words of the style's attributes, for the style sheet and for a paragraph or run that uses it. The
    // writer gives the numbers of the font and the colours, which must be in its tables.
    virtual QByteArray getAttributes(const RTFWriter& writer) const;

    QColor getBackgroundColor() const { return backgroundColor; }
    bool getBold() const { return bold; }
    // 100 units are 240 twips.
    qint64 getCharacterSpacing() const { return characterSpacing; }
    QString getFontName() const { return fontName; }
    // Points.
    qint64 getFontSize() const { return fontSize; }
    bool getItalic() const { return italic; }
    // Below 0 subscript, above 0 superscript.
    qint64 getScriptLevel() const { return scriptLevel; }
    bool getShadow() const { return shadow; }
    // Points.
    double getShadowBlur() const { return shadowBlur; }
    QColor getShadowColor() const { return shadowColor; }
    // Points.
    double getShadowOffset() const { return shadowOffset; }
    qint64 getShadowOpacity() const { return shadowOpacity; }
    bool getStrikeThrough() const { return strikeThrough; }
    QString getStyleName() const { return styleName; }
    qint64 getStyleNumber() const { return styleNumber; }
    QColor getTextColor() const { return textColor; }
    bool getUnderline() const { return underline; }

    bool isBackgroundColorDefined() const { return backgroundColorDefined; }
    bool isBoldDefined() const { return boldDefined; }
    bool isCharacterSpacingDefined() const { return characterSpacingDefined; }
    bool isFontNameDefined() const { return fontNameDefined; }
    bool isFontSizeDefined() const { return fontSizeDefined; }
    bool isItalicDefined() const { return italicDefined; }
    bool isScriptLevelDefined() const { return scriptLevelDefined; }
    // One flag for the shadow and its details.
    bool isShadowDefined() const { return shadowDefined; }
    bool isStrikeThroughDefined() const { return strikeThroughDefined; }
    bool isTextColorDefined() const { return textColorDefined; }
    bool isUnderlineDefined() const { return underlineDefined; }

    // Each marks its attribute as defined, also with 0 or false; the shadow's details, the name and the number do
    // not.
    void setBackgroundColor(const QColor& color) { backgroundColor = color, backgroundColorDefined = true; }
    void setBold(bool on) { bold = on, boldDefined = true; }
    void setCharacterSpacing(qint64 spacing) { characterSpacing = spacing, characterSpacingDefined = true; }
    void setFontName(const QString& name) { fontName = name, fontNameDefined = true; }
    void setFontSize(qint64 points) { fontSize = points, fontSizeDefined = true; }
    void setItalic(bool on) { italic = on, italicDefined = true; }
    void setScriptLevel(qint64 level) { scriptLevel = level, scriptLevelDefined = true; }
    void setShadow(bool on) { shadow = on, shadowDefined = true; }
    void setShadowBlur(double points) { shadowBlur = points; }
    void setShadowColor(const QColor& color) { shadowColor = color; }
    void setShadowOffset(double points) { shadowOffset = points; }
    void setShadowOpacity(qint64 opacity) { shadowOpacity = opacity; }
    void setStrikeThrough(bool on) { strikeThrough = on, strikeThroughDefined = true; }
    void SetStyleName(const QString& name) { styleName = name; }
    void setStyleNumber(qint64 number) { styleNumber = number; }
    void setTextColor(const QColor& color) { textColor = color, textColorDefined = true; }
    void setUnderline(bool on) { underline = on, underlineDefined = true; }

private:
    QColor backgroundColor = QColor(0, 0, 0);
    bool backgroundColorDefined = false;
    bool bold = false;
    bool boldDefined = false;
    qint64 characterSpacing = 0;
    bool characterSpacingDefined = false;
    QString fontName;
    bool fontNameDefined = false;
    qint64 fontSize = 0;
    bool fontSizeDefined = false;
    bool italic = false;
    bool italicDefined = false;
    qint64 scriptLevel = 0;
    bool scriptLevelDefined = false;
    bool shadow = false;
    double shadowBlur = 0;
    QColor shadowColor = QColor(0, 0, 0);
    bool shadowDefined = false;
    double shadowOffset = 0;
    qint64 shadowOpacity = 0;
    bool strikeThrough = false;
    bool strikeThroughDefined = false;
    QString styleName;
    qint64 styleNumber = 0;
    QColor textColor = QColor(0, 0, 0);
    bool textColorDefined = false;
    bool underline = false;
    bool underlineDefined = false;
};

class RTFParagraphStyle : public RTFCharacterStyle {
public:
    // The codes of `alignment`, those of the document's paragraphs.
    enum Alignment : qint64 { Left = 1, Center = 2, Right = 3 };

    using RTFCharacterStyle::RTFCharacterStyle;

    // The paragraph's words, then the character words.
    QByteArray getAttributes(const RTFWriter& writer) const override;

    // Spaces, indents and margins in inches; the line spacing a multiple of single spacing.
    double getAfterSpace() const { return afterSpace; }
    qint64 getAlignment() const { return alignment; }
    double getBeforeSpace() const { return beforeSpace; }
    double getFirstIndent() const { return firstIndent; }
    double getLeftMargin() const { return leftMargin; }
    double getLineSpacing() const { return lineSpacing; }
    QColor getParagraphBackgroundColor() const { return paragraphBackgroundColor; }
    double getRightMargin() const { return rightMargin; }

    bool isAfterSpaceDefined() const { return afterSpaceDefined; }
    bool isAlignmentDefined() const { return alignmentDefined; }
    bool isBeforeSpaceDefined() const { return beforeSpaceDefined; }
    bool isFirstIndentDefined() const { return firstIndentDefined; }
    bool isLeftMarginDefined() const { return leftMarginDefined; }
    bool isLineSpacingDefined() const { return lineSpacingDefined; }
    bool isParagraphBackgroundColorDefined() const { return paragraphBackgroundColorDefined; }
    bool isRightMarginDefined() const { return rightMarginDefined; }

    void setAfterSpace(double inches) { afterSpace = inches, afterSpaceDefined = true; }
    void setAlignment(qint64 value) { alignment = value, alignmentDefined = true; }
    void setBeforeSpace(double inches) { beforeSpace = inches, beforeSpaceDefined = true; }
    void setFirstIndent(double inches) { firstIndent = inches, firstIndentDefined = true; }
    void setLeftMargin(double inches) { leftMargin = inches, leftMarginDefined = true; }
    void setLineSpacing(double factor) { lineSpacing = factor, lineSpacingDefined = true; }
    void setParagraphBackgroundColor(const QColor& color)
    {
        paragraphBackgroundColor = color, paragraphBackgroundColorDefined = true;
    }
    void setRightMargin(double inches) { rightMargin = inches, rightMarginDefined = true; }

private:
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
    double lineSpacing = 0;
    bool lineSpacingDefined = false;
    QColor paragraphBackgroundColor = QColor(0, 0, 0);
    bool paragraphBackgroundColorDefined = false;
    double rightMargin = 0;
    bool rightMarginDefined = false;
};
