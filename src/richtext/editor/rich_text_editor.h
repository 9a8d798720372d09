// The rich-text editor control. It shows one document (`RichDocument`) in an off-screen display picture, which Paint
// only copies, and turns keys, the text input, the mouse, drags and Edit commands into edits of that document. The
// script code field is a subclass of it.
//
// What the control does is spread over one source file for each concern: life cycle, focus and owner events
// (rich_text_editor.cpp), the display, scrolling and printing (_display), the text input, keys and auto-complete
// (_input, _keys), the mouse and drags (_mouse), the edit commands and clipboard (_commands), the formatting commands
// (_formatting), the Edit menu (_menus) and the search (_search).
//
// Conventions:
// - An operation that changes what is shown asks for a redraw with update(); the redraw timer serves it at its next
//   tick while the control has the focus. update(compose, draw) updates at once. An operation that makes several
//   changes saves what setInhibitUpdates(true) answers and restores it at its end.
// - User-level edit commands (typing, deleting, pasting, dropping, formatting, undo) do nothing while `ReadOnly` is
//   set; the programmatic insert, set, delete and select calls do not look at it.
// - Every change of the content raises TextChanged; every setting of the selection SelectionChanged.
// - Keys and clicks read the modifiers as they are held (Keyboard::ShiftKey and so on, which the text-input canvas
//   presents for the command being run), never from the command's name.
#pragma once

#include "richtext/model/rich_forward.h"
#include "richtext/model/rich_paragraph_attributes.h"
#include "richtext/model/rich_utilities.h"

#include "platform/base/event.h"
#include "platform/ui/controls/text_input_canvas.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DesktopScrollbar;
class DragItem;
class Picture;
class PrinterSetup;
class RichAutoCompleteWindow;
class RichInsertionPointTimer;
class RichUndoManager;
class RichUpdateTimer;

class RichTextEditor : public DesktopTextInputCanvas {
public:
    // Page view shows separate pages; the other modes one continuous page 0. Edit view fits the page to the control;
    // single view composes each paragraph into one line.
    enum class Display_Mode : qint64 { PageView = 0, NormalView = 1, EditView = 2, SingleView = 3 };
    // Where the page stands across the display picture.
    enum class Display_Alignment : qint64 { Left = 0, Center = 1, Right = 2 };

    RichTextEditor();
    ~RichTextEditor() override;

    // ======== The document, life cycle and owner events

    Ref<RichDocument> getDoc() const { return m_doc; }
    // For a control that is not opened (a converter, a test): shows `document`, with no steps to undo.
    void setDoc(const Ref<RichDocument>& document);
    // Opened: the document exists (the owner's from NewDocument, else a new one), holds one empty paragraph, and the
    // timers, the undo manager and the scroll bars are set up.
    bool isInitialized() const { return initialized; }

    // The owner's events. Unhandled, a Boolean event answers false and an object event nil. MouseDown, MouseDrag,
    // MouseUp, MouseMove, MouseEnter, MouseExit, MouseWheel, KeyDown, FocusReceived, FocusLost, Paint, Opening,
    // Closing and the drag events are those of the control; the control raises them before its own handling, and a
    // true answer of MouseDown, DropObject or DragEnter (refuses) takes that action away from the control.
    // True: the owner has filled `prefix` and `options`, and the control's own lookup is skipped.
    Event<bool(RichInsertionPoint& point, QString& prefix, QStringList& options)> AutoCompleteOptions;
    // Hides the control's own: true, and the owner has handled the drop, which the control leaves alone.
    Event<bool(DragItem& item, int action)> DropObject;
    // True: the owner handled the text-input command, and the control does nothing.
    Event<bool(const QString& command)> DoCommand;
    Event<void(qint64 x, qint64 y)> DoubleClick;
    Event<void(qint64 x, qint64 y)> TripleClick;
    Event<void(qint64 x, qint64 y)> SingleClick;
    // A dropped file that the control does not insert itself, and where it was dropped.
    Event<void(const QString& path, const RichInsertionOffset& offset)> DropFolderItem;
    Event<void()> GotFocus;
    Event<void()> LostFocus;
    Event<void(const QString& url)> HyperlinkClick;
    Event<void(const Ref<RichInsertionOffset>& previous, const Ref<RichInsertionOffset>& current)>
        InsertionPointChanged;
    // Just before a typed key goes in: the owner may change what is inserted.
    Event<void(QString& key)> KeyPress;
    // Once, at opening: the document to edit; nil for a new one.
    Event<Ref<RichDocument>()> NewDocument;
    // When the document needs a page; nil for a plain one.
    Event<Ref<RichPage>()> NewPage;
    Event<Ref<RichParagraphStyle>()> DefaultParagraphStyle;
    Event<void(const Ref<RichObject>& item)> ObjectDoubleClick;
    // At the end of opening, before the first resize.
    Event<void()> Open;
    // True: the owner has pasted, and the control does nothing.
    Event<bool()> PasteAction;
    // Around the document's drawing into the display picture.
    Event<void(Graphics& g)> PreDisplayDraw;
    Event<void(Graphics& g)> PostDisplayDraw;
    // After each scroll, with the new vertical and horizontal offsets.
    Event<void(qint64 vertical, qint64 horizontal)> ScrollChanged;
    Event<void()> SelectionChanged;
    // After every change of the content.
    Event<void()> TextChanged;
    // True: the owner built the menu; the items chosen come back through ContextualMenuAction.
    Event<bool(DesktopMenuItem& item)> ContextualMenuAction;
    // The owner's scroll bars, asked for once at opening; nil for none.
    Event<Ref<DesktopScrollbar>()> GetHorizontalScrollbar;
    Event<Ref<DesktopScrollbar>()> GetVerticalScrollbar;
    // The program's tags on model objects, as text in the XML format. Unconnected, no tag is written or read.
    Event<QString(const RichBase& object)> XmlEncodeTag;
    Event<void(const QString& text, RichBase& object)> XmlDecodeTag;
    // The owner draws under and over each line and page.
    Event<void(RichParagraphProxy* proxy, RichLine* line, Graphics& g, bool drawBeforeSpace, qint64 firstIndent,
               qint64 page, double x, double y, qint64 left, qint64 right, Alignment_Type alignment, bool printing,
               double scale)>
        DrawLine;
    Event<void(Graphics& g, RichPage& page, bool printing, double scale)> PrePageDraw;
    Event<void(Graphics& g, RichPage& page, bool printing, double scale)> PostPageDraw;
    // Raised by update() when it draws.
    Event<void()> Redraw;

