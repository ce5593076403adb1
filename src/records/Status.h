#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// The status an issue is in, as a listed, a single, a created issue and an issue read
// back with its history name it. The statuses an issue may move to (AllowedStatus)
// and the server's list of statuses (IssueStatus) read otherwise and stay apart.
struct Status
{
    int id = 0;
    QString name;
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "Status";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Status::id),
            Field<Text>("name", &Status::name),
            Field<Boolean>("is_closed", &Status::is_closed),
        };
    }
};

} // namespace Quorvel
