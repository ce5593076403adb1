#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// How a reply points at another server object: an issue's project, tracker, priority
// or assignee, a project's parent, trackers, activities and modules, a member's user
// and roles, a time entry's project, user and activity. Every one of them carries the
// same two members under the same rules, so one record serves them all; a reference
// whose id may be null is a record of its own (IssueUser).
struct NamedReference
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "NamedReference";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &NamedReference::id),
            Field<Text>("name", &NamedReference::name),
        };
    }
};

} // namespace Quorvel
