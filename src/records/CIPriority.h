/*
 * Holds the priority of a created issue as an id and a name, decoded through the pairs that
 * JsonMembers lists.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The priority of a created issue.
struct CIPriority
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIPriority";
    // There are two entries, one per field, and each JSON key matches its member's name.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIPriority::id),
            Field<Text>("name", &CIPriority::name),
        };
    }
};

} // namespace Quorvel::App_Data
