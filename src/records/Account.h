#pragma once

#include "records/JsonKind.h"
#include "records/User.h"

namespace Quorvel::App_Data {

// The reply to the account request: the user that the API key belongs to.
struct Account
{
    std::shared_ptr<User> user;

    static constexpr std::string_view JsonKindName = "Account";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<User>>("user", &Account::user),
        };
    }
};

} // namespace Quorvel::App_Data
