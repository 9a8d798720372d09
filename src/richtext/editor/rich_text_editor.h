// The rich-text editor control. What stands here is what the document model asks of its editor: the document it
// shows, its scale, the defaults for new text and links, its focus, the hooks through which the program that uses it
// keeps tags on model objects, and the calls by which the model asks for redraws.
#pragma once

#include "richtext/model/rich_forward.h"
#include "richtext/model/rich_paragraph_attributes.h"

#include "platform/base/event.h"

#include <QColor>

#include <memory>

class RichUndoManager;
#include <QString>
#include <QStringList>

class RichTextEditor : public Object {
public:
    RichTextEditor();
    ~RichTextEditor() override;

    Ref<RichDocument> getDoc() const { return m_doc; }
    // A new document starts with no steps to undo.
    void setDoc(const Ref<RichDocument>& document);

    // The zoom, at least 1, doubled on a dense display: the factor applied to font sizes on screen.
    double getDisplayScale() const;
    double displayScale = 1;
    bool IsHiDPT = false;

    // Blanks trimmed; an empty name, "System" and "SmallSystem" become "Arial".
    static QString checkFontName(const QString& name);
    // The look of new text: font name (normalised; empty until set), size in points and colour.
    QString DefaultFont;
    qint64 DefaultFontSize = 12;
    QColor DefaultTextColor = Qt::black;
    QColor defaultHyperLinkColor = QColor(0, 0, 255);
    QColor defaultHyperLinkColorRollover = QColor(255, 0, 0);
    QColor defaultHyperLinkColorVisited = QColor(128, 0, 128);
    QColor defaultHyperLinkColorDisabled = QColor(192, 192, 192);

    bool getFocusState() const { return m_focus; }
    void setFocusState(bool focus) { m_focus = focus; }

    // The program's tags on model objects, as text in the XML format. Unconnected, no tag is written or read.
    Event<QString(const RichBase& object)> XmlEncodeTag;
    Event<void(const QString& text, RichBase& object)> XmlDecodeTag;
    QString callXmlEncodeTag(const RichBase& object);
    void callXmlDecodeTag(const QString& text, RichBase& object);

    Event<void(const Ref<RichInsertionOffset>& previous, const Ref<RichInsertionOffset>& current)>
        InsertionPointChanged;
    void callInsertionPointChangedEvent(const Ref<RichInsertionOffset>& previous,
                                        const Ref<RichInsertionOffset>& current);

    // The caret's phase, shown only while it may be.
    void blinkCaret(bool on);
    // Composes and draws now, unless updates are held back.
    void update(bool compose, bool draw);
    // Holds updates back (or lets them go) and answers the state before.
    bool setInhibitUpdates(bool inhibit)
    {
        const bool previous = inhibitUpdates;
        inhibitUpdates = inhibit;
        return previous;
    }
    bool inhibitUpdates = false;
    // The page background is to be painted anew at the next drawing.
    void invalidateBackground() { backgroundInvalid = true; }
    bool backgroundInvalid = false;
    // The records kept for undo; 128 steps unless set.
    qint64 UndoLimit = 128;
    // The editor's undo manager for its document, made with the limit at first use and cleared then.
    RichUndoManager& getUndoManager();
    // On a tick of the redraw timer: the update that `updateFlag` asked for, composing only what was edited.
    void updateDraw();
    // Set by code that changed the document, so that many changes in a row cost one redraw.
    bool updateFlag = false;
    // Raised by update() when it draws.
    Event<void()> Redraw;

