// The mouse: clicks that place the caret and select words and paragraphs, drags that extend the selection or carry
// the selected content out, the wheel, the pointer; and drops of text, RTF, the XML format and files.
#include "richtext/editor/rich_text_editor.h"

#include "richtext/document/rich_document.h"
#include "richtext/model/rich_insertion_point.h"
#include "richtext/model/rich_paragraph.h"
#include "richtext/model/rich_style_run.h"
#include "richtext/model/rich_utilities.h"
#include "richtext/rtf/rich_rtf.h"
#include "richtext/undo/rich_undo.h"

#include "platform/base/files/folder_item.h"
#include "platform/base/text.h"
#include "platform/ui/controls/ranges.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"
#include "platform/ui/window/window.h"

#include <QFile>

#include <chrono>

namespace {

// Turns presses, drags and releases into a caret, a selection or a carried copy of the selected
// content, and brings dropped content into the document. A press leaves its state behind (click
// count, anchor, whether it fell inside the selection), which the drag reads and the release
// resolves. Clicks and drags extend the selection by the same routine, in characters, words or
// paragraphs. A drop takes the richest format offered, and content dropped back into its own
// editor is moved instead of inserted. Points from the window are converted to display pixels
// before the document is asked about them.
constexpr qint64 kDragDistance = 4;

// Both ends of the text count as dividers, so a word at the very start or end is bounded like any
// other.
bool dividesWords(const QString& text, qint64 index)
{
    return index < 0 || index >= text.size() || RichUtilities::isWordDivider(QString(text[qsizetype(index)]));
}

// The position under a point of the view. Right of a paragraph's last line the document answers one past the
// paragraph's end; a caret or a drop there would stand behind the paragraph end, so the editor stops before it.
Ref<RichInsertionOffset> positionAt(const RichDocument& doc, qint64 x, qint64 y)
{
    auto hit = doc.findInsertionOffset(x, y);
    if (const auto paragraph = hit ? doc.getParagraph(hit->paragraph) : nullptr;
        paragraph && hit->offset > paragraph->getLength()) {
        // Changed on a copy, so the document's own answer stays as it was: 11 in a paragraph of
        // length 10 becomes 10.
        hit = hit->clone();
        hit->offset = paragraph->getLength();
    }
    return hit;
}

} // namespace

qint64 RichTextEditor::nowInTicks() const
{
    using namespace std::chrono;
    // Sixtieths of a second from a clock that does not jump when the system time is set.
    // Multiplying before dividing keeps the fraction: 500 ms are 30 ticks, 50 ms are 3.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 60 / 1000;
}

QPoint RichTextEditor::toDisplay(int x, int y) const
{
    // View coordinates start at 1, display pixels at 0, and a high-density display has two for
    // each: x of 11 becomes 10, or 20 there.
    const int factor = IsHiDPT ? 2 : 1;
    return {(x - 1) * factor, (y - 1) * factor};
}

// ======== Presses

