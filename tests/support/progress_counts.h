// What the progress window of a long job on the main thread shows, for tests that run such a job, and parts of a few
// steps for tests that act between them.
#pragma once

#include "controls/dialogs/progress_windows.h"
#include "core/db/session/connection_properties.h"
#include "core/db/session/session.h"
#include "platform/base/thread.h"
#include "support/driver.h"

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace support {

// A part of a job on the window's thread makes steps for as long as a paint takes, so how many depends on the
// machine's speed: a fast one made all 156 links of a drop, or thousands of an info's, in one part, and a press meant
// for between two parts never came. While this lives, each statement of the window's thread is held a millisecond
// while a progress window shows with its button on (it goes off once the job is stopped, and for its last step), so
// that a part makes a few steps at most and the job leaves many parts to come. `seen` is told of the window at each.
// The hook that the session's connection had before goes on being called first, and is given back at the end.
class PartsOfAFewSteps {
public:
    explicit PartsOfAFewSteps(std::function<void(WindowProgress& window)> seen = {})
        : m_database(imDB::imDBProps->myDB), m_before(m_database->BeforeStatement)
    {
        m_database->BeforeStatement = [this, seen = std::move(seen)](const QString& sql) {
            if (m_before)
                m_before(sql);
            if (!isMainThread())
                return;
            const auto window = existingWindow<WindowProgress>();
            if (!window || !window->Visible() || !window->PushButton1->Enabled())
                return;
            if (seen)
                seen(*window);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    PartsOfAFewSteps(const PartsOfAFewSteps&) = delete;
    PartsOfAFewSteps& operator=(const PartsOfAFewSteps&) = delete;
    ~PartsOfAFewSteps() { m_database->BeforeStatement = m_before; }

    const Ref<Database>& database() const { return m_database; }

private:
    Ref<Database> m_database;
    std::function<void(const QString&)> m_before;
};

// The counts that the next progress window shows until it closes, each once; with `cancel`, its button is pressed
// as soon as it can be, or with `afterAPart` once the window shows a second count, when the job has done some of it.
inline std::shared_ptr<std::vector<std::string>> followProgress(Driver& driver, bool cancel, bool afterAPart = false)
{
    auto counts = std::make_shared<std::vector<std::string>>();
    driver.answerWindow([counts, cancel, afterAPart] {
        for (auto window = existingWindow<WindowProgress>(); window && window->Visible();
             QCoreApplication::processEvents()) {
            const std::string shown = window->lblCounter->Text().toStdString();
            if (counts->empty() || counts->back() != shown)
                counts->push_back(shown);
            if (cancel && window->PushButton1->Enabled() && (!afterAPart || counts->size() > 1))
                window->PushButton1->Press();
        }
    });
    return counts;
}

} // namespace support
