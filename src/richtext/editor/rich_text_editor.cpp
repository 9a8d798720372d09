// The control's life cycle, focus, painting, contextual menu and the calls through which its model reaches it.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/editor/rich_auto_complete_window.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_segment.h"
#include "richtext/undo/rich_undo.h"

#include "platform/base/text.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/mouse_cursor.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/menus/menu_item.h"

RichTextEditor::RichTextEditor()
{
    releaseOnClose(AutoCompleteOptions, DropObject, DoCommand, DoubleClick, TripleClick, SingleClick, DropFolderItem,
                   GotFocus, LostFocus, HyperlinkClick, InsertionPointChanged, KeyPress, NewDocument, NewPage,
                   DefaultParagraphStyle, ObjectDoubleClick, Open, PasteAction, PreDisplayDraw, PostDisplayDraw,
                   ScrollChanged, SelectionChanged, TextChanged, ContextualMenuAction, GetHorizontalScrollbar,
                   GetVerticalScrollbar, XmlEncodeTag, XmlDecodeTag, DrawLine, PrePageDraw, PostPageDraw, Redraw);
    // Whatever changed the text, Up, Down and the scroll to the caret start again from where the caret now is.
    TextChanged.connect([this] {
        m_columnStale = true;
        announceTextInput();
    });
    SelectionChanged.connect([this] { announceTextInput(); });
}

// Defined in the source file because the header only forward-declares the types its unique_ptr
// members hold, and destroying those members needs the complete types.
RichTextEditor::~RichTextEditor()
{
    if (m_wAutoComplete)
        m_wAutoComplete->close();
}

// The undo steps describe edits of the previous document, so the manager goes with it;
// getUndoManager() makes an empty one at its next use.
void RichTextEditor::setDoc(const Ref<RichDocument>& document)
{
    m_doc = document;
    m_undoManager.reset();
}

RichUndoManager& RichTextEditor::getUndoManager()
{
    if (!m_undoManager) {
        // UndoLimit is read at this moment only: a later change of it has no effect until the
        // manager has been dropped and made again.
        m_undoManager = std::make_unique<RichUndoManager>(refTo(this), UndoLimit);
        m_undoManager->clear();
    }
    return *m_undoManager;
}

double RichTextEditor::getDisplayScale() const
{
    // A zoom below 1 counts as 1 before the doubling: 0.5 gives 1 on a plain display and 2 on a
    // dense one, while 1.5 gives 3 on a dense one.
    return std::max(displayScale, 1.0) * (IsHiDPT ? 2 : 1);
}

QString RichTextEditor::checkFontName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // Literals, so that the check, made for every run read, allocates nothing.
    if (trimmed.isEmpty() || text::same(trimmed, QStringLiteral("System")) ||
        text::same(trimmed, QStringLiteral("SmallSystem")))
        return QStringLiteral("Arial");
    return trimmed;
}

void RichTextEditor::setDefaultTabStop(double inches)
{
    m_defaultTabStop = inches > 0 ? inches : 0.5;
    // Without a document the interval is just kept, and onOpening() hands it to the document it
    // sets up.
    if (m_doc)
        m_doc->addDefaultTabStops(RichTabStop::TabStopType(1), m_defaultTabStop);
}

void RichTextEditor::setReadOnly(bool value)
{
    if (value == ReadOnly)
        return;
    // Typing may have hidden the pointer, and a read-only control takes no typing that would show it again.
    if (value)
        setVisibleCursorState(true);
    ReadOnly = value;
    // ReadOnly has to be stored first, since blinkCaret() reads it: with the old value still in
    // place, a control made editable again would have its request for the caret refused.
    if (m_doc)
        blinkCaret(!value && m_focus);
    updateFull();
}

QString RichTextEditor::callXmlEncodeTag(const RichBase& object)
{
    // The empty answer of an unconnected event matches callXmlDecodeTag(), which passes over empty
    // text.
    return XmlEncodeTag.isConnected() ? XmlEncodeTag(object) : QString();
}

