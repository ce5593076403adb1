#pragma once

#include <functional>
#include <utility>

namespace Quorvel::App_Data::Models {

// A button action held by a view model. A button bound to it is always
// enabled; pressing the button runs the action.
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

} // namespace Quorvel::App_Data::Models
