#pragma once

#include "records/TimeEntriesReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetTimeEntriesLoaded; every subscriber hears every issue and keeps its own.
struct TimeEntriesEventArgs
{
    std::shared_ptr<::Quorvel::TimeEntries> TimeEntries;
    int IssueId = 0; // the issue that was asked for
};

} // namespace Quorvel
