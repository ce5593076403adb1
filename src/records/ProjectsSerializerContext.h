#pragma once

#include "records/JsonContractSet.h"
#include "records/Projects.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the projects request.
// Default() is created once, on first use, safely from any thread.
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
