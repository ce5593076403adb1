/*
 * Describes one tracker enabled in a project as an Int32 id and a Text name, read and written
 * through its member list.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// One tracker enabled in a project.
struct PTracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "PTracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &PTracker::id),
            Field<Text>("name", &PTracker::name),
        };
    }
};

} // namespace Quorvel
