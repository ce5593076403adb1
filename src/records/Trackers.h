/*
 * Describes the trackers reply under App_Data: one "trackers" array of Tracker objects, held
 * optional so an absent array stays nullopt rather than an empty list.
 */
#pragma once

#include "records/JsonKind.h"
#include "records/Tracker.h"

namespace Quorvel::App_Data {

// The reply to the trackers request.
struct Trackers
{
    std::optional<QList<std::shared_ptr<Tracker>>> trackers;

    static constexpr std::string_view JsonKindName = "Trackers";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<Tracker>>>("trackers", &Trackers::trackers),
        };
    }
};

} // namespace Quorvel::App_Data
