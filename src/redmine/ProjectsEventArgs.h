#pragma once

#include "records/ProjectsReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetProjectsLoaded.
struct ProjectsEventArgs
{
    std::shared_ptr<::Quorvel::Projects> Projects;
};

} // namespace Quorvel
