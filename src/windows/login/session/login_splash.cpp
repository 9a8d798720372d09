#include "windows/login/session/login_splash.h"

#include "controls/dialogs/notices/splash_screen.h"
#include "core/app/app.h"
#include "core/db/session/session.h"
#include "core/log/log.h"
#include "windows/login/session/session_preparation.h"

#include <thread>

LoginSplash::LoginSplash()
    : m_progress(imDB::PreparationProgress.connect([this](const QString& message) { imShowSplashMsg(message); }))
{}

LoginSplash::~LoginSplash()
{
    imDB::PreparationProgress.disconnect(m_progress);
    if (winSplash)
        winSplash->Close();
}

void LoginSplash::imShowSplash(bool show)
{
    if (show) {
        imLog::SystemMessage(imLog::kNotice, "[WindowLoginClass.imShowSplash] WindowLogin.winSplash.Show ");
        if (!winSplash)
            winSplash = makeWindow<WindowSplashScreen>();
        winSplash->SetIsOrigin("windowlogin");
        winSplash->showAtOnce();
    } else if (winSplash) {
        imLog::SystemMessage(imLog::kNotice, "[WindowLoginClass.imShowSplash] WindowLogin.winSplash.Close ");
        winSplash->Hide();
    }
}

std::function<void()> LoginSplash::aside(std::function<void()> tell) const
{
    return [window = WeakRef<WindowSplashScreen>(winSplash), tell = std::move(tell)] {
        const Ref<WindowSplashScreen> splash = window.lock();
        const bool standing = splash && splash->Visible();
        if (standing)
            splash->Hide();
        tell();
        if (standing)
            splash->showAtOnce();
    };
}

void LoginSplash::imShowSplashMsg(const QString& message)
{
    // Every text begins a step of the login. A login that goes on after the program was told to end would open a
    // session nobody sees, and write to its database while the program closes.
    if (App().imQuitHasBeenCalled)
        throw LoginFailure();
    if (!winSplash)
        return;
    std::this_thread::sleep_until(m_read);
    // Painting takes about as long for each text, so each stays as long in sight when its time is counted from here.
    m_read = std::chrono::steady_clock::now() + readingTime;
    winSplash->SetimMessage(message);
}
