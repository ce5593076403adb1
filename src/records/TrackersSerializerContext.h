#pragma once

#include "records/JsonContractSet.h"
#include "records/Trackers.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the trackers request.
// Default() is created once, on first use, safely from any thread.
class TrackersSerializerContext : public JsonContractSet<::Quorvel::App_Data::Trackers,
                                      ::Quorvel::App_Data::Tracker, ::Quorvel::App_Data::DefaultStatus>
{
public:
    static const TrackersSerializerContext& Default()
    {
        static const TrackersSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::Trackers> Trackers;
    JsonTypeInfo<::Quorvel::App_Data::Tracker> Tracker;
    JsonTypeInfo<::Quorvel::App_Data::DefaultStatus> DefaultStatus;
};

} // namespace Quorvel::App_Data
