#pragma once

#include "records/JsonContractSet.h"
#include "records/Users.h"

namespace Quorvel::App_Data {

// The contract set of a page of users (no request reads one).
// Default() is created once, on first use, safely from any thread.
class UsersSerializerContext : public JsonContractSet<::Quorvel::App_Data::Users, ::Quorvel::App_Data::User>
{
public:
    static const UsersSerializerContext& Default()
    {
        static const UsersSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::Users> Users;
    JsonTypeInfo<::Quorvel::App_Data::User> User;
};

} // namespace Quorvel::App_Data
