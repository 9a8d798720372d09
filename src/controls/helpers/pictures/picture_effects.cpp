#include "controls/helpers/pictures/picture_effects.h"

#include "platform/ui/graphics/graphics.h"

namespace {

Ref<Picture> filledPicture(int width, int height, const QColor& color)
{
    const auto picture = makeRef<Picture>(width, height);
    auto& g = picture->Graphics();
    g.SaveState();
    g.SetDrawingColor(color);
    g.FillRectangle(0, 0, width, height);
    g.RestoreState();
    return picture;
}

} // namespace

Ref<Picture> GraphicsStuff::imNewOpaquePicture(int width, int height, bool masked)
{
    const auto picture = filledPicture(width, height, Qt::white);
    if (masked)
        picture->ApplyMask(filledPicture(width, height, Qt::black));
    return picture;
}

Ref<Picture> PictureEffects::Blur(const Ref<Picture>& picture, double strength)
{
    if (!picture || strength == 0)
        return picture;
    const auto result = GraphicsStuff::imNewOpaquePicture(picture->Width(), picture->Height());
    auto& g = result->Graphics();
    g.DrawPicture(picture, 0, 0);

    // Each pass averages the picture with a copy of itself that is shifted diagonally.
    g.SetTransparency(50);
    for (int n = int(std::abs(strength)); n >= 1; --n) {
        for (const QPoint shift : {QPoint(-n, -n), QPoint(-n, n), QPoint(n, n), QPoint(n, -n)})
            g.DrawPicture(makeRef<Picture>(result->image().copy()), shift.x(), shift.y());
    }
    g.SetTransparency(0);
    return result;
}
