/*
 * Holds the author of an issue as read from JSON. Unlike the assignee, its id is declared
 * nullable.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The author of an issue.
struct Author
{
    // This is optional because its entry below is Nullable<Int32>, so the member can hold no id at
    // all.
    std::optional<int> id;
    QString name;

    static constexpr std::string_view JsonKindName = "Author";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &Author::id),
            Field<Text>("name", &Author::name),
        };
    }
};

} // namespace Quorvel::App_Data