void RichTextEditor::callXmlDecodeTag(const QString& text, RichBase& object)
{
    if (!text.isEmpty() && XmlDecodeTag.isConnected())
        XmlDecodeTag(text, object);
}

void RichTextEditor::callInsertionPointChangedEvent(const Ref<RichInsertionOffset>& previous,
                                                    const Ref<RichInsertionOffset>& current)
{
    // Silent between the start of onOpening() and its setting of `initialized`, while the caret is
    // moved by the set-up itself, and again after onClosing(), which clears `initialized` but
    // leaves `opened` set. A control never opened has both false, so its events pass.
    if (initialized || !opened)
        InsertionPointChanged(previous, current);
}

bool RichTextEditor::isArrowKeyPressed()
{
    for (const int key : {kLeftArrow, kRightArrow, kDownArrow, kUpArrow})
        if (heldKey(key))
            return true;
    return false;
}

bool RichTextEditor::isCommandKeyPressed()
{
    return Keyboard::CommandKey();
}

bool RichTextEditor::isOptionKeyPressed()
{
    return Keyboard::OptionKey();
}

// ======== Opening and closing

void RichTextEditor::onOpening()
{
    // Set before anything else, so that caret moves during the set-up raise no
    // InsertionPointChanged.
    opened = true;
    RichUtilities::initialize();
    const bool previous = setInhibitUpdates(true);
    // An interval of 500 gives 500 * 60 / 1000 = 30, doubled to 60. The division is in integers
    // and comes before the doubling, so 499 gives 29 and then 58.
    tripleClickTime = qint64(System::DoubleClickInterval()) * 60 / 1000 * 2;
    inhibitScroll = true;
    adjustDisplayPicture();
    m_doc = NewDocument();
    if (!m_doc)
        m_doc = makeRef<RichDocument>(refTo(this));
    else
        m_doc->setParentControl(refTo(this));
    // The document makes these offsets, so they can be created only once it exists; onClosing()
    // releases them with it.
    anchorLeft = m_doc->newInsertionOffset(0, 0);
    anchorRight = m_doc->newInsertionOffset(0, 0);
    anchorOffset = m_doc->newInsertionOffset(0, 0);
    lastEndPosition = m_doc->newInsertionOffset(0, 0);
    m_undoManager = std::make_unique<RichUndoManager>(refTo(this), UndoLimit);
    m_hScrollbar = GetHorizontalScrollbar();
    if (!m_hScrollbar)
        m_hScrollbar = makeOwnScrollbar(true);
    m_vScrollbar = GetVerticalScrollbar();
    if (!m_vScrollbar)
        m_vScrollbar = makeOwnScrollbar(false);
    for (const auto& bar : {m_hScrollbar, m_vScrollbar}) {
        if (!bar)
            continue;
        const bool horizontal = bar == m_hScrollbar;
        bar->SetParent(refTo(this));
        bar->SetLocks(horizontal ? Lock::LRB : Lock::TRB);
        // The handler is stored in the bar's own event, so it holds the bar weakly: a strong
        // reference there would make the bar keep itself alive.
        bar->ValueChanged.connect(this, [this, horizontal, weak = WeakRef<DesktopScrollbar>(bar)] {
            if (const auto scrollbar = weak.lock())
                horizontal ? hScroll(scrollbar->Value()) : vScroll(scrollbar->Value());
        });
    }
    checkDisplayMode();
    adjustScrollbars();
    adjustScrollbarParameters();
    AcceptTextDrop();
    AcceptFileDrop();
    AcceptRawDataDrop(kXmlMimeType);
    AcceptRawDataDrop(kRtfMimeType);
    m_doc->deleteAll();
    draw();
    inhibitScroll = false;
    m_doc->addDefaultTabStops(RichTabStop::TabStopType(1), m_defaultTabStop);
    // The earlier state is put back rather than plain false, so that a caller who already held
    // updates back still does.
    setInhibitUpdates(previous);
    m_insertionPointTimer = std::make_unique<RichInsertionPointTimer>(refTo(this));
    m_updateTimer = std::make_unique<RichUpdateTimer>(refTo(this));
    blinkCaret(false);
    // Clears whatever the set-up above has recorded, so that the user's first Undo cannot reach
    // back into it.
    m_undoManager->clear();
    m_undoManager->startNewInsertion();
    initialized = true;
    m_doc->markAllParagraphsDirty();
    m_doc->compose();
    m_doc->resetInsertionCaret();
    DesktopTextInputCanvas::onOpening();
    // Raised once the document is composed and the undo manager and timers exist, so a handler can
    // already work on the content; the resize() after it fits the display to whatever the handler
    // changed.
    Open();
    resize();
}

