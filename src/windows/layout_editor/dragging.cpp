// The drag of one field into another container, the deferred drop that follows a valid release, and the commit of
// the move inside the savepoint "im_layout_drop".
#include "windows/layout_editor/dragging.h"

#include "controls/containers/panel_box.h"
#include "controls/fields/container_fields.h"
#include "controls/screens/field.h"
#include "controls/screens/overlay.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "core/db/session/session.h"
#include "core/util/messages.h"
#include "platform/base/guard.h"
#include "platform/base/text.h"
#include "platform/sql/sqlite_database.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/keyboard.h"
#include "windows/layout_editor/deferred_work.h"
#include "windows/layout_editor/drop_target.h"
#include "windows/layout_editor/editor_state.h"
#include "windows/layout_editor/layout_history.h"
#include "windows/layout_editor/layout_queries.h"
#include "windows/layout_editor/layout_surface.h"
#include "windows/layout_editor/overlay_gestures.h"
#include "windows/layout_editor/selection.h"

#include <span>

namespace imScreenEditor {
namespace {

const QString kInvalidHint = QStringLiteral("Invalid target - Esc cancels");
// The container that would be left gets the first colour. The target and the field's outline share
// one of the others: a different container, the present one, or no valid target.
const QColor kLeftContainer(0xD8, 0x78, 0x00);
const QColor kOtherContainer(0x16, 0x80, 0x3C);
const QColor kOwnContainer(0x5F, 0x63, 0x68);
const QColor kInvalid(0xC6, 0x28, 0x28);

// Where the pointer was, in its window, at the last press on a field overlay.
QPoint pressPoint;
// Where the preview was painted last, in its own coordinates: only that and the new picture are repainted.
std::vector<QRect> paintedArea;
// The screen of the running drag, whose fields stay as they are until it ends, and the frame of the container that the
// field would leave at the pointer's last position.
std::optional<LayoutScreen> dragScreen;
QRect leftFrame;

bool isLinkName(const QString& windowName)
{
    return text::same(windowName, kLinkWindowName);
}

Ref<ScreenWindow> windowOf(const LayoutOverlay& overlay)
{
    return isLinkName(overlay.WindowName) ? ScreenWindow::link() : ScreenWindow::main();
}

QPoint pointerIn(const ScreenWindow& window)
{
    return {window.MouseX(), window.MouseY()};
}

// Takes its window's preview, made at the first drag there.
Ref<imOverlay> previewFor(ScreenWindow& window, const QString& windowName)
{
    Ref<imOverlay>& kept = isLinkName(windowName) ? state().mLayoutPreviewLink : state().mLayoutPreviewMain;
    if (!kept || kept->isClosed()) {
        kept = window.add<imOverlay>({.name = kDragPreviewName, .visible = false});
        kept->imName = kDragPreviewName;
        kept->WindowName = windowName;
        // The preview lies over the fields during the drag; it must not take the focus, which the
        // dragged overlay is given so that it receives Esc.
        kept->SetAllowFocus(false);
        kept->TabIndex = -1;
        kept->SetEnabled(false);
    }
    return kept;
}

bool anotherIsSelected(const LayoutScreen& screen, const imOverlay& overlay)
{
    // The two lists hold different overlay types, so identity is compared through their common
    // base. Hidden overlays may stay selected without preventing a drag.
    const auto isOther = [&](const auto& other) {
        return static_cast<const LayoutOverlay*>(other.get()) != &overlay && other->Selected() && other->Visible();
    };
    return std::ranges::any_of(screen.overlays(), isOther) || std::ranges::any_of(screen.containerOverlays(), isOther);
}

void storeTarget(const DropTarget& target)
{
    EditorState& editor = state();
    editor.mLayoutTarget = target.container;
    editor.mLayoutTargetName = target.name;
    editor.mLayoutDragValid = target.valid;
    editor.mLayoutDragHint = target.hint;
    // Without a name there is no geometry to take over. The old numbers then stay in the state,
    // which is why the code that draws the target frame looks at mLayoutDragValid first.
    if (target.name.isEmpty())
        return;
    editor.mLayoutTargetParent = target.geometry.parentControl;
    editor.mLayoutTargetPanel = target.geometry.page;
    editor.mLayoutTargetX = target.geometry.content.x();
    editor.mLayoutTargetY = target.geometry.content.y();
    editor.mLayoutTargetWidth = target.geometry.content.width();
    editor.mLayoutTargetHeight = target.geometry.content.height();
    // The origin is what the stored X and Y count from; the content rectangle is the frame in the
    // window.
    editor.mLayoutTargetOriginX = target.geometry.origin.x();
    editor.mLayoutTargetOriginY = target.geometry.origin.y();
}

QRect targetContent()
{
    const EditorState& editor = state();
    return {editor.mLayoutTargetX, editor.mLayoutTargetY, editor.mLayoutTargetWidth, editor.mLayoutTargetHeight};
}

// The field's outline where it would land, in the preview's coordinates.
QRect outlineIn(const imOverlay& preview)
{
    const EditorState& editor = state();
    const auto control = editor.mLayoutDragSource->childControl.lock();
    return QRect(QPoint(editor.mLayoutDragX, editor.mLayoutDragY) - preview.Bounds().topLeft(),
                 control->Bounds().size());
}

// The hint stands under the outline, or over it where the screen ends, and follows it: at a fixed corner it would hide
// the fields, tabs and titles there, which are often just what the pointer is aimed at.
QRect hintBox(const imOverlay& preview, const QRect& outline, int textWidth)
{
    constexpr int kHeight = 22;
    constexpr int kGap = 6;
    constexpr int kInset = 4;
    const int width = std::max(1, std::min(preview.Width() - 2 * kInset, textWidth + 12));
    int top = outline.top() + outline.height() + kGap;
    // With a preview 400 high and an outline at 350 with height 30, the box would begin at 386 and
    // end at 408, past 396; it goes above instead, at 350 - 6 - 22 = 322.
    if (top + kHeight > preview.Height() - kInset)
        top = outline.top() - kGap - kHeight;
    // std::clamp needs a lower bound no greater than the upper one, which the inner max guarantees
    // for a preview smaller than the box.
    top = std::clamp(top, kInset, std::max(kInset, preview.Height() - kInset - kHeight));
    const int left = std::clamp(outline.left(), kInset, std::max(kInset, preview.Width() - kInset - width));
    return {left, top, width, kHeight};
}

// What the preview draws, in its coordinates: the edges of both frames and of the outline, and the hint box. Only
// these are repainted, so that a step costs little beside the screen beneath.
std::vector<QRect> previewPicture(const imOverlay& preview, const QRect& leftContainer)
{
    const EditorState& editor = state();
    const QPoint corner = preview.Bounds().topLeft();
    const auto control = editor.mLayoutDragSource->childControl.lock();
    // The hint's row, across the preview, since its width is measured only when it is painted.
    const QRect hint = hintBox(preview, outlineIn(preview), preview.Width());
    std::vector<QRect> picture{QRect(0, hint.top(), preview.Width(), hint.height())};
    const auto edgesOf = [&](const QRect& frame) {
        // Each edge becomes a strip six pixels wide, three outside the frame and three inside,
        // which leaves room around the pen of two that imLayoutPaintDrag uses.
        constexpr int kPen = 3;
        const QRect area = frame.translated(-corner).adjusted(-kPen, -kPen, kPen, kPen);
        picture.push_back({area.left(), area.top(), area.width(), 2 * kPen});
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: for rows 0 to 99
        // the strip starts at 94 and covers six rows.
        picture.push_back({area.left(), area.bottom() - 2 * kPen + 1, area.width(), 2 * kPen});
        picture.push_back({area.left(), area.top(), 2 * kPen, area.height()});
        picture.push_back({area.right() - 2 * kPen + 1, area.top(), 2 * kPen, area.height()});
    };
    edgesOf({QPoint(editor.mLayoutDragX, editor.mLayoutDragY), control->Bounds().size()});
    // Must agree with what imLayoutPaintDrag draws: a frame drawn but not listed here would not be
    // repainted, and traces of it would remain.
    if (editor.mLayoutDragValid)
        edgesOf(targetContent());
    if (!leftContainer.isEmpty())
        edgesOf(leftContainer);
    return picture;
}

// The frame of the container that the field leaves, if it leaves one; empty otherwise.
QRect leftContainerFrame()
{
    const EditorState& editor = state();
    const auto& source = editor.mLayoutDragSource;
    if (text::same(editor.mLayoutTargetName, source->fld->ParentName))
        return {};
    const LayoutScreen& screen = *dragScreen;
    const auto geometry = imLayoutParentGeometry(screen, screen.findField(source->fld->ParentName), *source->fld);
    return geometry ? geometry->content : QRect();
}

void repaintPreview()
{
    const auto& preview = state().mLayoutPreview;
    leftFrame = leftContainerFrame();
    auto now = previewPicture(*preview, leftFrame);
    // The former areas are repainted as well, to wipe out the last picture; without them old
    // outlines would stay behind the moving one.
    for (const QRect& area : paintedArea)
        preview->Refresh(area);
    for (const QRect& area : now)
        preview->Refresh(area);
    paintedArea = std::move(now);
}

// The rows of the moving fields, their pages and places, as they were before the move.
struct Moved {
    Ref<imOverlay> overlay;
    // Positions in the window before the move. The move adds the same shift to both; undoing it
    // uses them as they stand.
    QPoint controlAt;
    QPoint overlayAt;
    int oldPage = 0;
    // The X and Y of the row, counted from an origin that depends on the container and not from
    // the window.
    QPoint oldStored;
    int newPage = 0;
    QPoint newStored;
};

bool rowExists(const QString& guid)
{
    try {
        const auto rows = imDB::imTempTables->SelectSQL("SELECT GUID FROM screen_fields WHERE GUID=?", {guid});
        // A missing row, a doubled GUID and a failed query all count as no row, so callers refuse
        // the move in each case.
        return rows && rows->RowCount() == 1;
    } catch (const DatabaseException&) {
        return false;
    }
}

// The dragged field first, then whatever lies inside it, containers before their fields; empty if the chain of
// containers of any of them is broken.
std::vector<Moved> collectMoved(const LayoutScreen& screen, const Ref<imOverlay>& source)
{
    std::vector<Moved> moved{{source}};
    const auto control = source->childControl.lock();
    if (!control.as<imGroupBox>() && !control.as<imTabPanel>())
        return moved;
    std::vector<std::pair<int, Ref<imOverlay>>> inside;
    for (const auto& overlay : screen.overlays()) {
        if (overlay == source || !overlay->fld || !screen.descendant(overlay->fld, source->fld->ScreenFieldName))
            continue;
        const int depth = screen.depth(overlay->fld, {});
        if (depth < 0)
            return {};
        inside.emplace_back(depth, overlay);
    }
    // imLayoutCommitDrag looks up the new page of a field's container when it reaches the field,
    // so each container has to come before its contents. Fields of equal depth keep the order of
    // the screen.
    std::ranges::stable_sort(inside, {}, &std::pair<int, Ref<imOverlay>>::first);
    for (const auto& [depth, overlay] : inside)
        moved.push_back({overlay});
    return moved;
}

void placeAt(Moved& each, int page, QPoint stored, QPoint controlAt, QPoint overlayAt)
{
    const auto& field = each.overlay->fld;
    const auto control = each.overlay->childControl.lock();
    // Passes the parent name that the field already has, so the caller must have set the new one,
    // or when undoing the former one, beforehand.
    field->imLayoutSetParentMetadata(field->ParentName, page);
    // The field keeps the stored coordinates, while the control and overlay get window positions;
    // sizes are left alone.
    field->x = stored.x();
    field->y = stored.y();
    control->SetPanelIndex(page);
    each.overlay->SetPanelIndex(page);
    control->SetBounds({controlAt, control->Bounds().size()});
    each.overlay->SetBounds({overlayAt, each.overlay->Bounds().size()});
    control->Refresh(true);
    each.overlay->Refresh();
}

void markChanged()
{
    if (const auto main = ScreenWindow::main())
        main->SetChanged(true);
}

// The first text promises that nothing changed and is shown only when nothing was begun or all was
// put back; the second is for an undo that itself failed.
const QString kNotMoved = QStringLiteral("The field could not be moved. Its placement is unchanged.");
const QString kMoveFailed = QStringLiteral("The move failed. Cancel layout editing to reload the saved layout.");

} // namespace

void imLayoutDragMouseDown(imOverlay& overlay)
{
    // A press ends whatever is left from an earlier gesture. A waiting drop is covered as well,
    // since mLayoutDragSource stays set until it has run.
    if (state().mLayoutDragSource || state().mLayoutPendingDelete)
        imLayoutClearDrag();
    state().mLayoutCancelledSource = nullptr;
    if (const auto window = windowOf(overlay))
        pressPoint = pointerIn(*window);
}

bool imLayoutDragMove(imOverlay& overlay)
{
    EditorState& editor = state();
    if (!imUI::isLayouting() || !overlay.Selected() || !overlay.fld || !overlay.childControl)
        return false;
    // After Esc the button may still be down: the moves are swallowed until the release, or the
    // drag would start anew. A waiting drop also keeps its target.
    if (editor.mLayoutCancelledSource.get() == &overlay || editor.mLayoutPendingDrop)
        return true;
    const auto window = windowOf(overlay);
    if (!window)
        return false;
    if (!editor.mLayoutDragSource) {
        dragScreen.emplace(overlay.WindowName, overlay.imModul);
        // A drag starts from a single selected field; with several selected the gesture is left to
        // the caller.
        if (anotherIsSelected(*dragScreen, overlay)) {
            dragScreen.reset();
            return false;
        }
        const auto control = overlay.childControl.lock();
        editor.mLayoutDragStartX = control->Left();
        editor.mLayoutDragStartY = control->Top();
        editor.mLayoutPreview = previewFor(*window, overlay.WindowName);
        const QRect viewport = imLayoutViewport(overlay.WindowName);
        editor.mLayoutPreview->SetBounds({viewport.topLeft(), viewport.size().expandedTo({1, 1})});
        editor.mLayoutPreview->SetVisible(true);
        // No earlier picture exists, so the whole viewport counts as painted and the first step
        // clears all of it.
        paintedArea = {QRect(QPoint(), viewport.size())};
        overlay.SetFocus();
        overlay.SetIsSecondClick(true);
        editor.mLayoutDragSource = refTo(&overlay);
    }
    if (editor.mLayoutDragSource.get() != &overlay)
        return false;
    // Counted from the press and not from the last move, so skipped moves add up to no error.
    // Pressed at (100, 80) with the control at (60, 70), a pointer at (130, 95) gives (90, 85).
    const QPoint moved = pointerIn(*window) - pressPoint;
    editor.mLayoutDragX = moved.x() + editor.mLayoutDragStartX;
    editor.mLayoutDragY = moved.y() + editor.mLayoutDragStartY;
    storeTarget(
        imLayoutChooseTarget(*dragScreen, overlay.fld, {editor.mLayoutDragX, editor.mLayoutDragY}, pointerIn(*window)));
    repaintPreview();
    return true;
}

void imLayoutPaintDrag(Graphics& g, LayoutOverlay& overlay)
{
    const EditorState& editor = state();
    const auto& source = editor.mLayoutDragSource;
    if (!source || editor.mLayoutPreview.get() != &overlay || !source->fld || !source->childControl)
        return;
    // The frames are kept in window coordinates and the drawing runs in the preview's, so each is
    // moved back by this corner.
    const QPoint corner = overlay.Bounds().topLeft();
    g.ClearRectangle(0, 0, overlay.Width(), overlay.Height());
    g.SetPenSize(2);
    const QRect& left = leftFrame;
    if (!left.isEmpty()) {
        g.SetDrawingColor(kLeftContainer);
        g.DrawRectangle(left.x() - corner.x() + 1, left.y() - corner.y() + 1, left.width() - 2, left.height() - 2);
    }
    const bool leaves = !text::same(editor.mLayoutTargetName, source->fld->ParentName);
    g.SetDrawingColor(!editor.mLayoutDragValid ? kInvalid : leaves ? kOtherContainer : kOwnContainer);
    if (editor.mLayoutDragValid) {
        const QRect target = targetContent().translated(-corner);
        g.DrawRectangle(target.x() + 1, target.y() + 1, target.width() - 2, target.height() - 2);
    }
    const auto control = source->childControl.lock();
    g.DrawRectangle(editor.mLayoutDragX - corner.x(), editor.mLayoutDragY - corner.y(), control->Width(),
                    control->Height());

    // Before TextWidth, whose result depends on the font size.
    g.SetFontSize(12);
    const QRect hint =
        hintBox(*editor.mLayoutPreview, outlineIn(*editor.mLayoutPreview), int(g.TextWidth(editor.mLayoutDragHint)));
    g.SetDrawingColor(Qt::white);
    g.FillRectangle(hint.x(), hint.y(), hint.width(), hint.height());
    g.SetDrawingColor(QColor(0x20, 0x20, 0x20));
    g.DrawText(editor.mLayoutDragHint, hint.x() + 4, hint.y() + 16);
}

QRect imLayoutDragHintRow()
{
    const EditorState& editor = state();
    const auto& preview = editor.mLayoutPreview;
    if (!editor.mLayoutDragSource || !preview || preview->isClosed() || !editor.mLayoutDragSource->childControl)
        return {};
    // The text's width affects only the width and left edge of the box, so passing the full width
    // gives the same row as the painted hint.
    const QRect hint = hintBox(*preview, outlineIn(*preview), preview->Width());
    return QRect(0, hint.top(), preview->Width(), hint.height()).translated(preview->Bounds().topLeft());
}

bool imLayoutDragKey(imOverlay& overlay, const QString& key)
{
    EditorState& editor = state();
    if (editor.mLayoutDragSource.get() != &overlay && editor.mLayoutCancelledSource.get() != &overlay)
        return false;
    if (key == Keys::Escape)
        imLayoutCancelDrag(overlay);
    return true;
}

void imLayoutCancelDrag(LayoutOverlay& overlay)
{
    EditorState& editor = state();
    // During the commit the state still supplies target and positions, so it must not be cleared
    // under it.
    if (editor.mLayoutCommitting || editor.mLayoutDragSource.get() != &overlay)
        return;
    // Remembered before imLayoutClearDrag empties mLayoutDragSource; this is what makes later
    // moves and the release be swallowed.
    editor.mLayoutCancelledSource = editor.mLayoutDragSource;
    imLayoutClearDrag();
}

bool imLayoutDragFinish(imOverlay& overlay)
{
    EditorState& editor = state();
    // The release that belongs to a cancelled drag is used up here and ends the cancelled state.
    if (editor.mLayoutCancelledSource.get() == &overlay) {
        editor.mLayoutCancelledSource = nullptr;
        return true;
    }
    if (editor.mLayoutDragSource.get() != &overlay)
        return false;
    if (editor.mLayoutPendingDrop)
        return true;
    // The pointer may have moved since the last move event; target and validity are worked out
    // once more for the point of release.
    imLayoutDragMove(overlay);
    if (!editor.mLayoutDragValid) {
        imLayoutClearDrag();
        return true;
    }
    const auto control = overlay.childControl.lock();
    // Kept for dropIsStillPossible, which refuses if the control has changed size by then.
    editor.mLayoutPendingWidth = control->Width();
    editor.mLayoutPendingHeight = control->Height();
    editor.mLayoutPendingDrop = true;
    // Only hidden: source, target and positions are needed until the drop has run.
    editor.mLayoutPreview->SetVisible(false);
    editor.mDropCall.cancel();
    editor.mDropCall = callLater(1, imLayoutApplyPendingDrop);
    return true;
}

void imLayoutPreviewClosed(LayoutOverlay& overlay)
{
    EditorState& editor = state();
    if (editor.mLayoutPreviewMain.get() == &overlay)
        editor.mLayoutPreviewMain = nullptr;
    if (editor.mLayoutPreviewLink.get() == &overlay)
        editor.mLayoutPreviewLink = nullptr;
    if (editor.mLayoutPreview.get() == &overlay) {
        // Emptied first, so that imLayoutClearDrag does not try to hide an overlay that is
        // closing.
        editor.mLayoutPreview = nullptr;
        imLayoutClearDrag();
    }
}

bool imLayoutHasPendingWork()
{
    return state().mLayoutPendingDrop || state().mLayoutPendingDelete;
}

void imLayoutCancelPendingOperations()
{
    EditorState& editor = state();
    // Both the calls and the marks are cleared: the deferred functions check their mark as well,
    // and imLayoutHasPendingWork reads nothing else.
    editor.mDropCall.cancel();
    editor.mDeleteCall.cancel();
    editor.mLayoutPendingDrop = false;
    editor.mLayoutPendingDelete = false;
    editor.mLayoutDeleteSignature.clear();
}

void imLayoutClearDrag()
{
    imLayoutCancelPendingOperations();
    EditorState& editor = state();
    const auto preview = std::exchange(editor.mLayoutPreview, nullptr);
    // mLayoutCancelledSource is left alone, because imLayoutCancelDrag has just set it when it
    // calls this.
    editor.mLayoutDragSource = nullptr;
    editor.mLayoutTarget = nullptr;
    editor.mLayoutTargetParent = nullptr;
    editor.mLayoutTargetName.clear();
    editor.mLayoutDragValid = false;
    dragScreen.reset();
    if (preview && !preview->isClosed())
        preview->SetVisible(false);
}

namespace {

bool dropIsStillPossible()
{
    const EditorState& editor = state();
    const auto& source = editor.mLayoutDragSource;
    if (!imUI::isLayouting() || !source || !source->fld || !source->childControl)
        return false;
    const DesignedScreen designed = designedScreen();
    if (!text::same(designed.windowName, source->WindowName) || !text::same(designed.modul, source->imModul))
        return false;
    // Read afresh, because dragScreen shows the fields as they were when the drag began.
    const LayoutScreen screen(source->WindowName, source->imModul);
    const auto& field = source->fld;
    const auto control = source->childControl.lock();
    // The overlay must still be listed, and its field must still be bound to the same control.
    if (!screen.visible(field) || std::ranges::find(screen.overlays(), source) == screen.overlays().end() ||
        field->obj.lock().get() != dynamic_cast<FieldControl*>(control.get()))
        return false;
    // A drag moves only the outline in the preview, so the control must stand where it stood at
    // the first move.
    if (control->Bounds() != QRect(editor.mLayoutDragStartX, editor.mLayoutDragStartY, editor.mLayoutPendingWidth,
                                   editor.mLayoutPendingHeight))
        return false;
    if (const auto& target = editor.mLayoutTarget) {
        if (screen.findField(editor.mLayoutTargetName) != target || !screen.visible(target) ||
            screen.depth(target, field->ScreenFieldName) < 0 || !rowExists(target->GUID))
            return false;
    }
    // Worked out again and held against what storeTarget kept: a scrolled, resized or switched
    // container would make the stored coordinates wrong.
    const auto geometry = imLayoutParentGeometry(screen, editor.mLayoutTarget, *field);
    if (!geometry || geometry->parentControl != editor.mLayoutTargetParent ||
        geometry->page != editor.mLayoutTargetPanel || geometry->content != targetContent() ||
        geometry->origin != QPoint(editor.mLayoutTargetOriginX, editor.mLayoutTargetOriginY))
        return false;
    // The whole field has to lie inside the viewport less the margin, not just its corner.
    const QRect viewport =
        imLayoutViewport(source->WindowName).adjusted(kDropMargin, kDropMargin, -kDropMargin, -kDropMargin);
    return viewport.contains(
        QRect(editor.mLayoutDragX, editor.mLayoutDragY, editor.mLayoutPendingWidth, editor.mLayoutPendingHeight));
}

} // namespace

// The drop, once the release has been handled. Whatever changed meanwhile abandons it without a word.
void imLayoutApplyPendingDrop()
{
    EditorState& editor = state();
    if (imHistoryBusy())
        return;
    // The release that scheduled the drop left the gesture of its press open, which would keep the drop from being
    // recorded as a state of its own until some later gesture, and undo from reaching it.
    if (editor.mLayoutPendingDrop)
        imHistoryEndGesture();
    const HistoryStep step;
    if (!std::exchange(editor.mLayoutPendingDrop, false))
        return;
    // An own reference, since the cleanup empties the state before the selection is refreshed.
    const auto source = editor.mLayoutDragSource;
    bool committed = false;
    {
        // Runs for a refusal, a failed commit and an exception alike, so that no half-finished
        // drag remains.
        const ScopeExit cleanUp([&editor] {
            editor.mLayoutCommitting = false;
            imLayoutClearDrag();
        });
        if (dropIsStillPossible()) {
            editor.mLayoutCommitting = true;
            committed = imLayoutCommitDrag();
        }
    }
    if (committed) {
        imLayoutRefreshSelection(*source);
        ShowProperties(*source);
    }
}

bool imLayoutCommitDrag()
{
    const EditorState& editor = state();
    const auto source = editor.mLayoutDragSource;
    const auto& field = source->fld;
    const LayoutScreen screen(source->WindowName, source->imModul);

    std::vector<Moved> moved = collectMoved(screen, source);
    if (moved.empty())
        return false;
    TextMap<int> newPages;
    for (Moved& each : moved) {
        const auto& overlay = each.overlay;
        const auto control = overlay->childControl.lock();
        if (!control || !overlay->fld)
            return false;
        each.controlAt = control->Bounds().topLeft();
        each.overlayAt = overlay->Bounds().topLeft();
        each.oldPage = int(overlay->fld->PanelIndex);
        each.oldStored = QPoint(int(overlay->fld->x), int(overlay->fld->y));
        each.newPage = each.oldPage;
        if (&each == &moved.front()) {
            each.newPage = editor.mLayoutTargetPanel;
        } else if (newPages.contains(overlay->fld->ParentName)) {
            // Under a group box a field follows it to its page; under a tab panel it keeps its tab.
            const auto parent = screen.findField(overlay->fld->ParentName);
            // A group box dropped on page 5 takes its fields to 5. A group box on tab 1 of a moved
            // tab panel stays on 1, and so do its fields.
            if (parent && parent->obj.lock().as<imGroupBox>())
                each.newPage = newPages.at(overlay->fld->ParentName);
        }
        newPages[overlay->fld->ScreenFieldName] = each.newPage;
        // An UPDATE that matches no row is no error in SQL, so a missing one has to be noticed
        // before anything is written.
        if (!rowExists(overlay->fld->GUID))
            return false;
    }

    // Kept for the undo below. The name is a copy, as field->ParentName changes with the move.
    const auto formerControlParent = source->childControl->Parent();
    const auto formerOverlayParent = source->Parent();
    const QString formerParentName = field->ParentName;
    const QPoint dropped(editor.mLayoutDragX, editor.mLayoutDragY);
    // Dropped at (300, 200) in a container with origin (40, 60), the row gets (260, 140).
    const QPoint stored = dropped - QPoint(editor.mLayoutTargetOriginX, editor.mLayoutTargetOriginY);
    // Same container, page and place: no statement is run, no message shown and no change reported
    // to the history.
    if (text::same(field->ParentName, editor.mLayoutTargetName) && moved.front().oldPage == editor.mLayoutTargetPanel &&
        moved.front().oldStored == stored)
        return false;
    const QPoint shift = dropped - QPoint(editor.mLayoutDragStartX, editor.mLayoutDragStartY);
    for (Moved& each : moved) {
        each.newStored = each.oldStored;
        if (&each == &moved.front()) {
            each.newStored = stored;
        } else {
            // Fields in a group box count from it, and it moves with them; those in a tab panel count from further up.
            const auto parent = screen.findField(each.overlay->fld->ParentName);
            // With a shift of (30, 0), a field stored at (10, 20) on a tab gets (40, 20); one in a
            // group box keeps (10, 20).
            if (parent && parent->obj.lock().as<imTabPanel>())
                each.newStored += shift;
        }
    }

    try {
        imDB::imTempTables->ExecuteSQL("SAVEPOINT im_layout_drop");
    } catch (const DatabaseException&) {
        im::imMessageBox(kNotMoved);
        return false;
    }
    // Rows first, then the live objects, and the savepoint released last: until then a failure at
    // any step can still be taken back in both.
    try {
        imDB::imTempTables->ExecuteSQL(
            "UPDATE screen_fields SET ParentName=?,PagePanelIdx=?,X=?,Y=? WHERE GUID=?",
            {editor.mLayoutTargetName, editor.mLayoutTargetPanel, stored.x(), stored.y(), field->GUID});
        // Fields inside keep their container, so ParentName is not written for them.
        for (const Moved& each : std::span(moved).subspan(1))
            imDB::imTempTables->ExecuteSQL(
                "UPDATE screen_fields SET PagePanelIdx=?,X=?,Y=? WHERE GUID=?",
                {each.newPage, each.newStored.x(), each.newStored.y(), each.overlay->fld->GUID});

        source->childControl->SetParent(editor.mLayoutTargetParent);
        source->SetParent(editor.mLayoutTargetParent);
        field->imLayoutSetParentMetadata(editor.mLayoutTargetName, editor.mLayoutTargetPanel);
        for (Moved& each : moved)
            placeAt(each, each.newPage, each.newStored, each.controlAt + shift, each.overlayAt + shift);
        imDB::imTempTables->ExecuteSQL("RELEASE SAVEPOINT im_layout_drop");
    } catch (const RuntimeException&) {
        bool restored = true;
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to follow.
        // Each is tried on its own, even if the first fails.
        for (const char* statement : {"ROLLBACK TO SAVEPOINT im_layout_drop", "RELEASE SAVEPOINT im_layout_drop"}) {
            try {
                imDB::imTempTables->ExecuteSQL(statement);
            } catch (const DatabaseException&) {
                restored = false;
            }
        }
        // Tried even when the rollback failed. Parents come first, then the name that placeAt
        // relies on, then pages and places.
        try {
            source->childControl->SetParent(formerControlParent);
            source->SetParent(formerOverlayParent);
            field->imLayoutSetParentMetadata(formerParentName, moved.front().oldPage);
            for (Moved& each : moved)
                placeAt(each, each.oldPage, each.oldStored, each.controlAt, each.overlayAt);
        } catch (const RuntimeException&) {
            restored = false;
        }
        // Layout memory and screen may now differ, so the history is marked failed and the window
        // changed.
        if (!restored) {
            imHistoryFailed();
            markChanged();
        }
        im::imMessageBox(restored ? kNotMoved : kMoveFailed);
        return false;
    }
    // Reached only after the savepoint is released, so that the history is told of a completed
    // move.
    imCommitLayoutMemory();
    imHistoryChanged();
    markChanged();
    if (!isLinkName(source->WindowName) && ScreenWindow::main())
        LayoutSurface::current->fitScrollBars();
    return true;
}

} // namespace imScreenEditor
