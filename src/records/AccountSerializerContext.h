#pragma once

#include "records/Account.h"
#include "records/JsonContractSet.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the account request.
// Default() is created once, on first use, safely from any thread.
class AccountSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::Account, ::Quorvel::App_Data::User>
{
public:
    static const AccountSerializerContext& Default()
    {
        static const AccountSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::Account> Account;
    JsonTypeInfo<::Quorvel::App_Data::User> User;
};

} // namespace Quorvel::App_Data
