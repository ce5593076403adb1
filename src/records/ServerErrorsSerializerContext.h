#pragma once

#include "records/JsonContractSet.h"
#include "records/ServerErrors.h"

namespace Quorvel::App_Data {

// The contract set of a refusal's body.
// Default() is created once, on first use, safely from any thread.
class ServerErrorsSerializerContext : public JsonContractSet<::Quorvel::App_Data::ServerErrors>
{
public:
    static const ServerErrorsSerializerContext& Default()
    {
        static const ServerErrorsSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::ServerErrors> ServerErrors;
};

} // namespace Quorvel::App_Data
