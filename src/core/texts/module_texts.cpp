#include "core/texts/module_texts.h"

#include "core/texts/texts.h"

using namespace imStrings;

QString moduleTexts::singular(imModul module)
{
    constexpr PerModule<QString (*)()> kTexts{
        {im01_MODUL_ADR, im02_MODUL_EVT, im03_MODUL_INF, im04_MODUL_ITM, im05_MODUL_FIN, im06_MODUL_LOC}};
    return kTexts[module]();
}

QString moduleTexts::plural(imModul module)
{
    constexpr PerModule<QString (*)()> kTexts{
        {imDataBoxTab01, imDataBoxTab02, imDataBoxTab03, imDataBoxTab04, imDataBoxTab05, imDataBoxTab06}};
    return kTexts[module]();
}
