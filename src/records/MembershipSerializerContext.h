#pragma once

#include "records/JsonContractSet.h"
#include "records/Memberships.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the memberships request.
// Default() is created once, on first use, safely from any thread.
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
