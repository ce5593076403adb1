#pragma once

#include "records/TrackersReply.h"

#include <memory>

namespace Quorvel::App_Data {

// Raised with Redmine::GetTrackersLoaded.
struct TrackersEventArgs
{
    std::shared_ptr<::Quorvel::App_Data::Trackers> Trackers;
};

} // namespace Quorvel::App_Data
