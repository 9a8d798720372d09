/*
 * Blurs and scales pictures on opaque white buffers, so that transparent parts are mixed with
 * white before pixels are averaged. Blur draws its input on such a buffer and either smears it
 * there directly or, in the fast modes, goes through both Resize overloads to blur a smaller copy.
 * Those inner calls ask for kBlurDirect, so the recursion stops after one level. The percentage
 * Resize chooses among several ways to scale, one of which is ScalePicture, which averages source
 * pixels itself.
 */
#include "controls/helpers/pictures/picture_effects.h"

#include "core/util/messages.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/input/mouse.h"

#include <cmath>

namespace {

constexpr double kMarginPerStrength = 3.3;
// A mask of grey 127 lets a picture show at about half opacity.
constexpr double kHalfOpacity = 50;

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

// A side that rounds down to nothing still gets one pixel, so that shrinking a tiny picture cannot fail.
Ref<Picture> whitePicture(double width, double height)
{
    return GraphicsStuff::imNewOpaquePicture(std::max(1, int(width)), std::max(1, int(height)));
}

void drawHalfOpaque(Graphics& g, const Ref<Picture>& picture, double x, double y)
{
    // The transparency goes back to 0, or whatever is drawn next on the same Graphics would be
    // half faded too.
    g.SetTransparency(kHalfOpacity);
    g.DrawPicture(picture, x, y);
    g.SetTransparency(0);
}

// Each pass averages the picture with copies of itself shifted n pixels, from the full strength down to 1.
void blurDirectly(const Ref<Picture>& work, double strength, int shiftPattern)
{
    auto& g = work->Graphics();
    // A strength of 3 runs n = 3, 2, 1 with four draws each. The sign is dropped, and a strength
    // below 1 runs no pass.
    for (int n = int(std::abs(strength)); n >= 1; --n) {
        const auto shifts = shiftPattern != 0 ? std::array{QPoint(-n, 0), QPoint(n, 0), QPoint(0, -n), QPoint(0, n)}
                                              : std::array{QPoint(-n, -n), QPoint(-n, n), QPoint(n, n), QPoint(n, -n)};
        // The copy is taken anew for each shift, since work is both source and target; the second
        // shift therefore already carries the first.
        for (const QPoint shift : shifts)
            drawHalfOpaque(g, makeRef<Picture>(work->image().copy()), shift.x(), shift.y());
    }
}

Ref<Picture> blurFast(const Ref<Picture>& work, double strength, int mode, int shiftPattern)
{
    using namespace PictureEffects;
    // For strength 10, steps is 10 - 4 = 6. kBlurFaster then blurs a quarter-size copy with 3,
    // doubles it, blurs it with 4 and stretches it; the other path blurs a half-size copy with 6.
    const int steps = int(strength - std::round(strength * 0.4));
    Ref<Picture> result;
    if (mode == kBlurFaster && strength > 5) {
        const auto quarter = Blur(Resize(work, 25.0), steps * 0.5, kBlurDirect, shiftPattern);
        const auto half = Blur(Resize(quarter, 200.0), std::max(strength * 0.4, 1.0), kBlurDirect, shiftPattern);
        result = Resize(half, work->Width(), work->Height(), kSizeExact);
    } else {
        const auto half = Blur(Resize(work, 50.0), steps, kBlurDirect, shiftPattern);
        result = Resize(half, work->Width(), work->Height(), kSizeExact);
        // kBlurFaster with a strength up to 5 also comes this way, but goes without the last pass
        // at full size.
        if (mode == kBlurFast)
            result = Blur(result, 1, kBlurDirect, shiftPattern);
    }
    return result;
}

// What a pixel looks like on the white of a new buffer.
QColor onWhite(const QColor& color)
{
    // Alpha 0 gives 255 and alpha 255 the channel itself; channel 100 at alpha 128 gives (12800 +
    // 32385) / 255 = 177.
    const int alpha = color.alpha();
    const auto blend = [alpha](int channel) { return (channel * alpha + 255 * (255 - alpha)) / 255; };
    return {blend(color.red()), blend(color.green()), blend(color.blue())};
}

QColor meanOf(const Picture& source, int x0, int y0, int x1, int y1)
{
    // A position beyond the edge takes the nearest edge pixel, so callers may pass coordinates
    // outside the source. Where x0 equals x1, that column counts twice.
    const auto at = [&](int x, int y) {
        return onWhite(source.Pixel(std::clamp(x, 0, source.Width() - 1), std::clamp(y, 0, source.Height() - 1)));
    };
    const QColor samples[] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
    int red = 0, green = 0, blue = 0;
    for (const auto& sample : samples) {
        red += sample.red();
        green += sample.green();
        blue += sample.blue();
    }
    return {red / 4, green / 4, blue / 4};
}

// For one axis: the distance between its two samples, and how far the first lies before the exact
// source position.
struct Sampling {
    double step, offset;
};

// Near the source size two neighbours half a pixel apart are averaged, when shrinking a lot two pixels apart.
Sampling samplingFor(double ratio)
{
    if (ratio > 0.5)
        return {0.5, 0.45};
    if (ratio < 0.5)
        return {2, 0.75};
    // At exactly half, column c reads source columns 2c and 2c + 1, so each pixel averages one
    // whole block of four.
    return {1, 0};
}

} // namespace

