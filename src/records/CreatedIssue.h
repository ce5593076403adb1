/*
 * Wraps the reply to a new-issue post, whose top-level object holds the stored issue under the key
 * issue.
 */
#pragma once

#include "records/CIssue.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The server's reply to a new-issue post.
struct CreatedIssue
{
    // This is null by default. It holds the CIssue that the reply carries.
    std::shared_ptr<CIssue> issue;

    static constexpr std::string_view JsonKindName = "CreatedIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<CIssue>>("issue", &CreatedIssue::issue),
        };
    }
};

} // namespace Quorvel::App_Data
