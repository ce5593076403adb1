#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The server's reply to a time-entry post.
struct NewTimeEntryResponse
{
    struct Project
    {
        int id = 0;
        QString name;

        static constexpr std::string_view JsonKindName = "NewTimeEntryResponse::Project";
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

        static constexpr std::string_view JsonKindName = "NewTimeEntryResponse::Issue";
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

        static constexpr std::string_view JsonKindName = "NewTimeEntryResponse::User";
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

        static constexpr std::string_view JsonKindName = "NewTimeEntryResponse::Activity";
        static constexpr auto JsonMembers()
        {
            using namespace ::Quorvel::JsonKind;
            return std::tuple {
                Field<Int32>("id", &Activity::id),
                Field<Text>("name", &Activity::name),
            };
        }
    };

    struct TimeEntry
    {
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

        static constexpr std::string_view JsonKindName = "NewTimeEntryResponse::TimeEntry";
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
    : public JsonContractSet<::Quorvel::NewTimeEntryResponse, ::Quorvel::NewTimeEntryResponse::TimeEntry,
          ::Quorvel::NewTimeEntryResponse::Project, ::Quorvel::NewTimeEntryResponse::Issue,
          ::Quorvel::NewTimeEntryResponse::User, ::Quorvel::NewTimeEntryResponse::Activity>
{
public:
    static const NewTimeEntryResponseContract& Default()
    {
        static const NewTimeEntryResponseContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::NewTimeEntryResponse> NewTimeEntryResponse;
    JsonTypeInfo<::Quorvel::NewTimeEntryResponse::TimeEntry> TimeEntry;
    JsonTypeInfo<::Quorvel::NewTimeEntryResponse::Project> Project;
    JsonTypeInfo<::Quorvel::NewTimeEntryResponse::Issue> Issue;
    JsonTypeInfo<::Quorvel::NewTimeEntryResponse::User> User;
    JsonTypeInfo<::Quorvel::NewTimeEntryResponse::Activity> Activity;
};

} // namespace Quorvel
