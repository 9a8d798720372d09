// The life of a run: start-up, the way to the login window, and the end.
#include "core/app/app.h"

#include "core/app/app_windows.h"
#include "core/app/helper_link.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "core/settings/support.h"
#include "core/texts/texts.h"
#include "core/texts/translations.h"
#include "core/util/im.h"
#include "platform/base/guard.h"
#include "platform/base/hook.h"
#include "platform/base/text.h"
#include "platform/ui/app/application.h"
#include "platform/ui/graphics/fonts.h"
#include "platform/ui/graphics/printer_setup.h"

#include <QLocale>

#include <cstdlib>

namespace {

constexpr const char* kFontFiles[] = {
    "SourceCodePro-ExtraLight.ttf", "SourceCodePro-Light.ttf",   "SourceCodePro-Medium.ttf",
    "SourceCodePro-Regular.ttf",    "SourceSansPro-Regular.otf", "SourceSansPro-Light.otf",
    "SourceSansPro-ExtraLight.otf", "SourceSansPro-Bold.otf",    "SourceSansPro-Black.otf"};

// The windows of the floor above, which start-up installs (setWindowsMaker); an application object asked for before
// that fails by the hook's name.
constexpr HookedCall<"KalvoraApp::makeWindows", std::unique_ptr<AppWindows>()> makeWindows{};

// Never destroyed: what it holds must not outlive the toolkit, and the order of globals promises nothing.
std::unique_ptr<KalvoraApp>& instance()
{
    static auto* const app = new std::unique_ptr(std::make_unique<KalvoraApp>(makeWindows()));
    return *app;
}

} // namespace

KalvoraApp& App()
{
    return *instance();
}

void resetApp(std::unique_ptr<AppWindows> windows)
{
    instance() = std::make_unique<KalvoraApp>(std::move(windows));
}

void resetApp()
{
    resetApp(makeWindows());
}

void setWindowsMaker(WindowsMaker maker)
{
    makeWindows.set(maker);
}

KalvoraApp::KalvoraApp(std::unique_ptr<AppWindows> windows) : m_windows(std::move(windows)) {}

KalvoraApp::~KalvoraApp() = default;

QString KalvoraApp::Version()
{
    return QString("%1.%2").arg(MajorVersion).arg(MinorVersion);
}

QDateTime KalvoraApp::BuildDateTime()
{
    return SpecialFolder::Executable().ModificationDateTime();
}

void KalvoraApp::Event_Opening(const Options& options)
{
    // Deriving the key of the personal settings takes long; unless the start has begun it, it goes on meanwhile.
    imSupport::beginOpening();
    translations::load(SpecialFolder::Resources().Child("Languages").NativePath(), QLocale::system().uiLanguages());
    translatePlatformWords();
    imLog::Start();
    imLog::Record("Sitzungsbeginn", "Info", "App.Opening");

    m_startsHelper = options.startsHelper;
    m_launchedAsRestart = IsRestart = options.arguments.contains("imRESTART", Qt::CaseInsensitive);
    // While the personal settings are opened beside, the fonts are handed to the toolkit and its font database is
    // filled, which the first window would otherwise wait for. Their activation is told below, in its place.
    for (const char* font : kFontFiles)
        im::imFontPrepare(font);
    Fonts::prepare();
    loadPersonalSettings();
    m_windows->createSharedParts();
    for (const char* font : kFontFiles)
        im::imFontActivate(font);
}

void KalvoraApp::loadPersonalSettings()
{
    imDB::SUPRT = makeRef<imSupport>();
    if (!imDB::SUPRT->Load()) {
        im::imMessageBox(imStrings::imError_PrefsNotLoaded());
        // Nothing is open yet that could be kept; the status tells whoever started the program that it failed.
        quitWithoutAsking(EXIT_FAILURE);
    }
}

void KalvoraApp::Event_DocumentCreated()
{
    im::logEvent("[App.DocumentCreated] NewDocument");
    setStartMode("NewDocument");
    AppInit();
}

void KalvoraApp::Event_Launched()
{
    if (std::exchange(m_launched, true) || imQuitHasBeenCalled)
        return;
    if (m_launchedAsRestart)
        IsRestart = false;
    // Documents that could not be opened would leave the program running without any window.
    if (m_startMode != "NewDocument" && !m_windows->hasMain() && !m_windows->hasLogin())
        AppInit();
}

void KalvoraApp::setStartMode(const QString& mode)
{
    m_startMode = mode;
    im::logEvent("[App.IsStartMode.Set] Startmode : " + mode);
}

void KalvoraApp::AppInit()
{
    if (imQuitHasBeenCalled)
        return;
    imInitializeHelper();
    // A document that arrives during the helper's failure message leaves the login to the call that shows it.
    if (!m_helperInitializing)
        AppInitGoToLogin();
}

