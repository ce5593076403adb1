/*
 * Sorts one issue post into Created, NotCreated or MayBeCreated. It is Created only when nothing
 * failed in decoding and the reply holds an issue with an id above zero. Otherwise the decoded
 * error is kept, or one is made up if there was none.
 */
#include "redmine/IssueCreation.h"

#include "redmine/HttpStatus.h"

namespace Quorvel {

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

    // An unanswered write, or a 2xx that lacks the issue, leaves doubt. Any other reply, such as a
    // 4xx refusal, keeps the default NotCreated.
    if (const std::optional<QString> cause = reply.UnansweredWriteCause()) {
        creation.Result = Outcome::MayBeCreated;
        creation.Cause = *cause;
    } else if (reply.Received() && HttpStatus::IsSuccess(reply.StatusCode)) {
        creation.Result = Outcome::MayBeCreated;
        creation.Cause = QStringLiteral("The server answered %1 without the created issue")
                             .arg(HttpStatus::Text(reply.StatusCode));
    }
    return creation;
}

} // namespace Quorvel
