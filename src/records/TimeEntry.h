#pragma once

#include "records/JsonKind.h"
#include "records/NamedReference.h"

namespace Quorvel {

// One booked time entry, as the time-entries list holds it and as the server answers a
// booking with it.
struct TimeEntry
{
    // The issue an entry is booked on: named by its id alone.
    struct Issue
    {
        int id = 0;

        static constexpr std::string_view JsonKindName = "TimeEntry::Issue";
        static constexpr auto JsonMembers()
        {
            using namespace ::Quorvel::JsonKind;
            return std::tuple {
                Field<Int32>("id", &Issue::id),
            };
        }
    };

    int id = 0;
    std::shared_ptr<NamedReference> project;
    std::shared_ptr<Issue> issue;
    std::shared_ptr<NamedReference> user;
    std::shared_ptr<NamedReference> activity;
    double hours = 0;
    QString comments;
    QString spent_on;
    Quorvel::DateTime created_on;
    Quorvel::DateTime updated_on;

    static constexpr std::string_view JsonKindName = "TimeEntry";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &TimeEntry::id),
            Field<Object<NamedReference>>("project", &TimeEntry::project),
            Field<Object<Issue>>("issue", &TimeEntry::issue),
            Field<Object<NamedReference>>("user", &TimeEntry::user),
            Field<Object<NamedReference>>("activity", &TimeEntry::activity),
            Field<Number>("hours", &TimeEntry::hours),
            Field<Text>("comments", &TimeEntry::comments),
            Field<Text>("spent_on", &TimeEntry::spent_on),
            Field<Date>("created_on", &TimeEntry::created_on),
            Field<Date>("updated_on", &TimeEntry::updated_on),
        };
    }
};

} // namespace Quorvel
