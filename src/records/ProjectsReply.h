/*
 * Describes the projects reply as JSON records: a Projects page holds Project entries, and each
 * Project points to NamedReference objects for its trackers, time-entry activities, enabled
 * modules and parent. Every struct maps its JSON keys to members through JsonMembers, where the
 * Field kind picks how each value is read. ProjectsContract gathers the type infos of these three
 * kinds into one set, which ReplyContracts consults.
 */
#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/NamedReference.h"

namespace Quorvel {

// One project with the trackers, time-entry activities and enabled modules that the projects
// request includes.
struct Project
{
    int id = 0;
    QString name;
    QString identifier;
    QString description;
    QString homepage;
    int status = 0;
    bool is_public = false;
    bool inherit_members = false;
    // Optional, so an absent list stays nullopt while an empty array gives an empty list.
    std::optional<QList<std::shared_ptr<NamedReference>>> trackers;
    std::optional<QList<std::shared_ptr<NamedReference>>> time_entry_activities;
    // By name ("issue_tracking", "time_tracking", ...). None when the reply did not say: the
    // modules are unknown, and nothing is held back.
    std::optional<QList<std::shared_ptr<NamedReference>>> enabled_modules;
    Quorvel::DateTime created_on;
    Quorvel::DateTime updated_on;
    // Stays null when no parent object is read.
    std::shared_ptr<NamedReference> parent;

    static constexpr std::string_view JsonKindName = "Project";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Project::id),
            Field<Text>("name", &Project::name),
            Field<Text>("identifier", &Project::identifier),
            Field<Text>("description", &Project::description),
            Field<Text>("homepage", &Project::homepage),
            Field<Int32>("status", &Project::status),
            Field<Boolean>("is_public", &Project::is_public),
            Field<Boolean>("inherit_members", &Project::inherit_members),
            Field<Array<Object<NamedReference>>>("trackers", &Project::trackers),
            Field<Array<Object<NamedReference>>>("time_entry_activities", &Project::time_entry_activities),
            Field<Array<Object<NamedReference>>>("enabled_modules", &Project::enabled_modules),
            Field<Date>("created_on", &Project::created_on),
            Field<Date>("updated_on", &Project::updated_on),
            Field<Object<NamedReference>>("parent", &Project::parent),
        };
    }
};

// One page of the server's projects.
struct Projects
{
    std::optional<QList<std::shared_ptr<Project>>> projects;
    // Paging figures as read: offset 25 and limit 25 mean this page starts after the first 25 of
    // total_count projects.
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Projects";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<Project>>>("projects", &Projects::projects),
            Field<Int32>("total_count", &Projects::total_count),
            Field<Int32>("offset", &Projects::offset),
            Field<Int32>("limit", &Projects::limit),
        };
    }
};

} // namespace Quorvel

namespace Quorvel {

// The contract set of the reply to the projects request.
class ProjectsContract
    : public JsonContractSet<::Quorvel::Projects, ::Quorvel::Project, ::Quorvel::NamedReference>
{
public:
    // A function-local static, built once on the first call and thread-safe under C++ rules, so
    // every caller shares one set.
    static const ProjectsContract& Default()
    {
        static const ProjectsContract instance;
        return instance;
    }

    // Each member shares its type's name, so inside the class the bare name means the member; the
    // types are therefore written with ::Quorvel::.
    JsonTypeInfo<::Quorvel::Projects> Projects;
    JsonTypeInfo<::Quorvel::Project> Project;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
};

} // namespace Quorvel
