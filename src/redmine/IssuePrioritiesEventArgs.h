#pragma once

#include "records/IssuePrioritiesReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetIssuePrioritiesLoaded.
struct IssuePrioritiesEventArgs
{
    std::shared_ptr<::Quorvel::IssuePriorities> IssuePriorities;
};

} // namespace Quorvel
