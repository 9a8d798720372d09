// The picture field. Its column holds Base64 of a PNG, or the empty text. It never touches the database: whoever saves
// the record writes GetPictureString() if ContentsChanged is set, and then clears that.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/ui/controls/canvas.h"

#include <optional>

class FolderItem;
class imPhoto;

class imCanvas : public Field<DesktopCanvas> {
public:
    imCanvas();

    // Nil while the field is empty.
    Ref<imPhoto> Photo;
    bool ContentsChanged = false;

    // Shows a record's picture from the column's decoded bytes; none for empty bytes. Clears ContentsChanged.
    void LoadPicture(const QByteArray& bytes);
    QString GetPictureString() const;

    // A file that is no picture, or is too large, gives a message and changes nothing.
    void DropPicture(const FolderItem& file);
    void DropPicture(const Ref<Picture>& picture);
    void OpenPicture();
    void CopyPicture() const;
    void PastePicture();
    void clearPicture();
    // Brings back the picture as it was loaded.
    void ResetPicture();

    QString controlType() const override { return "picture"; }
    AccessibleRole accessibleRole() const override { return AccessibleRole::Graphic; }
    void applyLook(const imUI::imField& field) override;
    void onPaint(Graphics& g) override;
    bool onMouseDown(int x, int y) override;
    void onMouseDrag(int x, int y) override;
    void onMouseUp(int x, int y) override;
    bool onMouseWheel(int x, int y, int deltaX, int deltaY) override;
    void onDropObject(DragItem& item, int action) override;

protected:
    void buildMenu(FieldMenu& menu) override;

private:
    struct Pan {
        QPoint pressedAt;
        QPoint pictureAt;
    };

    void paint(Graphics& g);
    bool mouseDown(int x, int y);
    void pan(int x, int y);
    void mouseUp(int x, int y);
    void show(const Ref<imPhoto>& photo);
    void SaveCurrentPicture();
    void markChanged();
    void dragOut();

    QByteArray m_loadedBytes;
    std::optional<Pan> m_pan;
};
