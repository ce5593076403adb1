#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

#include <chrono>

namespace Quorvel {

// One booked time entry of an issue. Its nested records are types of their own.
struct TimeEntry
{
    struct Project
    {
        int id = 0;
        QString name;

        static constexpr std::string_view JsonKindName = "TimeEntry::Project";
        static constexpr auto JsonMembers()
        {
            using namespace ::Quorvel::JsonKind;
            return std::tuple {
                Field<Int32>("id", &Project::id),
                Field<Text>("name", &Project::name),
            };
        }
    };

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

    struct User
    {
        int id = 0;
        QString name;

        static constexpr std::string_view JsonKindName = "TimeEntry::User";
        static constexpr auto JsonMembers()
        {
            using namespace ::Quorvel::JsonKind;
            return std::tuple {
                Field<Int32>("id", &User::id),
                Field<Text>("name", &User::name),
            };
        }
    };

    struct Activity
    {
        int id = 0;
        QString name;

        static constexpr std::string_view JsonKindName = "TimeEntry::Activity";
        static constexpr auto JsonMembers()
        {
            using namespace ::Quorvel::JsonKind;
            return std::tuple {
                Field<Int32>("id", &Activity::id),
                Field<Text>("name", &Activity::name),
            };
        }
    };

    int id = 0;
    std::shared_ptr<Project> project;
    std::shared_ptr<Issue> issue;
    std::shared_ptr<User> user;
    std::shared_ptr<Activity> activity;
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
            Field<Object<Project>>("project", &TimeEntry::project),
            Field<Object<Issue>>("issue", &TimeEntry::issue),
            Field<Object<User>>("user", &TimeEntry::user),
            Field<Object<Activity>>("activity", &TimeEntry::activity),
            Field<Number>("hours", &TimeEntry::hours),
            Field<Text>("comments", &TimeEntry::comments),
            Field<Text>("spent_on", &TimeEntry::spent_on),
            Field<Date>("created_on", &TimeEntry::created_on),
            Field<Date>("updated_on", &TimeEntry::updated_on),
        };
    }
};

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
class TimeEntriesContract
    : public JsonContractSet<::Quorvel::TimeEntries, ::Quorvel::TimeEntry, ::Quorvel::TimeEntry::Project,
          ::Quorvel::TimeEntry::Issue, ::Quorvel::TimeEntry::User, ::Quorvel::TimeEntry::Activity>
{
public:
    static const TimeEntriesContract& Default()
    {
        static const TimeEntriesContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::TimeEntries> TimeEntries;
    JsonTypeInfo<::Quorvel::TimeEntry> TimeEntry;
    JsonTypeInfo<::Quorvel::TimeEntry::Project> Project;
    JsonTypeInfo<::Quorvel::TimeEntry::Issue> Issue;
    JsonTypeInfo<::Quorvel::TimeEntry::User> User;
    JsonTypeInfo<::Quorvel::TimeEntry::Activity> Activity;
};

} // namespace Quorvel
