/*
 * Describes the server's reply to a new-issue post in namespace Quorvel. CreatedIssue wraps
 * CreatedIssueDetails, which refers to its project, tracker, priority, author and assignee through
 * the shared NamedReference type, to its status through Status, and to its custom fields through
 * CreatedIssueCustomField. Each struct lists its JSON keys in JsonMembers. CreatedIssueContract
 * groups the type information of all five types and hands out one shared instance.
 */
#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/NamedReference.h"
#include "records/Status.h"

namespace Quorvel {

// One custom field value of a created issue; `value` is any JSON value (see CustomField).
struct CreatedIssueCustomField
{
    int id = 0;
    QString name;
    // AnyValue in the entry below pairs with this JsonText. Being optional, the member can also
    // hold no value.
    std::optional<Quorvel::JsonText> value;

    static constexpr std::string_view JsonKindName = "CreatedIssueCustomField";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CreatedIssueCustomField::id),
            Field<Text>("name", &CreatedIssueCustomField::name),
            Field<AnyValue>("value", &CreatedIssueCustomField::value),
        };
    }
};

// The issue as the server stored it after a new-issue post. A type of its own: it
// differs from Issue in done_ratio (nullable), the author's id and the members it lacks.
struct CreatedIssueDetails
{
    int id = 0;
    // Project, tracker, priority, author and assignee all use NamedReference; only the status has
    // a type of its own, Status.
    std::shared_ptr<NamedReference> project;
    std::shared_ptr<NamedReference> tracker;
    std::shared_ptr<Status> status;
    std::shared_ptr<NamedReference> priority;
    std::shared_ptr<NamedReference> author;
    std::shared_ptr<NamedReference> assigned_to;
    QString subject;
    QString description;
    // Start and due dates are optional and read through Nullable<Date>, so an issue without them
    // holds no value.
    std::optional<Quorvel::DateTime> start_date;
    std::optional<Quorvel::DateTime> due_date;
    std::optional<int> done_ratio;
    std::optional<bool> is_private;
    std::optional<double> estimated_hours;
    std::optional<double> total_estimated_hours;
    // The whole list is optional, so a reply without the list can be told apart from one with an
    // empty list.
    std::optional<QList<std::shared_ptr<CreatedIssueCustomField>>> custom_fields;
    std::optional<Quorvel::DateTime> created_on;
    std::optional<Quorvel::DateTime> updated_on;
    std::optional<Quorvel::DateTime> closed_on;

    static constexpr std::string_view JsonKindName = "CreatedIssueDetails";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        // There are nineteen entries, one per data member. custom_fields decodes an array of
        // CreatedIssueCustomField objects.
        return std::tuple {
            Field<Int32>("id", &CreatedIssueDetails::id),
            Field<Object<NamedReference>>("project", &CreatedIssueDetails::project),
            Field<Object<NamedReference>>("tracker", &CreatedIssueDetails::tracker),
            Field<Object<Status>>("status", &CreatedIssueDetails::status),
            Field<Object<NamedReference>>("priority", &CreatedIssueDetails::priority),
            Field<Object<NamedReference>>("author", &CreatedIssueDetails::author),
            Field<Object<NamedReference>>("assigned_to", &CreatedIssueDetails::assigned_to),
            Field<Text>("subject", &CreatedIssueDetails::subject),
            Field<Text>("description", &CreatedIssueDetails::description),
            Field<Nullable<Date>>("start_date", &CreatedIssueDetails::start_date),
            Field<Nullable<Date>>("due_date", &CreatedIssueDetails::due_date),
            Field<Nullable<Int32>>("done_ratio", &CreatedIssueDetails::done_ratio),
            Field<Nullable<Boolean>>("is_private", &CreatedIssueDetails::is_private),
            Field<Nullable<Number>>("estimated_hours", &CreatedIssueDetails::estimated_hours),
            Field<Nullable<Number>>("total_estimated_hours", &CreatedIssueDetails::total_estimated_hours),
            Field<Array<Object<CreatedIssueCustomField>>>(
                "custom_fields", &CreatedIssueDetails::custom_fields),
            Field<Nullable<Date>>("created_on", &CreatedIssueDetails::created_on),
            Field<Nullable<Date>>("updated_on", &CreatedIssueDetails::updated_on),
            Field<Nullable<Date>>("closed_on", &CreatedIssueDetails::closed_on),
        };
    }
};

// The server's reply to a new-issue post.
struct CreatedIssue
{
    std::shared_ptr<CreatedIssueDetails> issue;

    static constexpr std::string_view JsonKindName = "CreatedIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        // This is a single entry: the reply's top-level issue object.
        return std::tuple {
            Field<Object<CreatedIssueDetails>>("issue", &CreatedIssue::issue),
        };
    }
};

// The contract set of the reply to the new-issue post.
class CreatedIssueContract
    : public JsonContractSet<::Quorvel::CreatedIssue, ::Quorvel::CreatedIssueDetails,
          ::Quorvel::NamedReference, ::Quorvel::Status, ::Quorvel::CreatedIssueCustomField>
{
public:
    // The instance is built on the first call. C++ rules for function-local statics make that
    // initialisation run once even if threads race, and every later call returns the same object.
    static const CreatedIssueContract& Default()
    {
        static const CreatedIssueContract instance;
        return instance;
    }

    // There is one JsonTypeInfo per type, each named after its type, matching member for member
    // the five template arguments of the base.
    JsonTypeInfo<::Quorvel::CreatedIssue> CreatedIssue;
    JsonTypeInfo<::Quorvel::CreatedIssueDetails> CreatedIssueDetails;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
    JsonTypeInfo<::Quorvel::Status> Status;
    JsonTypeInfo<::Quorvel::CreatedIssueCustomField> CreatedIssueCustomField;
};

} // namespace Quorvel