bool RichTextEditor::onMouseDown(int x, int y)
{
    if (!m_doc)
        return false;
    // A click in the text moves the caret away from the word that the list would complete.
    closeAutoCompleteWindow();
    const QPoint at = toDisplay(x, y);
    mouseDownX = at.x();
    mouseDownY = at.y();
    inDragAndDrop = false;
    // The base class may claim the press; then no click is counted and no drag begins, though the
    // press position is already noted.
    if (DesktopTextInputCanvas::onMouseDown(int(mouseDownX), int(mouseDownY)))
        return true;
    if (!HasFocus())
        SetFocus();
    const auto hit = positionAt(*m_doc, mouseDownX, mouseDownY);
    // A contextual click inside the selection leaves it alone, so the menu can act on it; outside,
    // the caret moves to the point first.
    if (IsContextualClick()) {
        // The menu follows at once; no release will come for this press.
        if (hit && !m_doc->isPositionSelected(*hit)) {
            m_doc->deselectAll();
            m_doc->setInsertionPoint(hit.get(), true);
            m_doc->setAnchor();
            update(false, true);
        }
        return false;
    }
    // While this is set, drags are followed and callKeyDown drops keys. onMouseUp or
    // startContentDrag takes it down.
    inMouseDownEvent = true;
    // Every press counts, also the second and third of a series.
    const qint64 now = nowInTicks();
    // Converted to the ticks of nowInTicks, so that both can be compared: 500 becomes 30.
    const qint64 interval = qint64(System::DoubleClickInterval()) * 60 / 1000;
    const bool near = lastClickOffset && hit && lastClickOffset->paragraph == hit->paragraph &&
                      std::abs(lastClickOffset->offset - hit->offset) <= 1;
    // A press joins the series when it is quick enough and within one position of the last in the
    // same paragraph. The count stops at 3, so a fourth quick click acts as a third; a slow or
    // distant one starts again at 1.
    clickCount = now - absoluteMouseDownTime <= interval && near ? std::min<qint64>(clickCount + 1, 3) : 1;
    absoluteMouseDownTime = now;
    lastClickOffset = hit ? hit->clone() : nullptr;
    // Such a press may be the start of a drag of the content, so the selection must survive it.
    // The caret is placed on release instead, in onMouseUp, if no drag came of it.
    m_pressInSelection = DragAndDrop && clickCount == 1 && hit && m_doc->isSelected() &&
                         m_doc->isPositionSelected(*hit) && !Keyboard::ShiftKey();
    if (m_pressInSelection)
        return true;
    setStyleBinding(nullptr);
    if (!hit)
        return true;
    if (clickCount == 1) {
        anchorType = 0;
        if (Keyboard::ShiftKey()) {
            // With Shift the anchor stays where the selection began. Caret at 5, Shift-click at 12
            // selects 5 to 12; another at 2 then selects 2 to 5, because the anchor is still 5.
            if (!m_doc->isSelected())
                anchorOffset = m_doc->getInsertionOffset();
            else if (!anchorOffset)
                anchorOffset = m_doc->getInsertionOffset();
            extendMouseSelection(hit);
        } else {
            m_doc->deselectAll();
            m_doc->setInsertionPoint(hit.get(), true);
            anchorOffset = hit->clone();
            m_doc->setAnchor();
            // Typing after the click becomes an undo step of its own.
            getUndoManager().startNewInsertion(*hit);
        }
    } else {
        // 2 makes extendMouseSelection work in words, 3 in paragraphs, and it holds for the drag
        // that may follow this press.
        anchorType = clickCount == 2 ? 2 : 3;
        anchorOffset = hit->clone();
        // Anchor and point are the same place here, so the bounds around it select the whole word
        // or paragraph.
        extendMouseSelection(hit);
    }
    blinkCaret(true);
    update(false, true);
    SelectionChanged();
    return true;
}

void RichTextEditor::extendMouseSelection(const Ref<RichInsertionOffset>& at)
{
    if (!anchorOffset || !at)
        return;
    // Words and paragraphs: the bounds around the anchor and around the point.
    const auto bounds = [&](const RichInsertionOffset& position, Ref<RichInsertionOffset>& from,
                            Ref<RichInsertionOffset>& to) {
        // In character mode, or without a paragraph, both bounds stay at the position itself.
        from = position.clone();
        to = position.clone();
        const auto paragraph = m_doc->getParagraph(position.paragraph);
        if (!paragraph)
            return;
        if (anchorType == 3) {
            from->offset = 0;
            to->offset = paragraph->getLength();
            return;
        }
        if (anchorType != 2)
            return;
        const QString text = paragraph->getText(true);
        // The offset may exceed the text's size and is used as an index below.
        qint64 start = std::clamp<qint64>(position.offset, 0, text.size());
        qint64 end = start;
        // Between two dividers there is no word, and nothing is selected.
        if (dividesWords(text, start) && (start == 0 || dividesWords(text, start - 1)))
            return;
        // In "one two" position 5 gives 4 to 7. Position 3, right behind "one", still gives 0 to
        // 3, since the character before it belongs to a word.
        while (start > 0 && !dividesWords(text, start - 1))
            --start;
        while (end < text.size() && !dividesWords(text, end))
            ++end;
        from->offset = start;
        to->offset = end;
    };
    Ref<RichInsertionOffset> anchorFrom, anchorTo, pointFrom, pointTo;
    bounds(*anchorOffset, anchorFrom, anchorTo);
    bounds(*at, pointFrom, pointTo);
    // The anchor's word or paragraph stays selected whichever way the mouse goes. In "one two
    // three", a double click on "two" and a drag back to "one" select 0 to 7, a drag on to "three"
    // 4 to 13.
    const bool before = at->compare(anchorOffset.get()) < 0;
    const auto start = before ? pointFrom : anchorFrom;
    const auto end = before ? anchorTo : pointTo;
    // An empty range becomes a plain caret with no anchor side, not a selection of no length.
    if (start->compare(end.get()) == 0) {
        m_doc->deselectAll();
        m_doc->setInsertionPoint(start.get(), true);
        m_doc->anchor = RichDocument::AnchorTag::None;
        return;
    }
    m_doc->selectSegment(*start, *end);
    // The caret goes to the end that follows the mouse, and the tag names that side; the Shift and
    // Command arrows read it to find the fixed end.
    m_doc->setInsertionPoint(before ? start.get() : end.get(), true);
    m_doc->anchor = before ? RichDocument::AnchorTag::Left : RichDocument::AnchorTag::Right;
}

