/*
 * Declares the statuses reply: one optional list of status records, where a JSON null or a missing
 * member leaves the optional empty rather than holding an empty list.
 */
#pragma once

#include "records/IssueStatus.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The reply to the statuses request.
struct IssueStatuses
{
    std::optional<QList<std::shared_ptr<IssueStatus>>> issue_statuses;

    static constexpr std::string_view JsonKindName = "IssueStatuses";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<IssueStatus>>>("issue_statuses", &IssueStatuses::issue_statuses),
        };
    }
};

} // namespace Quorvel::App_Data
