/*
 * Draws the toolbar's symbols in code and turns them into icons of a given colour. standardImage
 * makes a new 14 pixel picture at each call, a shape that gets its final colour later.
 * standardIcon tints that shape, pads it to 16 pixels and keeps the result in QPixmapCache, so the
 * same symbol and colour are drawn again only once the cache has dropped them.
 */
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/toolbar/toolbar_controls.h"

#include <QIcon>
#include <QPixmapCache>

#include <numbers>

namespace {

constexpr int kSize = 14;
constexpr int kIconSize = 16;

void drawRefresh(Graphics& g)
{
    // The negative sweep runs clockwise from three o'clock through 270 degrees to the circle's top
    // at (7, 3), the height on which the arrowhead is centred.
    const QRectF circle(2, 3, 10, 10);
    QPainterPath arc;
    arc.arcMoveTo(circle, 0);
    arc.arcTo(circle, 0, -270);
    g.DrawPath(arc);
    QPainterPath head;
    head.addPolygon(QPolygonF({{7, 0}, {11, 3}, {7, 6}}));
    g.FillPath(head);
}

} // namespace

Ref<Picture> standardImage(StandardImage image)
{
    const auto picture = Picture::forScreen(kSize, kSize);
    Graphics& g = picture->Graphics();
    g.SetPenSize(1.6);
    switch (image) {
    // A plus is the minus with an upright bar, so this case runs on into the next.
    case StandardImage::Add: g.FillRectangle(6, 1, 2, 12); [[fallthrough]];
    case StandardImage::Remove: g.FillRectangle(1, 6, 12, 2); break;
    case StandardImage::Refresh: drawRefresh(g); break;
    case StandardImage::Stop:
        g.Translate(7, 7);
        g.Rotate(std::numbers::pi / 4);
        g.FillRectangle(-6, -0.8, 12, 1.6);
        g.FillRectangle(-0.8, -6, 1.6, 12);
        break;
    case StandardImage::IconView:
        g.SetPenSize(1);
        for (const QPoint corner : {QPoint(1, 1), QPoint(8, 1), QPoint(1, 8), QPoint(8, 8)})
            g.DrawRectangle(corner.x(), corner.y(), 5, 5);
        break;
    case StandardImage::ListView:
        for (const int y : {2, 5, 8, 11})
            g.FillRectangle(1, y, 12, 1);
        break;
    case StandardImage::Calendar:
        g.SetPenSize(1);
        g.DrawRectangle(1, 2, 12, 11);
        g.FillRectangle(1, 2, 12, 3);
        for (const QPoint day : {QPoint(3, 6), QPoint(6, 6), QPoint(9, 6), QPoint(3, 9), QPoint(6, 9)})
            g.FillRectangle(day.x(), day.y(), 2, 2);
        break;
    case StandardImage::Search:
        g.DrawOval(1, 1, 9.5, 9.5);
        g.DrawLine(8.2, 8.2, 11.4, 11.4);
        break;
    }
    return picture;
}

// Shared, because the style caches its renderings of every pixmap that it meets.
QIcon standardIcon(StandardImage image, const QColor& color)
{
    const QString key = QString("standard-%1-%2").arg(int(image)).arg(color.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        // Buttons would stretch a smaller picture to the toolkit's small icon size, and fray it.
        const QImage drawn = standardImage(image)->tinted(color);
        // Counted in device pixels: at ratio 2 the image is 28 wide and the margin 2 * 2 / 2 = 2,
        // which makes 32, or 16 logical pixels. copy() leaves what lies outside the image
        // transparent.
        const int margin = qRound(drawn.devicePixelRatio()) * (kIconSize - kSize) / 2;
        pixmap = QPixmap::fromImage(drawn.copy(drawn.rect().adjusted(-margin, -margin, margin, margin)));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}