Ref<DesktopScrollbar> RichTextEditor::makeOwnScrollbar(bool)
{
    return nullptr;
}

void RichTextEditor::onClosing()
{
    // The menu bar may be shared with the next window of the kind, which would take a step's name as the bar's own
    // caption; an editor closed with the focus has not given it back on a loss of the focus.
    setEditMenuAutoEnable(true);
    closeAutoCompleteWindow();
    if (m_doc) {
        // The timers stop before the document is disposed of, so that no tick composes or draws a
        // document that is being taken apart.
        if (m_insertionPointTimer)
            m_insertionPointTimer->stop();
        if (m_updateTimer)
            m_updateTimer->stop();
        m_doc->releaseThreads();
        DesktopTextInputCanvas::onClosing();
        m_doc->dispose();
        if (m_undoManager)
            m_undoManager->dispose();
    }
    anchorLeft = anchorOffset = anchorRight = lastEndPosition = contextualInsertionOffset = lastClickOffset = nullptr;
    m_picDisplay = nullptr;
    // From here on the focus and caret methods return at once, as they do before opening, because
    // each tests for the document first.
    m_doc = nullptr;
    m_insertionPointTimer.reset();
    m_updateTimer.reset();
    styleBinding = nullptr;
    m_undoManager.reset();
    m_hScrollbar = m_vScrollbar = nullptr;
    initialized = false;
    setVisibleCursorState(true);
}

// ======== Painting

void RichTextEditor::onPaint(Graphics& g)
{
    const bool dense = scaleFactor() != 1;
    if (dense != IsHiDPT) {
        // Stored before the next call, because GetMonitorPixelsPerInch() derives its answer from
        // it: 144 when dense, else 72. This happens while painting, so a window moved to a display
        // of another density adapts at its first paint there, and resize() refits the picture
        // before it is copied below.
        IsHiDPT = dense;
        if (m_doc)
            m_doc->setMonitorPixelsPerInch(qint64(GetMonitorPixelsPerInch()));
        resize();
    }
    if (m_picDisplay) {
        // The picture has two pixels for each point here, so one of 800 by 600 pixels is copied
        // into 400 by 300 points. The offset of 1 leaves room for the border.
        if (IsHiDPT)
            g.DrawPicture(m_picDisplay, 1, 1, m_picDisplay->Width() / 2.0, m_picDisplay->Height() / 2.0, 0, 0,
                          m_picDisplay->Width(), m_picDisplay->Height());
        else
            g.DrawPicture(m_picDisplay, 1, 1);
    }
    if (m_hScrollbar && m_vScrollbar && m_hScrollbar->Visible() && m_vScrollbar->Visible()) {
        g.SetDrawingColor(CornerColor);
        // The bars' positions are measured like the control's own, so Left() and Top() are taken
        // off to get a point on the painted surface: a control at 20 with a bar at 20 that is 385
        // wide has its corner begin at 385.
        g.FillRectangle(m_hScrollbar->Left() - Left() + m_hScrollbar->Width(),
                        m_vScrollbar->Top() - Top() + m_vScrollbar->Height(), Width(), Height());
    }
    if (DrawControlBorder) {
        g.SetPenSize(1);
        g.SetDrawingColor(BorderColor);
        g.DrawRectangle(0, 0, g.Width(), g.Height());
    }
    DesktopTextInputCanvas::onPaint(g);
}

// ======== Focus

void RichTextEditor::onFocusReceived()
{
    // The keyboard is back from the completion list, which takes it while it is shown: the list is done.
    closeAutoCompleteWindow();
    callGotFocus();
    DesktopTextInputCanvas::onFocusReceived();
}

