// Opaque drawing buffers, blurs and resizes. Every result is a new picture unless a function says that it returns the
// given one; sizes are device pixels.
#pragma once

#include "platform/ui/graphics/picture.h"

namespace GraphicsStuff {

// White. A masked one carries a black (opaque) mask, to be replaced by the caller.
Ref<Picture> imNewOpaquePicture(int width, int height, bool masked = false);

} // namespace GraphicsStuff

namespace PictureEffects {

enum BlurMode { kBlurDirect = 0, kBlurFast = 1, kBlurFaster = 2 };
enum ResizeMethod {
    kResizePlain = 0,
    kResizeAutomatic = 1,
    kResizeBoxSampling = 2,
    kResizeRowByRow = 3,
    kResizeNearest = 4
};
enum SizeMode { kSizeExact = 0, kSizePercent = 1, kSizeFitInside = 2, kResizeModeRestrictToPercent = 4 };

// A blurred, opaque copy in which transparent parts are white; `strength` is the distance in pixels. Nil and a strength
// of 0 give the picture itself. The fast modes blur a smaller copy and scale it back, which is softer and less exact.
// A non-zero `shiftPattern` shifts horizontally and vertically instead of diagonally; `overlayOriginal` lays the
// unblurred picture over the result at half opacity (a glow); `addMargin` widens the result by 3.3 × strength on
// every side, so that the blur can spread beyond the edges.
Ref<Picture> Blur(const Ref<Picture>& picture, double strength, int mode = kBlurDirect, int shiftPattern = 0,
                  bool overlayOriginal = false, bool addMargin = false);

// Scales by a percentage; 100 gives the picture itself. With `keepSize` an enlarged picture keeps the input's size
// and shows its centre.
Ref<Picture> Resize(const Ref<Picture>& picture, double percent, int method = kResizePlain, bool keepSize = false);
// Scales to a size given by `sizeMode` (SizeMode); an unknown mode gives the picture itself.
Ref<Picture> Resize(const Ref<Picture>& picture, int width, int height, int sizeMode);

// Exactly width × height, each pixel the mean of four source pixels.
Ref<Picture> ScalePicture(const Ref<Picture>& picture, int width, int height);

} // namespace PictureEffects
