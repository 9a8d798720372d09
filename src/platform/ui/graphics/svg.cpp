/*
 * Puts the colour into a copy of the SVG text and renders that, scaled with its proportions kept.
 */
#include "platform/ui/graphics/svg.h"

#include "platform/base/exception.h"

#include <QPainter>
#include <QSvgRenderer>

void drawSvg(QPainter& painter, const QByteArray& document, const QRectF& box, const QColor& color)
{
    // name() gives #rrggbb, so the colour's alpha is not passed on.
    QSvgRenderer renderer(QByteArray(document).replace("currentColor", color.name().toLatin1()));
    if (!renderer.isValid())
        throw UnsupportedFormatException("The picture is not valid SVG.");

    // A 24 by 24 view box in a 100 by 50 box becomes 50 by 50.
    QRectF target({}, renderer.viewBoxF().size().scaled(box.size(), Qt::KeepAspectRatio));
    target.moveCenter(box.center());
    renderer.render(&painter, target);
}
