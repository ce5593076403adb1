/*
 * Describes one issue record for JSON, where JsonMembers pairs each field with its key and kind in
 * field order. Nested records are held by shared_ptr, so several holders can keep and change the
 * same object. Nullable numbers, flags and dates are optionals. Lists are optional QLists of
 * shared records.
 */
#pragma once

#include "records/AllowedStatus.h"
#include "records/AssignedTo.h"
#include "records/Author.h"
#include "records/CustomField.h"
#include "records/IProject.h"
#include "records/ITracker.h"
#include "records/JsonKind.h"
#include "records/Priority.h"
#include "records/Status.h"
#include "records/Watcher.h"

namespace Quorvel::App_Data {

// One issue as the issue lists and the single-issue request return it. Records are
// shared and stay mutable: an issue panel keeps its Issue and updates it.
struct Issue
{
    // id starts at 0, but every reference below starts as an empty pointer, so check each one
    // before use.
    int id = 0;
    std::shared_ptr<IProject> project;
    std::shared_ptr<ITracker> tracker;
    std::shared_ptr<Status> status;
    std::shared_ptr<Priority> priority;
    std::shared_ptr<Author> author;
    std::shared_ptr<AssignedTo> assigned_to;
    QString subject;
    QString description;
    // All five dates and timestamps share the Date kind and the DateTime type, whether or not the
    // text carries a time.
    std::optional<App_Data::DateTime> start_date;
    std::optional<App_Data::DateTime> due_date;
    int done_ratio = 0;
    // An optional keeps an unknown privacy setting apart from false.
    std::optional<bool> is_private;
    std::optional<double> estimated_hours;
    std::optional<double> total_estimated_hours;
    // Redmine's sum of the hours logged on the issue itself, by every user; the panel's logged
    // total. Missing when the key's user may not see the project's time entries.
    std::optional<double> spent_hours;
    std::optional<double> total_spent_hours;
    // Being optional, a list that was never set stays apart from an empty one.
    std::optional<QList<std::shared_ptr<CustomField>>> custom_fields;
    std::optional<App_Data::DateTime> created_on;
    std::optional<App_Data::DateTime> updated_on;
    std::optional<App_Data::DateTime> closed_on;
    std::optional<QList<std::shared_ptr<Watcher>>> watchers;
    std::optional<QList<std::shared_ptr<AllowedStatus>>> allowed_statuses;

    static constexpr std::string_view JsonKindName = "Issue";
    // A field with no entry in this tuple has no JSON key tied to it. Each key is spelled exactly
    // as in the reply.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Issue::id),
            Field<Object<IProject>>("project", &Issue::project),
            Field<Object<ITracker>>("tracker", &Issue::tracker),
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

} // namespace Quorvel::App_Data
