#include "windows/shell/link_window_face.h"

namespace {

std::function<Ref<LinkWindowFace>()>& source()
{
    static std::function<Ref<LinkWindowFace>()> installed;
    return installed;
}

} // namespace

Ref<LinkWindowFace> Main::linkFace()
{
    return source() ? source()() : nullptr;
}

void Main::setLinkFaceSource(std::function<Ref<LinkWindowFace>()> current)
{
    source() = std::move(current);
}
