#pragma once

#include <functional>
#include <utility>

namespace Quorvel {

// Wraps a view model's callback for a button. CanExecute is always true, so a
// bound button never greys out; Execute calls the callback when one is set.
class Command
{
public:
    Command() = default;
    explicit Command(std::function<void()> action)
        : m_action(std::move(action))
    {
    }

    bool CanExecute() const { return true; }
    void Execute() const
    {
        if (m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace Quorvel
