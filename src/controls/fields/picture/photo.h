// The picture of a picture field, with the way it is moved and zoomed inside the field's frame.
#pragma once

#include "platform/base/ref.h"

#include <QPoint>
#include <QSize>

class Graphics;
class Picture;

class imPhoto {
public:
    explicit imPhoto(const Ref<::Picture>& picture) : Picture(picture) {}

    // At its own resolution. Nil if stored bytes were no picture.
    Ref<::Picture> Picture;
    // What is stored and copied; see takeSnapshot.
    Ref<::Picture> PictureAtMouseUp;
    // Of the top left corner, from that of the frame. The picture may lie anywhere, also outside.
    QPoint position;

    double ScaleFactor() const { return m_scale; }
    void SetScaleFactor(double scale) { m_scale = std::max(scale, 0.0); }
    QSize drawnSize() const;

    void DrawCanvas(Graphics& g) const;
    // A picture that fits the frame is kept whole, at its drawn size. Of a larger one only what the frame shows is
    // kept, on white, which is how users crop and what bounds the stored size.
    void takeSnapshot(QSize frame);

private:
    double m_scale = 1;
};