void KalvoraApp::imInitializeHelper()
{
    if (!m_startsHelper || std::exchange(m_helperInitialized, true))
        return;
    const ScopedValue initializing(m_helperInitializing, true);
    if (const qint64 oldHelper = hlp::GetProcessID(); oldHelper > 0)
        im::logEvent("[App.imInitializeHelper] stopping helper : pid=" + QString::number(oldHelper));
    // The helper takes a while to be ready, which the start does not wait for: a failure is told once it is known.
    hlp::LaunchHelperAside([](bool started) {
        if (!started)
            im::imMessageBox(arbStrings::Helper_service_could_not());
    });
}

void KalvoraApp::AppInitGoToLogin()
{
    if (imSessionReady && m_windows->hasMain() && imDB::imServerIsConnected) {
        m_windows->showMain();
        imProcessPendingImports();
        return;
    }
    if (m_openingLogin || imLoginInProgress)
        return;
    if (m_windows->hasLogin()) {
        m_windows->showLogin();
        return;
    }

    const ScopedValue opening(m_openingLogin, true);
    m_windows->createLogin();
    m_windows->openLogin();
    if (!imSessionReady && IsFirstStart)
        m_windows->createFirstDatabase();
    if (!imSessionReady && !imQuitHasBeenCalled)
        m_windows->showLogin();
}

void KalvoraApp::imQuit()
{
    if (m_windows->editsMayBeDiscarded())
        quitWithoutAsking();
}

bool KalvoraApp::requestRestart()
{
    if (m_startsHelper && !hlp::requestRestart())
        return false;
    IsRestart = true;
    imQuitUnattended = true;
    m_launchedAsRestart = false;
    quitWithoutAsking();
    return true;
}

void KalvoraApp::quitUnattended()
{
    if (!m_windows->editsMayBeDiscarded())
        return;
    imQuitUnattended = true;
    quitWithoutAsking();
}

void KalvoraApp::resumeQuit(bool restart, bool unattended)
{
    if (!m_windows->editsMayBeDiscarded())
        return;
    IsRestart = IsRestart || restart;
    imQuitUnattended = imQuitUnattended || unattended;
    quitWithoutAsking();
}

void KalvoraApp::quitWithoutAsking(int exitCode)
{
    imQuitHasBeenCalled = true;
    if (DesktopApplication* application = DesktopApplication::current())
        application->Quit(exitCode);
}

bool KalvoraApp::Event_CancelClosing()
{
    // The link window closes with the main window, once the script managers there have let the quit go on.
    return !imQuitHasBeenCalled && !m_windows->editsMayBeDiscarded();
}

void KalvoraApp::Event_QuitCalledOff()
{
    im::logEvent("[App.QuitCalledOff] The program goes on");
    imQuitHasBeenCalled = false;
    IsRestart = false;
    imQuitUnattended = false;
    m_windows->reopenAfterCalledOffQuit();
}

void KalvoraApp::Event_Closing()
{
    im::logEvent("[App.Closing] Now in : App.Close");
    // Here and not in imQuit, because the program also ends when its last window closes.
    const bool helperIsToRestartUs = IsRestart && !m_launchedAsRestart;
    if (m_helperInitialized && !helperIsToRestartUs)
        hlp::StopHelper();
    m_windows->closeSharedParts();
    // The settings that clicks stored in passing and whose writes have not ended are written, now that the windows
    // have gone, and the file is left whole.
    if (imDB::SUPRT)
        guarded([] { imDB::SUPRT->EndWrites(); });
    m_printer = nullptr;
    for (const char* font : kFontFiles)
        im::imFontDeActivate(font);

    const QString rule = "[App.Closing] " + QString(36, '*');
    for (const QString& line : {rule, QString("[App.Closing] ===> NOW CLOSING  :   App.Close <==="), rule})
        im::logEvent(line);
    imLog::Finish();
}

bool KalvoraApp::doPageSetup(bool force)
{
    if (m_printer)
        return !force || m_printer->ShowPageSetupDialog();

    constexpr int kHighestResolution = -1;
    const auto setup = makeRef<PrinterSetup>();
    setup->SetMaximumHorizontalResolution(kHighestResolution);
    setup->SetMaximumVerticalResolution(kHighestResolution);
    const bool confirmed = setup->ShowPageSetupDialog();
    if (confirmed || force)
        m_printer = setup;
    return confirmed;
}

bool KalvoraApp::offersModule(imModul module) const
{
    switch (module) {
    case imModul::address: return vMODUL_ADDRESS;
    case imModul::event: return vMODUL_EVENT;
    case imModul::info: return vMODUL_INFO;
    case imModul::item: return vMODUL_ITEM;
    case imModul::finance: return vMODUL_FINANCE;
    case imModul::location: return vMODUL_LOCATION;
    }
    return false;
}

QString KalvoraApp::CurrentLanguage() const
{
    return imStrings::xLateCurrentLanguage();
}

bool KalvoraApp::imFlatView() const
{
    return !imDB::SUPRT || imDB::SUPRT->ShowFlat;
}
