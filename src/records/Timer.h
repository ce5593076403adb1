#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// A time entry that is waiting to be booked, kept in the settings file so that a
// booking interrupted by the end of the program is retried at the next start.
struct Timer
{
    int Issue = 0;
    int UserID = 0;
    int Activity = 0;
    qint64 Seconds = 0;
    bool Submitted = true;

    static constexpr std::string_view JsonKindName = "Timer";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("Issue", &Timer::Issue),
            Field<Int32>("UserID", &Timer::UserID),
            Field<Int32>("Activity", &Timer::Activity),
            Field<Int64>("Seconds", &Timer::Seconds),
            Field<Boolean>("Submitted", &Timer::Submitted),
        };
    }
};

} // namespace Quorvel
