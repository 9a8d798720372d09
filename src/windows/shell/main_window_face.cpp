/*
 * Keeps two installed functions in hooks: face() asks the first for the main window anew at each
 * call, or gives nil without it, and makeWindow() runs the second.
 */
#include "windows/shell/main_window_face.h"

#include "platform/base/hook.h"

namespace {

using Current = Hook<"Main::face", Ref<MainWindowFace>()>;
using Make = Hook<"Main::makeWindow", void()>;

} // namespace

Ref<MainWindowFace> Main::face()
{
    const auto& current = hooks::stored<Current>();
    return current ? current() : nullptr;
}

void Main::makeWindow()
{
    hooks::stored<Make>()();
}

void Main::setFaceSource(std::function<Ref<MainWindowFace>()> current, std::function<void()> make)
{
    hooks::stored<Current>() = std::move(current);
    hooks::stored<Make>() = std::move(make);
}
