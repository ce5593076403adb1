#include "redmine/IssueCreation.h"

#include "redmine/HttpStatus.h"

namespace Quorvel {

namespace {

QString StatusText(int statusCode)
{
    return QString::number(statusCode) + QLatin1Char(' ') + HttpStatus::Name(statusCode);
}

} // namespace

IssueCreation IssueCreation::FromReply(const HttpReply& reply, const ApiResponse<CreatedIssue>& response)
{
    IssueCreation creation;
    creation.Response = response;
    const bool holdsIssue = response.Data && response.Data->issue && response.Data->issue->id > 0;
    if (response.ErrorMessage.isEmpty() && holdsIssue) {
        creation.Result = Outcome::Created;
        return creation;
    }
    // Whatever made the client see a failure, the caller must not take this for a success.
    if (creation.Response.ErrorMessage.isEmpty())
        creation.Response
            = { nullptr, 500, QStringLiteral("Exception occurred: the reply is not the created issue") };

    switch (reply.Failure) {
    case HttpReply::FailureKind::Other:
        return creation;
    case HttpReply::FailureKind::Timeout:
        creation.Result = Outcome::MayBeCreated;
        creation.Cause = QStringLiteral("The server did not answer in time");
        return creation;
    case HttpReply::FailureKind::TooLarge:
        // The server answered, with something that is no created issue of its.
        creation.Result = Outcome::MayBeCreated;
        creation.Cause = reply.ErrorMessage;
        return creation;
    case HttpReply::FailureKind::Network:
        if (!reply.MayHaveArrived)
            return creation;
        creation.Result = Outcome::MayBeCreated;
        creation.Cause = QStringLiteral("The connection broke before the server's answer arrived");
        return creation;
    case HttpReply::FailureKind::None:
        break;
    }

    const int status = reply.StatusCode;
    if (HttpStatus::IsSuccess(status)) {
        creation.Result = Outcome::MayBeCreated;
        creation.Cause
            = QStringLiteral("The server answered %1 without the created issue").arg(StatusText(status));
    } else if (status >= 500) {
        // A proxy's 502 or a server that failed half-way: the issue may be stored all the same.
        creation.Result = Outcome::MayBeCreated;
        creation.Cause = QStringLiteral("The server answered %1").arg(StatusText(status));
    }
    return creation;
}

} // namespace Quorvel
