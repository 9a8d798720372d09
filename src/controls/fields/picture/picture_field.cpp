/*
 * Shows one picture in a field and lets the user replace, move, zoom, copy or drag it out. A
 * record's bytes come in through LoadPicture, a new picture through DropPicture; both end in show,
 * which swaps Photo, ends a running pan and takes a snapshot. That snapshot, not the full picture,
 * is what GetPictureString encodes and CopyPicture hands out, so it is renewed when a pan ends and
 * after each zoom. The user's changes are flagged by markChanged, which loading leaves out. Paint,
 * press, drag, release and wheel handlers run inside dropsFailures, so no exception leaves them.
 */
#include "controls/fields/picture/picture_field.h"

#include "controls/fields/field_menu.h"
#include "controls/fields/picture/photo.h"
#include "controls/helpers/pictures/picture_taker.h"
#include "controls/screens/field.h"
#include "controls/screens/screen_window.h"
#include "controls/state/edit_state.h"
#include "controls/state/field_look.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "platform/base/files/folder_item.h"
#include "platform/base/formats/encoding.h"
#include "platform/ui/drag/drag_item.h"
#include "platform/ui/graphics/clipboard.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/graphics/system_colors.h"
#include "platform/ui/input/keyboard.h"
#include "platform/ui/input/mouse.h"

namespace {

constexpr double kZoomPerWheelLine = 0.01;
const QString kSnapshotSizeMessage = "OutOfBoundsException : Non valid picture size!";
constexpr int kBestQuality = 100;

// What the user does with the mouse on a picture may fail half way; the field then stays as it was, and the user, who
// sees that, is not told more.
template <class Handler>
void dropsFailures(Handler handler)
{
    try {
        handler();
    } catch (...) {
    }
}

void paintEmptyField(Graphics& g)
{
    const bool editing = imUI::isEditingRecordOrLink();
    g.SetDrawingColor(editing ? imUI::imTextFieldEditingColor : imUI::imTextFieldEnabledColor);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    if (editing) {
        g.SetDrawingColor(imUI::imDataBoxPictureFrameColor);
        g.DrawRectangle(0, 0, g.Width(), g.Height());
    }
}

} // namespace

imCanvas::imCanvas()
{
    SetAllowFocus(true);
    AcceptPictureDrop();
    AcceptFileDrop();
}

void imCanvas::applyLook(const imUI::imField& field)
{
    SetAllowFocusRing(field.UseFocusRing);
}

void imCanvas::LoadPicture(const QByteArray& bytes)
{
    // ResetPicture passes m_loadedBytes itself, so bytes may be this very member. Assigning it to
    // itself is harmless; clearing the member first would empty bytes too.
    m_loadedBytes = bytes;
    ContentsChanged = false;
    // Non-empty bytes that are no picture still give a Photo, but one whose Picture is nil. Code
    // that needs the pixels therefore tests Photo->Picture as well as Photo.
    show(bytes.isEmpty() ? nullptr : makeRef<imPhoto>(Picture::FromData(bytes)));
}

QString imCanvas::GetPictureString() const
{
    if (!Photo || !Photo->PictureAtMouseUp)
        return {};
    try {
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
        return QString::fromLatin1(encoding::toBase64(Photo->PictureAtMouseUp->ToData()));
    } catch (const OutOfBoundsException&) {
        im::logError("[imCanvas.GetPictureString] DrawCanvas Error: OutOfBoundsException!");
    } catch (...) {
    }
    return {};
}

void imCanvas::show(const Ref<imPhoto>& photo)
{
    Photo = photo;
    // A pan holds the old picture's position and must not move the new one.
    m_pan.reset();
    SaveCurrentPicture();
    Refresh();
}

void imCanvas::SaveCurrentPicture()
{
    if (!Photo)
        return;
    try {
        Photo->takeSnapshot(Bounds().size());
    } catch (const OutOfBoundsException&) {
        im::imMessageBox(kSnapshotSizeMessage);
        // Thrown on so that DropPicture and the wheel handler stop before markChanged.
        throw;
    }
}

void imCanvas::markChanged()
{
    ContentsChanged = true;
    if (const auto window = Window())
        window->SetChanged(true);
    Refresh();
}

void imCanvas::DropPicture(const Ref<Picture>& picture)
{
    // Nil changes nothing, so callers may pass on what a dialog, the clipboard or a drag gave them
    // without testing it.
    if (!picture)
        return;
    // Undo goes back to the loaded picture only from a pan, a zoom or a clearing. Once another
    // picture replaces it, the empty bytes keep the menu from offering undo and make ResetPicture
    // do nothing.
    m_loadedBytes.clear();
    show(makeRef<imPhoto>(picture));
    markChanged();
}

void imCanvas::DropPicture(const FolderItem& file)
{
    if (const auto picture = Picture::Open(file))
        DropPicture(picture);
    else
        im::imMessageBox(arbStrings::File_cannot_be_opened_as());
}

void imCanvas::OpenPicture()
{
    DropPicture(takePicture(arbStrings::Select_a_photo()));
}

void imCanvas::CopyPicture() const
{
    if (Photo && Photo->PictureAtMouseUp)
        Clipboard().SetPicture(Photo->PictureAtMouseUp);
}

void imCanvas::PastePicture()
{
    DropPicture(Clipboard().Picture());
}

void imCanvas::clearPicture()
{
    // Only a record that is being edited or entered loses its picture.
    if (!imUI::isEditingRecord())
        return;
    // m_loadedBytes stays, so a cleared picture can still be brought back with ResetPicture.
    show(nullptr);
    markChanged();
}

