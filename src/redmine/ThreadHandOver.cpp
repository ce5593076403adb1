#include "redmine/ThreadHandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QThreadPool>
#include <deque>
#include <mutex>

namespace Quorvel {

namespace {

class WorkQueue
{
public:
    void Push(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(work));
    }

    // Each wake-up is posted after its push, so there is always work to take.
    void RunOne()
    {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return;
            work = std::move(m_waiting.front());
            m_waiting.pop_front();
        }
        work();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_waiting;
};

// One queue per kind of thread, so a pool thread never takes work that belongs on
// the UI thread. Never destroyed: work whose wake-up was dropped with the
// application stays untouched to the end, as a dropped event's functor would.
WorkQueue& UiQueue()
{
    static auto* queue = new WorkQueue;
    return *queue;
}

WorkQueue& PoolQueue()
{
    static auto* queue = new WorkQueue;
    return *queue;
}

// Takes one piece of the UI thread's work for each wake-up. It reads nothing of its own: it may
// have been made on another thread, and the queue's lock is the first thing the woken side takes.
class UiWakeUp : public QObject
{
protected:
    void customEvent(QEvent*) override { UiQueue().RunOne(); }
};

// Made on whichever thread posts first and moved to the UI thread; never destroyed, like the queue.
QObject* UiTarget(QCoreApplication* app)
{
    static QObject* target = [app] {
        auto* wakeUp = new UiWakeUp;
        wakeUp->moveToThread(app->thread());
        return wakeUp;
    }();
    return target;
}

} // namespace

void ThreadHandOver::PostToUiThread(std::function<void()> work)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    UiQueue().Push(std::move(work));
    Wake(UiTarget(app));
}

void ThreadHandOver::Wake(QObject* target)
{
    // A plain QEvent: Qt frees it in its own code after delivery, and nothing of ours reads it.
    QCoreApplication::postEvent(target, new QEvent(QEvent::User));
}

void ThreadHandOver::PostToPool(std::function<void()> work)
{
    PoolQueue().Push(std::move(work));
    QThreadPool::globalInstance()->start([] { PoolQueue().RunOne(); });
}

std::unique_ptr<QThread> ThreadHandOver::StartNamedThread(
    const QString& name, std::function<void()> body, std::atomic<int>* finishedCount)
{
    std::unique_ptr<QThread> thread(QThread::create([body = std::move(body), finishedCount] {
        body();
        if (finishedCount)
            finishedCount->fetch_add(1, std::memory_order_release);
    }));
    thread->setObjectName(name);
    thread->start();
    return thread;
}

} // namespace Quorvel
