#pragma once

#include "redmine/Console.h"
#include "redmine/ThreadHandOver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvel {

// A multicast event: handlers are called in the order they were added, with
// the sender and the event's arguments, on the thread that raises it.
//
// A handler added with a context object ends when that object is destroyed,
// Qt's rule for a connection with a context: a panel or a dialog that goes
// leaves nothing behind, and later raises no longer pass it. A context of the
// UI thread (every window and widget) also decides where its handler runs:
// raised on the UI thread, the handler is called in its turn like the others;
// raised on any other thread, it is queued to the UI thread with a copy of the
// arguments, and dropped there if the context has gone (or the event ended) by
// then. So a widget's handler is plain UI code. A context of another thread has
// its handler called on the raising thread, as one without a context. A handler
// added without a context lives as long as the event.
//
// Adding, removing and raising are safe from any thread. A raise calls the
// handlers of one snapshot of the list, taken under a lock that is never held
// during a call, so a handler may add handlers, destroy a context or raise
// again; a handler added during a raise is called from the next raise on, and
// one whose context goes during a raise is skipped if it has not run yet. The
// snapshot is made again only after the list changed, so adding a handler
// copies nothing. (A std::mutex rather than std::atomic<std::shared_ptr>:
// libstdc++ 12 releases that one's internal lock with relaxed order on load,
// a race ThreadSanitizer reports.) A queued call learns on the UI thread
// whether the event has ended, so an event with handlers of UI-thread contexts
// is destroyed or cleared on the UI thread.
template <class TSender, class TArgs> class Event
{
public:
    using Handler = std::function<void(TSender*, const TArgs&)>;

    Event()
        : m_state(std::make_shared<State>())
    {
    }
    ~Event() { Clear(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Add(Handler handler) { Insert(std::make_shared<Subscription>(std::move(handler))); }

    // The handler ends when `context` is destroyed (on whichever thread that happens). Called on
    // the context's thread, or while the context is sure to live.
    void Add(const QObject* context, Handler handler)
    {
        if (!context) {
            qWarning("Event::Add: a handler without its context object is not added");
            return;
        }
        const auto subscription = std::make_shared<Subscription>(std::move(handler));
        const QCoreApplication* app = QCoreApplication::instance();
        subscription->onUiThread = app && context->thread() == app->thread();
        Insert(subscription);
        // Without a receiver the call is direct, inside the context's destructor.
        auto gone = QObject::connect(context, &QObject::destroyed,
            [state = std::weak_ptr<State>(m_state), weak = std::weak_ptr<Subscription>(subscription)] {
                const auto alive = state.lock();
                const auto ending = weak.lock();
                if (alive && ending)
                    alive->Remove(*ending);
            });
        std::lock_guard lock(m_state->mutex);
        if (subscription->connected)
            subscription->contextGone = std::move(gone);
    }

    // Ends every handler, as if each one's context had gone: raises from now on call none, and
    // calls queued for the UI thread but not yet made are dropped once there.
    void Clear()
    {
        std::list<std::shared_ptr<Subscription>> ending;
        {
            std::lock_guard lock(m_state->mutex);
            for (const auto& subscription : m_state->subscriptions)
                subscription->connected = false;
            ending.swap(m_state->subscriptions);
            m_state->snapshot.reset();
        }
        // Outside the lock: a context being destroyed right now waits for it in Remove().
        for (const auto& subscription : ending)
            QObject::disconnect(subscription->contextGone);
    }

    bool Empty() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->subscriptions.empty();
    }

    // A handler that throws ends this raise: the handlers after it are not
    // called and the exception goes no further. A queued call that throws ends
    // only itself.
    void Raise(TSender* sender, const TArgs& args) const
    {
        const auto current = m_state->Current();
        const bool onUiThread = OnUiThread();
        try {
            for (const auto& subscription : *current) {
                if (!subscription->connected)
                    continue;
                if (subscription->onUiThread && !onUiThread)
                    Queue(subscription, sender, args);
                else
                    subscription->handler(sender, args);
            }
        } catch (...) {
            Console::Caught(QStringLiteral("An event handler failed; the handlers after it were not called"));
        }
    }

private:
    struct Subscription
    {
        explicit Subscription(Handler h)
            : handler(std::move(h))
        {
        }
        const Handler handler;
        // Set before the subscription is listed: its context lives on the UI thread.
        bool onUiThread = false;
        // Cleared, under the state's lock, when the subscription leaves the list.
        std::atomic<bool> connected { true };
        // Set under the state's lock; only for a handler with a context.
        typename std::list<std::shared_ptr<Subscription>>::iterator position;
        QMetaObject::Connection contextGone;
    };
    using Snapshot = std::vector<std::shared_ptr<Subscription>>;

    // Shared with the context objects' destroyed handlers, which may outlive the event.
    struct State
    {
        std::mutex mutex;
        std::list<std::shared_ptr<Subscription>> subscriptions;
        // Null after a change, until the next raise makes it again.
        std::shared_ptr<const Snapshot> snapshot;

        void Remove(Subscription& subscription)
        {
            std::lock_guard lock(mutex);
            if (!subscription.connected)
                return;
            subscription.connected = false;
            subscriptions.erase(subscription.position);
            snapshot.reset();
        }

        std::shared_ptr<const Snapshot> Current()
        {
            std::lock_guard lock(mutex);
            if (!snapshot)
                snapshot = std::make_shared<const Snapshot>(subscriptions.begin(), subscriptions.end());
            return snapshot;
        }
    };

    static bool OnUiThread()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    // The context lives on the UI thread and is destroyed there, so `connected`, read there, tells
    // whether it is still there.
    static void Queue(const std::shared_ptr<Subscription>& subscription, TSender* sender, const TArgs& args)
    {
        ThreadHandOver::PostToUiThread([subscription, sender, args] {
            if (!subscription->connected)
                return;
            try {
                subscription->handler(sender, args);
            } catch (...) {
                Console::Caught(QStringLiteral("An event handler failed on the UI thread"));
            }
        });
    }

    void Insert(const std::shared_ptr<Subscription>& subscription)
    {
        std::lock_guard lock(m_state->mutex);
        subscription->position = m_state->subscriptions.insert(m_state->subscriptions.end(), subscription);
        m_state->snapshot.reset();
    }

    const std::shared_ptr<State> m_state;
};

} // namespace Quorvel
