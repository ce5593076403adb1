#pragma once

#include "records/JsonKind.h"

namespace Quorvel {

// A time entry that is waiting to be booked, kept in the settings file so that a
// booking interrupted by the end of the program is retried at the next start. The last
// three members are written only while they are set, so the settled record and the
// record of a new file read as they always did.
struct Timer
{
    int Issue = 0;
    int UserID = 0;
    int Activity = 0;
    qint64 Seconds = 0;
    bool Submitted = true;
    // The day the time was worked ("yyyy-MM-dd"), on which it is booked. Set only while the
    // entry is pending; an entry without it is booked on the day it is sent.
    QString SpentOn;
    // When the entry was first posted (UTC, ISO 8601), if that post may have reached the
    // server without its answer reaching us. Before the entry is posted again the server is
    // asked whether it already holds it. Set only while the entry is pending.
    QString SentAt;
    // The ids of the time entries that the server listed for this issue, user and day just
    // before that post went out. A matching entry the server lists later that is not among
    // them is the post's own. None when the server could not list them, and in files written
    // before the member existed.
    std::optional<QList<int>> EntriesBeforeSent;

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
            Field<TextWhenSet>("SpentOn", &Timer::SpentOn),
            Field<TextWhenSet>("SentAt", &Timer::SentAt),
            Field<ArrayWhenSet<Int32>>("EntriesBeforeSent", &Timer::EntriesBeforeSent),
        };
    }
};

} // namespace Quorvel
