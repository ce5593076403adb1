#pragma once

// What the dialogs read of the main window, for tests of a dialog alone: the lists the test
// stores, settings, a version and a client of its own, which has no server until the test
// gives it one (so its requests fail quietly). No window and no threads of the window's.

#include "records/SettingsFile.h"
#include "redmine/ProjectMemberships.h"
#include "redmine/Redmine.h"
#include "redmine/RedmineOwner.h"
#include "redmine/RedmineView.h"

#include <functional>
#include <mutex>

class TestRedmineView : public Quorvel::RedmineView, public Quorvel::RedmineOwner
{
public:
    TestRedmineView() { m_client.SetOwner(this); }
    ~TestRedmineView() override { m_client.StopEvents(); }

    std::shared_ptr<Quorvel::Projects> Projects() const override { return Locked(m_projects); }
    std::shared_ptr<Quorvel::Trackers> Trackers() const override { return Locked(m_trackers); }
    std::shared_ptr<Quorvel::IssueStatuses> IssueStatuses() const override { return Locked(m_issueStatuses); }
    std::shared_ptr<Quorvel::IssuePriorities> IssuePriorities() const override
    {
        return Locked(m_issuePriorities);
    }
    Quorvel::Redmine& Redmine() const override { return m_client; }
    Quorvel::ProjectMemberships& ProjectMemberships() const override { return m_memberships; }
    Quorvel::Settings SettingsSnapshot() const override
    {
        std::lock_guard lock(m_mutex);
        return m_settings.Clone();
    }
    QString Version() const override { return QStringLiteral("1.02"); }

    Quorvel::RedmineAccess CurrentAccess() const override
    {
        std::lock_guard lock(m_mutex);
        return { m_settings.RedmineUrl, m_settings.ApiKey };
    }

    void StoreProjects(std::shared_ptr<Quorvel::Projects> projects)
    {
        Store(m_projects, std::move(projects));
    }
    void StoreTrackers(std::shared_ptr<Quorvel::Trackers> trackers)
    {
        Store(m_trackers, std::move(trackers));
    }
    void StoreIssueStatuses(std::shared_ptr<Quorvel::IssueStatuses> statuses)
    {
        Store(m_issueStatuses, std::move(statuses));
    }
    void StoreIssuePriorities(std::shared_ptr<Quorvel::IssuePriorities> priorities)
    {
        Store(m_issuePriorities, std::move(priorities));
    }
    void ChangeSettings(const std::function<void(Quorvel::Settings&)>& change)
    {
        std::lock_guard lock(m_mutex);
        change(m_settings);
    }

private:
    template <class T> std::shared_ptr<T> Locked(const std::shared_ptr<T>& list) const
    {
        std::lock_guard lock(m_mutex);
        return list;
    }
    template <class T> void Store(std::shared_ptr<T>& list, std::shared_ptr<T> value)
    {
        std::lock_guard lock(m_mutex);
        list = std::move(value);
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<Quorvel::Projects> m_projects;
    std::shared_ptr<Quorvel::Trackers> m_trackers;
    std::shared_ptr<Quorvel::IssueStatuses> m_issueStatuses;
    std::shared_ptr<Quorvel::IssuePriorities> m_issuePriorities;
    Quorvel::Settings m_settings;
    // Last, so it goes first: its calls still under way read the settings above.
    mutable Quorvel::Redmine m_client;
    mutable Quorvel::ProjectMemberships m_memberships { m_client };
};
