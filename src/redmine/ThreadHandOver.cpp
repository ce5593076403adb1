#include "redmine/ThreadHandOver.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <deque>
#include <mutex>

namespace Quorvel::App_Data {

namespace {

class WorkQueue
{
public:
    void push(std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(work));
    }

    // Each wake-up is posted after its push, so there is always work to take.
    void runOne()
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
WorkQueue& uiQueue()
{
    static auto* queue = new WorkQueue;
    return *queue;
}

WorkQueue& poolQueue()
{
    static auto* queue = new WorkQueue;
    return *queue;
}

} // namespace

void ThreadHandOver::PostToUiThread(std::function<void()> work)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    uiQueue().push(std::move(work));
    QMetaObject::invokeMethod(
        app, [] { uiQueue().runOne(); }, Qt::QueuedConnection);
}

void ThreadHandOver::PostToPool(std::function<void()> work)
{
    poolQueue().push(std::move(work));
    QThreadPool::globalInstance()->start([] { poolQueue().runOne(); });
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

} // namespace Quorvel::App_Data
