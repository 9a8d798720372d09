#include "core/util/logging.h"

#include "core/log/log.h"
#include "platform/base/text.h"

#include <atomic>

namespace im {
namespace {

std::atomic<bool> eventsEnabled = false;

int systemLevelOf(logType type)
{
    switch (type) {
    case logType::Alert: return imLog::kAlert;
    case logType::Critical: return imLog::kCritical;
    case logType::Emergency: return imLog::kEmergency;
    case logType::Error: return imLog::kError;
    case logType::Warning: return imLog::kWarning;
    case logType::Notice: break;
    }
    return imLog::kNotice;
}

void log(const QString& message, logType type, int levelOfNotice)
{
    const int systemLevel = systemLevelOf(type);
    const QString level = imLog::LevelName(systemLevel == imLog::kNotice ? levelOfNotice : systemLevel);
    imLog::recordInBothLogs(systemLevel, level, message);
}

} // namespace

void logError(const QString& message, logType type)
{
    // The import of files traces its steps this way, so that they are logged even while events are not.
    const bool isImportTrace = text::contains(message, "[ScannerImport]");
    log(message, type, isImportTrace ? imLog::kInformation : imLog::kError);
}

void logFinding(const QString& message)
{
    log(message, logType::Notice, imLog::kInformation);
}

bool logsEvents()
{
    return eventsEnabled;
}

void setLogsEvents(bool enabled)
{
    eventsEnabled = enabled;
}

void logEvent(const QString& message, logType type)
{
    if (eventsEnabled && !message.isEmpty())
        log(message, type, imLog::kInformation);
}

} // namespace im
