/*
 * Holds the assignee of an issue as the new-issue reply reports it: an id and a name, both read as
 * non-nullable values.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The assignee of a created issue.
struct CIAssignedTo
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIAssignedTo";
    // JsonKindName gives this shape a name of its own, apart from AssignedTo, although the two
    // have the same fields.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIAssignedTo::id),
            Field<Text>("name", &CIAssignedTo::name),
        };
    }
};

} // namespace Quorvel::App_Data
