#pragma once

#include <QString>

namespace Quorvel {

// Raised with Redmine::ReadFailed: one of the client's reads brought nothing to raise its own
// event with (no whole reply, a reply past the limit, a refusal, or a reply that cannot be
// read as what was asked for).
struct ReadFailedEventArgs
{
    // The read that failed, named after its operation.
    enum class Read {
        Account,
        Projects,
        Issues,
        IssuesWatchers,
        IssuesAssigned,
        Issue,
        IssueDetails,
        IssueStatuses,
        Memberships,
        Trackers,
        IssuePriorities,
    };

    Read Failed = Read::Account;
    // A few words for the status bar: "Cannot reach the server" when no whole reply came,
    // "The server's answer is larger than 32 MB", or "The issue list could not be read: " and
    // why.
    QString Cause;
    // The whole finding, for the console.
    QString Detail;
};

} // namespace Quorvel
