#pragma once

#include "records/MembershipsReply.h"

#include <QObject>
#include <functional>
#include <memory>

namespace Quorvel {

class Redmine;

// The memberships of each project (the people an issue may be assigned to), asked of the server
// the first time an issue dialog needs them and kept for the dialogs that follow. Only the
// dialogs read them, so the start of the program asks for none.
class ProjectMemberships
{
public:
    using Taken = std::function<void(std::shared_ptr<Quorvel::Memberships>)>;

    // Keeps whatever memberships `client` loads, whoever asked for them.
    explicit ProjectMemberships(Quorvel::Redmine& client);
    ~ProjectMemberships();
    ProjectMemberships(const ProjectMemberships&) = delete;
    ProjectMemberships& operator=(const ProjectMemberships&) = delete;

    // The project's memberships last loaded, or null while none have come. Any thread.
    std::shared_ptr<Quorvel::Memberships> Kept(int projectId) const;

    // Hands the project's memberships to `taken`: at once when they are kept, else once their
    // request has ended (null when it failed, and the next call asks again). A request on its way
    // is joined, not sent again. `taken` runs on the UI thread, and not at all once `receiver`
    // is gone. UI thread only.
    void Load(int projectId, const QObject* receiver, Taken taken);

private:
    struct Waiter;
    struct State;

    Quorvel::Redmine& m_client;
    std::shared_ptr<State> m_state;
};

} // namespace Quorvel
