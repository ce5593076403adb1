#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThread;

namespace Quorvel {

// Runs work on the UI thread or on a thread of the global pool, handing what the
// work captures over through a standard lock. Qt's event queue and thread pool
// order the hand-over with locks inside Qt, which ThreadSanitizer cannot see in
// Debian's uninstrumented Qt, so it would take every such hand-over for a race
// and could no longer tell a real one; here Qt only carries a wake-up that
// holds nothing of ours.
class ThreadHandOver
{
public:
    // Queued: runs later on the UI thread, never inside the caller. Dropped, like
    // a posted event, when there is no application or it ends first.
    static void PostToUiThread(std::function<void()> work);
    // The same, run only if `receiver` still lives when its turn comes on the UI thread. Make
    // the pointer where the receiver is known to live: on the UI thread, or on a thread that
    // the receiver's owner waits for before destroying it.
    template <class Receiver, class Work> static void PostToUiThread(QPointer<Receiver> receiver, Work work)
    {
        PostToUiThread([receiver = std::move(receiver), work = std::move(work)]() mutable {
            if (receiver)
                work();
        });
    }
    // Runs on a worker thread of QThreadPool::globalInstance().
    static void PostToPool(std::function<void()> work);
    // Wakes `target`'s thread: `target->customEvent` runs there once for this call, later, never
    // inside the caller. What the woken code needs waits for it under a standard lock, which
    // the woken side takes before it reads anything else. Qt carries a plain event that it
    // frees itself, so neither a functor nor any other memory of ours crosses through Qt.
    static void Wake(QObject* target);
    // Starts `body` on a thread of its own named `name`; Qt gives the name to the system
    // thread too, cut to the platform's limit. The caller waits for it before it goes.
    // When `finishedCount` is given, the body's last step adds one to it with release order: an
    // acquire load of it after QThread::wait is what tells ThreadSanitizer that the thread's
    // work is done, since wait() orders it with locks inside the uninstrumented Qt.
    static std::unique_ptr<QThread> StartNamedThread(
        const QString& name, std::function<void()> body, std::atomic<int>* finishedCount = nullptr);
};

} // namespace Quorvel
