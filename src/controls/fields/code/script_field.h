// The code field of the script editor: a rich-text editor in which every line of a script is one paragraph. It colours
// each line by its pieces whenever the line changes, indents lines by their block structure, can show line numbers in
// a gutter left of the text and mark the line of a compiler error, and completes the names of the script functions.
// Colours, indentation and numbers are derived from the plain text and never stored: the script is plain text, lines
// joined by CR.
//
// Indentation is a paragraph's left margin, level times `Indent`, never characters: text put into the field loses the
// white space that starts its lines. A line's level follows from the indent type of its first word and the level the
// lines above it reach; a pass over all lines runs every two seconds and after each insertion, and Return places the
// new line at once.
#pragma once

#include "controls/fields/code/script_syntax.h"
#include "richtext/editor/rich_text_editor.h"

#include <QColor>

#include <memory>
#include <optional>
#include <vector>

class Graphics;
class Picture;
class Timer;

// A line's indentation, kept in the tag of its paragraph: its indent type and its level as last computed, -1 while
// not yet known. A paragraph split off by Return starts without one.
struct RichScriptTag {
    qint64 level = -1;
    qint64 type = -1;
};

class RichScriptField : public RichTextEditor {
public:
    RichScriptField();
    ~RichScriptField() override;

    // ======== Colours, read at every colouring and drawing
    QColor Source = QColor(0x00, 0x00, 0x00);
    QColor Keywords = QColor(0x00, 0x00, 0xFF);
    QColor Strings = QColor(0x65, 0x00, 0xFE);
    QColor Comments = QColor(0x7F, 0x00, 0x00);
    QColor Integers = QColor(0x32, 0x65, 0x98);
    QColor Floating = QColor(0x00, 0x65, 0x32);
    // The mark of the error line; it may be translucent.
    QColor Error = QColor(0xFF, 0x86, 0xA4);
    QColor LineNumberBackground = QColor(0xF0, 0xF0, 0xF0);
    QColor LineNumberColor = QColor(0x00, 0x00, 0x00);
    QColor LineSeparator = QColor(0xAA, 0xAA, 0xAA);

    // Inches for each level of indentation.
    double Indent = 0.25;
    // Whether the gutter shows. Set directly it only decides the drawing of the numbers; showLineNumbers() also makes
    // room for them. Taken into account at opening, after the owner's Open.
    bool ShowLineNumbers = false;
    // Long lines wrap at the field's width, else they scroll sideways. Takes effect through setSoftwrap().
    bool Softwrap = false;

    // The field's own events, raised after its own handling of the control's events of the same names. The control's
    // Closing follows the field's own closing.
    Event<void()> Open;
    Event<void()> TextChanged;
    Event<void(RichParagraphProxy* proxy, RichLine* line, Graphics& g, bool drawBeforeSpace, qint64 firstIndent,
               qint64 page, double x, double y, qint64 left, qint64 right, Alignment_Type alignment, bool printing,
               double scale)>
        DrawLine;
    Event<void(Graphics& g, RichPage& page, bool printing, double scale)> PostPageDraw;

    // ======== Colouring (script_field_colouring.cpp)

    // Colours and types every line that changed since the last time. Lines that change while something is selected
    // wait until nothing is.
    void composeDirtyParagraphs();
    // The compiler's message for an error number, for the owner to show, as the engine gives it (ScriptLanguage);
    // "Unknown error code." for a number that has none, and for every number while no engine is installed.
    QString lookupErrorCode(qint64 code) const;

    // ======== Line numbers, the error line, wrapping and fonts (script_field_gutter.cpp)

    // Shows or hides the gutter, as wide as "888888" and 10 points in the field's font; with `force` also when
    // `show` is the current state.
    void showLineNumbers(bool show, bool force);
    qint64 getLineNumberWidth() const { return m_lineNumberWidth; }
    // Marks the line of that index (from 0) as the error line, taking the mark from the line that had it; an index
    // outside the document only takes it away. The mark is drawn over the line and is no part of its content, so
    // that it never travels into undo records or the clipboard; it stays with the paragraph while it is edited.
    void showErrorLine(qint64 index);
    // The index of the marked line, -1 for none.
    qint64 getErrorLine() const;
    // Wrapping (edit view) or sideways scrolling (single view); with `force` also when `wrap` is the current state.
    void setSoftwrap(bool wrap, bool force);
    // In single view: the page as wide as the widest line, and at least as the field. A change of the text only
    // widens the page for the lines it changed; the pass every two seconds narrows it again.
    void findWidth();
    // Every line in that font or size, and the gutter measured again in it; the caret or the selection stay where
    // they were.
    void changeFontAll(const QString& name);
    void changeFontSizeAll(qint64 size);

