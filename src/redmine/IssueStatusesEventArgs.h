#pragma once

#include "records/IssueStatusesReply.h"

#include <memory>

namespace Quorvel::App_Data {

// Raised with Redmine::GetIssueStatusesLoaded.
struct IssueStatusesEventArgs
{
    std::shared_ptr<::Quorvel::App_Data::IssueStatuses> IssueStatuses;
};

} // namespace Quorvel::App_Data
