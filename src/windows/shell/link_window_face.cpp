/*
 * Keeps in a hook the function that finds the link window; linkFace() gives nil until one is
 * installed.
 */
#include "windows/shell/link_window_face.h"

#include "platform/base/hook.h"

namespace {

using Source = Hook<"Main::linkFace", Ref<LinkWindowFace>()>;

} // namespace

Ref<LinkWindowFace> Main::linkFace()
{
    const auto& source = hooks::stored<Source>();
    return source ? source() : nullptr;
}

void Main::setLinkFaceSource(std::function<Ref<LinkWindowFace>()> current)
{
    hooks::stored<Source>() = std::move(current);
}
