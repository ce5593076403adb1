/*
 * Sorts the reply to a time-entry post into Booked, Refused or Kept, and fills the client's usual
 * response alongside. FromReply checks in order: a 201 whose reply was not received counts as
 * booked, other unreceived replies are kept, a success whose body holds a created entry with a
 * positive id (or any 201) is booked, refusal statuses are refused with the server's reasons, and
 * the rest are kept. KeptReason supplies the words for the user whenever time is kept.
 */
#include "redmine/TimeEntryBooking.h"

#include "records/NewTimeEntryReply.h"
#include "redmine/HttpStatus.h"
#include "redmine/Redmine.h"

#include <QStringList>

namespace Quorvel {

namespace {

// Transport failures are named first; only a reply with no failure falls through to the status
// checks.
QString KeptReason(const HttpReply& reply)
{
    switch (reply.Failure) {
    case HttpReply::FailureKind::Timeout:
        return QStringLiteral("The server did not answer in time");
    case HttpReply::FailureKind::Network:
        // Qt names the failure of a write it may not send again "Unknown error".
        if (reply.MayHaveArrived)
            return QStringLiteral("The connection broke before the server's answer arrived");
        return QStringLiteral("The server could not be reached: ") + reply.ErrorMessage;
    case HttpReply::FailureKind::Other:
        return QStringLiteral("The request could not be made: ") + reply.ErrorMessage;
    case HttpReply::FailureKind::TooLarge:
        return reply.ErrorMessage;
    case HttpReply::FailureKind::None:
        break;
    }
    const int status = reply.StatusCode;
    // For a 3xx, the Location header is shown, or "no address" when the server sent none.
    if (status >= 300 && status <= 399) {
        const QString target = QString::fromUtf8(reply.Location);
        return QStringLiteral("The server answered %1 and points to %2; check the server address in Settings")
            .arg(HttpStatus::Text(status), target.isEmpty() ? QStringLiteral("no address") : target);
    }
    if (status == 401)
        return QStringLiteral("The server did not accept the API key (%1)").arg(HttpStatus::Text(status));
    // A received success reaches here only when its body was not the created entry, such as a
    // login page.
    if (HttpStatus::IsSuccess(status))
        return QStringLiteral("The server answered %1 without the booked time entry")
            .arg(HttpStatus::Text(status));
    return QStringLiteral("The server answered %1").arg(HttpStatus::Text(status));
}

} // namespace

bool TimeEntryBooking::IsRefusal(int statusCode)
{
    return statusCode == 400 || statusCode == 403 || statusCode == 404 || statusCode == 422;
}

TimeEntryBooking TimeEntryBooking::NotSent()
{
    TimeEntryBooking booking;
    // Nothing was posted, so MayHaveArrived is false and the empty message marks it as booked.
    booking.Result = Outcome::Booked;
    booking.Response = { nullptr, 200, QStringLiteral("") };
    booking.MayHaveArrived = false;
    return booking;
}

TimeEntryBooking TimeEntryBooking::FromReply(const HttpReply& reply)
{
    TimeEntryBooking booking;
    booking.MayHaveArrived = reply.MayHaveArrived;
    const int status = reply.StatusCode;
    // 201 Created is Redmine's answer to a booked entry, whatever became of the rest of the
    // reply: reporting anything else would have the entry booked again.
    if (status == 201 && !reply.Received()) {
        booking.Result = Outcome::Booked;
        booking.Response = { nullptr, status, QStringLiteral("") };
        return booking;
    }
    if (!reply.Received()) {
        // Result keeps its default, Kept.
        booking.Reason = KeptReason(reply);
        booking.Response = { nullptr, 500, QStringLiteral("Exception occurred: ") + reply.ErrorMessage };
        return booking;
    }

    std::shared_ptr<NewTimeEntryResponse> created;
    // Only a success body is read as an entry; an error body is never taken for one.
    if (HttpStatus::IsSuccess(status)) {
        const auto read = NewTimeEntryResponseContract::Default().NewTimeEntryResponse.Read(reply.Body);
        // A body of JSON null reads well and holds no record: no created entry either.
        if (read.Ok() && read.Record && read.Record->time_entry && read.Record->time_entry->id > 0)
            created = read.Record;
    }
    // A received 201 is booked even when its body failed to read; then the response carries no
    // record.
    if (created || status == 201) {
        booking.Result = Outcome::Booked;
        booking.Response = { created, status, QStringLiteral("") };
        return booking;
    }

    if (IsRefusal(status)) {
        booking.Result = Outcome::Refused;
        // For example, a 422 with two reasons gives "first; second", while no reasons give the
        // fallback with the status text.
        booking.Reason = Redmine::ServerReasons(reply.Body).join(QStringLiteral("; "));
        if (booking.Reason.isEmpty())
            booking.Reason = QStringLiteral("The server refused it (%1)").arg(HttpStatus::Text(status));
    } else {
        booking.Reason = KeptReason(reply);
    }
    // A success status without the entry is reported as 500, so ErrorMessage is non-empty for
    // every outcome but Booked.
    booking.Response = { nullptr, HttpStatus::IsSuccess(status) ? 500 : status,
        HttpStatus::IsSuccess(status)
            ? QStringLiteral("Exception occurred: the reply is not the created time entry")
            : QStringLiteral("Request failed with status code: ") + HttpStatus::Name(status) };
    return booking;
}

} // namespace Quorvel
