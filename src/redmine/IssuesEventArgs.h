#pragma once

#include "records/IssueReplies.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetIssuesLoaded, Redmine::GetIssuesWatchersLoaded and
// Redmine::GetIssuesAssignedLoaded.
struct IssuesEventArgs
{
    std::shared_ptr<::Quorvel::Issues> Issues;
};

} // namespace Quorvel
