/*
 * Describes a project's parent as an id and a name; a project whose parent is JSON null holds a
 * null pointer instead.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// The parent project of a project.
struct PParent
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "PParent";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &PParent::id),
            Field<Text>("name", &PParent::name),
        };
    }
};

} // namespace Quorvel
