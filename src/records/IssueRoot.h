/*
 * Declares the reply to the single-issue request: one `issue` member, read and written as a nested
 * object, where a JSON null leaves the pointer empty.
 */
#pragma once

#include "records/Issue.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The reply to the single-issue request.
struct IssueRoot
{
    std::shared_ptr<Issue> issue;

    static constexpr std::string_view JsonKindName = "IssueRoot";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<Issue>>("issue", &IssueRoot::issue),
        };
    }
};

} // namespace Quorvel::App_Data
