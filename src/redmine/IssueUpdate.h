#pragma once

#include "records/IssueReplies.h"
#include "redmine/ApiResponse.h"
#include "redmine/HttpReply.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace Quorvel {

// What became of one update of an issue, sorted by what pressing Update once more may do:
//   Updated:      a 2xx reply;
//   NotUpdated:   the server refused it (422 with its reasons, any other 3xx or 4xx), or the
//                 request never left: sending it again cannot write its note twice;
//   MayBeUpdated: no answer tells, yet the server may have saved it (time-out, a connection
//                 that broke after the request went out, 5xx).
struct IssueUpdate
{
    enum class Outcome { Updated, NotUpdated, MayBeUpdated };

    Outcome Result = Outcome::NotUpdated;
    // The call's result in the client's usual form; ErrorMessage is "" exactly when Updated.
    ApiResponse<QString> Response;
    // For MayBeUpdated: why no answer tells, in words for the user.
    QString Cause;
    // When the update went out, by the steady clock; the server's clock places it later.
    std::chrono::steady_clock::time_point SentAt;

    // `response` is what the client decoded from `reply`.
    static IssueUpdate FromReply(const HttpReply& reply, const ApiResponse<QString>& response);
};

// An issue as the server holds it now, with its history.
struct IssueReadBack
{
    // False when the server could not be asked or its answer not read; Cause says why.
    bool Read = false;
    QString Cause;
    std::shared_ptr<IssueHistory> Issue;
    // The instant asked about, on the server's clock (less a margin for its whole seconds);
    // invalid when the answer carried no Date.
    QDateTime Since;

    // The entry that holds `note`, when it is the newest entry of user `userId` (0: of anyone)
    // and was made since `Since`. Line breaks and outer white space do not count.
    std::optional<int> JournalWithNote(int userId, const QString& note) const;
};

} // namespace Quorvel
