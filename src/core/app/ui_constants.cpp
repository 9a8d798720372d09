#include "core/app/ui_constants.h"

#include "core/app/app.h"

bool imUI::isAvailable(imModul module)
{
    return module == imModul::address || (App().offersModule(module) && imIsEnabled[module]);
}
