/*
 * Holds one page of the server's projects beside the paging numbers total_count, offset and limit.
 */
#pragma once

#include "records/JsonKind.h"
#include "records/Project.h"

namespace Quorvel {

// One page of the server's projects.
struct Projects
{
    // No list when the reply sends projects as null; an empty array gives an empty list.
    std::optional<QList<std::shared_ptr<Project>>> projects;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Projects";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<Project>>>("projects", &Projects::projects),
            Field<Int32>("total_count", &Projects::total_count),
            Field<Int32>("offset", &Projects::offset),
            Field<Int32>("limit", &Projects::limit),
        };
    }
};

} // namespace Quorvel
