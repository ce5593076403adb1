#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quorvel::App_Data {

// A multicast event: handlers are called in the order they were added, with
// the sender and the event's arguments, on the thread that raises it.
//
// Adding a handler is safe from any thread and never blocks: the list is
// replaced whole by compare-and-swap, so a raise that is under way keeps
// calling the list it read. Handlers are never removed; an object that can be
// destroyed guards itself (QPointer) inside its handler.
template <class TSender, class TArgs> class Event
{
public:
    using Handler = std::function<void(TSender*, const TArgs&)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void add(Handler handler)
    {
        auto current = m_handlers.load();
        for (;;) {
            auto next = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            next->push_back(handler);
            if (m_handlers.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next))))
                return;
        }
    }

    bool empty() const
    {
        auto current = m_handlers.load();
        return !current || current->empty();
    }

    // A handler that throws ends this raise: the handlers after it are not
    // called and the exception goes no further.
    void raise(TSender* sender, const TArgs& args) const
    {
        const auto handlers = m_handlers.load();
        if (!handlers)
            return;
        try {
            for (const auto& handler : *handlers)
                handler(sender, args);
        } catch (...) {
        }
    }

private:
    using List = std::vector<Handler>;
    std::atomic<std::shared_ptr<const List>> m_handlers;
};

} // namespace Quorvel::App_Data
