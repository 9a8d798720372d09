// What the progress window of a long job on the main thread shows, for tests that run such a job.
#pragma once

#include "controls/dialogs/progress_windows.h"
#include "support/driver.h"

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

namespace support {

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
