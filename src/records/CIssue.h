/*
 * Holds the issue the server sends back after a new issue is posted. Each nested reference
 * (project, tracker, status, priority, author, assignee) has its own CI type held by shared
 * pointer. The custom fields form an optional list of CICustomField. JsonMembers pairs every JSON
 * key with its member, so the list and the struct's fields have to name the same things.
 */
#pragma once

#include "records/CIAssignedTo.h"
#include "records/CIAuthor.h"
#include "records/CICustomField.h"
#include "records/CIPriority.h"
#include "records/CIProject.h"
#include "records/CIStatus.h"
#include "records/CITracker.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The issue as the server stored it after a new-issue post. A type of its own: it
// differs from Issue in done_ratio (nullable), the author's id and the members it lacks.
struct CIssue
{
    int id = 0;
    // Each reference is decoded as an object and held by a shared pointer, which is null by
    // default, so check it before use.
    std::shared_ptr<CIProject> project;
    std::shared_ptr<CITracker> tracker;
    std::shared_ptr<CIStatus> status;
    std::shared_ptr<CIPriority> priority;
    std::shared_ptr<CIAuthor> author;
    std::shared_ptr<CIAssignedTo> assigned_to;
    QString subject;
    QString description;
    // The dates are optional DateTime values read through Nullable<Date>. The same holds for
    // created_on, updated_on and closed_on below.
    std::optional<App_Data::DateTime> start_date;
    std::optional<App_Data::DateTime> due_date;
    std::optional<int> done_ratio;
    std::optional<bool> is_private;
    std::optional<double> estimated_hours;
    std::optional<double> total_estimated_hours;
    // The whole list is optional, so a missing list can be told apart from an empty one.
    std::optional<QList<std::shared_ptr<CICustomField>>> custom_fields;
    std::optional<App_Data::DateTime> created_on;
    std::optional<App_Data::DateTime> updated_on;
    std::optional<App_Data::DateTime> closed_on;

    static constexpr std::string_view JsonKindName = "CIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        // There are nineteen entries, one per data member and in the same order. Each nested
        // object names the CI type it decodes into.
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

} // namespace Quorvel::App_Data
