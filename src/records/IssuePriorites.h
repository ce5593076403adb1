#pragma once

#include "records/IssuePriority.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The reply to the priorities request (the class name keeps its historical spelling).
struct IssuePriorites
{
    std::optional<QList<std::shared_ptr<IssuePriority>>> issue_priorities;

    static constexpr std::string_view JsonKindName = "IssuePriorites";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<IssuePriority>>>("issue_priorities", &IssuePriorites::issue_priorities),
        };
    }
};

} // namespace Quorvel::App_Data
