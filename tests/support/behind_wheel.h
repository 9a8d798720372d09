// Watches work behind the progress wheel, as a copy of the whole database file: what the wheel said while the window's
// thread went on with its events beside the work, with the wheel in front and modal, so that nothing else was done.
#pragma once

#include "controls/dialogs/progress_windows.h"
#include "platform/base/thread.h"

#include <QStringList>
#include <QTimer>
#include <QtWidgets/QApplication>

class WatchedWheel {
public:
    WatchedWheel()
    {
        m_look.setInterval(0);
        QObject::connect(&m_look, &QTimer::timeout, [this] {
            const auto wheel = existingWindow<WindowProgressWheel>();
            if (callsLaterHeld() && wheel && QApplication::activeModalWidget() == wheel->shell() &&
                !m_said.contains(wheel->LabelMessage->Text()))
                m_said << wheel->LabelMessage->Text();
        });
        m_look.start();
    }
    WatchedWheel(const WatchedWheel&) = delete;
    WatchedWheel& operator=(const WatchedWheel&) = delete;

    // Each text of the wheel, once, seen while the window took its events beside the work.
    const QStringList& saidWhileTheWindowTookItsEvents() const { return m_said; }

private:
    QTimer m_look;
    QStringList m_said;
};
