// A bitmap that can be drawn on, masked, loaded and saved. Pictures are shared: hold them as Ref<Picture>.
#pragma once

#include "platform/base/ref.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

class FolderItem;
class Graphics;

class Picture {
public:
    enum class Formats { PNG, JPEG };
    static constexpr int kDefaultQuality = 85;

    // Transparent. A size below 1 throws OutOfBoundsException.
    Picture(int width, int height);
    // Opaque white, for use with a mask. The depth only tells this form from the one above.
    Picture(int width, int height, int depth);
    // An image with a device pixel ratio of 2 is half as large as its pixels and sharp on dense screens.
    explicit Picture(const QImage& image);
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    // A transparent buffer with as many pixels as the densest screen needs.
    static Ref<Picture> forScreen(int width, int height);
    // Nil when the file or the bytes hold no picture.
    static Ref<Picture> Open(const FolderItem& file);
    static Ref<Picture> FromData(const QByteArray& data);

    QByteArray ToData(Formats format = Formats::PNG, int quality = kDefaultQuality) const;
    // Replaces the file as a whole; throws IOException.
    void Save(const FolderItem& file, Formats format, int quality = kDefaultQuality) const;

    int Width() const;
    int Height() const;
    // The same context for the picture's whole life.
    ::Graphics& Graphics();

    // A mask says how much of each pixel shows: black is opaque, white clear. It is copied, and it
    // also holds for what is drawn later.
    void ApplyMask(const Ref<Picture>& mask);
    Ref<Picture> CopyMask() const;

    // A soft copy, as by a Gaussian blur of that radius in pixels; the mask is not taken over.
    Ref<Picture> Blurred(double radius) const;

    // The colour before masking; a point outside the picture throws OutOfBoundsException.
    QColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, const QColor& color);

    // What the picture looks like, mask included.
    QImage image() const;
    // The picture's shape in one colour, as icons are shown in bars.
    QImage tinted(const QColor& color) const;

private:
    QRect devicePixels(int x, int y) const;

    QImage m_image;
    QImage m_opacity;
    std::unique_ptr<::Graphics> m_graphics;
};
