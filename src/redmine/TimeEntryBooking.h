#pragma once

#include "records/NewTimeEntryReply.h"
#include "redmine/ApiResponse.h"
#include "redmine/HttpReply.h"

#include <QString>

namespace Quorvel {

// What became of one post of a time entry, sorted into the three outcomes a booking acts on:
//   Booked:  201, or any 2xx whose body is the created time entry;
//   Refused: 400, 403, 404, 422 — the server looked at the entry and will never take it;
//   Kept:    everything else (no connection, time-out, 3xx, 401, 407, 408, 429, 5xx, other
//            4xx, and a 2xx whose body is not the created entry, such as a login page):
//            the time is kept to be booked later.
struct TimeEntryBooking
{
    enum class Outcome { Booked, Refused, Kept };

    Outcome Result = Outcome::Kept;
    // The call's result in the client's usual form; ErrorMessage is "" exactly when Booked.
    ApiResponse<NewTimeEntryResponse> Response;
    // Why it was not booked, in words for the user: the server's own reasons for a refusal,
    // the cause for a kept entry (for a redirect, the address the server points to).
    QString Reason;
    // False only when the post certainly never reached the server.
    bool MayHaveArrived = true;

    static TimeEntryBooking FromReply(const HttpReply& reply);
    // A duration too short to be sent counts as booked.
    static TimeEntryBooking NotSent();
    // Refusal statuses, as listed above.
    static bool IsRefusal(int statusCode);
};

} // namespace Quorvel
