#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace Quorvel {
struct CreatedIssueDetails;
struct IssueHistory;

// The fields of an issue that a role or a workflow may set otherwise than the user chose,
// without refusing the request: what was asked beside what the server stored, and the words
// that name each difference.
struct IssueFieldCheck
{
    struct Choice
    {
        int Id = 0;
        QString Name;
    };

    // A field left out is not compared.
    struct Fields
    {
        std::optional<Choice> Tracker;
        std::optional<Choice> Status;
        std::optional<Choice> Priority;
        // Set: compared, and none inside means nobody.
        std::optional<std::optional<Choice>> Assignee;
        std::optional<bool> IsPrivate;
    };

    static Fields Of(const CreatedIssueDetails& issue);
    static Fields Of(const IssueHistory& issue);

    // One sentence per field that the server holds otherwise than asked, in the order of the
    // dialogs' boxes; `action` is what Redmine did ("created", "saved").
    static QStringList Differences(
        const QString& action, int issueId, const Fields& asked, const Fields& stored);
};

} // namespace Quorvel