    // What the model objects call back.
    QString callXmlEncodeTag(const RichBase& object);
    void callXmlDecodeTag(const QString& text, RichBase& object);
    // Raised only once the control is initialised, or for a control that is never opened.
    void callInsertionPointChangedEvent(const Ref<RichInsertionOffset>& previous,
                                        const Ref<RichInsertionOffset>& current);
    void callSelectionChangedEvent() { SelectionChanged(); }
    void callTextChanged() { TextChanged(); }
    Ref<RichParagraphStyle> callDefaultParagraphStyle() { return DefaultParagraphStyle(); }
    Ref<RichPage> callNewPage() { return NewPage(); }
    void CallObjectDoubleClick(const Ref<RichObject>& item) { ObjectDoubleClick(item); }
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

    // The keyboard as the handlers read it: held now, or presented by the command being run.
    static bool isArrowKeyPressed();
    static bool isCommandKeyPressed();
    static bool isOptionKeyPressed();

    // ======== Defaults and options

    // Blanks trimmed; an empty name, "System" and "SmallSystem" become "Arial".
    static QString checkFontName(const QString& name);
    // The look of new text: font name (normalised; empty until set), size in points and colour.
    QString DefaultFont;
    qint64 DefaultFontSize = 12;
    void setDefaultFont(const QString& name) { DefaultFont = checkFontName(name); }
    // 0 or below stores 12.
    void setDefaultFontSize(qint64 size) { DefaultFontSize = size > 0 ? size : 12; }
    // The interval of the default tab stops in inches; 0 or below stores 0.5. Rebuilds the document's stops.
    double getDefaultTabStop() const { return m_defaultTabStop; }
    void setDefaultTabStop(double inches);
    QColor DefaultTextColor = Qt::black;
    QColor defaultHyperLinkColor = QColor(0, 0, 255);
    QColor defaultHyperLinkColorRollover = QColor(255, 0, 0);
    QColor defaultHyperLinkColorVisited = QColor(128, 0, 128);
    QColor defaultHyperLinkColorDisabled = QColor(0xCC, 0xCC, 0xCC);
    // No edit of the content by the user: typing, text input, deleting, pasting, dropping, formatting, undo.
    bool ReadOnly = false;
    void setReadOnly(bool value);
    // The document's selectAll and selectSegment do nothing.
    bool InhibitSelections = false;
    // The control takes drops and starts drags of its content.
    bool DragAndDrop = true;
    // Tab completes the word before the caret from the owner's options.
    bool AutoComplete = false;
    // The records kept for undo, taken when the undo manager is made (at opening or first use); 0 counts as 1.
    qint64 UndoLimit = 128;
    // Values kept for the owner, which the control gives no meaning; the code field switches the first off.
    bool AllowBackgroundUpdates = true;
    qint64 objectCountId = 0;

    // ======== The display (rich_text_editor_display.cpp)

