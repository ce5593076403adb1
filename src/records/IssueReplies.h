#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/NamedReference.h"
#include "records/Status.h"

namespace Quorvel {

// A user as an issue and its history name one: the issue's author, a watcher, the
// author of a history entry. Unlike the other references, Redmine may send null as
// the id, and that reads as no id rather than failing the reply.
struct IssueUser
{
    std::optional<int> id;
    QString name;

    static constexpr std::string_view JsonKindName = "IssueUser";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &IssueUser::id),
            Field<Text>("name", &IssueUser::name),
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
    std::shared_ptr<NamedReference> project;
    std::shared_ptr<NamedReference> tracker;
    std::shared_ptr<Status> status;
    std::shared_ptr<NamedReference> priority;
    std::shared_ptr<IssueUser> author;
    std::shared_ptr<NamedReference> assigned_to;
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
    std::optional<QList<std::shared_ptr<IssueUser>>> watchers;
    std::optional<QList<std::shared_ptr<AllowedStatus>>> allowed_statuses;

    static constexpr std::string_view JsonKindName = "Issue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Issue::id),
            Field<Object<NamedReference>>("project", &Issue::project),
            Field<Object<NamedReference>>("tracker", &Issue::tracker),
            Field<Object<Status>>("status", &Issue::status),
            Field<Object<NamedReference>>("priority", &Issue::priority),
            Field<Object<IssueUser>>("author", &Issue::author),
            Field<Object<NamedReference>>("assigned_to", &Issue::assigned_to),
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
            Field<Array<Object<IssueUser>>>("watchers", &Issue::watchers),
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
    : public JsonContractSet<::Quorvel::Issues, ::Quorvel::Issue, ::Quorvel::NamedReference,
          ::Quorvel::Status, ::Quorvel::IssueUser, ::Quorvel::CustomField, ::Quorvel::AllowedStatus>
{
public:
    static const IssuesContract& Default()
    {
        static const IssuesContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Issues> Issues;
    JsonTypeInfo<::Quorvel::Issue> Issue;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::IssueUser> IssueUser;
    JsonTypeInfo<::Quorvel::CustomField> CustomField;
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
    : public JsonContractSet<::Quorvel::IssueRoot, ::Quorvel::Issue, ::Quorvel::NamedReference,
          ::Quorvel::Status, ::Quorvel::IssueUser, ::Quorvel::CustomField, ::Quorvel::AllowedStatus>
{
public:
    static const IssueRootContract& Default()
    {
        static const IssueRootContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::IssueRoot> IssueRoot;
    JsonTypeInfo<::Quorvel::Issue> Issue;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::IssueUser> IssueUser;
    JsonTypeInfo<::Quorvel::CustomField> CustomField;
    JsonTypeInfo<::Quorvel::AllowedStatus> AllowedStatus;
};

// One entry of an issue's history: who changed the issue, when, and the note written with it.
// The changed fields ("details") are not read: only the note decides whether an edit stands.
struct Journal
{
    int id = 0;
    std::shared_ptr<IssueUser> user;
    QString notes;
    std::optional<Quorvel::DateTime> created_on;
    bool private_notes = false;

    static constexpr std::string_view JsonKindName = "Journal";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Journal::id),
            Field<Object<IssueUser>>("user", &Journal::user),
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
    std::shared_ptr<NamedReference> project;
    std::shared_ptr<NamedReference> tracker;
    std::shared_ptr<Status> status;
    std::shared_ptr<NamedReference> priority;
    std::shared_ptr<NamedReference> assigned_to;
    std::optional<bool> is_private;
    std::optional<QList<std::shared_ptr<Journal>>> journals;

    static constexpr std::string_view JsonKindName = "IssueHistory";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssueHistory::id),
            Field<Object<NamedReference>>("project", &IssueHistory::project),
            Field<Object<NamedReference>>("tracker", &IssueHistory::tracker),
            Field<Object<Status>>("status", &IssueHistory::status),
            Field<Object<NamedReference>>("priority", &IssueHistory::priority),
            Field<Object<NamedReference>>("assigned_to", &IssueHistory::assigned_to),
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
    : public JsonContractSet<::Quorvel::IssueHistoryReply, ::Quorvel::IssueHistory, ::Quorvel::NamedReference,
          ::Quorvel::Status, ::Quorvel::Journal, ::Quorvel::IssueUser>
{
public:
    static const IssueHistoryContract& Default()
    {
        static const IssueHistoryContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::IssueHistoryReply> IssueHistoryReply;
    JsonTypeInfo<::Quorvel::IssueHistory> IssueHistory;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::Journal> Journal;
    JsonTypeInfo<::Quorvel::IssueUser> IssueUser;
};

} // namespace Quorvel
