// What a log call costs its caller, and how fast the viewer gets through the files.
#include "core/log/log.h"
#include "bench/support/figures.h"
#include "core/log/log_reader.h"
#include "core/log/log_writer.h"

#include <gtest/gtest.h>

TEST(Log, Recording)
{
    constexpr int kCalls = 1000;
    const QString statement =
        "[imDB_SQLITE.Select] SQL : SELECT * FROM im_addresses WHERE LastName = 'Meier' ORDER BY 2";
    // A thousand calls are timed as one run, because a single call is too short to measure well.
    // Dividing by kCalls and multiplying by 1e6 gives microseconds for one call: a run of 2 ms
    // reports 2.
    const double ordinary = bench::seconds([&] {
        for (int call = 0; call < kCalls; ++call)
            imLog::Record(statement, "Info");
    });
    bench::report("log_call_microseconds", ordinary / kCalls * 1e6, 20);

    // Base64 makes 4 characters of every 3 bytes, so 750,000 bytes become 1,000,000 characters.
    // The text is built before the clock starts.
    const QString huge = "SQL : INSERT INTO im_files VALUES ('" + QByteArray(750'000, 'e').toBase64() + "')";
    bench::report("log_megabyte_statement_milliseconds", bench::seconds([&] { imLog::Record(huge, "Info"); }) * 1e3,
                  30);
}

TEST(Log, Reading)
{
    constexpr int kEntries = 20'000;
    LogWriter writer;
    imLogEntry entry;
    entry.Message = QString(150, 'x');
    for (int count = 1; count <= kEntries; ++count) {
        writer.enqueue(entry);
        // 20,000 is a multiple of 100, so the last entry is flushed too before reading starts.
        if (count % 100 == 0)
            writer.flush();
    }

    LogResult all;
    all.query.to = imLog::now();
    const double reading = bench::seconds([&] {
        LogReader reader(all, imLog::Files());
        while (!reader.ReadBatch()) {
        }
        EXPECT_EQ(reader.takeResult().entries.size(), kEntries);
    });
    bench::report("log_read_entry_microseconds", reading / kEntries * 1e6, 20);
}
