/*
 * Builds combo-box entries from server records. Missing lists and null records are skipped, and
 * order is kept.
 */
#include "dialogs/IssueItems.h"

namespace Quorvel {

QList<Item> IssueItems::ProjectsWithTrackers(const std::shared_ptr<Quorvel::Projects>& projects)
{
    QList<Item> items;
    if (!projects || !projects->projects)
        return items;
    for (const auto& project : *projects->projects) {
        // A project whose tracker list is absent or empty is left out.
        if (project && project->trackers && !project->trackers->isEmpty())
            items.append(Item { project->id, project->name });
    }
    return items;
}

QList<Item> IssueItems::Users(const Quorvel::Memberships& memberships)
{
    QList<Item> items;
    if (!memberships.memberships)
        return items;
    for (const auto& membership : *memberships.memberships) {
        // A membership without a user, such as a group, is left out.
        if (membership && membership->user)
            items.append(Item { membership->user->id, membership->user->name });
    }
    return items;
}

QList<Item> IssueItems::Numbers(int first, int last, int step)
{
    QList<Item> items;
    // Last is included: Numbers(0, 100, 10) gives 0, 10, … 100, eleven entries. Numbers(0, 100)
    // gives 101 entries.
    for (int value = first; value <= last; value += step)
        items.append(Item { value, QString::number(value) });
    return items;
}

} // namespace Quorvel
