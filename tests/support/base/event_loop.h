// Lets timers, queued calls and network replies arrive in a test.
#pragma once

#include <functional>

namespace support {

// For tests that need an event loop but no windows. Does nothing if there is an application already.
void startEventLoop();

// Processes events until the condition holds. False if it does not within the time.
[[nodiscard]] bool eventually(const std::function<bool()>& condition, int milliseconds = 10000);
void processEventsFor(int milliseconds);

} // namespace support
