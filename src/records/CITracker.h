/*
 * Holds the tracker of a created issue, as an id and a name decoded from the new-issue reply.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The tracker of a created issue.
struct CITracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CITracker";
    // There are two entries, id and name, each naming the member it fills.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CITracker::id),
            Field<Text>("name", &CITracker::name),
        };
    }
};

} // namespace Quorvel::App_Data