    Display_Mode Mode = Display_Mode::NormalView;
    bool isPageViewMode() const { return Mode == Display_Mode::PageView; }
    bool isNormalViewMode() const { return Mode == Display_Mode::NormalView; }
    bool isSingleViewMode() const { return Mode == Display_Mode::SingleView; }
    bool isEditViewMode() const { return Mode == Display_Mode::EditView; }
    // Switch the view: page and normal view take the page size and margins below; edit and single view one margin
    // on all four sides (or four), edit view fitting the page to the control.
    void setPageViewMode();
    void setNormalViewMode();
    void setEditViewMode(double margin);
    void setEditViewMode(double left, double right, double top, double bottom);
    void setSingleViewMode(double margin);
    void setSingleViewMode(double left, double right, double top, double bottom);
    // The page size and margins handed to the document in page and normal view, in inches.
    double PageWidth = 8.5, PageHeight = 11;
    double LeftMargin = 0, RightMargin = 0, TopMargin = 0, BottomMargin = 0;
    double EditViewMargin = 0.06;
    double EditViewPrintMargin = 0;
    Display_Alignment DisplayAlignment = Display_Alignment::Left;
    void setDisplayAlignment(Display_Alignment alignment);
    // Pixels from the display picture's left edge to the page's, for that alignment; never below 0, and 0 for left or
    // any value that names no alignment. Drawing keeps it in xDisplayAlignmentOffset.
    qint64 calculateDisplayAlignmentOffset(Display_Alignment alignment) const;
    qint64 xDisplayAlignmentOffset = 0;

    // The zoom, at least 1, doubled on a dense display: the factor applied to font sizes on screen.
    double getDisplayScale() const;
    double displayScale = 1;
    // The window is dense: the display picture has two pixels for each point, and mouse coordinates are doubled.
    bool IsHiDPT = false;
    // 144 on a dense display, else 72.
    double GetMonitorPixelsPerInch() const { return IsHiDPT ? 144 : 72; }
    // The zoom at which the page picture is copied onto the control; edit and single view stay at 1.
    double getScale() const { return scale; }
    void setScale(double value, bool redraw);
    double scale = 1;
    // The horizontal offset added to x (0 or below when scrolled right), and how far the view is scrolled down.
    qint64 getXDisplayPosition() const { return xDisplayPosition; }
    qint64 getYDisplayPosition() const { return vScrollValue; }
    qint64 xDisplayPosition = 0;
    qint64 vScrollValue = 0;
    // The size of the display picture, in its pixels.
    qint64 getDisplayWidth() const { return displayWidth; }
    qint64 getDisplayHeight() const { return displayHeight; }
    qint64 displayWidth = 0;
    qint64 displayHeight = 0;
    Ref<Picture> getDisplayPicture() const { return m_picDisplay; }
    // Display pixels to a page and a point on it, and back.
    void convertDisplayToPageCoordinates(qint64 x, qint64 y, qint64& page, qint64& px, qint64& py) const;
    void convertPageToDisplayCoordinates(qint64 page, qint64 x, qint64 y, qint64& dx, qint64& dy) const;
    // Whether the view moved since it was last drawn; pages cast their shadow only then.
    bool displayMoved() const { return m_displayMoved; }
    // The page background is to be painted anew at the next drawing.
    void invalidateBackground() { backgroundInvalid = true; }
    bool backgroundInvalid = false;
    bool ShowPilcrows = false;
    bool ShowInvisibles = false;
    bool ShowMarginGuides = false;
    bool UsePageShadow = true;
    bool DrawControlBorder = true;
    // A paragraph's background leaves out its spaces before and after.
    bool WordParagraphBackground = false;
    QColor InvisiblesColor = QColor(0x52, 0x6A, 0xFF);
    QColor MarginGuideColor = QColor(0xCA, 0xCA, 0xCA);
    QColor CaretColor = Qt::black;
    QColor BorderColor = QColor(0xA0, 0xA0, 0xA0);
    QColor CornerColor = Qt::white;
    // Around the pages of page view; the page shadow is shaded from it.
    QColor BackgroundColor = QColor(160, 173, 205);
    // Where the caret was drawn last, on its page, for the system's text input.
    qint64 TIC_xCaret = 0;
    qint64 TIC_yCaret = 0;
    // Where page view drew its first visible page's top, last time.
    qint64 TIC_PageTop = 0;

    // Asks for a redraw at the next tick of the redraw timer.
    void update() { updateFlag = true; }
    // Composes (and fits the scroll bars) and draws now, unless updates are held back.
    // Virtual, so that the code field colours the changed lines before they are composed.
    virtual void update(bool compose, bool draw);
    // Everything composed again, and drawn.
    void updateFull();
    // Holds updates back (or lets them go) and answers the state before.
    bool setInhibitUpdates(bool inhibit)
    {
        const bool previous = inhibitUpdates;
        inhibitUpdates = inhibit;
        return previous;
    }
    bool inhibitUpdates = false;
    // On a tick of the redraw timer: the update that `updateFlag` asked for, composing only what was edited, and
    // the caret brought into view when `scrollToCaretFlag` asks for it.
    void updateDraw();
    bool updateFlag = false;
    bool scrollToCaretFlag = false;
    // Draws the document into the display picture now.
    void draw();
    // Fits the display picture, the document's page and the scroll bars to the control's size.
    void resize();
    // The caret's phase, shown only while the control has the focus, nothing is selected and no drag is going on.
    void blinkCaret(bool on);

