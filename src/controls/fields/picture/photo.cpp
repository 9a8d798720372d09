/*
 * Draws a picture at its scale and position, and keeps a snapshot of it. Both drawing methods take
 * the scaled size from drawnSize(), where an empty size means nothing to draw.
 */
#include "controls/fields/picture/photo.h"

#include "core/util/logging.h"
#include "platform/base/exception.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"

QSize imPhoto::drawnSize() const
{
    // Fractions are cut off: 101 pixels at scale 0.5 give 50.
    return Picture ? QSize(int(Picture->Width() * m_scale), int(Picture->Height() * m_scale)) : QSize(0, 0);
}

void imPhoto::DrawCanvas(Graphics& g) const
{
    try {
        if (const QSize size = drawnSize(); !size.isEmpty())
            g.DrawPicture(Picture, position.x(), position.y(), size.width(), size.height());
    } catch (const OutOfBoundsException&) {
        im::logError("[imPhoto.DrawCanvas] DrawCanvas Error: OutOfBoundsException!");
    } catch (...) {
    }
}

void imPhoto::takeSnapshot(QSize frame)
{
    const QSize size = drawnSize();
    // An earlier snapshot stays as it was.
    if (size.isEmpty() || frame.isEmpty())
        return;
    // A picture that fits is kept whole, without position or margins; a larger one is cropped to
    // the frame.
    if (size.width() <= frame.width() && size.height() <= frame.height()) {
        PictureAtMouseUp = makeRef<::Picture>(size.width(), size.height());
        PictureAtMouseUp->Graphics().DrawPicture(Picture, 0, 0, size.width(), size.height());
        return;
    }
    PictureAtMouseUp = makeRef<::Picture>(frame.width(), frame.height());
    Graphics& g = PictureAtMouseUp->Graphics();
    // White shows wherever the moved picture leaves the frame uncovered.
    g.SetDrawingColor(Qt::white);
    g.FillRectangle(0, 0, frame.width(), frame.height());
    DrawCanvas(g);
}
