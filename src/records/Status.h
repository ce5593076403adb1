#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The status of an issue.
struct Status
{
    int id = 0;
    QString name;
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "Status";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Status::id),
            Field<Text>("name", &Status::name),
            Field<Boolean>("is_closed", &Status::is_closed),
        };
    }
};

} // namespace Quorvel::App_Data
