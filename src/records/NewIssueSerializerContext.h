#pragma once

#include "records/JsonContractSet.h"
#include "records/NewIssue.h"

namespace Quorvel::App_Data {

// The contract set of the body of the new-issue post (written through its NewIssue contract).
// Default() is created once, on first use, safely from any thread.
class NewIssueSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::NewIssue, ::Quorvel::App_Data::NIssue>
{
public:
    static const NewIssueSerializerContext& Default()
    {
        static const NewIssueSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::NewIssue> NewIssue;
    JsonTypeInfo<::Quorvel::App_Data::NIssue> NIssue;
};

} // namespace Quorvel::App_Data