    // ======== Scrolling (rich_text_editor_display.cpp)

    Ref<DesktopScrollbar> getHScrollbar() const { return m_hScrollbar; }
    Ref<DesktopScrollbar> getVScrollbar() const { return m_vScrollbar; }
    // Hide a bar that has nothing to scroll.
    bool HScrollbarAutoHide = false;
    bool VScrollbarAutoHide = false;
    // Scroll to a position in pixels from the top (or left), through the bar when there is one.
    void vScrollTo(qint64 position);
    void hScrollTo(qint64 position);
    // The largest vertical position, in pixels.
    qint64 getMaximumVScroll() const;
    // Brings the caret's line, or the selection's start, into view: in the editor, and in a window that scrolls its
    // content because the screen is too small for it.
    void scrollToCaret();
    void scrollToSelection();
    // Toward a point outside the display, during a mouse drag.
    void scrollToMouse(qint64 x, qint64 y);
    // What the bars call: the position in pixels, stored negated.
    void hScroll(qint64 position);
    void vScroll(qint64 position);
    // Places the bars along the right and bottom inner edges, each shortened by the other.
    void adjustScrollbars();
    void showHorizontalScrollbar(bool visible);
    void showVerticalScrollbar(bool visible);

    // ======== Caret and selection (rich_text_editor_commands.cpp); each redraws.

    void setInsertionPoint(const RichInsertionOffset& offset, bool recalculate);
    void setInsertionPoint(qint64 paragraph, qint64 offset, bool recalculate);
    void moveCaretToBeginning();
    void selectSegment(const RichInsertionOffset& start, const RichInsertionOffset& end);
    void selectSegment(qint64 startParagraph, qint64 startOffset, qint64 endParagraph, qint64 endOffset);
    void selectAll();
    void deselectAll();

    // ======== Content (rich_text_editor_commands.cpp). None of these looks at ReadOnly or records undo, unless named
    // ...WithUndo. Each raises TextChanged and redraws. The content operations are virtual: the code field keeps its
    // text plain.

    // The plain text, paragraphs joined by CR and none after the last.
    QString getText() const;
    // The whole content replaced by a plain text, one paragraph per line; the selection and the undo steps go, and the
    // caret stands at the start.
    virtual void setText(const QString& text);
    // The whole content replaced by the document read from RTF; the undo steps go. Malformed RTF changes nothing and
    // answers false.
    virtual bool setRTF(const QByteArray& rtf);
    QByteArray getRTF() const;
    QByteArray getRTF(const RichInsertionOffset& start, const RichInsertionOffset& end) const;
    // The whole content, styles and page replaced from the XML format. Malformed XML changes nothing and answers false.
    virtual bool setXML(const QString& xml);
    QString getXML() const;
    // Plain text, RTF or the XML format at the caret, in place of the selection. Malformed RTF or XML inserts nothing
    // and answers false.
    virtual void insertText(const QString& text);
    virtual bool insertRTF(const QByteArray& rtf);
    virtual bool insertXML(const QString& xml);
    // insertText and insertRTF recorded as a "Paste" step; nothing while read-only.
    void InsertTextWithUndo(const QString& text);
    bool InsertRTFWithUndo(const QByteArray& rtf);
    void insertTab(qint64 count);
    void insertObject(const Ref<RichObject>& item);
    // In place of the selection, or at the caret, recorded as a "Page Break" step.
    void insertPageBreak();
    void deleteSelected();
    // Empties the document and the undo history.
    void deleteAll();
    qint64 getWordCount() const;
    // A copy of the shown document, made for `target`.
    Ref<RichDocument> clone(const Ref<RichTextEditor>& target) const;
    // Appends the other control's whole content at the end, and updates.
    void appendEditor(const Ref<RichTextEditor>& other);

    // ======== Edit commands and clipboard (rich_text_editor_commands.cpp)

    // The selection on the clipboard as the XML format, RTF and plain text.
    void copySelected();
    void editCopyAction();
    // Each is an undo step; nothing while read-only.
    void editCutAction();
    void editClearAction();
    // The owner's PasteAction first; then the best of the XML format, RTF, a file and text on the clipboard.
    void editPasteAction();
    void editUndoAction();
    void editRedoAction();
    // Records the deletion of the selection as an undo step of that name, before the caller deletes it.
    void saveUndoDelete(const QString& name);
    // The editor's undo manager for its document, made with the limit at first use.
    RichUndoManager& getUndoManager();
    // What the Edit menu may offer now.
    bool isCopyActionAvailable() const;
    bool isCutActionAvailable() const;
    bool isClearActionAvailable() const;
    bool isPasteActionAvailable() const;
    bool isUndoActionAvailable() const;
    bool isRedoActionAvailable() const;
    // The MIME types of the XML format and of its private form within this program, and RTF's.
    static const QString kXmlMimeType;
    static const QString kPrivateMimeType;
    static const QString kRtfMimeType;
    // Files, as a file manager copies them: a list of URLs.
    static const QString kFileListMimeType;
    // A dropped or pasted file of more bytes is not read into the text.
    static constexpr qint64 kLargestInsertedFile = 64 * 1024 * 1024;

