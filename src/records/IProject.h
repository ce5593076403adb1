/*
 * Maps an issue's project object to its id and name, pairing each field with its JSON key and
 * kind.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The project of an issue.
struct IProject
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "IProject";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IProject::id),
            Field<Text>("name", &IProject::name),
        };
    }
};

} // namespace Quorvel::App_Data