Ref<Picture> GraphicsStuff::imNewOpaquePicture(int width, int height, bool masked)
{
    const auto picture = filledPicture(width, height, Qt::white);
    if (masked)
        picture->ApplyMask(filledPicture(width, height, Qt::black));
    return picture;
}

Ref<Picture> PictureEffects::Blur(const Ref<Picture>& picture, double strength, int mode, int shiftPattern,
                                  bool overlayOriginal, bool addMargin)
{
    if (!picture || strength == 0)
        return picture;
    // Strength 10 adds 33 pixels on each side, so a picture 100 wide becomes 166 wide.
    const int margin = addMargin ? int(strength * kMarginPerStrength) : 0;
    const auto work = GraphicsStuff::imNewOpaquePicture(picture->Width() + 2 * margin, picture->Height() + 2 * margin);
    work->Graphics().DrawPicture(picture, margin, margin);

    const bool fast = (mode == kBlurFast || mode == kBlurFaster) && strength > 1;
    const auto result = fast ? blurFast(work, strength, mode, shiftPattern) : work;
    if (!fast)
        blurDirectly(work, strength, shiftPattern);
    // blurFast scales back to the size of work, so in both cases the margin puts the original
    // exactly over its blurred image.
    if (overlayOriginal)
        drawHalfOpaque(result->Graphics(), picture, margin, margin);
    return result;
}

Ref<Picture> PictureEffects::Resize(const Ref<Picture>& picture, double percent, int method, bool keepSize)
{
    if (!picture || percent == 100)
        return picture;
    const double factor = percent / 100, sourceWidth = picture->Width(), sourceHeight = picture->Height();
    const double width = sourceWidth * factor, height = sourceHeight * factor;
    if (width == 0 || height == 0)
        return picture;
    keepSize = keepSize && percent >= 100;

    if (method == kResizeBoxSampling) {
        const auto scaled = ScalePicture(picture, std::max(1, int(width)), std::max(1, int(height)));
        if (!keepSize)
            return scaled;
        picture->Graphics().DrawPicture(scaled, (picture->Width() - scaled->Width()) / 2,
                                        (picture->Height() - scaled->Height()) / 2);
        return picture;
    }
    // Automatic takes kResizeNearest at 10 %, kResizeRowByRow at 30 %, and kResizePlain from 50 %
    // up.
    if (method == kResizeAutomatic)
        method = factor < 0.11 ? kResizeNearest : factor < 0.5 ? kResizeRowByRow : kResizePlain;

    if (keepSize) {
        // At 200 % a 100 × 80 picture is drawn 200 × 160 at (-50, -40), and the buffer's edges cut
        // off all but the middle.
        const auto result = whitePicture(sourceWidth, sourceHeight);
        result->Graphics().DrawPicture(picture, int(sourceWidth - width) / 2, int(sourceHeight - height) / 2, width,
                                       height);
        return result;
    }
    const auto result = whitePicture(width, height);
    auto& g = result->Graphics();
    const int resultWidth = result->Width(), resultHeight = result->Height();
    if (method == kResizeRowByRow) {
        // Each target row is a source strip one pixel high, squeezed to the new width: from 100
        // rows to 40, row 10 shows source row 25.
        for (int row = 0; row <= height; ++row)
            g.DrawPicture(picture, 0, row, width, 1, 0, row * sourceHeight / resultHeight, sourceWidth, 1);
    } else if (method == kResizeNearest) {
        // The source columns are the same for each row, so they are worked out once: from 100
        // columns to 10, column 3 reads 30.
        std::vector<int> sourceColumns(resultWidth);
        for (int column = 0; column < resultWidth; ++column)
            sourceColumns[column] = int(column * sourceWidth / resultWidth);
        for (int row = 0; row < resultHeight; ++row) {
            const int sourceRow = int(row * sourceHeight / resultHeight);
            for (int column = 0; column < resultWidth; ++column)
                result->SetPixel(column, row, onWhite(picture->Pixel(sourceColumns[column], sourceRow)));
        }
    } else {
        g.DrawPicture(picture, 0, 0, resultWidth, resultHeight);
    }
    return result;
}

