#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The project of a membership.
struct MembershipProject
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MembershipProject";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MembershipProject::id),
            Field<Text>("name", &MembershipProject::name),
        };
    }
};

// The member user of a membership.
struct MemberUser
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MemberUser";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MemberUser::id),
            Field<Text>("name", &MemberUser::name),
        };
    }
};

// One role of a member.
struct MemberRole
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MemberRole";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MemberRole::id),
            Field<Text>("name", &MemberRole::name),
        };
    }
};

// One member of a project. A group membership has no `user`.
struct Membership
{
    int id = 0;
    std::shared_ptr<MembershipProject> project;
    std::shared_ptr<MemberUser> user;
    std::optional<QList<std::shared_ptr<MemberRole>>> roles;

    static constexpr std::string_view JsonKindName = "Membership";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Membership::id),
            Field<Object<MembershipProject>>("project", &Membership::project),
            Field<Object<MemberUser>>("user", &Membership::user),
            Field<Array<Object<MemberRole>>>("roles", &Membership::roles),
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
class MembershipContract : public JsonContractSet<::Quorvel::Memberships, ::Quorvel::Membership,
                               ::Quorvel::MembershipProject, ::Quorvel::MemberUser, ::Quorvel::MemberRole>
{
public:
    static const MembershipContract& Default()
    {
        static const MembershipContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Memberships> Memberships;
    JsonTypeInfo<::Quorvel::Membership> Membership;
    JsonTypeInfo<::Quorvel::MembershipProject> MembershipProject;
    JsonTypeInfo<::Quorvel::MemberUser> MemberUser;
    JsonTypeInfo<::Quorvel::MemberRole> MemberRole;
};

} // namespace Quorvel
