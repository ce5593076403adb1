#pragma once

#include "records/IssuePriorites.h"
#include "records/JsonContractSet.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the priorities request.
// Default() is created once, on first use, safely from any thread.
class IssuePrioritesSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::IssuePriorites, ::Quorvel::App_Data::IssuePriority>
{
public:
    static const IssuePrioritesSerializerContext& Default()
    {
        static const IssuePrioritesSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::IssuePriorites> IssuePriorites;
    JsonTypeInfo<::Quorvel::App_Data::IssuePriority> IssuePriority;
};

} // namespace Quorvel::App_Data
