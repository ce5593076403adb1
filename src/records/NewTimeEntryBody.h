/*
 * Describes the time-entry post body: an outer NewTimeEntry whose only member, time_entry, holds
 * the nested TimeEntry record with hours, day, activity, comment, user and issue.
 * NewTimeEntryContract groups both kinds, so the set passes JsonContractSet's closed-set check.
 * Callers write the body through its NewTimeEntry contract.
 */
#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The body of a time-entry post.
struct NewTimeEntry
{
    struct TimeEntry
    {
        // Read as any JSON number and written with the fewest digits that round-trip, so 1.5 hours
        // goes out as 1.5.
        double hours = 0;
        // Kept as plain Text, not Date, so the string is written exactly as set, with no date
        // parsing.
        QString spent_on;
        int activity_id = 0;
        QString comments;
        int user_id = 0;
        int issue_id = 0;

        // The qualified name keeps this nested record apart from Quorvel::TimeEntry, which has the
        // same short name.
        static constexpr std::string_view JsonKindName = "NewTimeEntry::TimeEntry";
        static constexpr auto JsonMembers()
        {
            using namespace ::Quorvel::JsonKind;
            return std::tuple {
                Field<Number>("hours", &TimeEntry::hours),
                Field<Text>("spent_on", &TimeEntry::spent_on),
                Field<Int32>("activity_id", &TimeEntry::activity_id),
                Field<Text>("comments", &TimeEntry::comments),
                Field<Int32>("user_id", &TimeEntry::user_id),
                Field<Int32>("issue_id", &TimeEntry::issue_id),
            };
        }
    };

    // A null pointer writes time_entry as null, because Write leaves no member out.
    std::shared_ptr<TimeEntry> time_entry;

    static constexpr std::string_view JsonKindName = "NewTimeEntry";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<TimeEntry>>("time_entry", &NewTimeEntry::time_entry),
        };
    }
};

// The contract set of the body of the time-entry post (written through its NewTimeEntry contract).
class NewTimeEntryContract
    : public JsonContractSet<::Quorvel::NewTimeEntry, ::Quorvel::NewTimeEntry::TimeEntry>
{
public:
    static const NewTimeEntryContract& Default()
    {
        static const NewTimeEntryContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::NewTimeEntry> NewTimeEntry;
    JsonTypeInfo<::Quorvel::NewTimeEntry::TimeEntry> TimeEntry;
};

} // namespace Quorvel
