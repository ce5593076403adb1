#include "dialogs/NewDialog.h"

#include "dialogs/IssueItems.h"
#include "records/IssuePrioritiesReply.h"
#include "records/IssueStatusesReply.h"
#include "records/MembershipsReply.h"
#include "records/NewIssueBody.h"
#include "records/ProjectsReply.h"
#include "records/TrackersReply.h"
#include "redmine/Console.h"
#include "redmine/MembershipsEventArgs.h"
#include "redmine/ProjectMemberships.h"
#include "redmine/Redmine.h"
#include "redmine/RedmineView.h"
#include "ui_NewDialog.h"

#include <QSignalBlocker>
#include <QStringList>

namespace Quorvel {

NewDialog::NewDialog(const Quorvel::RedmineView& owner, QWidget* parent)
    : IssueDialog(owner, parent)
    , m_ui(std::make_unique<Ui::NewDialog>())
{
    m_ui->setupUi(this);
    BindIssueBoxes(m_ui->cbProject, m_ui->cbTracker, m_ui->cbStatus, m_ui->cbPriority, m_ui->cbAssignee);
    m_watcherChoice.Bind(m_ui->cbWatcher);
    m_estimatedHoursChoice.Bind(m_ui->cbEstimatedHours);

    // Ends with the dialog, and runs on its thread (see Event::Add).
    m_owner.Redmine().GetMembershipsLoaded.Add(
        this, [this](Quorvel::Redmine* sender, const Quorvel::MembershipsEventArgs& args) {
            SetMemberships(sender, args);
        });
    connect(m_ui->btnOk, &QPushButton::clicked, this, &NewDialog::OnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &NewDialog::OnCancelClick);
}

NewDialog::~NewDialog() = default;

void NewDialog::TakeSelections(IssueChoice& choice, std::function<void(const Item&)> taken)
{
    choice.TakeSelections(this, [taken = std::move(taken)](const Item& item) {
        Console::Line(QStringLiteral("Selected ID: %1, Name: %2").arg(item.Id).arg(item.ToString()));
        if (taken)
            taken(item);
    });
}

void NewDialog::OnFirstShown()
{
    // The project comes last: choosing it narrows the trackers to its own and asks for its
    // members, so the boxes it fills are bound by then. Selecting a tracker builds its
    // status list.
    const std::shared_ptr<Quorvel::Trackers> allTrackers = m_owner.Trackers();
    const QList<Item> trackers = allTrackers ? IssueItems::Of(allTrackers->trackers) : QList<Item>();
    m_trackerChoice.Replace(trackers);
    TakeSelections(m_trackerChoice, [this](const Item& tracker) { ShowStatusesFor(tracker.Id); });
    m_ui->cbTracker->setCurrentIndex(trackers.isEmpty() ? -1 : 0);

    QList<Item> hours { Item { -1, QStringLiteral("") } };
    hours.append(IssueItems::Numbers(0, 100));
    m_estimatedHoursChoice.Replace(hours);
    TakeSelections(m_estimatedHoursChoice);
    m_ui->cbEstimatedHours->setCurrentIndex(0);

    // The statuses came with the tracker; its first is already selected.
    TakeSelections(m_statusChoice);
    if (m_statusChoice.Model().rowCount() > 0)
        m_ui->cbStatus->setCurrentIndex(0);

    const std::shared_ptr<Quorvel::IssuePriorities> allPriorities = m_owner.IssuePriorities();
    const QList<Item> priorities
        = allPriorities ? IssueItems::Of(allPriorities->issue_priorities) : QList<Item>();
    m_priorityChoice.Replace(priorities);
    TakeSelections(m_priorityChoice);
    m_ui->cbPriority->setCurrentIndex(priorities.isEmpty() ? -1 : 0);

    // Members arrive with the memberships answer.
    TakeSelections(m_assigneeChoice);
    TakeSelections(m_watcherChoice);

    // Only projects that have a tracker to offer.
    const QList<Item> projects = IssueItems::ProjectsWithTrackers(m_owner.Projects());
    m_projectChoice.Replace(projects);
    TakeSelections(m_projectChoice, [this](const Item& project) { OnProjectChosen(project); });
    m_ui->cbProject->setCurrentIndex(projects.isEmpty() ? -1 : 0);

    m_ui->txtSubject->setText(QStringLiteral(""));
    m_ui->txtDescription->setPlainText(QStringLiteral(""));
    for (QComboBox* box : { m_ui->cbProject, m_ui->cbTracker, m_ui->cbStatus, m_ui->cbPriority,
             m_ui->cbAssignee, m_ui->cbWatcher, m_ui->cbEstimatedHours })
        box->setFixedWidth(250);
    m_ui->txtDescription->setMinimumHeight(60);
}

void NewDialog::OnProjectChosen(const Item& item)
{
    m_chosenProject = m_owner.FindProject(item.Id);
    // Kept from an earlier dialog, or asked for now; a fresh answer reaches the dialog through the
    // client's event as well, and is not taken twice.
    const int projectId = item.Id;
    m_owner.ProjectMemberships().Load(
        projectId, this, [this, projectId](std::shared_ptr<Quorvel::Memberships> kept) {
            if (kept && kept != m_memberships)
                SetMemberships(nullptr, Quorvel::MembershipsEventArgs { kept, projectId });
        });

    // Offer the project's trackers and preselect the one to send: the remembered tracker, with
    // its remembered status, if this project has it; otherwise the project's first tracker.
    if (m_chosenProject && m_chosenProject->trackers && !m_chosenProject->trackers->isEmpty()) {
        const QList<Item> trackers = IssueItems::Of(m_chosenProject->trackers);
        for (const Item& tracker : trackers)
            Console::Line(QStringLiteral("Tracker ID: %1, Name: %2").arg(tracker.Id).arg(tracker.Name));
        m_trackerChoice.Replace(trackers);
        const std::optional<int> rememberedId = m_trackerChoice.ChosenId();
        const int remembered = rememberedId ? m_trackerChoice.IndexOf(*rememberedId) : -1;
        if (remembered >= 0) {
            const QSignalBlocker blocker(m_ui->cbTracker);
            m_ui->cbTracker->setCurrentIndex(remembered);
        } else if (!trackers.isEmpty()) {
            m_ui->cbTracker->setCurrentIndex(0);
        }
    }
}

void NewDialog::ShowStatusesFor(int trackerId)
{
    std::shared_ptr<Quorvel::Tracker> tracker;
    if (const auto all = m_owner.Trackers(); all && all->trackers) {
        for (const auto& candidate : *all->trackers) {
            if (candidate && candidate->id == trackerId) {
                tracker = candidate;
                break;
            }
        }
    }
    if (!tracker) {
        // A project's tracker unknown to the main window's list: the status
        // list stays as it is.
        Console::Line(QStringLiteral("No tracker found or Trackers collection is null"));
        return;
    }

    // Statuses are matched by the default status's name, not its id.
    const QString defaultName = tracker->default_status ? tracker->default_status->name : QString();
    QList<Item> statuses;
    if (const auto all = m_owner.IssueStatuses(); all && all->issue_statuses) {
        for (const auto& status : *all->issue_statuses) {
            if (status && !defaultName.isNull() && !status->name.isNull() && status->name == defaultName)
                statuses.append(Item { status->id, status->name });
        }
    }
    m_statusChoice.Replace(statuses);
    if (!statuses.isEmpty()) {
        m_statusChoice.SetChosen(statuses.first());
        m_ui->cbStatus->setCurrentIndex(0);
    }
}

void NewDialog::SetMemberships(Quorvel::Redmine*, const Quorvel::MembershipsEventArgs& args)
{
    const std::optional<int> projectId = m_projectChoice.ChosenId();
    if (!projectId || args.ProjectId != *projectId)
        return;
    // An answer without a memberships record leaves the lists as they are.
    if (!args.Memberships)
        return;
    m_memberships = args.Memberships;

    const QList<Item> assignees = IssueItems::Users(*m_memberships);
    QList<Item> watchers { Item { -1, QStringLiteral("") } };
    watchers.append(assignees);

    // Another answer for the project may come while the dialog is open (a panel of the same
    // project asks too): the choices made that are still on the new lists stay. Anyone else
    // is not remembered, so without members the issue is created unassigned.
    const std::optional<int> assignee = m_assigneeChoice.ChosenId();
    const std::optional<int> watcher = m_watcherChoice.ChosenId();
    m_assigneeChoice.SetChosen(std::nullopt);
    m_watcherChoice.SetChosen(std::nullopt);
    m_assigneeChoice.Replace(assignees);
    const int keptAssignee = assignee ? m_assigneeChoice.IndexOf(*assignee) : -1;
    if (keptAssignee >= 0)
        m_ui->cbAssignee->setCurrentIndex(keptAssignee);
    else if (!assignees.isEmpty())
        m_ui->cbAssignee->setCurrentIndex(0);
    m_watcherChoice.Replace(watchers);
    const int keptWatcher = watcher ? m_watcherChoice.IndexOf(*watcher) : -1;
    m_ui->cbWatcher->setCurrentIndex(keptWatcher >= 0 ? keptWatcher : 0);
}

std::optional<bool> NewDialog::AskedPrivacy() const
{
    return m_ui->ckIsPrivate->checkState() == Qt::Checked;
}

void NewDialog::OnOkClick()
{
    QStringList missing;
    if (!m_projectChoice.Chosen())
        missing << QStringLiteral("project");
    if (!m_trackerChoice.Chosen())
        missing << QStringLiteral("tracker");
    if (!m_statusChoice.Chosen())
        missing << QStringLiteral("status");
    if (!m_priorityChoice.Chosen())
        missing << QStringLiteral("priority");
    if (!missing.isEmpty()) {
        // The server would refuse the issue anyway; say what is needed and let
        // the user choose it (the lists may still be on their way).
        m_ui->lblMissing->setText(
            QStringLiteral("Please choose a %1 first.").arg(missing.join(QStringLiteral(", "))));
        m_ui->lblMissing->setVisible(true);
        return;
    }

    auto issue = std::make_shared<Quorvel::NewIssueFields>();
    issue->watcher_user_ids = QList<int>();
    issue->project_id = *m_projectChoice.ChosenId();
    issue->tracker_id = *m_trackerChoice.ChosenId();
    issue->status_id = *m_statusChoice.ChosenId();
    issue->priority_id = *m_priorityChoice.ChosenId();
    issue->assigned_to_id = m_assigneeChoice.ChosenId();
    issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    if (const std::optional<int> hours = m_estimatedHoursChoice.ChosenId(); hours && *hours != -1)
        issue->estimated_hours = *hours;
    else
        issue->estimated_hours = std::nullopt;
    if (const std::optional<int> watcher = m_watcherChoice.ChosenId(); watcher && *watcher != -1)
        issue->watcher_user_ids->append(*watcher);
    issue->is_private = m_ui->ckIsPrivate->checkState() == Qt::Checked;

    m_result = std::make_shared<Quorvel::NewIssue>();
    m_result->issue = issue;
    accept();
}

} // namespace Quorvel
