/*
 * Describes a membership's project as an Int32 id and a Text name, read and written by the generic
 * JSON contract through JsonMembers.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The project of a membership.
struct MProject
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MProject";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MProject::id),
            Field<Text>("name", &MProject::name),
        };
    }
};

} // namespace Quorvel::App_Data