void imCanvas::ResetPicture()
{
    // Loading again makes a new imPhoto, at scale 1 and position (0, 0), and clears
    // ContentsChanged.
    if (!m_loadedBytes.isEmpty())
        LoadPicture(m_loadedBytes);
}

void imCanvas::onPaint(Graphics& g)
{
    dropsFailures([&] { paint(g); });
}

void imCanvas::paint(Graphics& g)
{
    if (!Photo) {
        paintEmptyField(g);
    } else {
        if (imUI::isEditingRecord()) {
            g.SetDrawingColor(SystemColors::FrameColor());
            g.DrawRectangle(0, 0, g.Width(), g.Height());
        }
        // An enlarged picture shows its pixels as blocks, so that the user sees what it holds.
        g.SetAntiAliased(Photo->ScaleFactor() < 1);
        Photo->DrawCanvas(g);
    }
    Field::onPaint(g);
}

bool imCanvas::onMouseDown(int x, int y)
{
    bool handled = false;
    dropsFailures([&] { handled = mouseDown(x, y); });
    return handled;
}

bool imCanvas::mouseDown(int x, int y)
{
    if (IsContextualClick())
        return false;
    // The press that starts the editing is neither a pan nor the click that asks for a file.
    m_pan.reset();
    // With Shift the press drags the picture out, whether or not the record is being edited. No
    // pan is set then, so the release does nothing more.
    if (Keyboard::AsyncShiftKey() && Photo && Photo->Picture)
        dragOut();
    else if (imUI::isEditingRecord())
        m_pan = Pan{{x, y}, Photo ? Photo->position : QPoint()};
    // Has to follow the test for editing. If this call starts the editing, m_pan is already
    // settled as empty.
    Field::onMouseDown(x, y);
    return true;
}

void imCanvas::onMouseDrag(int x, int y)
{
    dropsFailures([&] { pan(x, y); });
}

void imCanvas::pan(int x, int y)
{
    if (!m_pan || !Photo || !Photo->Picture)
        return;
    // Reckoned from the press, not from the last event, so repeated or skipped events add no
    // error. A picture at (10, 5), pressed at (100, 80) and dragged to (130, 70), lies at (40,
    // -5).
    const QPoint position = m_pan->pictureAt + QPoint(x, y) - m_pan->pressedAt;
    if (std::exchange(Photo->position, position) != position)
        markChanged();
}

void imCanvas::onMouseUp(int x, int y)
{
    dropsFailures([&] { mouseUp(x, y); });
}

void imCanvas::mouseUp(int x, int y)
{
    if (!m_pan)
        return;
    pan(x, y);
    const bool isClick = m_pan->pressedAt == QPoint(x, y);
    // Cleared before the file dialog opens, so that mouse events arriving meanwhile find no pan to
    // go on with.
    m_pan.reset();
    if (isClick)
        OpenPicture();
    else
        SaveCurrentPicture();
}

bool imCanvas::onMouseWheel(int, int, int, int deltaY)
{
    dropsFailures([&] {
        if (imUI::isEditingRecord() && Photo && Photo->Picture) {
            // Three lines take a scale of 1 to 1.03. SetScaleFactor stops at 0, so 0.02 less five
            // lines gives 0, not -0.03.
            Photo->SetScaleFactor(Photo->ScaleFactor() + deltaY * kZoomPerWheelLine);
            SaveCurrentPicture();
            markChanged();
        }
    });
    return false;
}

void imCanvas::dragOut()
{
    const FolderItem file = SpecialFolder::Temporary().Child(im::GetGUID() + ".jpg");
    try {
        // Photo->Picture is the picture at its own resolution, without pan or zoom, unlike the
        // snapshot that CopyPicture gives.
        Photo->Picture->Save(file, Picture::Formats::JPEG, kBestQuality);
    } catch (const IOException& error) {
        im::imMessageBox(error.Message);
        return;
    }
    DragItem drag(0, 0, Width(), Height());
    drag.SetFolderItem(file);
    drag.SetPicture(Photo->Picture);
    drag.Drag();
}

void imCanvas::onDropObject(DragItem& item, int action)
{
    if (const auto window = screenWindow(); window && window->isMain() && imUI::isBrowsing())
        window->startEditing();
    // Asked again after startEditing: if the record is still not being edited, the drop leaves the
    // picture alone and only the base handler sees the item.
    if (imUI::isEditingRecord()) {
        if (item.FolderItemAvailable())
            DropPicture(item.FolderItem());
        else
            DropPicture(item.Picture());
        SetFocus();
    }
    Field::onDropObject(item, action);
}

void imCanvas::buildMenu(FieldMenu& menu)
{
    if (Photo)
        menu.add(FieldMenuItem::MenuCopyPicture, arbStrings::Copy_2(), [this] { CopyPicture(); });
    if (imUI::isEditingRecord()) {
        menu.add(FieldMenuItem::MenuIKPicture, arbStrings::Take_a_picture(),
                 [this] { DropPicture(takePicture(arbStrings::Please_take_a_picture())); });
        if (Clipboard().PictureAvailable())
            menu.add(FieldMenuItem::MenuPastePicture, arbStrings::Paste_2(), [this] { PastePicture(); });
        menu.addSeparator();
        menu.add(FieldMenuItem::MenuAddPicture, arbStrings::Add_Picture() + " …", [this] { OpenPicture(); });
        if (Photo)
            menu.add(FieldMenuItem::MenuClearPicture, arbStrings::Clear_Picture(), [this] { clearPicture(); });
        if (ContentsChanged && !m_loadedBytes.isEmpty())
            menu.add(FieldMenuItem::MenuResetPicture, arbStrings::Undo_Changes(), [this] { ResetPicture(); });
    }
    menu.addDataFieldItems({}, FieldMenu::EditItem::directlyBelow);
}
