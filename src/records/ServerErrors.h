#pragma once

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

} // namespace Quorvel::App_Data
