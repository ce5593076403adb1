#pragma once

#include "records/IssueStatuses.h"
#include "records/JsonContractSet.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the statuses request.
// Default() is created once, on first use, safely from any thread.
class IssueStatusesSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::IssueStatuses, ::Quorvel::App_Data::IssueStatus>
{
public:
    static const IssueStatusesSerializerContext& Default()
    {
        static const IssueStatusesSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::IssueStatuses> IssueStatuses;
    JsonTypeInfo<::Quorvel::App_Data::IssueStatus> IssueStatus;
};

} // namespace Quorvel::App_Data
