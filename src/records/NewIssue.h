/*
 * Wraps the issue to create under its single member issue, the shape of the new-issue post body.
 */
#pragma once

#include "records/JsonKind.h"
#include "records/NIssue.h"

namespace Quorvel::App_Data {

// The body of the new-issue post.
struct NewIssue
{
    std::shared_ptr<NIssue> issue;

    static constexpr std::string_view JsonKindName = "NewIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<NIssue>>("issue", &NewIssue::issue),
        };
    }
};

} // namespace Quorvel::App_Data
