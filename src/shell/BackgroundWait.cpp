#include "shell/BackgroundWait.h"

namespace Quorvel {

bool BackgroundWait::WaitFor(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // A steady deadline: a change of the wall clock neither shortens nor stretches the wait.
    const auto deadline = std::chrono::steady_clock::now() + duration;
    m_wake.wait_until(lock, deadline, [this] { return m_stopped; });
    return !m_stopped;
}

bool BackgroundWait::WaitForInterval(const std::function<std::chrono::milliseconds()>& interval)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const unsigned long long restarts = m_restarts;
        // Read without the lock: `interval` may take locks of its own. A restart meanwhile is
        // not lost, the count above tells of it.
        lock.unlock();
        const auto deadline = std::chrono::steady_clock::now() + interval();
        lock.lock();
        const bool woken
            = m_wake.wait_until(lock, deadline, [&] { return m_stopped || m_restarts != restarts; });
        if (m_stopped)
            return false;
        if (!woken)
            return true;
    }
}

void BackgroundWait::Restart()
{
    Notify([this] { ++m_restarts; });
}

bool BackgroundWait::WaitUntil(const std::function<bool()>& done)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this, &done] { return m_stopped || done(); });
    return !m_stopped;
}

void BackgroundWait::Notify(const std::function<void()>& change)
{
    {
        std::lock_guard lock(m_mutex);
        if (change)
            change();
    }
    m_wake.notify_all();
}

void BackgroundWait::Stop()
{
    Notify([this] { m_stopped = true; });
}

bool BackgroundWait::Stopped() const
{
    std::lock_guard lock(m_mutex);
    return m_stopped;
}

} // namespace Quorvel
