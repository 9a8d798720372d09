// The field in which a script shows an attachment. Without one it is a filled, framed rectangle.
#pragma once

#include "controls/fields/field_control.h"
#include "platform/base/files/folder_item.h"
#include "platform/ui/controls/canvas.h"

#include <QColor>

class DesktopFilePreview;

class imQuicklook : public Field<DesktopCanvas> {
public:
    QColor FillColor{0, 128, 255, 34};
    QColor BorderColor{102, 102, 102};
    int BorderWidth = 1;
    // Of the fill: 0 is opaque, 100 invisible.
    double Transparency = 70;

    // A missing file only clears the preview.
    void DoPreview(const FolderItem& file);
    void ClearPreview();
    // Nil while nothing is shown.
    FolderItem PreviewFile() const;

    QString controlType() const override { return "quicklook"; }
    void applyLook(const imUI::imField& field) override;
    void onPaint(Graphics& g) override;

protected:
    void buildMenu(FieldMenu& menu) override;

private:
    WeakRef<DesktopFilePreview> m_preview;
};
