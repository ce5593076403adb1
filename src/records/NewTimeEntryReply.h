#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/TimeEntry.h"

namespace Quorvel {

// The server's reply to a time-entry post: the entry as it was booked.
struct NewTimeEntryResponse
{
    std::shared_ptr<TimeEntry> time_entry;

    static constexpr std::string_view JsonKindName = "NewTimeEntryResponse";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<TimeEntry>>("time_entry", &NewTimeEntryResponse::time_entry),
        };
    }
};

// The contract set of the reply to the time-entry post.
class NewTimeEntryResponseContract
    : public JsonContractSet<::Quorvel::NewTimeEntryResponse, ::Quorvel::TimeEntry, ::Quorvel::NamedReference,
          ::Quorvel::TimeEntry::Issue>
{
public:
    static const NewTimeEntryResponseContract& Default()
    {
        static const NewTimeEntryResponseContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::NewTimeEntryResponse> NewTimeEntryResponse;
    JsonTypeInfo<::Quorvel::TimeEntry> TimeEntry;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
    JsonTypeInfo<::Quorvel::TimeEntry::Issue> Issue;
};

} // namespace Quorvel
