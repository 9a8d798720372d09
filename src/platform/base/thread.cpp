#include "platform/base/thread.h"

#include "platform/base/guard.h"

#include <QCoreApplication>

#include <unistd.h>

bool isMainThread()
{
    return ::gettid() == ::getpid();
}

void callOnMainThread(std::function<void()> function)
{
    if (isMainThread())
        function();
    else
        postToMainThread(std::move(function));
}

void postToMainThread(std::function<void()> function)
{
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [function = std::move(function)] { guarded(function); }, Qt::QueuedConnection);
}

WorkerThread::~WorkerThread()
{
    requestStop();
    wait();
}

void WorkerThread::Start(std::function<void()> job)
{
    if (m_running)
        throw UnsupportedOperationException("The thread is already running.");
    wait();
    m_stopRequested = false;
    m_running = true;
    m_thread = std::thread([this, job = std::move(job)] {
        guarded(job);
        m_running = false;
    });
}

void WorkerThread::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}
