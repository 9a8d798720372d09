#include "core/log/log.h"

#include "core/app/main_windows.h"
#include "core/db/session/session.h"
#include "core/log/log_writer.h"
#include "core/texts/texts.h"
#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/base/timer.h"
#include "platform/system/host.h"

#include <atomic>

namespace imLog {
namespace {

constexpr int kFlushPeriod = 1000;
constexpr int kFinalFlushes = 50;
constexpr qsizetype kLongestSource = 200;
// The queue holds 5000 lines, which a long job that logs each step fills within a second: from this many waiting lines
// on they are written out as soon as the window is free, not only each second, and none is lost. A line of the window's
// own thread writes them out at once: a step of that thread that logs on and on lets no event through, and the queue
// would fill before the window were free.
constexpr std::size_t kWrittenEarlyFrom = 1000;

struct State {
    std::mutex mutex;
    std::shared_ptr<LogWriter> writer = std::make_shared<LogWriter>();
    // Of the main thread alone.
    std::unique_ptr<Timer> timer;
    bool finished = false;
    // While the timer writes the lines.
    std::atomic<bool> writing = false;
    // From another thread's asking of an early writing until the window's thread has made it, or the timer ticks.
    std::atomic<bool> earlyWritingAsked = false;
    // After an early writing that left a thousand lines waiting, until the timer's next tick, so that a full disk is
    // tried once a second and not after every line.
    std::atomic<bool> behindUntilTick = false;
};

// Never destroyed, because destructors of other globals may still log.
State& state()
{
    static State* const instance = new State;
    return *instance;
}

std::shared_ptr<LogWriter> writer()
{
    const std::lock_guard lock(state().mutex);
    return state().writer;
}

QString sourceNamedIn(const QString& message)
{
    const qsizetype end = message.startsWith('[') ? QStringView(message).left(kLongestSource).indexOf(u']') : -1;
    return end < 0 ? QString() : message.sliced(1, end - 1);
}

// On the main thread.
void writeEarly()
{
    if (state().writing)
        Flush();
    state().behindUntilTick = writer()->waiting() >= kWrittenEarlyFrom;
}

// Gives the masked message.
QString record(const QString& message, const QString& level, const QString& source, const QString& category)
{
    try {
        const bool isScriptWarning =
            text::endsWith(source, "CompilerWarning") || text::contains(message, "Script Warning");
        imLogEntry entry;
        entry.Level = isScriptWarning ? LevelName(kWarning) : level;
        entry.Category = category.isEmpty() ? CategoryFor(message) : category;
        entry.Source = source.isEmpty() ? sourceNamedIn(message) : source;
        entry.Message = Sanitize(message);
        const QString masked = entry.Message;
        if (writer()->enqueue(std::move(entry)) >= kWrittenEarlyFrom && state().writing && !state().behindUntilTick) {
            // The window's thread does not wait for an asking of another thread: the step that logs may be the one
            // that keeps it from being made.
            if (isMainThread())
                writeEarly();
            else if (!state().earlyWritingAsked.exchange(true))
                postToMainThread([] {
                    writeEarly();
                    state().earlyWritingAsked = false;
                });
        }
        return masked;
    } catch (const std::exception&) {
        writer()->setStatus(imStrings::imLogBufferFailed());
        return imStrings::imLogPrivacyOmitted();
    }
}

void tick()
{
    // Also an asking whose call was lost, as one posted while the toolkit ended, is made again.
    state().earlyWritingAsked = false;
    state().behindUntilTick = false;
    Flush();
}

} // namespace

void Start()
{
    State& log = state();
    if (log.timer)
        return;
    if (std::exchange(log.finished, false)) {
        const std::lock_guard lock(log.mutex);
        log.writer = std::make_shared<LogWriter>();
    }
    writer()->prepareStorage();
    log.timer = std::make_unique<Timer>(kFlushPeriod);
    log.timer->Action.connect(&tick);
    log.timer->SetRunMode(Timer::RunModes::Multiple);
    log.writing = true;
}

void Finish()
{
    Record("Sitzungsende", LevelName(kInformation), "App.Closing");
    state().writing = false;
    state().timer.reset();
    state().finished = true;
    for (int round = 0; round < kFinalFlushes && writer()->flush(); ++round) {
    }
}

void Record(const QString& message, const QString& level, const QString& source, const QString& category)
{
    record(message, level, source, category);
}

void SystemMessage(int level, const QString& message, const QString& source)
{
    recordInBothLogs(level, LevelName(level), message, source);
}

void recordInBothLogs(int systemLevel, const QString& level, const QString& message, const QString& source)
{
    const QString masked = record(message, level, source, {});
    if (systemLevel >= kEmergency && systemLevel <= kDebug)
        host::systemLog(systemLevel - kEmergency, masked);
}

QString LevelName(int systemLevel)
{
    switch (systemLevel) {
    case kEmergency:
    case kAlert:
    case kCritical: return "Kritisch";
    case kError: return "Fehler";
    case kWarning: return "Warnung";
    default: return "Info";
    }
}

void Flush()
{
    while (writer()->flush()) {
    }
}

std::vector<FolderItem> Files()
{
    return LogWriter::files();
}

QString SessionID()
{
    return writer()->sessionId();
}

QString Status()
{
    return writer()->status();
}

bool IsAuthorized()
{
    return Main::WindowMain && imDB::imServerIsConnected;
}

} // namespace imLog
