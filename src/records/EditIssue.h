/*
 * Describes the body of the issue update as a single "issue" key, whose object is the shared
 * EIssue record.
 */
#pragma once

#include "records/EIssue.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The body of the issue update.
struct EditIssue
{
    std::shared_ptr<EIssue> issue;

    static constexpr std::string_view JsonKindName = "EditIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<EIssue>>("issue", &EditIssue::issue),
        };
    }
};

} // namespace Quorvel::App_Data
