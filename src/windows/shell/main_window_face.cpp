#include "windows/shell/main_window_face.h"

namespace {

struct Source {
    std::function<Ref<MainWindowFace>()> current;
    std::function<void()> make;
};

Source& source()
{
    static Source installed;
    return installed;
}

} // namespace

Ref<MainWindowFace> Main::face()
{
    return source().current ? source().current() : nullptr;
}

void Main::makeWindow()
{
    source().make();
}

void Main::setFaceSource(std::function<Ref<MainWindowFace>()> current, std::function<void()> make)
{
    source() = {std::move(current), std::move(make)};
}
