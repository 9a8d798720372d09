// The next filing into a folder of the session's file, held in the midst of its parts with the file's write lock taken
// until it is let go of, however long what a test does meanwhile takes on a busy machine. Made while no filing runs.
#pragma once

#include "controls/dialogs/progress_windows.h"
#include "core/db/session/session.h"
#include "core/db/sqlite/keyword_batch.h"
#include "support/driver.h"
#include "windows/folders/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

class HeldFiling {
public:
    HeldFiling()
    {
        const auto batch = imDB::imDatabase.as<SQLiteDialectBatch>();
        EXPECT_TRUE(batch) << "the session has no batch to hold";
        if (!batch)
            return;
        // A part has been filed, and so the lock taken, before the hold.
        batch->BeforeBatchPart = [hold = m_hold] {
            if (++hold->parts != 2)
                return;
            hold->reached = true;
            while (hold->kept)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    }
    HeldFiling(const HeldFiling&) = delete;
    HeldFiling& operator=(const HeldFiling&) = delete;
    ~HeldFiling() { letGo(); }

    // Until the filing is held.
    bool isHeld() const
    {
        return Driver::waitUntil([this] { return m_hold->reached.load(); }, 20000);
    }
    void letGo() { m_hold->kept = false; }

    // Files the addresses 1 to 500,000 into the folder; its window once the filing is held, else null.
    Ref<WindowProgress> fileHalfAMillion(const QString& folderID) const
    {
        std::vector<qint64> ids(500000);
        std::iota(ids.begin(), ids.end(), 1);
        imProgress::RunTagging(imModul::address, std::move(ids), folderID, "Members");
        const auto progress = existingWindow<WindowProgress>();
        return isHeld() ? progress : nullptr;
    }

private:
    struct Hold {
        std::atomic<int> parts = 0;
        std::atomic<bool> reached = false;
        std::atomic<bool> kept = true;
    };
    std::shared_ptr<Hold> m_hold = std::make_shared<Hold>();
};
