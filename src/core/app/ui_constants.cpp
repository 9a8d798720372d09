#include "core/app/ui_constants.h"

#include "core/app/app.h"

#include <algorithm>

bool imUI::isAvailable(imModul module)
{
    return module == imModul::address || (App().offersModule(module) && imIsEnabled[module]);
}

void imUI::SetimFadeTransitionDuration(double seconds)
{
    imFadeTransitionDuration = std::clamp(seconds, 0.0, 2.0);
}
