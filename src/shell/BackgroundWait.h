#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace Quorvel {

// How the main window's background loops wait: for their interval, or for an answer handed
// to them from another thread, and not a moment longer once the window asks them to stop.
// Held through a shared pointer, so that an answer that arrives after the window has gone
// still finds it.
class BackgroundWait
{
public:
    // Waits `duration`; false as soon as Stop has been called (before or during the wait).
    bool WaitFor(std::chrono::milliseconds duration);
    // Waits the time that `interval` gives, counted from now and, after each Restart, again
    // from then with what `interval` gives then; false as soon as Stop has been called.
    bool WaitForInterval(const std::function<std::chrono::milliseconds()>& interval);
    // Has every WaitForInterval under way count again from now.
    void Restart();
    // Waits until `done` holds, checked under the lock at every Notify; false for Stop.
    bool WaitUntil(const std::function<bool()>& done);
    // Runs `change` (if any) under the lock, then wakes the waiters to check again.
    void Notify(const std::function<void()>& change = {});
    // Ends every wait now and every later one at once.
    void Stop();
    bool Stopped() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    unsigned long long m_restarts = 0;
};

} // namespace Quorvel