    // ======== The Edit menu (rich_text_editor_menus.cpp)

    // false: saves and switches off the Edit items' own enabling, so that the control enables them; true: gives it
    // back.
    void setEditMenuAutoEnable(bool enable);
    void takeEditItems();
    // Gives the items back while the window is behind another, and takes them again when it comes to the front.
    void followWindowActivation();
    // Enables the Edit items, adds the step's name to the captions of Undo and Redo, and raises EnableMenuItems.
    void callEnableMenuItems();
    bool canEdit(EditCommand command) const override;
    void edit(EditCommand command) override;

    // ======== Formatting commands (rich_text_editor_formatting.cpp): over the selection, else the word at the caret,
    // else the typing style; each an undo step, then TextChanged and a redraw; nothing while read-only.

    void changeBackgroundColor();
    void changeBackgroundColor(const QColor& color);
    // What each of the six face commands below sets and asks, in a table beside them.
    struct CharacterToggle;
    void changeBoldStyle();
    void changeItalicStyle();
    void changeUnderlineStyle();
    void changeStrikeThrough();
    void changeSubscript();
    void changeSuperscript();
    void changePlainStyle();
    void changeCharacterSpacing(qint64 spacing);
    void changeCharacterStyle(qint64 styleId);
    void changeFont(const QString& name);
    void changeSize(qint64 size);
    void changeTextColor(const QColor& color);
    void changeMark();
    void changeMark(const QColor& color);
    // The control's spelling; the document's is changeOpacity.
    void ChangeOpacity(double opacity);
    void ChangeShadow(bool on, const QColor& color, double offset, double blur, double opacity, double angle);
    void changeToLowerCase();
    void changeToUpperCase();
    void changeToTitleCase();
    // Over the selection, else the link around the caret. The control's spelling; the document's is ChangeHyperLink.
    void changeHyperLink(const QString& link, bool newWindow);
    // The link around the caret, whatever is selected; a redraw also where there is none.
    void changeHyperLinkColor(const QColor& normal, const QColor& rollover, const QColor& visited,
                              const QColor& disabled, bool underlineNormal, bool underlineRollover,
                              bool underlineVisited, bool underlineDisabled);
    void removeHyperLink();
    // One point larger (at most 1000) or smaller (at least 1), as one "Size" step.
    void makeFontBigger();
    void makeFontSmaller();
    // The document's margins and page size in inches, each change one undo step; also while read-only. The same
    // values as now change nothing.
    void setMargins(double left, double right, double top, double bottom);
    void setPageSize(double width, double height);
    // The named paragraph style on the selected paragraphs, or the caret's, as one step.
    void setParagraphStyle(qint64 styleId);
    // Paragraph commands: the selected paragraphs, or the caret's.
    void changeLeftAlignment();
    void changeCenterAlignment();
    void changeRightAlignment();
    void changeLineSpacing(double spacing);
    void changeParagraphBackgroundColor();
    void changeParagraphBackgroundColor(const QColor& color);
    void changeMarginGuides(bool show);
    // Margins, indent and spacing in inches of one paragraph, or of the paragraphs `first` to `last`, as one step over
    // exactly those paragraphs; also while read-only. Margins that leave no room for text change nothing.
    void changeParagraphMargins(const Ref<RichParagraph>& paragraph, double firstIndent, double leftMargin,
                                double rightMargin, double spaceBefore, double spaceAfter);
    void changeParagraphMargins(qint64 first, qint64 last, double firstIndent, double leftMargin, double rightMargin,
                                double spaceBefore, double spaceAfter);
    bool isValidParagraphMargins(double leftMargin, double rightMargin, double firstIndent) const;

    // ======== Selection attributes and the typing style (rich_text_editor_formatting.cpp)