Ref<Picture> PictureEffects::Resize(const Ref<Picture>& picture, int width, int height, int sizeMode)
{
    if (!picture)
        return nullptr;
    int targetWidth = picture->Width(), targetHeight = picture->Height();
    switch (sizeMode) {
    case kSizeExact:
        targetWidth = width;
        targetHeight = height;
        break;
    case kSizePercent:
        targetWidth = int(double(targetWidth) * width / 100);
        targetHeight = int(double(targetHeight) * height / 100);
        break;
    case kSizeFitInside:
        width = std::max(width, 0);
        height = std::max(height, 0);
        // The width is fitted first, then the height; the picture is never enlarged.
        while (width < targetWidth || height < targetHeight) {
            // 400 × 400 into 200 × 100 becomes 200 × 200 by the width, then 100 × 100 by the
            // height. Each factor is below 1, so the loop ends; a limit of 0 brings both sides to
            // 0.
            const double factor = width < targetWidth ? double(width) / targetWidth : double(height) / targetHeight;
            targetWidth = int(targetWidth * factor);
            targetHeight = int(targetHeight * factor);
        }
        break;
    case kResizeModeRestrictToPercent:
        System::Beep();
        im::imMessageBox("kResizeModeRestrictToPercent not implemented.");
        return nullptr;
    default: return picture;
    }
    // Only 0 on both sides gives the input back; a single 0 is raised to one pixel by
    // whitePicture.
    if (targetWidth == 0 && targetHeight == 0)
        return picture;
    const auto result = whitePicture(targetWidth, targetHeight);
    result->Graphics().DrawPicture(picture, 0, 0, result->Width(), result->Height());
    return result;
}

Ref<Picture> PictureEffects::ScalePicture(const Ref<Picture>& picture, int width, int height)
{
    if (!picture || width < 1 || height < 1)
        return nullptr;
    const double sourceWidth = picture->Width(), sourceHeight = picture->Height();
    const Sampling across = samplingFor(width / sourceWidth), down = samplingFor(height / sourceHeight);
    const auto result = GraphicsStuff::imNewOpaquePicture(width, height);

    // From 100 columns to 25, column 3 starts at 12 - 0.75 = 11.25 and reads source columns 11 and
    // 13. From 50 to 100, column 4 starts at 1.55 and reads 1 and 2.
    std::vector<double> sourceX(width);
    for (int column = 0; column < width; ++column)
        sourceX[column] = column * sourceWidth / width - across.offset;
    for (int row = 0; row < height; ++row) {
        const double y = row * sourceHeight / height - down.offset;
        for (int column = 0; column < width; ++column) {
            const double x = sourceX[column];
            result->SetPixel(column, row, meanOf(*picture, int(x), int(y), int(x + across.step), int(y + down.step)));
        }
    }
    return result;
}