void RichTextEditor::onMouseDrag(int x, int y)
{
    // Drags count only after a press that was accepted: a contextual click never sets the flag,
    // and a content drag clears it.
    if (!m_doc || !inMouseDownEvent)
        return;
    const QPoint at = toDisplay(x, y);
    mouseDragX = at.x();
    mouseDragY = at.y();
    DesktopTextInputCanvas::onMouseDrag(int(mouseDragX), int(mouseDragY));
    if (m_pressInSelection) {
        // Distance is the sum of both directions: 2 across and 2 down is not yet a drag, 3 and 2
        // is. Until then a shaky click stays a click.
        if (std::abs(mouseDragX - mouseDownX) + std::abs(mouseDragY - mouseDownY) > kDragDistance)
            startContentDrag(x, y);
        return;
    }
    inMouseDrag = true;
    // Scrolls first, so that the position is looked up in the view as it now stands.
    scrollToMouse(mouseDragX, mouseDragY);
    const auto hit = positionAt(*m_doc, mouseDragX, mouseDragY);
    // Small movements within one position cost no new selection. The bias is compared apart, so a
    // change in it alone still counts.
    if (!hit || (lastEndPosition && hit->compare(lastEndPosition.get()) == 0 && hit->bias == lastEndPosition->bias))
        return;
    lastEndPosition = hit->clone();
    extendMouseSelection(hit);
    update(false, true);
}

void RichTextEditor::onMouseUp(int x, int y)
{
    const QPoint at = toDisplay(x, y);
    // Read before the flags are cleared, and they are cleared before the document is tested, so
    // that no press outlives its release.
    const bool wasDrag = inMouseDrag;
    const bool carried = inDragAndDrop;
    inMouseDownEvent = false;
    inMouseDrag = false;
    inDragAndDrop = false;
    if (!m_doc)
        return;
    DesktopTextInputCanvas::onMouseUp(at.x(), at.y());
    // The release that ends a content drag must not move the caret or count as a click.
    if (carried)
        return;
    if (m_pressInSelection) {
        // A click inside the selection that did not drag: the caret goes there.
        m_pressInSelection = false;
        if (const auto hit = positionAt(*m_doc, at.x(), at.y())) {
            m_doc->deselectAll();
            m_doc->setInsertionPoint(hit.get(), true);
            m_doc->setAnchor();
            anchorOffset = hit->clone();
        }
    }
    m_doc->setAnchor();
    blinkCaret(true);
    update(false, true);
    // The release after a selecting drag is no click, so no click event and no link follow.
    if (wasDrag)
        return;
    switch (clickCount) {
    case 1: {
        SingleClick(at.x(), at.y());
        // The object is found by the position behind the character, hence one more. A link is
        // followed on a single click that leaves nothing selected, so extending a selection over
        // it with Shift does not open it.
        const auto character = m_doc->findCharacterOffset(at.x(), at.y());
        if (const auto run = character ? m_doc->getObjectAtOffset(*(*character + 1)).as<RichStyleRun>() : nullptr;
            run && run->isHyperlink() && !m_doc->isSelected())
            HyperlinkClick(run->decorations().HyperLink);
        break;
    }
    case 2: DoubleClick(at.x(), at.y()); break;
    default: TripleClick(at.x(), at.y()); break;
    }
}

void RichTextEditor::onMouseMove(int x, int y)
{
    // Undoes the hiding that callKeyDown does while typing.
    setVisibleCursorState(true);
    const QPoint at = toDisplay(x, y);
    if (m_focus && m_doc) {
        // Over a link the pointing hand, over the text the text pointer.
        const auto character = m_doc->findCharacterOffset(at.x(), at.y());
        const auto after = character ? *character + 1 : nullptr;
        const auto run = after ? m_doc->getObjectAtOffset(*after).as<RichStyleRun>() : nullptr;
        SetMouseCursor(run && run->isHyperlink() ? MouseCursor::FingerPointer : MouseCursor::IBeam);
    }
    DesktopTextInputCanvas::onMouseMove(at.x(), at.y());
}

void RichTextEditor::onMouseExit()
{
    setVisibleCursorState(true);
    SetMouseCursor(MouseCursor::None);
    DesktopTextInputCanvas::onMouseExit();
}

