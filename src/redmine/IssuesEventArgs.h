#pragma once

#include "records/IssueReplies.h"

#include <memory>

namespace Quorvel::App_Data {

// Raised with Redmine::GetIssuesLoaded, Redmine::GetIssuesWatchersLoaded and
// Redmine::GetIssuesAssignedLoaded.
struct IssuesEventArgs
{
    std::shared_ptr<::Quorvel::App_Data::Issues> Issues;
};

} // namespace Quorvel::App_Data
