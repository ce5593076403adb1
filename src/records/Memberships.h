/*
 * Holds one page of a project's memberships beside the paging numbers total_count, offset and
 * limit.
 */
#pragma once

#include "records/JsonKind.h"
#include "records/Membership.h"

namespace Quorvel::App_Data {

// One page of a project's memberships.
struct Memberships
{
    // No list when the reply sends memberships as null; an empty array gives an empty list, not no
    // list.
    std::optional<QList<std::shared_ptr<Membership>>> memberships;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Memberships";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<Membership>>>("memberships", &Memberships::memberships),
            Field<Int32>("total_count", &Memberships::total_count),
            Field<Int32>("offset", &Memberships::offset),
            Field<Int32>("limit", &Memberships::limit),
        };
    }
};

} // namespace Quorvel::App_Data
