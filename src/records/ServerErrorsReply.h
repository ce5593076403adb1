#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The body of a refusal (422 and the like): Redmine's own reasons, one sentence each, such
// as "Activity cannot be blank".
struct ServerErrors
{
    std::optional<QList<QString>> errors;

    static constexpr std::string_view JsonKindName = "ServerErrors";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Text>>("errors", &ServerErrors::errors),
        };
    }
};

// The contract set of a refusal's body.
class ServerErrorsSerializerContext : public JsonContractSet<::Quorvel::App_Data::ServerErrors>
{
public:
    static const ServerErrorsSerializerContext& Default()
    {
        static const ServerErrorsSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::ServerErrors> ServerErrors;
};

} // namespace Quorvel::App_Data
