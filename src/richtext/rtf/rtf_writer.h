// Turns a stream of formatting calls into one RTF text. A producer opens a paragraph, sets its attributes and tab
// stops, and gives each run or tab as a group with its own attributes and text; `getRTF` then numbers the fonts and
// colours that the records use and writes the whole document. The output is 7-bit: every other character, and
// every brace or backslash in names, links and text, is escaped.
#pragma once

#include "richtext/rtf/rtf_attributes.h"
#include "richtext/rtf/rtf_style.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class RTFWriter;

// The attributes of one paragraph or of one group inside it, with the text of a group already escaped.
struct RTFContext : RTFShadow {
    // Inches.
    double afterSpace = 0;
    qint64 alignment = RTFParagraphAttributes::NotSet;
    QColor backgroundColor = QColor(0, 0, 0);
    double beforeSpace = 0;
    bool bold = false;
    // 100 units are 240 twips.
    qint64 characterSpacing = 0;
    double firstIndent = 0;
    QString font;
    // Points.
    qint64 fontSize = 0;
    QColor foregroundColor = QColor(0, 0, 0);
    QString HyperLink;
    bool italic = false;
    double leftMargin = 0;
    // A multiple of single spacing; 0 for none.
    double lineSpacing = 0;
    bool pageBreak = false;
    QColor paragraphBackgroundColor = QColor(0, 0, 0);
    // Set by the writer's `setPlain`; compared and copied, but never written.
    bool plain = false;
    double rightMargin = 0;
    qint64 scriptLevel = 0;
    bool strikeThrough = false;
    // "leader;position in inches".
    QStringList tabstops;
    QByteArray text;
    // Named styles that the writer knows.
    QString paragraphStyleName, characterStyleName;
    bool underline = false;
    bool useBackgroundColor = false;
    bool useForegroundColor = false;
    bool useParagraphBackgroundColor = false;
    std::vector<std::unique_ptr<RTFContext>> contextList;

    RTFContext* newSubcontext();
    // The look of `source`: the paragraph's spaces and alignment, the faces, font, colours, shadow and style names.
    // Indents, margins, line spacing, script level, link, tab stops, text and subcontexts stay.
    void copyAttributes(const RTFContext& source);
    // Two contexts of one character each, one of them a tab, are equal; others when their look is, apart from
    // indents, margins, line spacing, script level, link, shadow, tab stops and subcontexts. Names in any case.
    bool operator==(const RTFContext& other) const;
    // The attributes, a line each, for looking into what the writer collected.
    QString dump() const;
    void addTabStop(qint64 leader, double position);
    void setSubscript(qint64 size);
    void setSuperscript(qint64 size);
    void findColors(std::map<QString, qint64>& colors) const;
    void findFontNames(std::map<QString, qint64>& fonts) const;
    QByteArray getRTF(const RTFWriter& writer) const;

private:
    // The words of the paragraph's style, alignment, spaces, indents and background; then those of the text's look.
    QByteArray paragraphRTF(const RTFWriter& writer) const;
    QByteArray lookRTF(const RTFWriter& writer, bool link) const;
};

class RTFWriter {
public:
    RTFWriter();

    // The document.
    void setInfoGroup(const QString& creator, const QString& version);
    // Inches.
    void setPageSize(double width, double height);
    void setDocumentMargins(double left, double right, double top, double bottom);

    // Named styles: paragraph styles are numbered first, character styles after them, each kind in the order given.
    void addParagraphStyle(const RTFParagraphStyle& style);
    void addCharacterStyle(const RTFCharacterStyle& style);
    void setParagraphStyle(const QString& name) { getContext().paragraphStyleName = name; }
    void setCharacterStyle(const QString& name) { getContext().characterStyleName = name; }
    // "\\s" or "\\cs" with the style's number, and its attributes; empty for a name the writer does not know.
    QByteArray getParagraphStyle(const QString& name) const;
    QByteArray getCharacterStyle(const QString& name) const;

