/*
 * Describes one time-entry activity of a project as an Int32 id and a Text name, read and written
 * through its member list.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// One time-entry activity of a project.
struct PTimeEntryActivity
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "PTimeEntryActivity";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &PTimeEntryActivity::id),
            Field<Text>("name", &PTimeEntryActivity::name),
        };
    }
};

} // namespace Quorvel
