#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The parent project of a project.
struct PParent
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "PParent";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &PParent::id),
            Field<Text>("name", &PParent::name),
        };
    }
};

// One tracker enabled in a project.
struct PTracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "PTracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &PTracker::id),
            Field<Text>("name", &PTracker::name),
        };
    }
};

// One time-entry activity of a project.
struct PTimeEntryActivity
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "PTimeEntryActivity";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &PTimeEntryActivity::id),
            Field<Text>("name", &PTimeEntryActivity::name),
        };
    }
};

// One project with the trackers and time-entry activities that the projects request includes.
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
    std::optional<QList<std::shared_ptr<PTracker>>> trackers;
    std::optional<QList<std::shared_ptr<PTimeEntryActivity>>> time_entry_activities;
    App_Data::DateTime created_on;
    App_Data::DateTime updated_on;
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
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<Project>>>("projects", &Projects::projects),
            Field<Int32>("total_count", &Projects::total_count),
            Field<Int32>("offset", &Projects::offset),
            Field<Int32>("limit", &Projects::limit),
        };
    }
};

} // namespace Quorvel

namespace Quorvel::App_Data {

// The contract set of the reply to the projects request.
class ProjectsSerializerContext : public JsonContractSet<::Quorvel::Projects, ::Quorvel::Project,
                                      ::Quorvel::PParent, ::Quorvel::PTracker, ::Quorvel::PTimeEntryActivity>
{
public:
    static const ProjectsSerializerContext& Default()
    {
        static const ProjectsSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Projects> Projects;
    JsonTypeInfo<::Quorvel::Project> Project;
    JsonTypeInfo<::Quorvel::PParent> PParent;
    JsonTypeInfo<::Quorvel::PTracker> PTracker;
    JsonTypeInfo<::Quorvel::PTimeEntryActivity> PTimeEntryActivity;
};

} // namespace Quorvel::App_Data
