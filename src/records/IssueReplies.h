#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The project of an issue.
struct IssueProject
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "IssueProject";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssueProject::id),
            Field<Text>("name", &IssueProject::name),
        };
    }
};

// The tracker of an issue.
struct IssueTracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "IssueTracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssueTracker::id),
            Field<Text>("name", &IssueTracker::name),
        };
    }
};

// The status of an issue.
struct Status
{
    int id = 0;
    QString name;
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "Status";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Status::id),
            Field<Text>("name", &Status::name),
            Field<Boolean>("is_closed", &Status::is_closed),
        };
    }
};

// The priority of an issue.
struct Priority
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "Priority";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Priority::id),
            Field<Text>("name", &Priority::name),
        };
    }
};

// The author of an issue.
struct Author
{
    std::optional<int> id;
    QString name;

    static constexpr std::string_view JsonKindName = "Author";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &Author::id),
            Field<Text>("name", &Author::name),
        };
    }
};

// The assignee of an issue.
struct AssignedTo
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "AssignedTo";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &AssignedTo::id),
            Field<Text>("name", &AssignedTo::name),
        };
    }
};

// One custom field value of an issue. `value` is any JSON value: a multi-value field
// sends an array, and one such issue must not make the whole list unreadable.
struct CustomField
{
    std::optional<int> id;
    QString name;
    std::optional<Quorvel::JsonText> value;

    static constexpr std::string_view JsonKindName = "CustomField";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &CustomField::id),
            Field<Text>("name", &CustomField::name),
            Field<AnyValue>("value", &CustomField::value),
        };
    }
};

// One user watching an issue.
struct Watcher
{
    std::optional<int> id;
    QString name;

    static constexpr std::string_view JsonKindName = "Watcher";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &Watcher::id),
            Field<Text>("name", &Watcher::name),
        };
    }
};

// One status that an issue may move to.
struct AllowedStatus
{
    int id = 0;
    QString name = QStringLiteral("");
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "AllowedStatus";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &AllowedStatus::id),
            Field<Text>("name", &AllowedStatus::name),
            Field<Boolean>("is_closed", &AllowedStatus::is_closed),
        };
    }
};

// One issue as the issue lists and the single-issue request return it. Records are
// shared and stay mutable: an issue panel keeps its Issue and updates it.
struct Issue
{
    int id = 0;
    std::shared_ptr<IssueProject> project;
    std::shared_ptr<IssueTracker> tracker;
    std::shared_ptr<Status> status;
    std::shared_ptr<Priority> priority;
    std::shared_ptr<Author> author;
    std::shared_ptr<AssignedTo> assigned_to;
    QString subject;
    QString description;
    std::optional<Quorvel::DateTime> start_date;
    std::optional<Quorvel::DateTime> due_date;
    int done_ratio = 0;
    std::optional<bool> is_private;
    std::optional<double> estimated_hours;
    std::optional<double> total_estimated_hours;
    // Redmine's sum of the hours logged on the issue itself, by every user; the panel's logged
    // total. Missing when the key's user may not see the project's time entries.
    std::optional<double> spent_hours;
    std::optional<double> total_spent_hours;
    std::optional<QList<std::shared_ptr<CustomField>>> custom_fields;
    std::optional<Quorvel::DateTime> created_on;
    std::optional<Quorvel::DateTime> updated_on;
    std::optional<Quorvel::DateTime> closed_on;
    std::optional<QList<std::shared_ptr<Watcher>>> watchers;
    std::optional<QList<std::shared_ptr<AllowedStatus>>> allowed_statuses;

