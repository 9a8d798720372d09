/*
 * Shows the version text, the logo and two links over a painted background, and closes on a click
 * or a closing key. The constructor adds the logo before the links, because the trade mark's link
 * lies within the picture's bounds. Clicks that no control keeps for itself reach onMouseDown,
 * which closes the sheet.
 */
#include "controls/dialogs/notices/about_sheet.h"

#include "controls/helpers/link_label.h"
#include "core/app/app.h"
#include "core/app/web_addresses.h"
#include "core/pictures/pictures.h"
#include "core/util/logging.h"
#include "platform/base/formats/dates.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/ui.h"

#include <QSysInfo>

namespace {

const QColor kTextColor(0, 64, 128);

QString stageWord()
{
    // value gives an empty string for an index outside the list, so a stage code above 2 shows no
    // word.
    return QStringList{"Development", "Alpha", "Beta"}.value(KalvoraApp::StageCode);
}

} // namespace

WindowAboutSheet::WindowAboutSheet() : DesktopWindow({.title = "Kalvora Pro", .size = {500, 300}, .type = Types::Sheet})
{
    const auto version = add<DesktopLabel>({"VersionLabel", {24, 47, 230, 201}, Lock::LT, AboutText()});
    version->SetMultiline(true);
    version->SetTextColor(kTextColor);
    version->SetFontName("Times New Roman");
    version->SetFontSize(12);
    addLogo();
    addLink({"CanvasURL", {24, 260, 215, 20}, Lock::LT, webAddresses().homePage}, webAddresses().homePage);
    addLink({"CanvasTM", {277, 195, 182, 26}}, webAddresses().tradeMark);
    // Whatever closes the sheet.
    Closing.connect([] { im::logError("[WindowAboutSheet.Closing] WindowAboutTimer.Mode = Timer.ModeOff"); });
}

QString WindowAboutSheet::AboutText()
{
    const auto built = KalvoraApp::BuildDateTime();
    const QStringList lines{
        QString("%1.%2 %3").arg(KalvoraApp::Version()).arg(KalvoraApp::MajorVersion).arg(stageWord()),
        QString("Build %1 of %2 - %3 ")
            .arg(KalvoraApp::NonReleaseVersion)
            .arg(dates::shortDate(built), QLocale().toString(built.time(), QLocale::ShortFormat)),
        "",
        QString("© %1 the makers of %2.").arg(built.date().year()).arg(KalvoraApp::kAppName),
        "All rights reserved.",
        "The name and the logo are trade marks",
        "of their owner.",
        "",
        "Built with Qt " QT_VERSION_STR,
        "For : Linux, " + QSysInfo::buildCpuArchitecture() + ", Qt Widgets",
        "",
        "Rich text : " + KalvoraApp::Version(),
        QString("Platform : %1 (%2)").arg(KalvoraApp::Version()).arg(KalvoraApp::NonReleaseVersion),
    };
    return lines.join('\n');
}

void WindowAboutSheet::addLogo()
{
    const auto logo = add<DesktopCanvas>({"CanvasLogo", {239, 20, 256, 256}});
    logo->SetBackdrop(pictures::named("kalvora256NoShade"));
    // True keeps the click here, so that a click on the logo does not close the sheet.
    logo->MouseDown.connect([](int, int) { return true; });
}

void WindowAboutSheet::addLink(const ControlDesign& design, const QString& address)
{
    // Without an address no link is made, rather than one that leads nowhere.
    if (address.isEmpty())
        return;
    const auto link = add<LinkLabel>(design);
    // The address is captured by value, as the link outlives this call.
    link->Clicked.connect([address] { openWebAddress(address); });
    // The trade mark's link lies over the picture and shows no text: the tools call it by where it leads.
    if (design.text.isEmpty())
        link->SetAccessibleName(address);
}

void WindowAboutSheet::onPaint(Graphics& g)
{
    g.DrawPicture(pictures::named("SplashBackground"), 0, 0, Width(), Height());
}

bool WindowAboutSheet::onMouseDown(int, int)
{
    Close();
    return true;
}

bool WindowAboutSheet::onKeyDown(const QString& key)
{
    if (Keys::isReturnOrEnter(key) || key == Keys::Escape)
        Close();
    // Every key counts as handled, including those that do not close the sheet.
    return true;
}
