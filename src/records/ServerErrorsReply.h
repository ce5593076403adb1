#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The body of a refusal (422 and the like): Redmine's own reasons, one sentence each, such
// as "Activity cannot be blank".
struct ServerErrors
{
    std::optional<QList<QString>> errors;

    static constexpr std::string_view JsonKindName = "ServerErrors";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Text>>("errors", &ServerErrors::errors),
        };
    }
};

// The contract set of a refusal's body.
class ServerErrorsContract : public JsonContractSet<::Quorvel::ServerErrors>
{
public:
    static const ServerErrorsContract& Default()
    {
        static const ServerErrorsContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::ServerErrors> ServerErrors;
};

} // namespace Quorvel
