// An event-driven RTF reader. `parse` runs one loop over the tokens of a lexer, keeps the character, paragraph and
// page attributes of the text being read, reads the font and colour tables, fields and links, decodes text in the
// code page of its font or of the document, and reports the content through the hooks below, which a subclass
// implements. A group keeps the character attributes of the one around it: its end restores them.
//
// Groups that the reader does not show (pictures, headers, notes, style sheets, "\*" destinations) are skipped whole.
#pragma once

#include "richtext/rtf/rtf_attributes.h"
#include "richtext/rtf/rtf_lexer.h"
#include "richtext/rtf/rtf_style.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class CodePageDecoder;

class RTFReader {
public:
    RTFReader();
    virtual ~RTFReader();
    RTFReader(const RTFReader&) = delete;
    RTFReader& operator=(const RTFReader&) = delete;

    // Reads the whole text; the hooks are called from inside. An error of a hook ends it and passes on.
    void parse(const QByteArray& rtf);
    // The bytes of an RTF document without the UTF-8 byte order mark that some programs write before it.
    static QByteArrayView withoutByteOrderMark(QByteArrayView rtf);

    RTFParagraphAttributes& getCurrentParagraphAttributes() { return oParagraphAttributes; }
    RTFStyleAttributes& getCurrentStyle() { return oStyleAttributes; }
    // A copy of the table's font, or one without name and character set.
    RTFFont LookUpFont(qint64 number) const;
    // The colour of table index `index` (the colour number less one); black outside the table.
    QColor LookUpColor(qint64 index) const;
    // The code page of an RTF character set, as the converter names it; empty for one without.
    static QByteArray GetCharacterSetEncoding(qint64 characterSet);
    // The named styles of the style sheets, in the order of their names; a later style of a name, in any letter
    // case, stands in place of an earlier one.
    virtual std::vector<RTFParagraphStyle> getParagraphStyles() const;
    virtual std::vector<RTFCharacterStyle> getCharacterStyles() const;
    // The name of the paragraph style of that name; empty for none.
    virtual QString LookUpStyle(const QString& name) const;

    // The deepest nesting whose attributes are kept; deeper groups keep those of the last kept one.
    static constexpr qint64 kMaxSavedGroups = 4096;

protected:
    virtual void StartOfParsing() {}
    virtual void TextSegment(const QString& text) { (void)text; }
    virtual void EscapedCharacter(const QString& text) { (void)text; }
    virtual void NewParagraph() {}
    virtual void NonbreakingSpace() {}
    virtual void NonbreakingHyphen() {}
    virtual void HyphenationPoint() {}
    virtual void EndOfParsing(const RTFDocumentAttributes& attributes) { (void)attributes; }

    // Whether a "\\pard" opened a paragraph that no break has ended, and the look of text in it: the look in force
    // when its group closed, or the one in force now.
    bool paragraphPending() const { return m_paragraphPending; }
    const RTFStyleAttributes& pendingParagraphLook() const
    {
        return m_pendingLookTaken ? m_pendingLook : oStyleAttributes;
    }

public:
    std::vector<QColor> arColors;
    std::map<qint64, RTFFont> dictFonts;
    qint64 iGroupLevel = 0;
    // The number given with "\ansicpg".
    qint64 iUnicodeCodepage = 0;
    RTFDocumentAttributes oDocumentAttributes;
    // The code page of the document's 8-bit text.
    QByteArray oEncoding = "CP1252";
    RTFParagraphAttributes oParagraphAttributes;
    RTFStyleAttributes oStyleAttributes;
    bool hasTabLeading = false;

private:
    // What the tokens of a group are read as.
    enum class Destination { Body, Skip, FontTable, ColorTable, FieldInstruction, StyleSheet };
    struct GroupState {
        RTFStyleAttributes style;
        Destination destination = Destination::Body;
        // The target of the link whose field this group belongs to.
        QString fieldTarget;
    };

    void handle(RTFLexer& lexer, const RTFLexer::Token& token);
    void ParseControlWord(const RTFLexer::Token& token, RTFLexer& lexer);
    void ParseControlSymbol(const RTFLexer::Token& token, RTFLexer& lexer);
    void fontTableWord(const QByteArray& word, qint64 value);
    void colorTableWord(const QByteArray& word, qint64 value);
    // Text from an escape is part of the name even where it is a ";".
    void fontTableText(const QString& text, bool escaped = false);
    void colorTableText(QByteArrayView text);
    void styleSheetWord(const QByteArray& word, const RTFLexer::Token& token, RTFLexer& lexer);
    void styleSheetText(const QString& text, bool escaped = false);
    void groupStart();
    void groupEnd();
    // Skips the rest of the group that the lexer stands in.
    void SkipUnsupportedGroup();
    void readHexRun(RTFLexer& lexer, const RTFLexer::Token& first);
    void unicodeCharacter(const RTFLexer::Token& token, RTFLexer& lexer);
    void Skip(RTFLexer& lexer, qint64 count);
    void flushSurrogate();
    void addTabStop(qint64 position);
    QString DecodeTextData(QByteArrayView bytes);
    // ASCII text or one character in the reader's own buffer, which the next text writes over: text reaches the
    // hooks without an allocation of its own, unless a hook kept the last one.
    const QString& bufferedText(QByteArrayView ascii);
    const QString& bufferedText(QChar character);
    void text(const QString& text);
    void EmitTextSegment(const QString& text);
    void EmitEscapedCharacter(const QString& text);
    void paragraphBreak();
    // Whether text read now belongs to the document: the body's, unless it is hidden.
    bool shows() const { return m_state.destination == Destination::Body && !oStyleAttributes.hidden; }

    GroupState m_state;
    std::vector<GroupState> m_saved;
    // Groups opened beyond the saved ones.
    qint64 m_unsaved = 0;
    // A "\*" was read: the next word decides whether the group is skipped.
    bool m_ignorable = false;
    char16_t m_highSurrogate = 0;
    bool m_paragraphPending = false;
    bool m_pendingLookTaken = false;
    qint64 m_pendingLevel = 0;
    RTFStyleAttributes m_pendingLook;
    QString fldinstText;
    // Where in the instruction's text a picture came; -1 while none has.
    qsizetype m_fieldPictureAt = -1;
    // The footnotes referred to so far.
    qint64 m_footnotes = 0;
    QString m_buffer;
    // The entry of the font table being read.
    qint64 m_fontNumber = -1;
    bool m_fontNameDone = false;
    qint64 m_red = -1, m_green = -1, m_blue = -1;
    std::unique_ptr<CodePageDecoder> m_decoder;
    qint64 m_decodedCharacterSet = -2;
    QByteArray m_decodedDocumentEncoding, m_decodedEncoding;
    void storeStyle();
    void newStyleEntry(bool character = false);

    // Keyed by the case-folded name.
    std::map<QString, RTFParagraphStyle> dictParagraphStyles;
    std::map<QString, RTFCharacterStyle> dictCharacterStyles;
    // The entry of the style sheet being read, whether a "\\cs" made it a character style, and the group level of
    // the sheet.
    RTFParagraphStyle m_style{QStringLiteral("unknown")};
    bool m_characterEntry = false;
    // The entry's name as far as it is read.
    QString m_pendingName;
    qint64 m_styleSheetLevel = 0;
};