// While the pop-up is shown, callLostFocus() is skipped, so m_focus stays true, both timers keep
// running and the owner gets no LostFocus.
void RichTextEditor::onFocusLost()
{
    // The pop-up takes the keyboard while the editor still acts for it.
    if (!(AutoComplete && m_bAutoCompleteVisible))
        callLostFocus();
    DesktopTextInputCanvas::onFocusLost();
}

void RichTextEditor::callGotFocus()
{
    if (!m_doc)
        return;
    setVisibleCursorState(true);
    followWindowActivation();
    setEditMenuAutoEnable(false);
    if (m_insertionPointTimer)
        m_insertionPointTimer->start();
    if (m_updateTimer)
        m_updateTimer->start();
    // Has to precede blinkCaret(true), which refuses to show a caret without the focus.
    m_focus = true;
    blinkCaret(true);
    GotFocus();
    update(false, true);
}

void RichTextEditor::callLostFocus()
{
    if (!m_doc)
        return;
    if (m_insertionPointTimer)
        m_insertionPointTimer->stop();
    if (m_updateTimer)
        m_updateTimer->stop();
    blinkCaret(false);
    m_focus = false;
    setEditMenuAutoEnable(true);
    LostFocus();
    // The redraw timer has been stopped, so a redraw merely asked for with update() would wait for
    // the next focus; this call draws without the timer and takes the caret off the screen.
    update(false, true);
    setVisibleCursorState(true);
    SetMouseCursor(MouseCursor::None);
}

void RichTextEditor::blinkCaret(bool on)
{
    if (!m_doc)
        return;
    const bool mayShow = !ReadOnly && m_focus && !m_doc->isSelected() && !inMouseDrag;
    // A request to show the caret where it may not be shown changes nothing, but a request to hide
    // it goes through in every state, so a caret left on can be cleared during a drag or with text
    // selected.
    if (!mayShow && on)
        return;
    m_doc->getInsertionPoint()->setCaretState(on && mayShow);
    update(false, true);
}

// ======== The contextual menu

bool RichTextEditor::onConstructContextualMenu(DesktopMenuItem& base, int x, int y)
{
    // Remembered because the caret may move before an item is chosen;
    // onContextualMenuItemSelected() puts it back here, so the item acts where the menu was
    // opened.
    if (m_doc)
        contextualInsertionOffset = m_doc->getInsertionOffset();
    // The menu's point is passed on in display pixels, as mouse positions are: (10, 20) becomes
    // (20, 40) on a dense display.
    const int factor = IsHiDPT ? 2 : 1;
    return DesktopTextInputCanvas::onConstructContextualMenu(base, x * factor, y * factor);
}

bool RichTextEditor::onContextualMenuItemSelected(DesktopMenuItem& item)
{
    // Whatever comes of the menu, the press that opened it is over.
    const ScopedValue pressOver(inMouseDownEvent, false);
    inMouseDownEvent = false;
    if (!m_doc || !m_doc->getParagraph(m_doc->getInsertionOffset()->paragraph))
        return false;
    if (contextualInsertionOffset)
        m_doc->setInsertionPoint(contextualInsertionOffset.get(), false);
    // The owner is asked first, and the base class gets the item only when the owner answers
    // false.
    const bool handled = ContextualMenuAction(item) || DesktopTextInputCanvas::onContextualMenuItemSelected(item);
    return handled;
}

void RichTextEditor::setVisibleCursorState(bool visible)
{
    // Typing while the pointer is over something else leaves it shown: no move over the control would show it again.
    const int x = MouseX(), y = MouseY();
    // The far edges still count as inside: with a width of 200, an x of 200 lets the pointer be
    // hidden and 201 forces it to be shown.
    if (x < 0 || x > Width() || y < 0 || y > Height())
        visible = true;
    // Hide and Show are called only when the state changes, so they strictly alternate however
    // often typing or mouse moves ask for the same state.
    if (visible == cursorVisible)
        return;
    cursorVisible = visible;
    visible ? Cursors::Show() : Cursors::Hide();
}
