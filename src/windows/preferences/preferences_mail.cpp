// The two groups of mail settings: the keys their port fields take, and the connection test, which runs on a worker
// thread while the window's timer waits for its answer.
#include "windows/preferences/preferences_window.h"

#include "controls/fields/input_rules.h"
#include "controls/fields/text_fields.h"
#include "core/mail/email_upload.h"
#include "core/util/messages.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/popup_menu.h"

#include <mutex>

namespace {

const QString kTestCaption = QStringLiteral("Test connection");

} // namespace

// What the worker hands back. The window keeps the thread; the job keeps only this, so that it never outlives what
// it writes to.
struct WindowSettings::MailProbe {
    struct Answer {
        std::mutex lock;
        QString text;
        bool done = false;
    };

    WorkerThread thread;
    std::shared_ptr<Answer> answer;
};

void WindowSettings::connectMail(const MailGroup& group)
{
    group.port->KeyDown.connect([](const QString& key) { return !inputRules::isDigit(key); });
    const bool shared = &group == &sharedMail;
    group.test->Pressed.connect([this, shared] { imStartMailProbe(shared); });
}

void WindowSettings::setMailProbeButtons(bool running)
{
    for (const MailGroup* group : {&personalMail, &sharedMail}) {
        if (!group->test)
            continue;
        group->test->SetEnabled(!running);
        group->test->SetCaption(running ? "Testing connection..." : kTestCaption);
    }
}

void WindowSettings::imStartMailProbe(bool shared)
{
    if (mMailProbeRunning)
        return;
    const MailGroup& group = shared ? sharedMail : personalMail;
    int port = 0;
    if (!imEmailUploadCURL::TryMailPort(group.port->Text(), port)) {
        im::imMessageBox("Enter a port number from 1 to 65535 before testing.");
        return;
    }
    const QString server = group.server->Text();
    const QString mode = imEmailUploadCURL::SecurityAt(group.security->SelectedRowIndex());
    if (const QString problem = imEmailUploadCURL::ServerHostProblem(server); !problem.isEmpty()) {
        im::imMessageBox(problem);
        return;
    }

    if (!mMailProbe)
        mMailProbe = std::make_shared<MailProbe>();
    const auto answer = mMailProbe->answer = std::make_shared<MailProbe::Answer>();
    mMailProbeRunning = true;
    setMailProbeButtons(true);
    imTmMailProbe->SetRunMode(Timer::RunModes::Multiple);
    try {
        mMailProbe->thread.Start([answer, server, port, mode] {
            QString text;
            try {
                imEmailUploadCURL probe;
                text = probe.TestConnections(server, port, mode);
            } catch (...) {
                text = "Connection test failed. Try again or restart the app.";
            }
            const std::scoped_lock hold(answer->lock);
            answer->text = text;
            answer->done = true;
        });
    } catch (...) {
        const std::scoped_lock hold(answer->lock);
        answer->text = "Connection test could not start. Try again or restart the app.";
        answer->done = true;
    }
}

void WindowSettings::imTmMailProbe_Action()
{
    if (!mMailProbeRunning || !mMailProbe || !mMailProbe->answer)
        return;
    QString text;
    {
        const std::scoped_lock hold(mMailProbe->answer->lock);
        if (!mMailProbe->answer->done)
            return;
        text = mMailProbe->answer->text;
    }
    if (mMailProbe->thread.isRunning())
        return;
    mMailProbe->thread.wait();
    imTmMailProbe->SetRunMode(Timer::RunModes::Off);
    mMailProbeRunning = false;
    mMailProbe->answer.reset();
    setMailProbeButtons(false);
    im::imMessageBox(text);
}
