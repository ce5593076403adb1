#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The parent project of a project.
struct ProjectParent
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "ProjectParent";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &ProjectParent::id),
            Field<Text>("name", &ProjectParent::name),
        };
    }
};

// One tracker enabled in a project.
struct ProjectTracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "ProjectTracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &ProjectTracker::id),
            Field<Text>("name", &ProjectTracker::name),
        };
    }
};

// One time-entry activity of a project.
struct TimeEntryActivity
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "TimeEntryActivity";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &TimeEntryActivity::id),
            Field<Text>("name", &TimeEntryActivity::name),
        };
    }
};

// One module enabled in a project ("issue_tracking", "time_tracking", ...).
struct EnabledModule
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "EnabledModule";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &EnabledModule::id),
            Field<Text>("name", &EnabledModule::name),
        };
    }
};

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
    std::optional<QList<std::shared_ptr<ProjectTracker>>> trackers;
    std::optional<QList<std::shared_ptr<TimeEntryActivity>>> time_entry_activities;
    // None when the reply did not say: the modules are unknown, and nothing is held back.
    std::optional<QList<std::shared_ptr<EnabledModule>>> enabled_modules;
    Quorvel::DateTime created_on;
    Quorvel::DateTime updated_on;
    std::shared_ptr<ProjectParent> parent;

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
            Field<Array<Object<ProjectTracker>>>("trackers", &Project::trackers),
            Field<Array<Object<TimeEntryActivity>>>("time_entry_activities", &Project::time_entry_activities),
            Field<Array<Object<EnabledModule>>>("enabled_modules", &Project::enabled_modules),
            Field<Date>("created_on", &Project::created_on),
            Field<Date>("updated_on", &Project::updated_on),
            Field<Object<ProjectParent>>("parent", &Project::parent),
        };
    }
};

// One page of the server's projects.
struct Projects
{
    std::optional<QList<std::shared_ptr<Project>>> projects;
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
    : public JsonContractSet<::Quorvel::Projects, ::Quorvel::Project, ::Quorvel::ProjectParent,
          ::Quorvel::ProjectTracker, ::Quorvel::TimeEntryActivity, ::Quorvel::EnabledModule>
{
public:
    static const ProjectsContract& Default()
    {
        static const ProjectsContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Projects> Projects;
    JsonTypeInfo<::Quorvel::Project> Project;
    JsonTypeInfo<::Quorvel::ProjectParent> ProjectParent;
    JsonTypeInfo<::Quorvel::ProjectTracker> ProjectTracker;
    JsonTypeInfo<::Quorvel::TimeEntryActivity> TimeEntryActivity;
    JsonTypeInfo<::Quorvel::EnabledModule> EnabledModule;
};

} // namespace Quorvel
