/*
 * Describes the user of a membership as an Int32 id and a Text name, read and written through its
 * member list.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The member user of a membership.
struct MUser
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MUser";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MUser::id),
            Field<Text>("name", &MUser::name),
        };
    }
};

} // namespace Quorvel::App_Data
