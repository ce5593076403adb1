/*
 * Declares one page of an issue list: the issues plus the total, offset and limit. Each of these
 * three is read as a 32-bit integer, so a fractional or out-of-range value fails the whole read.
 */
#pragma once

#include "records/Issue.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One page of an issue list.
struct Issues
{
    std::optional<QList<std::shared_ptr<Issue>>> issues;
    int total_count = 0;
    int offset = 0;
    int limit = 0;

    static constexpr std::string_view JsonKindName = "Issues";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<Issue>>>("issues", &Issues::issues),
            Field<Int32>("total_count", &Issues::total_count),
            Field<Int32>("offset", &Issues::offset),
            Field<Int32>("limit", &Issues::limit),
        };
    }
};

} // namespace Quorvel::App_Data
