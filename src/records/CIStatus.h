/*
 * Holds the status of a created issue. Besides the id and name, it carries whether that status
 * counts as closed.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The status of a created issue.
struct CIStatus
{
    int id = 0;
    QString name;
    // This is read from the is_closed key as a boolean, and it is false by default.
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "CIStatus";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIStatus::id),
            Field<Text>("name", &CIStatus::name),
            Field<Boolean>("is_closed", &CIStatus::is_closed),
        };
    }
};

} // namespace Quorvel::App_Data
