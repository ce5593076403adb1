/*
 * Holds the id and display name of an issue's assignee, read from JSON through the key-to-member
 * pairs that JsonMembers returns.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The assignee of an issue.
struct AssignedTo
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "AssignedTo";
    // Both keys are plain values: id as Int32 and name as text. Neither is wrapped in Nullable.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &AssignedTo::id),
            Field<Text>("name", &AssignedTo::name),
        };
    }
};

} // namespace Quorvel::App_Data
