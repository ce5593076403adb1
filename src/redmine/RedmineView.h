#pragma once

#include "records/IssuePrioritiesReply.h"
#include "records/IssueStatusesReply.h"
#include "records/ProjectsReply.h"
#include "records/SettingsFile.h"
#include "records/TrackersReply.h"

#include <QString>
#include <memory>

namespace Quorvel {

class ProjectMemberships;
class Redmine;

// What the dialogs read from whoever opens them (the main window): the lists last
// loaded from the server, the client, the settings as they stand and the program's
// version. Keeps the dialogs free of the window; tests hand them a small fake.
class RedmineView
{
public:
    virtual ~RedmineView() = default;

    // Each list is replaced whole when a new reply arrives; null until the first one.
    // Callable from any thread.
    virtual std::shared_ptr<Quorvel::Projects> Projects() const = 0;
    virtual std::shared_ptr<Quorvel::Trackers> Trackers() const = 0;
    virtual std::shared_ptr<Quorvel::IssueStatuses> IssueStatuses() const = 0;
    virtual std::shared_ptr<Quorvel::IssuePriorities> IssuePriorities() const = 0;

    virtual Quorvel::Redmine& Redmine() const = 0;
    // Each project's memberships, asked for when a dialog first needs them.
    virtual Quorvel::ProjectMemberships& ProjectMemberships() const = 0;
    // An independent copy of the live settings.
    virtual Quorvel::Settings SettingsSnapshot() const = 0;
    virtual QString Version() const = 0;

    // The loaded project with this id, or null when the list lacks it (or has not come yet).
    std::shared_ptr<Quorvel::Project> FindProject(int id) const
    {
        const std::shared_ptr<Quorvel::Projects> all = Projects();
        if (!all || !all->projects)
            return nullptr;
        for (const auto& project : *all->projects) {
            if (project && project->id == id)
                return project;
        }
        return nullptr;
    }
};

} // namespace Quorvel