    static constexpr std::string_view JsonKindName = "Issue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Issue::id),
            Field<Object<IssueProject>>("project", &Issue::project),
            Field<Object<IssueTracker>>("tracker", &Issue::tracker),
            Field<Object<Status>>("status", &Issue::status),
            Field<Object<Priority>>("priority", &Issue::priority),
            Field<Object<Author>>("author", &Issue::author),
            Field<Object<AssignedTo>>("assigned_to", &Issue::assigned_to),
            Field<Text>("subject", &Issue::subject),
            Field<Text>("description", &Issue::description),
            Field<Nullable<Date>>("start_date", &Issue::start_date),
            Field<Nullable<Date>>("due_date", &Issue::due_date),
            Field<Int32>("done_ratio", &Issue::done_ratio),
            Field<Nullable<Boolean>>("is_private", &Issue::is_private),
            Field<Nullable<Number>>("estimated_hours", &Issue::estimated_hours),
            Field<Nullable<Number>>("total_estimated_hours", &Issue::total_estimated_hours),
            Field<Nullable<Number>>("spent_hours", &Issue::spent_hours),
            Field<Nullable<Number>>("total_spent_hours", &Issue::total_spent_hours),
            Field<Array<Object<CustomField>>>("custom_fields", &Issue::custom_fields),
            Field<Nullable<Date>>("created_on", &Issue::created_on),
            Field<Nullable<Date>>("updated_on", &Issue::updated_on),
            Field<Nullable<Date>>("closed_on", &Issue::closed_on),
            Field<Array<Object<Watcher>>>("watchers", &Issue::watchers),
            Field<Array<Object<AllowedStatus>>>("allowed_statuses", &Issue::allowed_statuses),
        };
    }
};

// One page of an issue list.
struct Issues
{
    std::optional<QList<std::shared_ptr<Issue>>> issues;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Issues";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<Issue>>>("issues", &Issues::issues),
            Field<Int32>("total_count", &Issues::total_count),
            Field<Int32>("offset", &Issues::offset),
            Field<Int32>("limit", &Issues::limit),
        };
    }
};

// The contract set of the replies to both issue-list requests.
class IssuesContract
    : public JsonContractSet<::Quorvel::Issues, ::Quorvel::Issue, ::Quorvel::IssueProject,
          ::Quorvel::IssueTracker, ::Quorvel::Status, ::Quorvel::Priority, ::Quorvel::Author,
          ::Quorvel::AssignedTo, ::Quorvel::CustomField, ::Quorvel::Watcher, ::Quorvel::AllowedStatus>
{
public:
    static const IssuesContract& Default()
    {
        static const IssuesContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Issues> Issues;
    JsonTypeInfo<::Quorvel::Issue> Issue;
    JsonTypeInfo<::Quorvel::IssueProject> IssueProject;
    JsonTypeInfo<::Quorvel::IssueTracker> IssueTracker;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::Priority> Priority;
    JsonTypeInfo<::Quorvel::Author> Author;
    JsonTypeInfo<::Quorvel::AssignedTo> AssignedTo;
    JsonTypeInfo<::Quorvel::CustomField> CustomField;
    JsonTypeInfo<::Quorvel::Watcher> Watcher;
    JsonTypeInfo<::Quorvel::AllowedStatus> AllowedStatus;
};

// The reply to the single-issue request.
struct IssueRoot
{
    std::shared_ptr<Issue> issue;

    static constexpr std::string_view JsonKindName = "IssueRoot";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<Issue>>("issue", &IssueRoot::issue),
        };
    }
};

// The contract set of the reply to the single-issue request.
class IssueRootContract
    : public JsonContractSet<::Quorvel::IssueRoot, ::Quorvel::Issue, ::Quorvel::IssueProject,
          ::Quorvel::IssueTracker, ::Quorvel::Status, ::Quorvel::Priority, ::Quorvel::Author,
          ::Quorvel::AssignedTo, ::Quorvel::CustomField, ::Quorvel::Watcher, ::Quorvel::AllowedStatus>
{
public:
    static const IssueRootContract& Default()
    {
        static const IssueRootContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::IssueRoot> IssueRoot;
    JsonTypeInfo<::Quorvel::Issue> Issue;
    JsonTypeInfo<::Quorvel::IssueProject> IssueProject;
    JsonTypeInfo<::Quorvel::IssueTracker> IssueTracker;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::Priority> Priority;
    JsonTypeInfo<::Quorvel::Author> Author;
    JsonTypeInfo<::Quorvel::AssignedTo> AssignedTo;
    JsonTypeInfo<::Quorvel::CustomField> CustomField;
    JsonTypeInfo<::Quorvel::Watcher> Watcher;
    JsonTypeInfo<::Quorvel::AllowedStatus> AllowedStatus;
};

// The author of one entry of an issue's history.
struct JournalUser
{
    std::optional<int> id;
    QString name;

    static constexpr std::string_view JsonKindName = "JournalUser";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &JournalUser::id),
            Field<Text>("name", &JournalUser::name),
        };
    }
};

