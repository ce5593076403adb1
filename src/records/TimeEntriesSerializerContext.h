#pragma once

#include "records/JsonContractSet.h"
#include "records/TimeEntries.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the time-entries request.
// Default() is created once, on first use, safely from any thread.
class TimeEntriesSerializerContext
    : public JsonContractSet<::Quorvel::TimeEntries, ::Quorvel::TimeEntry, ::Quorvel::TimeEntry::Project,
          ::Quorvel::TimeEntry::Issue, ::Quorvel::TimeEntry::User, ::Quorvel::TimeEntry::Activity>
{
public:
    static const TimeEntriesSerializerContext& Default()
    {
        static const TimeEntriesSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::TimeEntries> TimeEntries;
    JsonTypeInfo<::Quorvel::TimeEntry> TimeEntry;
    JsonTypeInfo<::Quorvel::TimeEntry::Project> Project;
    JsonTypeInfo<::Quorvel::TimeEntry::Issue> Issue;
    JsonTypeInfo<::Quorvel::TimeEntry::User> User;
    JsonTypeInfo<::Quorvel::TimeEntry::Activity> Activity;
};

} // namespace Quorvel::App_Data
