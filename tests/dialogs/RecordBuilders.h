/*
 * One-line builders for the shared-pointer records the dialog tests feed in: projects with their
 * trackers, trackers with a default status, and lists of statuses, priorities and memberships.
 * Each builder makes a fresh record, fills only the fields it is given, and wraps list inputs in
 * the matching container record, so a test can state its whole fixture inline.
 */
#pragma once

// Records for the dialog tests, each built in one line.

#include "records/IssuePrioritiesReply.h"
#include "records/IssueStatusesReply.h"
#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"
#include "records/TrackersReply.h"

#include <QList>
#include <QString>
#include <memory>

namespace DialogTest {

using namespace Quorvel;

inline std::shared_ptr<Quorvel::Project> MakeProject(
    int id, const QString& name, const QList<std::pair<int, QString>>& trackers)
{
    auto project = std::make_shared<Quorvel::Project>();
    project->id = id;
    project->name = name;
    // Assigning an empty list first gives the field a value, so the `->append` calls below have a
    // list to work on and an empty tracker input still yields an empty list rather than an unset
    // field.
    project->trackers = QList<std::shared_ptr<NamedReference>>();
    for (const auto& [trackerId, trackerName] : trackers) {
        auto tracker = std::make_shared<NamedReference>();
        tracker->id = trackerId;
        tracker->name = trackerName;
        project->trackers->append(tracker);
    }
    return project;
}

// The caller's list is assigned as it stands; the projects keep their order and an empty list
// gives a record with no projects.
inline std::shared_ptr<Quorvel::Projects> MakeProjects(const QList<std::shared_ptr<Quorvel::Project>>& list)
{
    auto projects = std::make_shared<Quorvel::Projects>();
    projects->projects = list;
    return projects;
}

inline std::shared_ptr<Tracker> MakeTracker(
    int id, const QString& name, int defaultStatusId, const QString& defaultStatusName)
{
    auto tracker = std::make_shared<Tracker>();
    tracker->id = id;
    tracker->name = name;
    // The default status is always created, so every tracker built here has one, even when its id
    // is 0 or its name is empty.
    tracker->default_status = std::make_shared<NamedReference>();
    tracker->default_status->id = defaultStatusId;
    tracker->default_status->name = defaultStatusName;
    return tracker;
}

inline std::shared_ptr<Quorvel::Trackers> MakeTrackers(const QList<std::shared_ptr<Tracker>>& list)
{
    auto trackers = std::make_shared<Quorvel::Trackers>();
    trackers->trackers = list;
    return trackers;
}

inline std::shared_ptr<Quorvel::IssueStatuses> MakeStatuses(const QList<std::pair<int, QString>>& list)
{
    auto statuses = std::make_shared<Quorvel::IssueStatuses>();
    // As with the project trackers, the list is given a value before appending, so an empty input
    // still yields an empty status list.
    statuses->issue_statuses = QList<std::shared_ptr<IssueStatus>>();
    for (const auto& [id, name] : list) {
        auto status = std::make_shared<IssueStatus>();
        status->id = id;
        status->name = name;
        statuses->issue_statuses->append(status);
    }
    return statuses;
}

inline std::shared_ptr<Quorvel::IssuePriorities> MakePriorities(const QList<std::pair<int, QString>>& list)
{
    auto priorities = std::make_shared<Quorvel::IssuePriorities>();
    // Same pattern as the statuses: an empty input gives an empty but present priority list.
    priorities->issue_priorities = QList<std::shared_ptr<IssuePriority>>();
    for (const auto& [id, name] : list) {
        auto priority = std::make_shared<IssuePriority>();
        priority->id = id;
        priority->name = name;
        priorities->issue_priorities->append(priority);
    }
    return priorities;
}

// Members given as (user id, name); a user id of 0 stands for a group
// membership, which has no user.
inline std::shared_ptr<Quorvel::Memberships> MakeMemberships(const QList<std::pair<int, QString>>& members)
{
    auto memberships = std::make_shared<Quorvel::Memberships>();
    memberships->memberships = QList<std::shared_ptr<Membership>>();
    for (const auto& [userId, name] : members) {
        auto membership = std::make_shared<Membership>();
        // For a 0 id the user is left unset rather than given id 0, so the record matches a group
        // membership; a pair (0, "Team") adds a membership with no user and its name is dropped.
        if (userId != 0) {
            membership->user = std::make_shared<NamedReference>();
            membership->user->id = userId;
            membership->user->name = name;
        }
        memberships->memberships->append(membership);
    }
    return memberships;
}

} // namespace DialogTest