// One entry of an issue's history: who changed the issue, when, and the note written with it.
// The changed fields ("details") are not read: only the note decides whether an edit stands.
struct Journal
{
    int id = 0;
    std::shared_ptr<JournalUser> user;
    QString notes;
    std::optional<Quorvel::DateTime> created_on;
    bool private_notes = false;

    static constexpr std::string_view JsonKindName = "Journal";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Journal::id),
            Field<Object<JournalUser>>("user", &Journal::user),
            Field<Text>("notes", &Journal::notes),
            Field<Nullable<Date>>("created_on", &Journal::created_on),
            Field<Boolean>("private_notes", &Journal::private_notes),
        };
    }
};

// An issue read back after an edit (/issues/N.json?include=journals): the fields a role or a
// workflow may set otherwise than asked, and the history, oldest entry first.
struct IssueHistory
{
    int id = 0;
    std::shared_ptr<IssueProject> project;
    std::shared_ptr<IssueTracker> tracker;
    std::shared_ptr<Status> status;
    std::shared_ptr<Priority> priority;
    std::shared_ptr<AssignedTo> assigned_to;
    std::optional<bool> is_private;
    std::optional<QList<std::shared_ptr<Journal>>> journals;

    static constexpr std::string_view JsonKindName = "IssueHistory";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssueHistory::id),
            Field<Object<IssueProject>>("project", &IssueHistory::project),
            Field<Object<IssueTracker>>("tracker", &IssueHistory::tracker),
            Field<Object<Status>>("status", &IssueHistory::status),
            Field<Object<Priority>>("priority", &IssueHistory::priority),
            Field<Object<AssignedTo>>("assigned_to", &IssueHistory::assigned_to),
            Field<Nullable<Boolean>>("is_private", &IssueHistory::is_private),
            Field<Array<Object<Journal>>>("journals", &IssueHistory::journals),
        };
    }
};

// The reply to the request of an issue with its history.
struct IssueHistoryReply
{
    std::shared_ptr<IssueHistory> issue;

    static constexpr std::string_view JsonKindName = "IssueHistoryReply";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<IssueHistory>>("issue", &IssueHistoryReply::issue),
        };
    }
};

// The contract set of the reply to the request of an issue with its history.
class IssueHistoryContract
    : public JsonContractSet<::Quorvel::IssueHistoryReply, ::Quorvel::IssueHistory, ::Quorvel::IssueProject,
          ::Quorvel::IssueTracker, ::Quorvel::Status, ::Quorvel::Priority, ::Quorvel::AssignedTo,
          ::Quorvel::Journal, ::Quorvel::JournalUser>
{
public:
    static const IssueHistoryContract& Default()
    {
        static const IssueHistoryContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::IssueHistoryReply> IssueHistoryReply;
    JsonTypeInfo<::Quorvel::IssueHistory> IssueHistory;
    JsonTypeInfo<::Quorvel::IssueProject> IssueProject;
    JsonTypeInfo<::Quorvel::IssueTracker> IssueTracker;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::Priority> Priority;
    JsonTypeInfo<::Quorvel::AssignedTo> AssignedTo;
    JsonTypeInfo<::Quorvel::Journal> Journal;
    JsonTypeInfo<::Quorvel::JournalUser> JournalUser;
};

} // namespace Quorvel