    // --- What the paragraphs, lines and pages read while they compose and draw.
    // Page view shows separate pages; the other modes one continuous page 0. Single view composes each paragraph
    // into one line.
    enum class Display_Mode : qint64 { PageView = 0, NormalView = 1, EditView = 2, SingleView = 3 };
    Display_Mode Mode = Display_Mode::NormalView;
    bool isPageViewMode() const { return Mode == Display_Mode::PageView; }
    bool isNormalViewMode() const { return Mode == Display_Mode::NormalView; }
    bool isSingleViewMode() const { return Mode == Display_Mode::SingleView; }
    bool isEditViewMode() const { return Mode == Display_Mode::EditView; }
    // The zoom at which the page picture is copied onto the control.
    double getScale() const { return scale; }
    double scale = 1;
    // The horizontal offset added to x (0 or below when scrolled right), and how far the view is scrolled down.
    qint64 getXDisplayPosition() const { return xDisplayPosition; }
    qint64 getYDisplayPosition() const { return vScrollValue; }
    qint64 xDisplayPosition = 0;
    qint64 vScrollValue = 0;
    // The size of the visible area, in pixels.
    qint64 getDisplayWidth() const { return displayWidth; }
    qint64 getDisplayHeight() const { return displayHeight; }
    qint64 displayWidth = 0;
    qint64 displayHeight = 0;
    // Whether the view moved since it was last drawn; pages cast their shadow only then.
    bool displayMoved() const { return m_displayMoved; }
    void setDisplayMoved(bool moved) { m_displayMoved = moved; }
    bool ShowPilcrows = false;
    bool ShowInvisibles = false;
    bool ShowMarginGuides = false;
    bool UsePageShadow = true;
    bool ReadOnly = false;
    bool AutoComplete = false;
    // A paragraph's background leaves out its spaces before and after.
    bool WordParagraphBackground = false;
    QColor InvisiblesColor = QColor(160, 160, 160);
    QColor MarginGuideColor = QColor(192, 192, 192);
    QColor CaretColor = Qt::black;
    // Where the caret was drawn last, for the system's text input.
    qint64 TIC_xCaret = 0;
    qint64 TIC_yCaret = 0;
    // Where page view drew its first visible page's top, last time.
    qint64 TIC_PageTop = 0;
    // Around the pages of page view; the page shadow is shaded from it.
    QColor BackgroundColor = QColor(160, 173, 205);

    // The owner draws under and over each line and page.
    Event<void(RichParagraphProxy* proxy, RichLine* line, Graphics& g, bool drawBeforeSpace, qint64 firstIndent,
               qint64 page, double x, double y, qint64 left, qint64 right, Alignment_Type alignment, bool printing,
               double scale)>
        DrawLine;
    Event<void(Graphics& g, RichPage& page, bool printing, double scale)> PrePageDraw;
    Event<void(Graphics& g, RichPage& page, bool printing, double scale)> PostPageDraw;
    void callDrawLine(RichParagraphProxy* proxy, RichLine* line, Graphics& g, bool drawBeforeSpace, qint64 firstIndent,
                      qint64 page, double x, double y, qint64 left, qint64 right, Alignment_Type alignment,
                      bool printing, double scale)
    {
        DrawLine(proxy, line, g, drawBeforeSpace, firstIndent, page, x, y, left, right, alignment, printing, scale);
    }
    void callPrePageDraw(Graphics& g, RichPage& page, bool printing, double scale)
    {
        PrePageDraw(g, page, printing, scale);
    }
    void callPostPageDraw(Graphics& g, RichPage& page, bool printing, double scale)
    {
        PostPageDraw(g, page, printing, scale);
    }
    // The completions of the word before the caret, which the owner lists.
    Event<QStringList()> AutoCompleteOptions;
    QStringList getAutoCompleteOptions() { return AutoCompleteOptions(); }
    // Where the completion pop-up is to open, next to the caret.
    void PositionAutoCompleteWindow(qint64 x, qint64 y)
    {
        autoCompleteX = x;
        autoCompleteY = y;
    }
    qint64 autoCompleteX = 0;
    qint64 autoCompleteY = 0;

private:
    Ref<RichDocument> m_doc;
    std::unique_ptr<RichUndoManager> m_undoManager;
    bool m_focus = false;
    bool m_displayMoved = true;
};
