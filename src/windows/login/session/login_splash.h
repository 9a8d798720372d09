// The splash window of one login, which says what the login is busy with and goes when the login ends, however it ends.
// Each text stays on it for a while so that it can be read, but the login does not wait for that: a text whose
// predecessor is still being read waits in line while the work goes on, and finish() shows what is left.
#pragma once

#include "platform/base/event.h"

#include <chrono>
#include <deque>

class WindowSplashScreen;

class LoginSplash {
public:
    // How long each text stays at least.
    static inline std::chrono::milliseconds readingTime{100};

    // Also shows the texts of the schema check.
    LoginSplash();
    LoginSplash(const LoginSplash&) = delete;
    ~LoginSplash();

    void imShowSplash(bool show);
    // Throws LoginFailure once the program is to end.
    void imShowSplashMsg(const QString& message);
    // Shows the texts still in line, each for its time but the last, which the main window follows at once.
    void finish();

    // What the splash window shows now, empty without one.
    QString message() const;

private:
    // With `waiting`, until all are shown.
    void showTexts(bool waiting);

    Ref<WindowSplashScreen> winSplash;
    EventBase::Connection m_progress;
    std::deque<QString> m_texts;
    std::chrono::steady_clock::time_point m_read;
};
