/*
 * Maps an issue's tracker object to its id and name, pairing each field with its JSON key and
 * kind.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The tracker of an issue.
struct ITracker
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "ITracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &ITracker::id),
            Field<Text>("name", &ITracker::name),
        };
    }
};

} // namespace Quorvel::App_Data
