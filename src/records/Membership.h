/*
 * Describes one project membership whose project, user and roles are separate nested records, each
 * read and written by its own member list.
 */
#pragma once

#include "records/JsonKind.h"
#include "records/MProject.h"
#include "records/MRole.h"
#include "records/MUser.h"

namespace Quorvel::App_Data {

// One member of a project. A group membership has no `user`.
struct Membership
{
    int id = 0;
    std::shared_ptr<MProject> project;
    // Stays a null pointer for a group membership, which has no user; JSON null also reads as no
    // record here.
    std::shared_ptr<MUser> user;
    // No list when the reply sends roles as null; a null element inside the array is kept as a
    // null pointer, because record elements can be without value.
    std::optional<QList<std::shared_ptr<MRole>>> roles;

    static constexpr std::string_view JsonKindName = "Membership";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Membership::id),
            Field<Object<MProject>>("project", &Membership::project),
            Field<Object<MUser>>("user", &Membership::user),
            Field<Array<Object<MRole>>>("roles", &Membership::roles),
        };
    }
};

} // namespace Quorvel::App_Data
