#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/TimeEntry.h"

#include <chrono>

namespace Quorvel {

// One page of an issue's time entries.
struct TimeEntries
{
    std::optional<QList<std::shared_ptr<TimeEntry>>> time_entries;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "TimeEntries";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<TimeEntry>>>("time_entries", &TimeEntries::time_entries),
            Field<Int32>("total_count", &TimeEntries::total_count),
            Field<Int32>("offset", &TimeEntries::offset),
            Field<Int32>("limit", &TimeEntries::limit),
        };
    }

    // The logged total: the sum of the entries' hours as whole hours plus whole minutes,
    // truncated (never rounded) in double precision, so 4.35 h gives 4 h 20 min.
    // Entries that are null are passed over.
    std::chrono::minutes GetTotalTime() const;
    // The same truncation of a sum of hours given whole (the panels round theirs instead).
    static std::chrono::minutes TotalTimeOf(double hours);
};

} // namespace Quorvel

namespace Quorvel {

// The contract set of the reply to the time-entries request.
class TimeEntriesContract : public JsonContractSet<::Quorvel::TimeEntries, ::Quorvel::TimeEntry,
                                ::Quorvel::NamedReference, ::Quorvel::TimeEntry::Issue>
{
public:
    static const TimeEntriesContract& Default()
    {
        static const TimeEntriesContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::TimeEntries> TimeEntries;
    JsonTypeInfo<::Quorvel::TimeEntry> TimeEntry;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
    JsonTypeInfo<::Quorvel::TimeEntry::Issue> Issue;
};

} // namespace Quorvel