bool RichTextEditor::onMouseWheel(int x, int y, int deltaX, int deltaY)
{
    if (!m_doc)
        return false;
    // Four pixels for each unit, and four units for each line that the desktop counts.
    constexpr qint64 kPixelsPerLine = 16;
    const qint64 factor = IsHiDPT ? 2 : 1;
    // A deltaY of 3 scrolls 48 pixels, or 96 on a high-density display. Without a scrollbar that
    // direction is ignored.
    if (deltaY != 0 && m_vScrollbar)
        vScrollTo(m_vScrollbar->Value() + deltaY * kPixelsPerLine * factor);
    if (deltaX != 0 && m_hScrollbar)
        hScrollTo(m_hScrollbar->Value() + deltaX * kPixelsPerLine * factor);
    const QPoint at = toDisplay(x, y);
    DesktopTextInputCanvas::onMouseWheel(at.x(), at.y(), deltaX, deltaY);
    return true;
}

// ======== Dragging the selection out

void RichTextEditor::startContentDrag(int x, int y)
{
    if (!DragAndDrop || !m_doc->isSelected())
        return;
    Ref<RichInsertionOffset> start, end;
    m_doc->getSelectionRange(start, end);
    DragItem item(x, y, 1, 1);
    // The same content in several formats, so that the target can take the richest it knows. The
    // private entry carries this editor's handle, by which onDropObject recognises its own
    // content.
    item.SetText(m_doc->getText(*start, *end));
    item.SetRawData(kXmlMimeType, m_doc->getXML(*start, *end).toUtf8());
    item.SetRawData(kRtfMimeType, RichRtf::getRTF(*m_doc, *start, *end));
    item.SetPrivateRawData(kPrivateMimeType, QByteArray::number(Handle()));
    m_pressInSelection = false;
    item.Drag();
    // The release may have gone to where the drop was.
    inDragAndDrop = true;
    inMouseDownEvent = false;
}

// ======== Drops

bool RichTextEditor::onDragEnter(DragItem& item, int action)
{
    if (ReadOnly || !DragAndDrop || !m_doc)
        return true;
    // Held until onDragExit or onDropObject lets updates go again; one of them has to follow. A
    // refused drag returns above without touching the state.
    setInhibitUpdates(true);
    return DesktopTextInputCanvas::onDragEnter(item, action);
}

bool RichTextEditor::onDragOver(int x, int y, DragItem& item, int action)
{
    return DesktopTextInputCanvas::onDragOver(x, y, item, action);
}

void RichTextEditor::onDragExit(DragItem& item, int action)
{
    setInhibitUpdates(false);
    DesktopTextInputCanvas::onDragExit(item, action);
    update(false, true);
}

