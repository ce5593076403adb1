/*
 * Describes one project of the projects reply, with its trackers, time-entry activities and parent
 * nested as records of their own. JsonMembers lists every member once, in declaration order, and
 * Write emits them in that order.
 */
#pragma once

#include "records/JsonKind.h"
#include "records/PParent.h"
#include "records/PTimeEntryActivity.h"
#include "records/PTracker.h"

namespace Quorvel {

// One project with the trackers and time-entry activities that the projects request includes.
struct Project
{
    int id = 0;
    QString name;
    QString identifier;
    QString description;
    QString homepage;
    // A plain Int32, so the status code is kept as the number sent, for any value in the 32-bit
    // range.
    int status = 0;
    bool is_public = false;
    bool inherit_members = false;
    // No list when the reply sends trackers as null; an empty array gives an empty list, and a
    // null element stays a null pointer.
    std::optional<QList<std::shared_ptr<PTracker>>> trackers;
    std::optional<QList<std::shared_ptr<PTimeEntryActivity>>> time_entry_activities;
    // Read from an ISO 8601 date or date-time string through DateTime::FromIsoText.
    App_Data::DateTime created_on;
    App_Data::DateTime updated_on;
    // A null pointer when parent is JSON null; Write then emits parent as null rather than leaving
    // it out.
    std::shared_ptr<PParent> parent;

    static constexpr std::string_view JsonKindName = "Project";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Project::id),
            Field<Text>("name", &Project::name),
            Field<Text>("identifier", &Project::identifier),
            Field<Text>("description", &Project::description),
            Field<Text>("homepage", &Project::homepage),
            Field<Int32>("status", &Project::status),
            Field<Boolean>("is_public", &Project::is_public),
            Field<Boolean>("inherit_members", &Project::inherit_members),
            Field<Array<Object<PTracker>>>("trackers", &Project::trackers),
            Field<Array<Object<PTimeEntryActivity>>>(
                "time_entry_activities", &Project::time_entry_activities),
            Field<Date>("created_on", &Project::created_on),
            Field<Date>("updated_on", &Project::updated_on),
            Field<Object<PParent>>("parent", &Project::parent),
        };
    }
};

} // namespace Quorvel
