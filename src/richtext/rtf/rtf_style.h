// Named styles on their way between a document and RTF. The style sheet reader fills one record for each entry of
// an RTF style sheet; the document writer fills one for each named style of a document and hands it to the RTF
// writer, which writes it into its style sheet. A record holds the attributes of the document's own named styles,
// each with the flag that tells whether the style sets it, so that a style can leave an attribute to the text it is
// applied to; what RTF adds is the style's number in the style sheet, a shadow that a style may set off as well as on,
// its opacity, and a paragraph background.
#pragma once

#include "richtext/model/rich_character_style.h"
#include "richtext/rtf/rtf_attributes.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <map>

class RTFWriter;

// A character style leaves the paragraph's attributes undefined.
class RTFCharacterStyle : public RichParagraphStyle {
public:
    // Only the name; nothing defined.
    explicit RTFCharacterStyle(const QString& name);
    // The look of the text being read: the faces, font, size, spacing and script level defined, the colours where
    // the text has its own. No name, number 0; shadow, link and style number are not taken.
    explicit RTFCharacterStyle(const RTFStyleAttributes& attributes);
    // What a style of a document defines of the character attributes, under its name.
    explicit RTFCharacterStyle(const RichCharacterStyle& style);
    RTFCharacterStyle(const RTFCharacterStyle&) = default;
    RTFCharacterStyle& operator=(const RTFCharacterStyle&) = default;

    // Enters the colours that `getAttributes` writes into a writer's colour table (keys of
    // `RTFUtilities::colorToString`); an entry that is there already stays.
    virtual void findColors(std::map<QString, qint64>& colors) const;
    // The control words of the style's attributes, for the style sheet and for a paragraph or run that uses it. The
    // writer gives the numbers of the font and the colours, which must be in its tables.
    virtual QByteArray getAttributes(const RTFWriter& writer) const;
    // What the record defines of the character attributes, into a style of a document, within what a document can
    // show; struck through or not always counts as defined there.
    void copyCharacterAttributes(RichCharacterStyle& style) const;

    bool getShadow() const { return shadow; }
    // Points.
    double getShadowBlur() const { return shadowBlur; }
    QColor getShadowColor() const { return shadowColor; }
    // Points.
    double getShadowOffset() const { return shadowOffset; }
    qint64 getShadowOpacity() const { return shadowOpacity; }
    // Set also where the style sets the shadow off; one flag for the shadow and its details.
    bool isShadowDefined() const { return shadowDefined; }
    void setShadow(bool on) { shadow = on, shadowDefined = true; }
    // The details do not mark the shadow as defined.
    void setShadowBlur(double points) { shadowBlur = points; }
    void setShadowColor(const QColor& color) { shadowColor = color; }
    void setShadowOffset(double points) { shadowOffset = points; }
    void setShadowOpacity(qint64 opacity) { shadowOpacity = opacity; }

    void SetStyleName(const QString& name) { styleName = name; }
    // The number in the RTF style sheet, which is the id of a document's character style.
    qint64 getStyleNumber() const { return id; }
    void setStyleNumber(qint64 number) { id = number; }

protected:
    // The builder's bounds and rules for what reaches a document's style.
    void limitCharacterAttributes(RichCharacterStyle& style) const;

private:
    bool shadowDefined = false;
    qint64 shadowOpacity = 0;
};

class RTFParagraphStyle : public RTFCharacterStyle {
public:
    // The codes of `alignment`, those of the document's paragraphs.
    enum Alignment : qint64 { Left = 1, Center = 2, Right = 3 };

    using RTFCharacterStyle::RTFCharacterStyle;
    // What a paragraph style of a document defines, under its name; an alignment of none is left undefined.
    explicit RTFParagraphStyle(const RichParagraphStyle& style);

    // The paragraph's words, then the character words.
    QByteArray getAttributes(const RTFWriter& writer) const override;
    // What the record defines, into a paragraph style of a document.
    void copyAttributes(RichParagraphStyle& style) const;

    QColor getParagraphBackgroundColor() const { return paragraphBackgroundColor; }
    bool isParagraphBackgroundColorDefined() const { return paragraphBackgroundColorDefined; }
    void setParagraphBackgroundColor(const QColor& color)
    {
        paragraphBackgroundColor = color, paragraphBackgroundColorDefined = true;
    }

private:
    QColor paragraphBackgroundColor = QColor(0, 0, 0);
    bool paragraphBackgroundColorDefined = false;
};
