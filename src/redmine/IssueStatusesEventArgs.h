#pragma once

#include "records/IssueStatusesReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetIssueStatusesLoaded.
struct IssueStatusesEventArgs
{
    std::shared_ptr<::Quorvel::IssueStatuses> IssueStatuses;
};

} // namespace Quorvel