    // ======== Indentation (script_field_indentation.cpp)

    // Recomputes levels and margins from the lines' indent types, detecting a type only where none is known yet.
    void indentLines(qint64 first, qint64 last, qint64 startLevel);
    void indentAllLines();
    // Plain text at the caret; with `trim` its first line loses its leading white space when it goes in at the start
    // of a line, and its other lines always do. Then all lines are indented again.
    void insertText(const QString& text, bool trim);

    // ======== What the field does differently from the editor

    // The whole content replaced by a script: each line without its leading white space, tabs inside lines kept;
    // then indented and drawn.
    void setText(const QString& text) override;
    // Rich text becomes plain script text: its formatting is dropped.
    bool setRTF(const QByteArray& rtf) override;
    bool setXML(const QString& xml) override;
    void insertText(const QString& text) override { insertText(text, true); }
    bool insertRTF(const QByteArray& rtf) override;
    bool insertXML(const QString& xml) override;
    // The changed lines are coloured and typed before the editor composes them.
    void update(bool compose, bool draw) override;
    using RichTextEditor::update;
    // Indents the line the key was typed in, or after Return the new line.
    bool callKeyDown(const QString& key) override;

    void onClosing() override;

protected:
    // Wherever it is placed, the field scrolls: where its owner gives it no bar, it makes its own.
    Ref<DesktopScrollbar> makeOwnScrollbar(bool horizontal) override;
    // The line numbers stay at the left while the code scrolls under them.
    qint64 fixedLeftWidth() const override;
    // The page is as wide as the longest line or the display, whichever is wider, also once the display has narrowed.
    void fitPageToDisplay() override { findWidth(); }

private:
    void opened();
    // The level the tag's own line should have, and that of a line typed after it; before clamping at 0.
    static qint64 currentLineLevel(const RichScriptTag& tag);
    static qint64 nextLineLevel(const RichScriptTag& tag);
    void setLineLevel(RichScriptTag& tag, RichParagraph& paragraph, qint64& level);
    void storeTag(RichParagraph& paragraph, const RichScriptTag& tag) const;
    RichScriptTag tagOf(const RichParagraph& paragraph) const;
    void placeLine(RichParagraph& paragraph, qint64 level);
    Ref<RichStyleRun> createStyleRun(const QString& text, const QColor& color);
    // Colours one line again from its plain text, and answers that text: its runs are made anew, its text, margin
    // and tag stay.
    QString colourParagraph(RichParagraph& paragraph);
    void typeLine(RichParagraph& paragraph, const QString& text);
    void onTextChanged();
    // Makes the document's marks of the changed lines true to the lines, which the two passes below read.
    void refreshChangedLines();
    void widenForChangedLines();
    void setPageWidthFor(double widest);
    void drawLine(RichParagraphProxy* proxy, RichLine* line, Graphics& g, qint64 left, qint64 right, double y,
                  bool printing, double scale);
    void drawGutter(Graphics& g, bool printing, double scale);
    Ref<RichParagraphStyle> defaultParagraphStyle();
    void setupScratchGraphic();

    // The style runs that re-coloured lines gave up, taken again last in first out.
    std::vector<Ref<RichStyleRun>> m_cache;
    // Lines changed while a selection existed, coloured once nothing is selected.
    std::vector<WeakRef<RichParagraph>> m_pendingLines;
    std::vector<scriptSyntax::Piece> m_pieces;
    // One entry for each row drawn on the page being drawn.
    struct LineNumber {
        qint64 yPos = 0;
        qint64 number = 0;
        bool firstLine = false;
    };
    std::vector<LineNumber> m_lineNumberCache;
    qint64 m_lineNumberWidth = 0;
    qint64 m_longestWidth = 0;
    WeakRef<RichParagraph> m_errorLine;
    std::unique_ptr<Timer> m_indentTimer;
    // Measures text in the field's font, without a window.
    Ref<Picture> m_scratchPicture;
};
