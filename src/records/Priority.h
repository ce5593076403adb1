/*
 * Describes an issue's priority as an Int32 id and a Text name, read and written by the generic
 * contract through its member list.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The priority of an issue.
struct Priority
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "Priority";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Priority::id),
            Field<Text>("name", &Priority::name),
        };
    }
};

} // namespace Quorvel::App_Data
