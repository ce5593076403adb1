#pragma once

#include "records/TrackersReply.h"

#include <memory>

namespace Quorvel {

// Raised with Redmine::GetTrackersLoaded.
struct TrackersEventArgs
{
    std::shared_ptr<::Quorvel::Trackers> Trackers;
};

} // namespace Quorvel