    // The style that the next typed text takes; nil: the style of the text at the caret. Cleared after each typed key,
    // caret move and click.
    Ref<RichCharacterStyle> getCurrentStyleBinding() const { return styleBinding; }
    void setStyleBinding(const Ref<RichCharacterStyle>& style) { styleBinding = style; }
    // The style of the text at the selection's end becomes the typing style; nothing without a selection.
    void setSelectStyleBinding();
    // The run at the caret (made in the caret's paragraph when there is none) and the typing style, made from that run
    // when there is none; `style` is never nil afterwards.
    void findInsertionReferences(Ref<RichCharacterStyle>& style, Ref<RichStyleRun>& run);
    // With `any`: true when some of the selection has it, else when all of it does.
    bool selectionBold(bool any) const;
    bool selectionItalic(bool any) const;
    bool selectionUnderline(bool any) const;
    bool selectionStrikethrough(bool any) const;
    bool selectionSubscript(bool any) const;
    bool selectionSuperscript(bool any) const;
    // Shared by the whole selection, else empty or 0.
    QString selectionFontName() const;
    qint64 selectionFontSize() const;
    qint64 SelectionOpacity() const;
    bool selectionMarked(bool any) const;
    bool SelectionShadow(QColor& color, double& offset, double& blur, double& opacity, double& angle, bool any) const;
    QColor selectionFontColor(bool& consistent) const;
    QColor selectionBackgroundColor(bool& consistent) const;
    bool selectionHasBackgroundColor(bool& consistent) const;
    QString selectionHyperLink(bool& newWindow) const;
    bool selectionHyperLinkColor(QColor& normal, QColor& rollover, QColor& visited, QColor& disabled,
                                 bool& underlineNormal, bool& underlineRollover, bool& underlineVisited,
                                 bool& underlineDisabled) const;
    Alignment_Type selectionAlignment() const;
    double selectionLineSpacing() const;

    // ======== Key and text input (rich_text_editor_keys.cpp, rich_text_editor_input.cpp)

    // One key on the way of typed keys: Command combinations (but Backspace, Delete and arrows) answer false and are
    // left to the menus; everything else is used or swallowed and answers true. The code field overrides it.
    virtual bool callKeyDown(const QString& key);
    // The text-input client: flat indexes from 0 over the whole text, one position for each paragraph end.
    qint64 TIC_GetOffsetFromInsertionOffset(const RichInsertionOffset& offset) const;
    Ref<RichInsertionOffset> TIC_GetInsertionOffsetFromOffset(qint64 index) const;
    // Text in place of the range (flat, from its Location for Length characters), else of the selection, else at the
    // caret: one undo step, TextChanged, a redraw. Nothing while read-only or while a mouse press is handled.
    void TIC_InsertText(const QString& text, const std::optional<TextRange>& range);
    // The command table; true when a row ran. callDoCommand is the same, for code that runs a command itself.
    bool TIC_DoCommand(const QString& command);
    bool callDoCommand(const QString& command) { return TIC_DoCommand(command); }
    // The range's text goes, as an empty text put in its place does.
    void TIC_DeleteText(const TextRange& range) { TIC_InsertText(QString(), range); }
    // Backspace, as the command of the text input gives it.
    void TIC_DeleteBackward() { TIC_DoCommand(QStringLiteral("deleteBackward:")); }
    // Typing statistics: nothing counts them here, so the report holds zeros until something does.
    QString getOptimizationData() const;
    void clearKeyStrokeTiming()
    {
        keyStrokesTotal = 0;
        keyTimeTotal = 0;
    }
    qint64 keyStrokesTotal = 0;
    double keyTimeTotal = 0;
    qint64 updateCallsTotal = 0;
    double updateTimeTotal = 0;
    // The range of the text being composed, nothing when none is.
    std::optional<TextRange> TIC_m_incompleteTextRange;
    // Where the text being composed began, once it has gone.
    qint64 lastIncompleteLocation = 0;
    // The key handlers, reading the modifiers as held.
    bool handleArrowKeys(const QString& key);
    void handleLeftArrowKey();
    void handleRightArrowKey();
    // Left and Right are one key with two directions.
    void handleHorizontalArrowKey(bool right);
    void handleUpArrowKey();
    void handleDownArrowKey();
    void handleVerticalArrowKey(bool down);
    bool handleDeleteKeys(const QString& key);
    void handleBackwardDelete();
    void handleForwardDelete();
    // The caret's paragraph changes places with the next (or the previous) one, as one undo step.
    void moveParagraph(bool forward);
    // Backspace (or Delete): the selection, else the word with Option, else one character; only what went is
    // recorded.
    void deleteByKey(bool forward);
    void handleHomeKey();
    void handleEndKey();
    void HandlePageUp(bool previousInhibit);
    void HandlePageDown(bool previousInhibit);
    // Whether a typed character is swallowed rather than typed.
    static bool filterKeys(const QString& key);

    // ======== Auto-complete (rich_text_editor_input.cpp)

    // The completions of the word before the caret: the owner's answer, else the words of setAutoCompleteOptions that
    // start with it, ignoring case. `prefix` is that word.
    void getAutoCompleteOptions(QString& prefix, QStringList& options);
    QStringList getAutoCompleteOptions();
    // The words that completion offers, kept sorted ignoring case.
    void setAutoCompleteOptions(const QStringList& words);
    // Tab with AutoComplete: one match is inserted (an undo step), several open the pop-up; nothing while read-only.
    void handleAutoCompleteKey();
    // Inserts the rest of `word` after the prefix typed so far, as one undo step.
    void insertCompletion(const QString& word);
    // Where the pop-up is to open, next to the caret, whose top is at `y` and which is `height` high, in points of the
    // control; the caret drawing calls it, and shows a pop-up waiting for it.
    void PositionAutoCompleteWindow(qint64 x, qint64 y, qint64 height = 0);
    void closeAutoCompleteWindow();
    bool isAutoCompleteVisible() const { return m_bAutoCompleteVisible; }
    qint64 autoCompleteX = 0;
    qint64 autoCompleteY = 0;

