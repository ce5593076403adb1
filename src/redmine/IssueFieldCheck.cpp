/*
 * Builds the comparable fields of a created or read-back issue, and lists as sentences for the
 * user each field the server stored otherwise than asked. FieldsOf copies tracker, status,
 * priority, assignee and privacy from either issue record through ChoiceOf. Differences then
 * compares asked against stored one field at a time, in a fixed order, and skips any field left
 * out on either side.
 */
#include "redmine/IssueFieldCheck.h"

#include "records/CreatedIssueReply.h"
#include "records/IssueReplies.h"

namespace Quorvel {

namespace {

template <class Reference>
std::optional<IssueFieldCheck::Choice> ChoiceOf(const std::shared_ptr<Reference>& reference)
{
    if (!reference)
        return std::nullopt;
    // The name is trimmed so that one made only of blanks falls back to the "#id" form in NameOf.
    return IssueFieldCheck::Choice { reference->id, reference->name.trimmed() };
}

template <class Issue> IssueFieldCheck::Fields FieldsOf(const Issue& issue)
{
    IssueFieldCheck::Fields fields;
    fields.Tracker = ChoiceOf(issue.tracker);
    fields.Status = ChoiceOf(issue.status);
    fields.Priority = ChoiceOf(issue.priority);
    // Redmine leaves the member out for an issue nobody is assigned to.
    fields.Assignee = ChoiceOf(issue.assigned_to);
    fields.IsPrivate = issue.is_private;
    return fields;
}

QString NameOf(const IssueFieldCheck::Choice& choice)
{
    return choice.Name.isEmpty() ? QStringLiteral("#%1").arg(choice.Id) : choice.Name;
}

QString AssigneeOf(const std::optional<IssueFieldCheck::Choice>& choice)
{
    return choice ? NameOf(*choice) : QStringLiteral("nobody");
}

} // namespace

IssueFieldCheck::Fields IssueFieldCheck::Of(const CreatedIssueDetails& issue)
{
    return FieldsOf(issue);
}

IssueFieldCheck::Fields IssueFieldCheck::Of(const IssueHistory& issue)
{
    return FieldsOf(issue);
}

QStringList IssueFieldCheck::Differences(
    const QString& action, int issueId, const Fields& asked, const Fields& stored)
{
    const QString head = QStringLiteral("Redmine %1 #%2").arg(action).arg(issueId);
    QStringList told;
    const auto compare
        = [&](const QString& what, const std::optional<Choice>& wanted, const std::optional<Choice>& got) {
              // Zero is no choice; a reply without the field says nothing about it.
              if (!wanted || wanted->Id == 0 || !got || got->Id == wanted->Id)
                  return;
              told.append(
                  QStringLiteral("%1 with the %2 %3, not %4").arg(head, what, NameOf(*got), NameOf(*wanted)));
          };
    compare(QStringLiteral("tracker"), asked.Tracker, stored.Tracker);
    compare(QStringLiteral("status"), asked.Status, stored.Status);
    compare(QStringLiteral("priority"), asked.Priority, stored.Priority);
    // Fields built by Of always set the outer Assignee, even around an empty inner value, so an
    // issue without an assignee reads as nobody. Only a Fields built by hand can leave the field
    // out.
    if (asked.Assignee && stored.Assignee) {
        const std::optional<Choice>& wanted = *asked.Assignee;
        const std::optional<Choice>& got = *stored.Assignee;
        // Example: asked {5, "Ann"} for issue 7 but the server stored none, which gives "Redmine
        // created #7 assigned to nobody, not Ann".
        if (wanted.has_value() != got.has_value() || (wanted && got && wanted->Id != got->Id))
            told.append(
                QStringLiteral("%1 assigned to %2, not %3")
                    .arg(head, AssigneeOf(got), wanted ? NameOf(*wanted) : QStringLiteral("unassigned")));
    }
    // Asking for private and getting public is put down to the role's rights. The other way round
    // is only reported.
    if (asked.IsPrivate && stored.IsPrivate && *asked.IsPrivate != *stored.IsPrivate)
        told.append(*asked.IsPrivate
                ? QStringLiteral("%1 as public: your role may not make issues private").arg(head)
                : QStringLiteral("%1 as private, not public").arg(head));
    return told;
}

} // namespace Quorvel
