#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The project of a created issue.
struct CIProject
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIProject";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIProject::id),
            Field<Text>("name", &CIProject::name),
        };
    }
};

// The tracker of a created issue.
struct CITracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CITracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CITracker::id),
            Field<Text>("name", &CITracker::name),
        };
    }
};

// The status of a created issue.
struct CIStatus
{
    int id = 0;
    QString name;
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "CIStatus";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIStatus::id),
            Field<Text>("name", &CIStatus::name),
            Field<Boolean>("is_closed", &CIStatus::is_closed),
        };
    }
};

// The priority of a created issue.
struct CIPriority
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIPriority";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIPriority::id),
            Field<Text>("name", &CIPriority::name),
        };
    }
};

// The author of a created issue.
struct CIAuthor
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIAuthor";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIAuthor::id),
            Field<Text>("name", &CIAuthor::name),
        };
    }
};

// The assignee of a created issue.
struct CIAssignedTo
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIAssignedTo";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIAssignedTo::id),
            Field<Text>("name", &CIAssignedTo::name),
        };
    }
};

// One custom field value of a created issue; `value` is any JSON value (see CustomField).
struct CICustomField
{
    int id = 0;
    QString name;
    std::optional<App_Data::JsonText> value;

    static constexpr std::string_view JsonKindName = "CICustomField";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CICustomField::id),
            Field<Text>("name", &CICustomField::name),
            Field<AnyValue>("value", &CICustomField::value),
        };
    }
};

// The issue as the server stored it after a new-issue post. A type of its own: it
// differs from Issue in done_ratio (nullable), the author's id and the members it lacks.
struct CIssue
{
    int id = 0;
    std::shared_ptr<CIProject> project;
    std::shared_ptr<CITracker> tracker;
    std::shared_ptr<CIStatus> status;
    std::shared_ptr<CIPriority> priority;
    std::shared_ptr<CIAuthor> author;
    std::shared_ptr<CIAssignedTo> assigned_to;
    QString subject;
    QString description;
    std::optional<App_Data::DateTime> start_date;
    std::optional<App_Data::DateTime> due_date;
    std::optional<int> done_ratio;
    std::optional<bool> is_private;
    std::optional<double> estimated_hours;
    std::optional<double> total_estimated_hours;
    std::optional<QList<std::shared_ptr<CICustomField>>> custom_fields;
    std::optional<App_Data::DateTime> created_on;
    std::optional<App_Data::DateTime> updated_on;
    std::optional<App_Data::DateTime> closed_on;

    static constexpr std::string_view JsonKindName = "CIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIssue::id),
            Field<Object<CIProject>>("project", &CIssue::project),
            Field<Object<CITracker>>("tracker", &CIssue::tracker),
            Field<Object<CIStatus>>("status", &CIssue::status),
            Field<Object<CIPriority>>("priority", &CIssue::priority),
            Field<Object<CIAuthor>>("author", &CIssue::author),
            Field<Object<CIAssignedTo>>("assigned_to", &CIssue::assigned_to),
            Field<Text>("subject", &CIssue::subject),
            Field<Text>("description", &CIssue::description),
            Field<Nullable<Date>>("start_date", &CIssue::start_date),
            Field<Nullable<Date>>("due_date", &CIssue::due_date),
            Field<Nullable<Int32>>("done_ratio", &CIssue::done_ratio),
            Field<Nullable<Boolean>>("is_private", &CIssue::is_private),
            Field<Nullable<Number>>("estimated_hours", &CIssue::estimated_hours),
            Field<Nullable<Number>>("total_estimated_hours", &CIssue::total_estimated_hours),
            Field<Array<Object<CICustomField>>>("custom_fields", &CIssue::custom_fields),
            Field<Nullable<Date>>("created_on", &CIssue::created_on),
            Field<Nullable<Date>>("updated_on", &CIssue::updated_on),
            Field<Nullable<Date>>("closed_on", &CIssue::closed_on),
        };
    }
};

// The server's reply to a new-issue post.
struct CreatedIssue
{
    std::shared_ptr<CIssue> issue;

    static constexpr std::string_view JsonKindName = "CreatedIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<CIssue>>("issue", &CreatedIssue::issue),
        };
    }
};

// The contract set of the reply to the new-issue post.
class CreatedIssueSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::CreatedIssue, ::Quorvel::App_Data::CIssue,
          ::Quorvel::App_Data::CIProject, ::Quorvel::App_Data::CITracker, ::Quorvel::App_Data::CIStatus,
          ::Quorvel::App_Data::CIPriority, ::Quorvel::App_Data::CIAuthor, ::Quorvel::App_Data::CIAssignedTo,
          ::Quorvel::App_Data::CICustomField>
{
public:
    static const CreatedIssueSerializerContext& Default()
    {
        static const CreatedIssueSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::CreatedIssue> CreatedIssue;
    JsonTypeInfo<::Quorvel::App_Data::CIssue> CIssue;
    JsonTypeInfo<::Quorvel::App_Data::CIProject> CIProject;
    JsonTypeInfo<::Quorvel::App_Data::CITracker> CITracker;
    JsonTypeInfo<::Quorvel::App_Data::CIStatus> CIStatus;
    JsonTypeInfo<::Quorvel::App_Data::CIPriority> CIPriority;
    JsonTypeInfo<::Quorvel::App_Data::CIAuthor> CIAuthor;
    JsonTypeInfo<::Quorvel::App_Data::CIAssignedTo> CIAssignedTo;
    JsonTypeInfo<::Quorvel::App_Data::CICustomField> CICustomField;
};

} // namespace Quorvel::App_Data
