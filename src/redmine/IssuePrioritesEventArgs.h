/*
 * Event arguments that hand one shared priorities record to each subscriber of the event.
 */
#pragma once

#include "records/IssuePrioritiesReply.h"

#include <memory>

namespace Quorvel::App_Data {

// Raised with Redmine::GetIssuePrioritesLoaded.
struct IssuePrioritesEventArgs
{
    std::shared_ptr<::Quorvel::App_Data::IssuePriorites> IssuePriorites;
};

} // namespace Quorvel::App_Data
