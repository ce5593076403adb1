/*
 * Maps one priority from the priorities reply to its id, name and two flags, pairing each field
 * with its JSON key and kind; both flags start as false.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One issue priority.
struct IssuePriority
{
    int id = 0;
    QString name;
    bool is_default = false;
    bool active = false;

    static constexpr std::string_view JsonKindName = "IssuePriority";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssuePriority::id),
            Field<Text>("name", &IssuePriority::name),
            Field<Boolean>("is_default", &IssuePriority::is_default),
            Field<Boolean>("active", &IssuePriority::active),
        };
    }
};

} // namespace Quorvel::App_Data