    // ======== Printing (rich_text_editor_display.cpp)

    // The pages that the job asks for onto it, as page view lays them out (edit and single view with their print
    // margin); afterwards everything is composed for the screen again, also after a failure.
    void print(Graphics& g, const PrinterSetup& setup);

    // ======== Search (rich_text_editor_search.cpp). A nil start is the document's start, a nil end its end.

    // The first occurrence of the text, ignoring case, that begins at or after `start` and ends by `end` within one
    // paragraph; false, with both matches nil, when there is none.
    bool search(const QString& text, const RichInsertionOffset* start, const RichInsertionOffset* end,
                Ref<RichInsertionOffset>& matchStart, Ref<RichInsertionOffset>& matchEnd) const;
    // Every occurrence in the range replaced, as one undo step; text that a replacement brings in is not searched
    // again, and the caret stands after the last replacement.
    void replaceAll(const QString& text, const QString& replacement, const RichInsertionOffset* start,
                    const RichInsertionOffset* end);

    // ======== Focus

    bool getFocusState() const { return m_focus; }
    void setFocusState(bool focus) { m_focus = focus; }
    void callGotFocus();
    void callLostFocus();
    // The mouse pointer hides while the user types and shows again when the mouse moves.
    void setVisibleCursorState(bool visible);
    bool cursorVisible = true;

    // ======== The platform's calls

    void onOpening() override;
    void onClosing() override;
    void onPaint(Graphics& g) override;
    void onFocusReceived() override;
    void onFocusLost() override;
    bool onMouseDown(int x, int y) override;
    void onMouseDrag(int x, int y) override;
    void onMouseUp(int x, int y) override;
    void onMouseMove(int x, int y) override;
    void onMouseExit() override;
    bool onMouseWheel(int x, int y, int deltaX, int deltaY) override;
    bool onConstructContextualMenu(DesktopMenuItem& base, int x, int y) override;
    bool onContextualMenuItemSelected(DesktopMenuItem& item) override;
    bool onDragEnter(DragItem& item, int action) override;
    bool onDragOver(int x, int y, DragItem& item, int action) override;
    void onDragExit(DragItem& item, int action) override;
    void onDropObject(DragItem& item, int action) override;
    void onEnableMenuItems() override;
    void onInsertText(const QString& text, const std::optional<TextRange>& range) override;
    void onSetIncompleteText(const QString& text, const std::optional<TextRange>& replacement,
                             const TextRange& selection) override;
    void onDiscardIncompleteText() override;
    bool onDoCommand(const QString& command) override;
    qint64 onTextLength() override;
    TextRange onSelectedRange() override;
    std::optional<TextRange> onIncompleteTextRange() override { return TIC_m_incompleteTextRange; }
    void onSelectRange(const TextRange& range) override;
    bool onIsReadOnly() override { return ReadOnly; }
    QString onTextForRange(const TextRange& range) override;
    std::optional<QRectF> onRectForRange(TextRange& range) override;
    qint64 onBaselineAtIndex(qint64 index) override;
    qint64 onCharacterAtPoint(double x, double y) override;
    QString onFontNameAtLocation(qint64 location) override;
    double onFontSizeAtLocation(qint64 location) override;

    // ======== Mouse and drag state (rich_text_editor_mouse.cpp)

