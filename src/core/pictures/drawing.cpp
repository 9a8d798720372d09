/*
 * Paints a picture from a recipe: first a ground chosen by name, then a centred row of icons over
 * it. draw makes a transparent image and a Canvas, which carries painter, area and colour through
 * the helpers. Coordinates are logical units from 0,0; the image's pixel ratio turns them into
 * pixels. The order matters, since a later layer covers or, for a badge, cuts out what lies below.
 */
#include "core/pictures/drawing.h"

#include "platform/base/exception.h"
#include "platform/base/files/folder_item.h"
#include "platform/ui/graphics/svg.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace pictures {
namespace {

const QColor kLine(0xC3, 0xC8, 0xCE);
const QColor kBar(0xF1, 0xF2, 0xF4);
const QColor kBarPushed(0xD3, 0xD7, 0xDC);
const QColor kButtonPushed(0x6B, 0x76, 0x80);

constexpr double kCornerRadius = 4;
constexpr int kButtonIconSize = 14;
constexpr int kIconGap = 3;
constexpr int kShadowDepth = 4;
constexpr int kPoofFrames = 5;

// Borrows the painter by reference, so it must not outlive the call of draw that made it.
struct Canvas {
    QPainter& painter;
    QRectF box;
    QColor color;
};

QByteArray artwork(const QString& name)
{
    // The file is read anew at each call; nothing is cached here.
    return SpecialFolder::Resources().Child("pictures").Child(name + ".svg").readAll();
}

void roundedFrame(const Canvas& canvas, const QRectF& frame, const QColor& fill)
{
    canvas.painter.setPen(kLine);
    canvas.painter.setBrush(fill);
    // The inset of half a unit puts the outline on the centre of the pixels at scale 1. Without it
    // the line would straddle two pixels and lose half its width at the image's edge.
    canvas.painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

// A piece of the search field: the frame runs on beyond each side that joins another piece.
void fieldPiece(const Canvas& canvas, Qt::Edges joined)
{
    // Twice the radius pushes the rounded corners and the side line out of the image, where they
    // are clipped. A box 50 wide that joins on the right gets a frame 58 wide, and only its top
    // and bottom lines reach the joint.
    const double overhang = 2 * kCornerRadius;
    const double left = joined & Qt::LeftEdge ? -overhang : 0;
    const double right = joined & Qt::RightEdge ? overhang : 0;
    roundedFrame(canvas, canvas.box.adjusted(left, 0, right, 0), Qt::white);
}

void barButton(const Canvas& canvas, const QColor& fill)
{
    canvas.painter.fillRect(canvas.box, fill);
    // Moving the left side by the width less 1 leaves a strip one unit wide at the right, the line
    // between two buttons.
    canvas.painter.fillRect(canvas.box.adjusted(canvas.box.width() - 1, 0, 0, 0), kLine);
}

void gradient(const Canvas& canvas)
{
    QLinearGradient shades(canvas.box.topLeft(), canvas.box.bottomLeft());
    // Halfway between the channel and white: 0.2 becomes 0.6. The top is thus paler than the
    // colour at the bottom.
    const auto paler = [](float channel) { return (channel + 1) / 2; };
    const QColor& color = canvas.color;
    shades.setColorAt(0, QColor::fromRgbF(paler(color.redF()), paler(color.greenF()), paler(color.blueF())));
    shades.setColorAt(1, color);
    canvas.painter.fillRect(canvas.box, shades);
}

void shadow(const Canvas& canvas, QPointF darkest, QPointF direction)
{
    // The direction has length 1, so the shade fades out over kShadowDepth units. Beyond its end a
    // gradient keeps its last colour, here transparent, so filling the whole box is harmless.
    QLinearGradient shades(darkest, darkest + direction * kShadowDepth);
    shades.setColorAt(0, QColor(0, 0, 0, 36));
    shades.setColorAt(1, Qt::transparent);
    canvas.painter.fillRect(canvas.box, shades);
}

void light(const Canvas& canvas)
{
    // In a box of 20 by 20 the radius is 6 and the outline 1 wide. Half of the outline lies
    // outside the circle, which makes 6.5 and leaves a margin.
    const double radius = std::min(canvas.box.width(), canvas.box.height()) * 0.3;
    canvas.painter.setPen(QPen(canvas.color.darker(120), radius / 6));
    canvas.painter.setBrush(canvas.color);
    canvas.painter.drawEllipse(canvas.box.center(), radius, radius);
}

// Frames one below the other, in which a cloud breaks into puffs that drift apart and fade.
void poof(const Canvas& canvas)
{
    constexpr int kPuffs = 7;
    const double frameHeight = canvas.box.height() / kPoofFrames;
    // Half the shorter side of a frame. Distance and radius of a puff below are shares of it whose
    // sum stays under 1, so no puff reaches into the next frame.
    const double reach = std::min(canvas.box.width(), frameHeight) / 2;
    canvas.painter.setPen(Qt::NoPen);
    for (int frame = 0; frame < kPoofFrames; ++frame) {
        // Runs from 0 in the first frame to 1 in the last, by steps of 0.25, so there must be at
        // least two frames.
        const double age = frame / double(kPoofFrames - 1);
        const QPointF centre(canvas.box.center().x(), frameHeight * (frame + 0.5));
        // Squaring the age makes the cloud fade slowly at first: opacity is 1, then about 0.96,
        // and 0.3 at the end.
        canvas.painter.setOpacity(1 - 0.7 * age * age);
        for (int puff = 0; puff < kPuffs; ++puff) {
            const double angle = 2 * std::numbers::pi * puff / kPuffs;
            const QPointF place = centre + QPointF(std::cos(angle), std::sin(angle)) * reach * (0.24 + 0.56 * age);
            // With a reach of 16 the radius goes from 4.8 to 1.6, after growing a little at first,
            // while the distance from the centre goes from 3.84 to 12.8. Every second puff is
            // smaller, so the ring looks uneven.
            const double radius = reach * (0.3 + 0.25 * age - 0.45 * age * age) * (puff % 2 ? 0.85 : 1);
            // The gradient starts up and left of the puff's centre, which gives it a highlight on
            // that side.
            QRadialGradient shades(place - QPointF(radius, radius) / 3, radius * 1.4);
            shades.setColorAt(0, Qt::white);
            shades.setColorAt(1, canvas.color);
            canvas.painter.setBrush(shades);
            canvas.painter.drawEllipse(place, radius, radius);
        }
    }
}

// The cross of a payment slip: a white cross on a square of the colour, which a white frame sets off from the code.
void swissCross(const Canvas& canvas)
{
    // A box that is not square gets the largest centred square. With a side of 70 the white frame
    // is 5 wide, the ground 60, each bar 36 long and 11.4 thick.
    const double side = std::min(canvas.box.width(), canvas.box.height());
    const QRectF square(canvas.box.center() - QPointF(side, side) / 2, QSizeF(side, side));
    canvas.painter.fillRect(square, Qt::white);
    const QRectF ground = square.adjusted(side / 14, side / 14, -side / 14, -side / 14);
    canvas.painter.fillRect(ground, canvas.color);
    const double arm = ground.width() * 0.6;
    const double thickness = ground.width() * 0.19;
    const QPointF centre = ground.center();
    canvas.painter.fillRect(QRectF(centre - QPointF(arm, thickness) / 2, QSizeF(arm, thickness)), Qt::white);
    canvas.painter.fillRect(QRectF(centre - QPointF(thickness, arm) / 2, QSizeF(thickness, arm)), Qt::white);
}

using Ground = void (*)(const Canvas&);

const QHash<QString, Ground>& grounds()
{
    // "icon" and "blank" both paint nothing, but draw gives their icons different sizes, so they
    // cannot be merged. Names must match in case.
    static const QHash<QString, Ground> table = {
        {"icon", [](const Canvas&) {}},
        {"blank", [](const Canvas&) {}},
        {"logo", [](const Canvas& c) { drawSvg(c.painter, artwork("logo"), c.box); }},
        {"fill", [](const Canvas& c) { c.painter.fillRect(c.box, c.color); }},
        {"gradient", gradient},
        {"light", light},
        {"poof", poof},
        {"swiss-cross", swissCross},
        {"button", [](const Canvas& c) { roundedFrame(c, c.box, Qt::white); }},
        {"button-pushed", [](const Canvas& c) { roundedFrame(c, c.box, kButtonPushed); }},
        {"field-start", [](const Canvas& c) { fieldPiece(c, Qt::RightEdge); }},
        {"field", [](const Canvas& c) { fieldPiece(c, Qt::LeftEdge | Qt::RightEdge); }},
        {"field-end", [](const Canvas& c) { fieldPiece(c, Qt::LeftEdge); }},
        {"bar", [](const Canvas& c) { c.painter.fillRect(c.box, kBar); }},
        {"bar-button", [](const Canvas& c) { barButton(c, kBar); }},
        {"bar-button-pushed", [](const Canvas& c) { barButton(c, kBarPushed); }},
        {"shadow-top",
         [](const Canvas& c) {
             // Only the coordinate along the direction counts, so any point on the dark edge would
             // do as the start.
             shadow(c, c.box.topLeft(), {0, 1});
         }},
        {"shadow-left",
         [](const Canvas& c) {
             shadow(c, c.box.topLeft(), {1, 0});
         }},
        {"shadow-bottom",
         [](const Canvas& c) {
             shadow(c, c.box.bottomRight(), {0, -1});
         }},
        {"shadow-right",
         [](const Canvas& c) {
             shadow(c, c.box.bottomRight(), {-1, 0});
         }},
    };
    return table;
}

// The badge sits in the lower right corner, in a round hole that sets it off from the icon.
void drawBadge(const Canvas& canvas, const QString& icon)
{
    // Measured from the picture's height, not from the icon's side. A height of 40 gives a badge
    // of 24 and a pen of 6, so the hole reaches 3 units beyond the badge.
    const double side = canvas.box.height() * 0.6;
    const QRectF place(canvas.box.bottomRight() - QPointF(side, side), QSizeF(side, side));
    canvas.painter.save();
    // Clear makes the pixels transparent whatever the pen's colour, and it removes the ground as
    // well as the icon.
    canvas.painter.setCompositionMode(QPainter::CompositionMode_Clear);
    canvas.painter.setPen(QPen(Qt::black, side / 4));
    canvas.painter.setBrush(Qt::black);
    canvas.painter.drawEllipse(place);
    // Back to normal painting before the badge is drawn; in Clear mode it would erase instead of
    // appear.
    canvas.painter.restore();
    drawSvg(canvas.painter, artwork(icon), place, canvas.color);
}

void drawIcons(const Canvas& canvas, const QStringList& icons, int side)
{
    // Two icons of 14 with the gap take 31 units; in a box 40 wide the row starts at 4, the
    // remaining 9 being halved and cut to a whole number. An empty list draws nothing.
    const int count = int(icons.size());
    // On whole pixels, for that is how the icons were designed.
    QPoint corner((int(canvas.box.width()) - count * side - (count - 1) * kIconGap) / 2,
                  (int(canvas.box.height()) - side) / 2);
    for (const QString& icon : icons) {
        // "name+badge" is one entry: the part before the plus is the icon, the part after it the
        // badge.
        drawSvg(canvas.painter, artwork(icon.section('+', 0, 0)), QRect(corner, QSize(side, side)), canvas.color);
        if (icon.contains('+'))
            drawBadge(canvas, icon.section('+', 1));
        corner.rx() += side + kIconGap;
    }
}

} // namespace

QImage draw(const Recipe& recipe, QSize size, int scale)
{
    const Ground drawGround = grounds().value(recipe.drawing);
    // An unknown name yields a null pointer from the table, which must not be called.
    if (!drawGround)
        throw KeyNotFoundException("The picture " + recipe.name + " has the unknown drawing " + recipe.drawing + ".");

    // A size of 20 by 20 at scale 2 makes 40 by 40 pixels, yet the painter still counts to 20,
    // because the ratio is set before it starts.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined content, and grounds may leave parts unpainted. The alpha channel
    // is also what the badge's hole relies on.
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Canvas canvas{painter, QRectF({}, size), recipe.color};
    drawGround(canvas);
    // An "icon" picture fills the shorter side with its icon; on the other grounds icons keep
    // their fixed size.
    drawIcons(canvas, recipe.icons, recipe.drawing == "icon" ? std::min(size.width(), size.height()) : kButtonIconSize);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

} // namespace pictures
