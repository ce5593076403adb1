/*
 * Holds the project that a created issue belongs to, as an id and a name read from the new-issue
 * reply.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The project of a created issue.
struct CIProject
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIProject";
    // Each entry binds a JSON key to a pointer-to-member, so renaming a member means changing its
    // entry too.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIProject::id),
            Field<Text>("name", &CIProject::name),
        };
    }
};

} // namespace Quorvel::App_Data