    // A press is being handled: text input and commands are ignored meanwhile. The press's MouseUp and the closing of
    // a contextual menu clear it.
    bool inMouseDownEvent = false;
    bool inMouseDrag = false;
    bool inDragAndDrop = false;
    qint64 clickCount = 0;
    // Display pixels (doubled on a dense display) of the last press and drag.
    qint64 mouseDownX = 0, mouseDownY = 0, mouseDragX = 0, mouseDragY = 0;
    // 0 after a single click, 2 after a double click, 3 after a triple click: what a drag extends by.
    qint64 anchorType = 0;
    // Moves the selected content to `target`, as a drag within the control does: exactly that content, which is then
    // selected, as one "Move" step.
    void handleMoveContent(const RichInsertionOffset& target);
    // A dropped file at `at`: a text file's text or an RTF file's content; false for any other file.
    bool handleFolderDrop(const QString& path, const RichInsertionOffset& at);
    // A bar of the control's own for a direction in which its owner gives none at opening; nil keeps it without one.
    virtual Ref<DesktopScrollbar> makeOwnScrollbar(bool horizontal);
    // The width, in the pixels of scrolling, at the display's left that stays in place while the text scrolls
    // sideways and covers what passes under it, such as a gutter; none by default.
    virtual qint64 fixedLeftWidth() const { return 0; }
    // Outside edit view, when the display has its new size and before the bars are fitted to it: a control whose page
    // follows the display's width sets it here; nothing by default.
    virtual void fitPageToDisplay() {}
    // The bars' ranges for the page and display as they are now, after a change of the page's width.
    void adjustScrollbarParameters();

private:
    void adjustDisplayPicture();
    // At opening: the page size, then the view that `Mode` names with its margins (single view keeps the document's).
    void checkDisplayMode();
    // A point of the control in pixels of the display picture.
    QPoint toDisplay(int x, int y) const;
    void extendMouseSelection(const Ref<RichInsertionOffset>& at);
    void startContentDrag(int x, int y);
    qint64 nowInTicks() const;
    // The XML format, else RTF, else text, in place of the selection, recorded as one "Paste" step; false when
    // nothing went in.
    bool insertClipboardOrDragContent(const QString& xml, const QByteArray& rtf, const std::optional<QString>& text);
    // Undo or redo, then the anchor at the caret, which is brought into view.
    void runUndoStep(void (RichUndoManager::*step)());
    // The selection, else the range that `around` finds at the caret, changed by `change` as one undo step of that
    // label; false, and nothing changed, where there is no such range.
    bool changeRange(const QString& label,
                     const std::function<bool(Ref<RichInsertionOffset>&, Ref<RichInsertionOffset>&)>& around,
                     const std::function<void(const RichInsertionOffset&, const RichInsertionOffset&)>& change);
    // Over the selection, else the caret's word; with neither, `typing` changes the typing style.
    void applyCharacterCommand(
        const QString& label,
        const std::function<void(const RichInsertionOffset& start, const RichInsertionOffset& end)>& range,
        const std::function<void(RichCharacterStyle& style)>& typing);
    void toggleCharacterCommand(const CharacterToggle& toggle);
    // The link around the caret, whatever is selected, changed as one step of that label; a redraw also where there
    // is no link.
    void changeLinkAtCaret(const QString& label,
                           const std::function<void(const RichInsertionOffset&, const RichInsertionOffset&)>& change);
    void applyParagraphCommand(const QString& label, const std::function<void()>& change);
    // The whole content made anew by `fill`, without undo steps, selection or typing style; updates are held back
    // meanwhile and let go also when `fill` throws.
    void replaceContent(const std::function<void()>& fill);
    // Edit or single view: scale 1, those margins, the vertical bar and, as asked, the horizontal one.
    void setMarginView(Display_Mode mode, double left, double right, double top, double bottom, bool horizontalBar);
    // Page or normal view: the control's page size and margins, from the top, with both bars.
    void setPageSizedView(Display_Mode mode);
    void showBar(const Ref<DesktopScrollbar>& bar, bool visible);
    // Scrolls the window's content to show that area of the display picture.
    void revealInWindow(const QRect& inDisplay);
    // Before a key or typed text: hides the pointer, holds updates back (answering whether they were) and keeps the
    // caret within its paragraph.
    bool startKey();
    // A change of the text leaves the caret's remembered column behind, since its line is laid out only when drawn:
    // the next Up or Down, and the next scroll to the caret, take it afresh from the laid-out line.
    bool m_columnStale = false;
    void refreshStaleColumn();

    Ref<RichDocument> m_doc;
    std::unique_ptr<RichUndoManager> m_undoManager;
    std::unique_ptr<RichInsertionPointTimer> m_insertionPointTimer;
    std::unique_ptr<RichUpdateTimer> m_updateTimer;
    std::unique_ptr<RichAutoCompleteWindow> m_wAutoComplete;
    // A closed pop-up lives on until the next one, since it closes from its own handlers.
    std::unique_ptr<RichAutoCompleteWindow> m_retiredAutoComplete;
    Ref<RichCharacterStyle> styleBinding;
    Ref<Picture> m_picDisplay;
    Ref<DesktopScrollbar> m_hScrollbar, m_vScrollbar;
    Ref<RichInsertionOffset> anchorOffset, anchorLeft, anchorRight, lastEndPosition, lastClickOffset;
    // The press began inside the selection: a drag moves the content.
    bool m_pressInSelection = false;
    Ref<RichInsertionOffset> contextualInsertionOffset;
    // The Edit menu items that the editor took with the focus, and gives back with its loss or its closing.
    std::vector<Ref<DesktopMenuItem>> m_takenEditItems;
    QStringList m_arsAutoCompleteOption;
    double m_defaultTabStop = 0.5;
    qint64 hScrollValue = 0;
    // The scroll position at the last drawing; the start value makes the first drawing count as a move.
    qint64 LastHScrollValue = -100000, LastVScrollValue = -100000;
    qint64 mouseDownStartTime = -1;
    qint64 absoluteMouseDownTime = 0;
    qint64 tripleClickTime = 0;
    bool m_bAutoCompleteVisible = false;
    bool m_editMenuTaken = false;
    bool m_followsWindow = false;
    bool initialized = false;
    bool opened = false;
    bool inhibitScroll = false;
    bool m_focus = false;
    bool m_displayMoved = true;
};
