#pragma once

#include "records/JsonContractSet.h"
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

// The member user of a membership.
struct MUser
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MUser";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MUser::id),
            Field<Text>("name", &MUser::name),
        };
    }
};

// One role of a member.
struct MRole
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "MRole";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &MRole::id),
            Field<Text>("name", &MRole::name),
        };
    }
};

// One member of a project. A group membership has no `user`.
struct Membership
{
    int id = 0;
    std::shared_ptr<MProject> project;
    std::shared_ptr<MUser> user;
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
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<Membership>>>("memberships", &Memberships::memberships),
            Field<Int32>("total_count", &Memberships::total_count),
            Field<Int32>("offset", &Memberships::offset),
            Field<Int32>("limit", &Memberships::limit),
        };
    }
};

// The contract set of the reply to the memberships request.
class MembershipSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::Memberships, ::Quorvel::App_Data::Membership,
          ::Quorvel::App_Data::MProject, ::Quorvel::App_Data::MUser, ::Quorvel::App_Data::MRole>
{
public:
    static const MembershipSerializerContext& Default()
    {
        static const MembershipSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::Memberships> Memberships;
    JsonTypeInfo<::Quorvel::App_Data::Membership> Membership;
    JsonTypeInfo<::Quorvel::App_Data::MProject> MProject;
    JsonTypeInfo<::Quorvel::App_Data::MUser> MUser;
    JsonTypeInfo<::Quorvel::App_Data::MRole> MRole;
};

} // namespace Quorvel::App_Data
