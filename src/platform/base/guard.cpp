/*
 * Carries an exception from the thread that caught it to the main thread and gives it to the
 * installed handler there, or prints it to stderr.
 */
#include "platform/base/guard.h"

#include "platform/base/thread.h"

namespace {

UnhandledExceptionHandler g_handler;

void print(const RuntimeException& exception)
{
    std::fprintf(stderr, "Unhandled %s\n", exception.what());
}

void report(const RuntimeException& exception) noexcept
{
    try {
        // Calls a copy, so that a handler that installs another one isn't destroyed while it runs.
        if (const auto handler = g_handler)
            return handler(exception);
    } catch (...) {
        // The handler itself failed; all that is left is to print.
    }
    print(exception);
}

void reportOnMainThread(std::exception_ptr thrown) noexcept
{
    try {
        std::rethrow_exception(thrown);
    } catch (const RuntimeException& exception) {
        report(exception);
    } catch (const std::exception& exception) {
        report(RuntimeException(exception.what()));
    } catch (...) {
        report(RuntimeException("Unknown exception"));
    }
}

} // namespace

UnhandledExceptionHandler setUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    return std::exchange(g_handler, std::move(handler));
}

void reportCurrentException() noexcept
{
    // The captured pointer keeps the exception alive after the catch block has ended, until the
    // main thread has dealt with it.
    callOnMainThread([thrown = std::current_exception()] { reportOnMainThread(thrown); });
}
