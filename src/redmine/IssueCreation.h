#pragma once

#include "records/CreatedIssueReply.h"
#include "redmine/ApiResponse.h"
#include "redmine/HttpReply.h"

#include <QString>
#include <chrono>
#include <optional>

namespace Quorvel {

// What became of one post of a new issue, sorted by what pressing Create once more may do:
//   Created:      a 2xx reply that holds the created issue;
//   NotCreated:   the server refused it (422 with its reasons, any other 3xx or 4xx), or the
//                 request never left: sending it again cannot make a second issue;
//   MayBeCreated: no answer tells, yet the server may have made it (time-out, a connection
//                 that broke after the request went out, 5xx, a 2xx without the issue).
struct IssueCreation
{
    enum class Outcome { Created, NotCreated, MayBeCreated };

    Outcome Result = Outcome::NotCreated;
    // The call's result in the client's usual form; ErrorMessage is "" exactly when Created.
    ApiResponse<CreatedIssue> Response;
    // For MayBeCreated: why no answer tells, in words for the user.
    QString Cause;
    // When the post went out, by the steady clock, so that a later look at the server can tell
    // the issues made since then without reading the wall clock.
    std::chrono::steady_clock::time_point SentAt;

    // `response` is what the client decoded from `reply`.
    static IssueCreation FromReply(const HttpReply& reply, const ApiResponse<CreatedIssue>& response);
};

// The answer to "did that post make the issue after all?".
struct CreatedIssueSearch
{
    // False when the server could not be asked or its answer not read; Cause says why.
    bool Searched = false;
    QString Cause;
    // The issue the post made, when the server holds one.
    std::optional<int> IssueId;
};

} // namespace Quorvel
