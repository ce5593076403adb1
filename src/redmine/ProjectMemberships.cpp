#include "redmine/ProjectMemberships.h"

#include "redmine/MembershipsEventArgs.h"
#include "redmine/Redmine.h"

#include <QFuture>
#include <QPointer>
#include <map>
#include <mutex>
#include <vector>

namespace Quorvel {

struct ProjectMemberships::Waiter
{
    QPointer<const QObject> receiver;
    Taken taken;
};

// Shared with the client's handler and the requests on their way, which may end after this
// object is gone.
struct ProjectMemberships::State
{
    mutable std::mutex mutex;
    std::map<int, std::shared_ptr<Quorvel::Memberships>> kept;
    // UI thread only: the dialogs waiting for a request on its way, by project.
    std::map<int, std::vector<Waiter>> waiting;
};

ProjectMemberships::ProjectMemberships(Quorvel::Redmine& client)
    : m_client(client)
    , m_state(std::make_shared<State>())
{
    m_client.GetMembershipsLoaded.Add(
        [state = std::weak_ptr<State>(m_state)](Quorvel::Redmine*, const MembershipsEventArgs& args) {
            const auto alive = state.lock();
            if (!alive || !args.Memberships)
                return;
            std::lock_guard lock(alive->mutex);
            alive->kept[args.ProjectId] = args.Memberships;
        });
}

ProjectMemberships::~ProjectMemberships() = default;

std::shared_ptr<Quorvel::Memberships> ProjectMemberships::Kept(int projectId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->kept.find(projectId);
    return found == m_state->kept.end() ? nullptr : found->second;
}

void ProjectMemberships::Load(int projectId, const QObject* receiver, Taken taken)
{
    if (const auto kept = Kept(projectId)) {
        taken(kept);
        return;
    }
    std::vector<Waiter>& waiters = m_state->waiting[projectId];
    waiters.push_back({ QPointer<const QObject>(receiver), std::move(taken) });
    if (waiters.size() > 1)
        return;
    // Started on the UI thread, the request's future finishes there, after its answer has been
    // kept by the handler above.
    m_client.GetMemberships(projectId).then([state = m_state, projectId] {
        const auto found = state->waiting.find(projectId);
        if (found == state->waiting.end())
            return;
        const std::vector<Waiter> waiters = std::move(found->second);
        state->waiting.erase(found);
        std::shared_ptr<Quorvel::Memberships> kept;
        {
            std::lock_guard lock(state->mutex);
            const auto keptFound = state->kept.find(projectId);
            if (keptFound != state->kept.end())
                kept = keptFound->second;
        }
        for (const Waiter& waiter : waiters)
            if (waiter.receiver)
                waiter.taken(kept);
    });
}

} // namespace Quorvel
