/*
 * Declares the memberships reply in the Quorvel namespace, where a membership's project, user and
 * roles all use the shared NamedReference record instead of one record each. MembershipContract
 * groups the three kinds. JsonContractSet's compile-time check accepts that group because
 * Membership nests only NamedReference and Memberships nests only Membership. Callers reach the
 * reader through MembershipContract::Default().Memberships.
 */
#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/NamedReference.h"

namespace Quorvel {

// One member of a project. A group membership has no `user`.
struct Membership
{
    int id = 0;
    std::shared_ptr<NamedReference> project;
    // Stays a null pointer for a group membership; Write still emits user, as null, because it
    // leaves no member out.
    std::shared_ptr<NamedReference> user;
    std::optional<QList<std::shared_ptr<NamedReference>>> roles;

    static constexpr std::string_view JsonKindName = "Membership";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Membership::id),
            Field<Object<NamedReference>>("project", &Membership::project),
            Field<Object<NamedReference>>("user", &Membership::user),
            Field<Array<Object<NamedReference>>>("roles", &Membership::roles),
        };
    }
};

// One page of a project's memberships.
struct Memberships
{
    std::optional<QList<std::shared_ptr<Membership>>> memberships;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Memberships";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<Membership>>>("memberships", &Memberships::memberships),
            Field<Int32>("total_count", &Memberships::total_count),
            Field<Int32>("offset", &Memberships::offset),
            Field<Int32>("limit", &Memberships::limit),
        };
    }
};

// The contract set of the reply to the memberships request.
class MembershipContract
    : public JsonContractSet<::Quorvel::Memberships, ::Quorvel::Membership, ::Quorvel::NamedReference>
{
public:
    // A function-local static is built on the first call only, C++ makes that initialisation
    // thread-safe, and the returned reference stays valid until program exit.
    static const MembershipContract& Default()
    {
        static const MembershipContract instance;
        return instance;
    }

    // Contracts hold no state, so these members are plain handles; TypeInfo<R>() returns its own
    // static instance of the same type instead of these.
    JsonTypeInfo<::Quorvel::Memberships> Memberships;
    JsonTypeInfo<::Quorvel::Membership> Membership;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
};

} // namespace Quorvel
