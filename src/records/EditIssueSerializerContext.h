#pragma once

#include "records/EditIssue.h"
#include "records/JsonContractSet.h"

namespace Quorvel::App_Data {

// The contract set of the body of the issue update (written through its EditIssue contract).
// Default() is created once, on first use, safely from any thread.
class EditIssueSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::EditIssue, ::Quorvel::App_Data::EIssue>
{
public:
    static const EditIssueSerializerContext& Default()
    {
        static const EditIssueSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::EditIssue> EditIssue;
    JsonTypeInfo<::Quorvel::App_Data::EIssue> EIssue;
};

} // namespace Quorvel::App_Data
