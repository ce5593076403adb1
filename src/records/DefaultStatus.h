#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The status that a new issue of a tracker starts in.
struct DefaultStatus
{
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "DefaultStatus";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &DefaultStatus::id),
            Field<Text>("name", &DefaultStatus::name),
        };
    }
};

} // namespace Quorvel::App_Data
