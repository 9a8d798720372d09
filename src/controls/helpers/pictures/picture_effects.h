// Opaque drawing buffers, and the blur of text shadows.
#pragma once

#include "platform/ui/graphics/picture.h"

namespace GraphicsStuff {

// White. A masked one carries a black (opaque) mask, to be replaced by the caller.
Ref<Picture> imNewOpaquePicture(int width, int height, bool masked = false);

} // namespace GraphicsStuff

namespace PictureEffects {

// A blurred, opaque copy in which transparent parts are white; `strength` is the distance in pixels. Nil and a strength
// of 0 give the picture itself.
Ref<Picture> Blur(const Ref<Picture>& picture, double strength);

} // namespace PictureEffects
