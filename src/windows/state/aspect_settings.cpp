#include "windows/state/aspect_settings.h"

#include "core/db/session/session.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/util/logging.h"
#include "core/util/messages.h"
#include "windows/main/main_window.h"
#include "windows/main/toolbar/main_toolbar.h"
#include "windows/state/arrangement.h"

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

// What layout mode moves in the link window.
constexpr const char* kLinkWindowControls[] = {
    "imSplitterLinkVertical",
    "imSplitterLinkHorizontal",
    "imLinkViewport",
    "CanvasBorder",
    "imLinkListA",
    "imLinkListB",
    "imListboxImControls",
    "imSettingsListbox1",
};

bool isUserSlot(int slot)
{
    return slot >= 1 && slot <= imAspectSettings::kUserSlotCount;
}

QString& storedText(int userSlot)
{
    return (*imDB::SUPRT).*kUserSlots[userSlot - 1].setting;
}

// After a failure the arrangements still serve for this run.
void savePersonalSettings()
{
    if (!imDB::SUPRT->Save())
        im::imMessageBox(imStrings::imError_PrefsNotSaved());
}

} // namespace

void imAspectSettings::Load(int slot)
{
    WindowMainClass& window = *Main::WindowMain;
    if (window.FullScreen())
        return window.SetFullScreen(false);

    const QString text = settings(slot);
    if (text.isEmpty())
        return;
    if (isUserSlot(slot))
        im::logEvent(QString("[imUI.imAspectSettings.Load] AspectSettings %1 : ").arg(slot) + text);

    Arrangement arrangement;
    arrangement.read(settings_reset);
    arrangement.read(text);
    arrangement.apply();
    window.Show();
    imSetOSXToolbar();
}

void imAspectSettings::Save(int slot)
{
    setSettings(slot, Arrangement::current().text());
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
    const Ref<ScreenWindow> window = ScreenWindow::link();
    // The window comes first, because resizing it moves the controls.
    m_linkWindowBounds = {{window, window->Bounds()}};
    for (const char* name : kLinkWindowControls)
        if (const auto control = window->ControlByName(name))
            m_linkWindowBounds.emplace_back(control, control->Bounds());
}

void imAspectSettings::LoadWindowLink()
{
    for (const auto& [weak, bounds] : m_linkWindowBounds)
        if (const auto control = weak.lock())
            control->SetBounds(bounds);
}

} // namespace imUI
