// The splash window of one login, which says what the login is busy with and goes when the login ends, however it ends.
#pragma once

#include "platform/base/event.h"

#include <chrono>
#include <functional>

class WindowSplashScreen;

class LoginSplash {
public:
    // How long each text stays at least. The login's own work counts towards it.
    static inline std::chrono::milliseconds readingTime{100};

    // Also shows the texts of the schema check.
    LoginSplash();
    LoginSplash(const LoginSplash&) = delete;
    ~LoginSplash();

    void imShowSplash(bool show);
    // Throws LoginFailure once the program is to end.
    void imShowSplashMsg(const QString& message);
    // `tell`, a message of the login's that may come once the login has gone on, shown with the splash out of its
    // way while it still stands.
    std::function<void()> aside(std::function<void()> tell) const;

private:
    Ref<WindowSplashScreen> winSplash;
    EventBase::Connection m_progress;
    std::chrono::steady_clock::time_point m_read;
};
