#pragma once

#include "records/JsonKind.h"
#include "records/User.h"

namespace Quorvel::App_Data {

// One page of users. No request reads it; it completes the combined reading configuration.
struct Users
{
    std::optional<QList<std::shared_ptr<User>>> users;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Users";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<User>>>("users", &Users::users),
            Field<Int32>("total_count", &Users::total_count),
            Field<Int32>("offset", &Users::offset),
            Field<Int32>("limit", &Users::limit),
        };
    }
};

} // namespace Quorvel::App_Data