    // Structure: a paragraph, and groups inside it that do not nest.
    void newParagraph();
    void startGroup();
    void endGroup();
    RTFContext& getContext() { return subcontext ? *subcontext : *currentContext; }

    // The attributes of the paragraph, or of the open group.
    void setAfterSpace(double inches) { getContext().afterSpace = inches; }
    void setAlignment(qint64 alignment) { getContext().alignment = alignment; }
    void setBackgroundColor(const QColor& color);
    void setBeforeSpace(double inches) { getContext().beforeSpace = inches; }
    void setBold() { getContext().bold = true; }
    void setCharacterSpacing(qint64 spacing) { getContext().characterSpacing = spacing; }
    void setFirstIndent(double inches) { getContext().firstIndent = inches; }
    void setFont(const QString& name) { getContext().font = name; }
    void setFontSize(qint64 points) { getContext().fontSize = points; }
    void setForegroundColor(const QColor& color);
    void setHyperLink(const QString& target) { getContext().HyperLink = target; }
    void setItalic() { getContext().italic = true; }
    void setLeftMargin(double inches) { getContext().leftMargin = inches; }
    void setLineSpacing(double factor) { getContext().lineSpacing = factor; }
    void setPageBreak() { getContext().pageBreak = true; }
    void setParagraphBackgroundColor(const QColor& color);
    void setPlain() { getContext().plain = true; }
    void setRightMargin(double inches) { getContext().rightMargin = inches; }
    void setShadow() { getContext().shadow = true; }
    void setShadowBlur(double points) { getContext().shadowBlur = points; }
    void setShadowColor(const QColor& color) { getContext().shadowColor = color; }
    void setShadowOffset(double points) { getContext().shadowOffset = points; }
    void setShadowOpacity(qint64 opacity) { getContext().shadowOpacity = opacity; }
    void setStrikeThrough() { getContext().strikeThrough = true; }
    void setSubscript(qint64 points) { getContext().setSubscript(points); }
    void setSuperscript(qint64 points) { getContext().setSuperscript(points); }
    void setUnderline() { getContext().underline = true; }
    void setText(const QString& text) { getContext().text = escape(text); }
    void addTabStop(qint64 leader, double inches) { getContext().addTabStop(leader, inches); }

    // Look-ups while the document is written.
    QByteArray getFontNumber(const QString& name) const;
    QByteArray getColorNumber(const QColor& color) const;
    QByteArray GetHyperLinkColorNumber() const { return QByteArray::number(iHyperlinkColor); }

    // The whole document, once.
    QByteArray getRTF();

    // Text as RTF: braces and backslashes escaped, other characters beyond ASCII as code points, those beyond the
    // basic plane as two halves.
    static QByteArray escape(const QString& text);

private:
    void findFontNames();
    void findColors();
    const RTFCharacterStyle* findStyle(const QString& name, bool character) const;
    QByteArray styleReference(const QString& name, bool character) const;
    template <typename F>
    void forEachStyle(F&& f) const
    {
        for (const auto& style : paragraphStyles)
            f(style);
        for (const auto& style : characterStyles)
            f(style);
    }

    RTFDocumentAttributes docAttributes;
    QString Creator, Version;
    std::unique_ptr<RTFContext> defaultContext;
    std::vector<std::unique_ptr<RTFContext>> contextList;
    RTFContext* currentContext;
    RTFContext* subcontext = nullptr;
    // Names and colour keys with their numbers, in the order of first use.
    std::map<QString, qint64> fontList;
    std::map<QString, qint64> colorList;
    std::vector<RTFParagraphStyle> paragraphStyles;
    std::vector<RTFCharacterStyle> characterStyles;
    qint64 iHyperlinkColor = -1;
};

namespace RTFUtilities {
// Truncated toward zero.
qint64 inchesToTWIPS(double inches);
// "R G B".
QString colorToString(const QColor& color);
// The parameter of a control word: the whole number nearest to `value`, since a reader takes a fraction for text.
QByteArray parameter(double value);
} // namespace RTFUtilities
