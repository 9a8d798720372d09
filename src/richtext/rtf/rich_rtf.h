// RTF into a rich-text document: the builder that turns what the reader reports into paragraphs, runs and tabs, and
// the two ways in. RTF arrives as bytes and stays bytes until the reader decodes it.
#pragma once

#include "richtext/model/rich_forward.h"
#include "richtext/rtf/rtf_reader.h"

#include <QByteArray>

#include <vector>

class RichRtfReader : public RTFReader {
public:
    // With `useDocumentAttributes` the RTF's page size and margins replace the document's at the end.
    RichRtfReader(const Ref<RichDocument>& document, bool useDocumentAttributes);
    ~RichRtfReader() override;

protected:
    void TextSegment(const QString& text) override { addString(text); }
    void EscapedCharacter(const QString& text) override { addString(text); }
    void NewParagraph() override { createNewParagraph(false); }
    // The document keeps no non-breaking forms.
    void NonbreakingSpace() override { addString(QStringLiteral(" ")); }
    void NonbreakingHyphen() override { addString(QStringLiteral("-")); }
    void EndOfParsing(const RTFDocumentAttributes& attributes) override;

private:
    void addString(const QString& text);
    void createNewParagraph(bool atEnd);
    qint64 getInsertionLength() const;
    void updateParagraphAttributes();
    void updateStyleAttributes();
    // The named styles of the style sheet join the document's, in place of those of the same name or number.
    void addStyles();
    // A run of the text in that look.
    Ref<RichStyleRun> makeRun(const QString& text, const RTFStyleAttributes& style);
    // The font that a run of that look shows.
    const QString& fontOf(const RTFStyleAttributes& style);
    // Makes the run of the text that joined pieces are waiting in, and ends the joining.
    void flushText();

    Ref<RichDocument> doc;
    Ref<RichParagraph> currentParagraph;
    std::vector<Ref<RichObject>> items;
    // The text of the run to come, or the last run in `items` when a tab split it, and their look, which text of the
    // same look joins.
    QString m_pendingText;
    RichStyleRun* m_lastRun = nullptr;
    RTFStyleAttributes m_lastStyle;
    // The last font name checked, and the font it gave.
    QString m_checkedFontName, m_checkedFont;
    bool firstParagraph = true;
    bool useDocumentAttributes;
};

namespace RichRtf {

// Reads the text into the paragraph at the caret, takes the RTF's page, and puts the caret at the start. A failure
// leaves one empty paragraph and is thrown on.
void setRTF(RichDocument& document, const QByteArray& rtf);
// Reads the text in at the caret in place of the selection; false for no bytes at all.
bool insertRtfString(RichDocument& document, const QByteArray& rtf);

// The whole document as RTF: its page, its paragraphs with their attributes and tab stops, and their runs and tabs.
QByteArray getRTF(RichDocument& document);
// The characters between two carets, in paragraphs with their whole attributes; the document's page alone when start
// is not before end.
QByteArray getRTF(RichDocument& document, const RichInsertionOffset& start, const RichInsertionOffset& end);

} // namespace RichRtf
