/*
 * Describes one role of a member as an Int32 id and a Text name, read and written through its
 * member list.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One role of a member.
struct MRole
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MRole";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MRole::id),
            Field<Text>("name", &MRole::name),
        };
    }
};

} // namespace Quorvel::App_Data
