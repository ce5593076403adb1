#pragma once

#include <functional>

namespace Quorvel::App_Data {

// Runs work on the UI thread or on a thread of the global pool, handing what the
// work captures over through a standard lock. Qt's event queue and thread pool
// order the hand-over with locks inside Qt, which ThreadSanitizer cannot see in
// Debian's uninstrumented Qt, so it would take every such hand-over for a race
// and could no longer tell a real one; here Qt only carries a wake-up that
// captures nothing.
class ThreadHandOver
{
public:
    // Queued: runs later on the UI thread, never inside the caller. Dropped, like
    // a posted event, when there is no application or it ends first.
    static void PostToUiThread(std::function<void()> work);
    // Runs on a worker thread of QThreadPool::globalInstance().
    static void PostToPool(std::function<void()> work);
};

} // namespace Quorvel::App_Data
