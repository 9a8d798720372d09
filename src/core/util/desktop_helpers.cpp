#include "core/util/desktop_helpers.h"

#include "core/pictures/pictures.h"
#include "core/util/logging.h"
#include "core/util/poof_window.h"
#include "platform/base/files/folder_item.h"
#include "platform/system/sound.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/input/mouse.h"

#include <QFontDatabase>
#include <QFontMetricsF>

#include <map>
#include <optional>

namespace im {
namespace {

// The far edges count as inside, so a point between two displays belongs to the first.
int displayHolding(QPoint point, QRect DesktopDisplay::*area)
{
    for (int index = 0; index < DesktopDisplay::DisplayCount(); ++index) {
        if ((DesktopDisplay::DisplayAt(index).*area).adjusted(0, 0, 1, 1).contains(point))
            return index;
    }
    return -1;
}

std::map<QString, int>& activeFontIds()
{
    static std::map<QString, int> ids;
    return ids;
}

// What the toolkit answered for each file handed to it ahead: its id, or -1 for a file that is no font.
std::map<QString, int>& preparedFontIds()
{
    static std::map<QString, int> ids;
    return ids;
}

std::optional<FolderItem> fontFile(const QString& fileName)
{
    if (!FolderItem::isValidName(fileName))
        return {};
    FolderItem file = SpecialFolder::Resources().Child("AppFonts").Child(fileName);
    return file.Exists() ? std::optional(file) : std::nullopt;
}

} // namespace

int GetCurrentScreenIndex()
{
    return std::max(0, displayHolding(System::mousePosition(), &DesktopDisplay::Available));
}

int imScreenFromXY(int x, int y)
{
    return displayHolding({x, y}, &DesktopDisplay::Bounds);
}

double imStringWidth(const QString& text, const QString& fontName, double fontSize)
{
    return QFontMetricsF(Fonts::make(fontName, fontSize)).horizontalAdvance(text);
}

void imFontPrepare(const QString& fileName)
{
    if (activeFontIds().contains(fileName) || preparedFontIds().contains(fileName))
        return;
    if (const auto file = fontFile(fileName))
        preparedFontIds()[fileName] = QFontDatabase::addApplicationFont(file->NativePath());
}

void imFontActivate(const QString& fileName)
{
    if (activeFontIds().contains(fileName))
        return;
    const auto prepared = preparedFontIds().extract(fileName);
    const auto file = prepared ? std::nullopt : fontFile(fileName);
    if (!prepared && !file)
        return;
    const int id = prepared ? prepared.mapped() : QFontDatabase::addApplicationFont(file->NativePath());
    if (id < 0) {
        logEvent("[im.imFontActivate] ERROR : Font NOT activated : File is not a font file.");
        return;
    }
    activeFontIds()[fileName] = id;
    logEvent("[im.imFontActivate] Font activated : " + fileName);
}

void imFontDeActivate(const QString& fileName)
{
    const auto font = activeFontIds().extract(fileName);
    if (!font)
        return;
    if (QFontDatabase::removeApplicationFont(font.mapped()))
        logEvent("[im.imFontDeActivate] Font deactivated : " + fileName);
    else
        logEvent("[im.imFontDeActivate] ERROR : Font NOT deactivated : File not found.");
}

void poff(int x, int y)
{
    if (const FolderItem trash = SpecialFolder::Resources().Child("trash.aif"); trash.Exists())
        sound::play(trash);
    makeWindow<PoofWindow>(pictures::named("poof"))->StartAt(x, y);
}

} // namespace im
