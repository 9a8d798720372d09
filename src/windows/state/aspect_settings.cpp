#include "windows/state/aspect_settings.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "platform/base/exception.h"
#include "platform/base/formats/numbers.h"
#include "platform/base/guard.h"
#include "windows/shell/active_records.h"
#include "windows/shell/boxes/data/detail_scroller.h"
#include "windows/shell/main_window_face.h"
#include "windows/shell/toolbar/main_toolbar.h"
#include "windows/state/arrangement.h"

#include <array>
#include <climits>

namespace imUI {
namespace {

struct UserSlot {
    QString imSupport::*setting;
    const char* byDefault;
};

constexpr UserSlot kUserSlots[imAspectSettings::kUserSlotCount] = {
    // Every pane.
    {&imSupport::AspectSettings1, "0,89,1440,775,1,22,1,0,311,555,556,0,311,2,558,0,311,195,311,1,752,2,1,313,843,555,"
                                  "1,1156,2,555,1,1158,282,555,556,313,1127,2,558,313,1127,195,3,0,False,11,0,0,"},
    // Only the folders and one record.
    {&imSupport::AspectSettings2, "0,89,1169,563,1,22,1,0,365,538,539,0,365,2,541,0,365,0,365,1,540,2,1,367,800,538,"
                                  "1,1167,2,538,1,1169,0,538,539,367,802,2,541,367,802,0,3,0,False,11,0,0,"},
    // A short list above a long one of what is linked to it.
    {&imSupport::AspectSettings3, "0,89,1440,775,1,22,1,0,0,750,751,0,0,2,753,0,0,0,0,1,752,2,1,2,1436,134,"
                                  "1,1438,2,134,1,1440,0,134,135,2,1438,2,137,2,1438,616,1,1,True,11,0,0,"},
};

// Supplies the fields that a stored text lacks.
constexpr const char* settings_reset = "15,100,1892,1017,1,22,1,0,203,797,798,0,203,2,800,0,203,195,203,1,994,2,"
                                       "1,205,1685,528,1,1890,2,528,1,1892,0,528,529,205,1687,2,531,205,1687,464,"
                                       "4,1,False,11,0,0,";

enum class Side { left, top, width, height };

// What layout mode moves in the link window, in the order of the stored fields. The viewport is where the page panel
// with the link's screen lies, and moves with it.
struct LinkWindowPart {
    const char* control; // null for the window itself
    std::array<Side, 4> sides;
};

constexpr std::array kStandardOrder = {Side::top, Side::left, Side::width, Side::height};
constexpr LinkWindowPart kLinkWindowParts[] = {
    {nullptr, {Side::left, Side::top, Side::width, Side::height}},
    {"imSplitterLinkVertical", kStandardOrder},
    {"imSplitterLinkHorizontal", kStandardOrder},
    {"imLinkViewport", kStandardOrder},
    {"CanvasBorder", {Side::left, Side::top, Side::height, Side::width}},
    {"imLinkListA", kStandardOrder},
    {"imLinkListB", kStandardOrder},
    {"imListboxImControls", kStandardOrder},
    {"imSettingsListbox1", kStandardOrder},
};

struct LinkWindowField {
    Ref<DesktopControl> control;
    Side side;
};

// A missing control is an error, as it is for the main window's boxes.
std::vector<LinkWindowField> linkWindowFields()
{
    const Ref<ScreenWindow> window = ScreenWindow::link();
    std::vector<LinkWindowField> fields;
    for (const LinkWindowPart& part : kLinkWindowParts) {
        Ref<DesktopControl> control = window;
        if (part.control) {
            control = window->ControlByName(part.control);
            if (!control)
                throw NilObjectException(QString("WindowLink.") + part.control);
        }
        for (const Side side : part.sides)
            fields.push_back({control, side});
    }
    return fields;
}

int sideOf(const DesktopControl& control, Side side)
{
    const QRect bounds = control.Bounds();
    switch (side) {
    case Side::left: return bounds.left();
    case Side::top: return bounds.top();
    case Side::width: return bounds.width();
    case Side::height: return bounds.height();
    }
    return 0;
}

void setSide(DesktopControl& control, Side side, int value)
{
    QRect bounds = control.Bounds();
    switch (side) {
    case Side::left: bounds.moveLeft(value); break;
    case Side::top: bounds.moveTop(value); break;
    case Side::width: bounds.setWidth(value); break;
    case Side::height: bounds.setHeight(value); break;
    }
    control.SetBounds(bounds);
}

bool isUserSlot(int slot)
{
    return slot >= 1 && slot <= imAspectSettings::kUserSlotCount;
}

QString& storedText(int userSlot)
{
    return (*imDB::SUPRT).*kUserSlots[userSlot - 1].setting;
}

// After a failure the arrangements still serve for this run. The file is written beside the window's events, as its
// commit waits for the disk; the saves that wait for their turn are one, which says once that it failed.
void savePersonalSettings()
{
    const auto failed = [] { im::imMessageBox(imStrings::imError_PrefsNotSaved()); };
    if (!imDB::SUPRT->SaveBesideEvents(failed))
        failed();
}

} // namespace

void imAspectSettings::Load(int slot)
{
    MainWindowFace& window = *Main::face();
    ActiveRecords::current->scrollToOrigin();
    if (window.FullScreen())
        return window.SetFullScreen(false);
    m_viewIndex = slot;

    const QString text = settings(slot);
    if (isUserSlot(slot))
        im::logEvent(QString("[imUI.imAspectSettings.Load] AspectSettings %1 : ").arg(slot) + text);
    if (text.trimmed().isEmpty())
        return;

    // Whatever happens, the window shows. It stays on the screen meanwhile, also as layout mode ends: hidden, it would
    // give the keyboard back to the desktop until the window manager had shown it again, and a key typed right after
    // the command went to the desktop, as the first letter of a word typed after a cancel.
    const ScopeExit show([&window] { window.Show(); });
    Arrangement arrangement;
    arrangement.read(settings_reset);
    arrangement.read(text);
    // A login applies the first arrangement as the main window opens, hidden, and again as it shows the window, which
    // the desktop has framed in between.
    if (m_applied && m_applied->text == text)
        arrangement.applyAgain(m_applied->left);
    else
        arrangement.apply();
    m_applied = Applied{text, Arrangement::current()};
    imSetOSXToolbar();
}

void imAspectSettings::Save(int slot)
{
    const QString text = Arrangement::current().text();
    if (!isUserSlot(slot))
        return setSettings(slot, text);
    storedText(slot) = text;
    savePersonalSettings();
}

void imAspectSettings::resetUserSlots()
{
    for (int slot = 1; slot <= kUserSlotCount; ++slot)
        storedText(slot).clear();
    savePersonalSettings();
}

QString imAspectSettings::settings(int slot) const
{
    if (isUserSlot(slot))
        return storedText(slot).trimmed().isEmpty() ? kUserSlots[slot - 1].byDefault : storedText(slot);
    return slot == kTemporarySlot ? settings_temporary : QString();
}

void imAspectSettings::setSettings(int slot, const QString& text)
{
    if (isUserSlot(slot)) {
        storedText(slot) = text;
        savePersonalSettings();
    } else if (slot == kTemporarySlot) {
        settings_temporary = text;
    }
}

QString imAspectSettings::GetSettings() const
{
    return Arrangement::labelled(settings_temporary);
}

void imAspectSettings::SaveWindowLink()
{
    QString text;
    for (const auto& [control, side] : linkWindowFields())
        text += QString::number(sideOf(*control, side)) + ',';
    settings_WindowLink = text;
}

void imAspectSettings::LoadWindowLink()
{
    const QStringList values = settings_WindowLink.split(',');
    if (values.size() < 2)
        return;
    const std::vector<LinkWindowField> fields = linkWindowFields();
    const auto count = std::min<qsizetype>(values.size() - 1, std::ssize(fields));
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 value = number::toInteger(values[i]);
        setSide(*fields[i].control, fields[i].side, int(std::clamp<qint64>(value, INT_MIN, INT_MAX)));
    }
}

} // namespace imUI
