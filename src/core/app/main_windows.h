// The program's principal windows, each nil while it does not exist. Include a window's own header to call it.
#pragma once

#include "platform/base/ref.h"

class WindowLinkClass;
class WindowLoginClass;
class WindowMainClass;

namespace Main {

inline Ref<WindowLoginClass> WindowLogin;
inline Ref<WindowMainClass> WindowMain;
inline Ref<WindowLinkClass> WindowLink;

} // namespace Main
