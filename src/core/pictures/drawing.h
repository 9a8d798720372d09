// Paints a picture from its line of the picture table.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

namespace pictures {

struct Recipe {
    QString name;
    QSize size;
    QString drawing;
    QStringList icons;
    QColor color;
};

// `scale` is the number of pixels to a point. Throws KeyNotFoundException for an unknown drawing.
QImage draw(const Recipe& recipe, QSize size, int scale);

} // namespace pictures
