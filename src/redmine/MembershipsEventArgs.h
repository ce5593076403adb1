#pragma once

#include "records/MembershipsReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetMembershipsLoaded; every subscriber hears every project and keeps its own.
struct MembershipsEventArgs
{
    std::shared_ptr<::Quorvel::Memberships> Memberships;
    int ProjectId = 0; // the project that was asked for
};

} // namespace Quorvel