// False means that the file was not taken, and onDropObject then passes it to DropFolderItem.
bool RichTextEditor::handleFolderDrop(const QString& path, const RichInsertionOffset& at)
{
    const FolderItem file(path);
    if (!file.Exists() || file.IsFolder())
        return false;
    const QString extension = RichUtilities::getSuffix(file.Name());
    const bool isText = text::same(extension, "txt");
    if (!isText && !text::same(extension, "rtf"))
        return false;
    QFile input(file.NativePath());
    // The size is tested before anything is read into memory, and a file refused here leaves this
    // method before it touches the document.
    if (input.size() > kLargestInsertedFile || !input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = input.readAll();
    m_doc->deselectAll();
    m_doc->setInsertionPoint(&at, true);
    if (isText) {
        insertText(QString::fromUtf8(bytes));
        return true;
    }
    // Unlike plain text, RTF may fail to be inserted, and that answer decides whether an undo step
    // is recorded.
    return insertRTF(bytes);
}

void RichTextEditor::onDropObject(DragItem& item, int action)
{
    // Before the tests below, so that updates return even when the drop is refused.
    setInhibitUpdates(false);
    if (ReadOnly || !m_doc)
        return;
    // The program's own handler comes first and may take the whole drop.
    if (DropObject(item, action))
        return;
    Ref<RichInsertionOffset> selStart, selEnd;
    const bool hadSelection = m_doc->isSelected();
    // Noted before the caret moves to the drop point, for a move needs the range that was
    // selected.
    m_doc->getSelectionRange(selStart, selEnd);
    const QPoint drop = toDisplay(item.DropLeft(), item.DropTop());
    if (const auto hit = positionAt(*m_doc, drop.x(), drop.y()))
        m_doc->setInsertionPoint(hit.get(), true);
    const auto at = m_doc->getInsertionOffset();
    bool changed = false;
    item.FirstItem();
    do {
        const bool fromHere = item.PrivateRawData(kPrivateMimeType) == QByteArray::number(Handle());
        // Content dropped onto itself changes nothing.
        if (fromHere && hadSelection && m_doc->isPositionSelected(*at))
            return;
        bool moved = false;
        bool inserted = false;
        // The paragraph as it was before the insertion, which the undo step is given along with
        // the new content.
        const QString paragraphBefore = getUndoManager().paragraphsXml(*at, *at);
        const auto placeCaret = [&] {
            m_doc->deselectAll();
            m_doc->setInsertionPoint(at.get(), true);
        };
        if (item.RawDataAvailable(kXmlMimeType)) {
            if (fromHere && hadSelection) {
                // The selection is set anew because handleMoveContent works from it and not from
                // the dropped data.
                m_doc->selectSegment(*selStart, *selEnd);
                handleMoveContent(*at);
                moved = true;
            } else {
                placeCaret();
                inserted = insertXML(QString::fromUtf8(item.RawData(kXmlMimeType)));
            }
        } else if (item.RawDataAvailable(kRtfMimeType) || item.RawDataAvailable("application/rtf")) {
            placeCaret();
            inserted = insertRTF(item.RawDataAvailable(kRtfMimeType) ? item.RawData(kRtfMimeType)
                                                                     : item.RawData("application/rtf"));
        } else if (item.FolderItemAvailable()) {
            // A file manager also offers the file's address as text: the file is what was dropped.
            const QString path = item.FolderItem().NativePath();
            placeCaret();
            inserted = handleFolderDrop(path, *at);
            if (!inserted)
                DropFolderItem(path, *at);
        } else if (item.TextAvailable()) {
            placeCaret();
            QString text = item.Text();
            // Null characters that come along in dropped text are taken out; if nothing else was
            // in it, the drop counts as no change.
            text.remove(QChar(0));
            insertText(text);
            inserted = !text.isEmpty();
        }
        changed = changed || moved || inserted;
        // A move is left out because handleMoveContent records its own step. The caret stands
        // behind the inserted content, so the two positions enclose it.
        if (inserted) {
            const auto end = m_doc->getInsertionOffset();
            getUndoManager().saveDrop(*at, *end, m_doc->getXML(*at, *end), paragraphBefore);
        }
    } while (item.NextItem());
    if (changed)
        TextChanged();
    m_doc->setAnchor();
    update(true, true);
}

void RichTextEditor::handleMoveContent(const RichInsertionOffset& target)
{
    if (!m_doc->isSelected())
        return;
    Ref<RichInsertionOffset> selStart, selEnd;
    m_doc->getSelectionRange(selStart, selEnd);
    // Attributes and content are taken before the deletion, which can join the first and last
    // paragraph into one.
    const auto firstPa = m_doc->getParagraph(selStart->paragraph)->getParagraphAttributes();
    const auto lastPa = m_doc->getParagraph(selEnd->paragraph)->getParagraphAttributes();
    const QString xml = m_doc->getXML(*selStart, *selEnd);
    // In flat positions, where a paragraph end counts one, the target moves back by exactly the removed length.
    const qint64 from = TIC_GetOffsetFromInsertionOffset(*selStart);
    const qint64 to = TIC_GetOffsetFromInsertionOffset(*selEnd);
    // The selection 5 to 8 moved to 12: removing it shifts the target to 12 - 3 = 9. A target from
    // 5 to 8, edges included, leaves everything as it is.
    qint64 place = TIC_GetOffsetFromInsertionOffset(*m_doc->clamped(target));
    if (place >= from && place <= to)
        return;
    if (place > to)
        place -= to - from;
    // Needs the selection, so it has to come before the deletion.
    m_doc->markDirtySelectedParagraphs();
    m_doc->deleteSelected();
    // Turned back into paragraph and offset only now, because the deletion may have changed the
    // paragraph numbers.
    const auto newStart = TIC_GetInsertionOffsetFromOffset(place);
    m_doc->setInsertionPoint(newStart.get(), false);
    m_doc->insertXml(xml, false, false);
    const auto newEnd = m_doc->getInsertionOffset();
    m_doc->compose();
    m_doc->selectSegment(*newStart, *newEnd);
    m_doc->setAnchor();
    // Undo gets the old start and the new range, with the attributes of both outer paragraphs,
    // enough to describe the move as one step.
    getUndoManager().saveMove(*selStart, *newStart, *newEnd, xml, firstPa, lastPa);
    TextChanged();
    update(true, true);
}
