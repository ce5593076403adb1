#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvel::App_Data {

// A multicast event: handlers are called in the order they were added, with
// the sender and the event's arguments, on the thread that raises it.
//
// Adding a handler is safe from any thread: the list is never changed in
// place but replaced whole, so a raise that is under way keeps calling the
// list it read. The lock guards only the swap of the list pointer, never a
// handler call, so a handler may add handlers or raise again. (A mutex rather
// than std::atomic<std::shared_ptr>: libstdc++ 12 releases that one's
// internal lock with relaxed order on load, a race ThreadSanitizer reports.)
// Handlers are never removed; an object that can be destroyed guards itself
// (QPointer) inside its handler.
template <class TSender, class TArgs> class Event
{
public:
    using Handler = std::function<void(TSender*, const TArgs&)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void add(Handler handler)
    {
        std::lock_guard lock(m_mutex);
        auto next = m_handlers ? std::make_shared<List>(*m_handlers) : std::make_shared<List>();
        next->push_back(std::move(handler));
        m_handlers = std::move(next);
    }

    bool empty() const
    {
        const auto current = handlers();
        return !current || current->empty();
    }

    // A handler that throws ends this raise: the handlers after it are not
    // called and the exception goes no further.
    void raise(TSender* sender, const TArgs& args) const
    {
        const auto current = handlers();
        if (!current)
            return;
        try {
            for (const auto& handler : *current)
                handler(sender, args);
        } catch (...) {
        }
    }

private:
    using List = std::vector<Handler>;

    std::shared_ptr<const List> handlers() const
    {
        std::lock_guard lock(m_mutex);
        return m_handlers;
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<const List> m_handlers;
};

} // namespace Quorvel::App_Data
