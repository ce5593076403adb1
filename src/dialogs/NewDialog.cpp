#include "dialogs/NewDialog.h"

#include "records/IssuePriorites.h"
#include "records/IssueStatuses.h"
#include "records/Memberships.h"
#include "records/NewIssue.h"
#include "records/Projects.h"
#include "records/Trackers.h"
#include "redmine/Console.h"
#include "redmine/MembershipsEventArgs.h"
#include "redmine/Redmine.h"
#include "redmine/ThreadHandOver.h"
#include "shell/MainWindow.h"
#include "ui_NewDialog.h"

#include <QMetaObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QThread>

namespace Quorvel {

namespace {

// New entries replace the old ones and the box is left without selection,
// without running its selection handler: choosing is the caller's step.
void ReplaceItems(QComboBox* box, ComboBoxViewModel& model, const QList<Item>& items)
{
    const QSignalBlocker blocker(box);
    model.SetItems(items);
    box->setCurrentIndex(-1);
}

QString NameOrEmpty(const QString& name)
{
    return name.isNull() ? QStringLiteral("") : name;
}

QString TrimmedOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text.trimmed();
}

} // namespace

NewDialog::NewDialog(MainWindow& owner)
    : QDialog(&owner)
    , m_ui(std::make_unique<Ui::NewDialog>())
    , Owner(owner)
{
    m_ui->setupUi(this);
    m_ui->cbProject->setModel(&m_projects);
    m_ui->cbTracker->setModel(&m_trackers);
    m_ui->cbStatus->setModel(&m_statuses);
    m_ui->cbPriority->setModel(&m_priorities);
    m_ui->cbAssignee->setModel(&m_assignees);
    m_ui->cbWatcher->setModel(&m_watchers);
    m_ui->cbEstimatedHours->setModel(&m_estimatedHours);
    for (QComboBox* box : { m_ui->cbProject, m_ui->cbTracker, m_ui->cbStatus, m_ui->cbPriority,
             m_ui->cbAssignee, m_ui->cbWatcher, m_ui->cbEstimatedHours })
        box->setCurrentIndex(-1);

    {
        // The handler ends with the dialog; an answer raised on a worker thread
        // goes to the dialog's thread and finds it only if it is still there.
        Owner.Redmine().GetMembershipsLoaded.add(this,
            [dialog = QPointer<NewDialog>(this)](
                App_Data::Redmine* sender, const App_Data::MembershipsEventArgs& args) {
                if (QThread::currentThread() == qApp->thread()) {
                    if (dialog)
                        dialog->SetMemberships(sender, args);
                    return;
                }
                App_Data::ThreadHandOver::PostToUiThread(
                    dialog, [dialog, sender, args] { dialog->SetMemberships(sender, args); });
            });
    }
    connect(m_ui->btnOk, &QPushButton::clicked, this, &NewDialog::OnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &NewDialog::OnCancelClick);
}

NewDialog::~NewDialog() = default;

void NewDialog::showEvent(QShowEvent* event)
{
    if (!m_loaded) {
        m_loaded = true;
        OnWindowLoaded();
    }
    QDialog::showEvent(event);
}

void NewDialog::OnWindowLoaded()
{
    // 1. Every tracker; selecting the first builds its status list.
    QList<Item> trackers;
    if (const auto all = Owner.Trackers.load(); all && all->trackers) {
        for (const auto& tracker : *all->trackers) {
            if (tracker)
                trackers.append(Item { tracker->id, NameOrEmpty(tracker->name) });
        }
    }
    ReplaceItems(m_ui->cbTracker, m_trackers, trackers);
    connect(m_ui->cbTracker, &QComboBox::currentIndexChanged, this, &NewDialog::cbTracker_SelectionChanged);
    m_ui->cbTracker->setCurrentIndex(trackers.isEmpty() ? -1 : 0);

    // 2. No estimate, then 0 to 100 hours.
    QList<Item> hours { Item { -1, QStringLiteral("") } };
    for (int value = 0; value <= 100; ++value)
        hours.append(Item { value, QString::number(value) });
    ReplaceItems(m_ui->cbEstimatedHours, m_estimatedHours, hours);
    connect(m_ui->cbEstimatedHours, &QComboBox::currentIndexChanged, this,
        &NewDialog::cbEstimatedHours_SelectionChanged);
    m_ui->cbEstimatedHours->setCurrentIndex(0);

    // 3. The statuses came with the tracker; its first is already selected.
    connect(m_ui->cbStatus, &QComboBox::currentIndexChanged, this, &NewDialog::cbStatus_SelectionChanged);
    if (m_statuses.rowCount() > 0)
        m_ui->cbStatus->setCurrentIndex(0);

    // 4. Priorities.
    QList<Item> priorities;
    if (const auto all = Owner.IssuePriorites.load(); all && all->issue_priorities) {
        for (const auto& priority : *all->issue_priorities) {
            if (priority)
                priorities.append(Item { priority->id, NameOrEmpty(priority->name) });
        }
    }
    ReplaceItems(m_ui->cbPriority, m_priorities, priorities);
    connect(m_ui->cbPriority, &QComboBox::currentIndexChanged, this, &NewDialog::cbPriority_SelectionChanged);
    m_ui->cbPriority->setCurrentIndex(priorities.isEmpty() ? -1 : 0);

    // 5. Members arrive with the memberships answer.
    connect(m_ui->cbAssignee, &QComboBox::currentIndexChanged, this, &NewDialog::cbAssignee_SelectionChanged);
    connect(m_ui->cbWatcher, &QComboBox::currentIndexChanged, this, &NewDialog::cbWatcher_SelectionChanged);

    // 6. Projects that have a tracker to offer; selecting the first asks for
    // its members.
    QList<Item> projects;
    if (const auto all = Owner.Projects.load(); all && all->projects) {
        for (const auto& project : *all->projects) {
            if (project && project->trackers && !project->trackers->isEmpty())
                projects.append(Item { project->id, project->name });
        }
    }
    ReplaceItems(m_ui->cbProject, m_projects, projects);
    connect(m_ui->cbProject, &QComboBox::currentIndexChanged, this, &NewDialog::cbProject_SelectionChanged);
    m_ui->cbProject->setCurrentIndex(projects.isEmpty() ? -1 : 0);

    // 7.
    m_ui->txtSubject->setText(QStringLiteral(""));
    m_ui->txtDescription->setPlainText(QStringLiteral(""));
    for (QComboBox* box : { m_ui->cbProject, m_ui->cbTracker, m_ui->cbStatus, m_ui->cbPriority,
             m_ui->cbAssignee, m_ui->cbWatcher, m_ui->cbEstimatedHours })
        box->setFixedWidth(250);
    m_ui->txtDescription->setMinimumHeight(60);
}

std::optional<Item> NewDialog::Selected(QComboBox* box, const ComboBoxViewModel& model, int index) const
{
    if (index < 0 || index >= model.rowCount() || box->currentIndex() != index)
        return std::nullopt;
    const Item item = model.Items().at(index);
    Console::Line(QStringLiteral("Selected ID: %1, Name: %2").arg(item.Id).arg(item.ToString()));
    return item;
}

void NewDialog::cbProject_SelectionChanged(int index)
{
    const std::optional<Item> item = Selected(m_ui->cbProject, m_projects, index);
    if (!item)
        return;
    SelectedProject = item;

    Project = nullptr;
    if (const auto all = Owner.Projects.load(); all && all->projects) {
        for (const auto& project : *all->projects) {
            if (project && project->id == item->Id) {
                Project = project;
                break;
            }
        }
    }
    Owner.Redmine().GetMemberships(item->Id);

    // The tracker box shows this project's trackers and, selected among them, the tracker that
    // will be sent: the remembered one (with the status chosen for it) when the project offers
    // it, else the project's first.
    if (Project && Project->trackers && !Project->trackers->isEmpty()) {
        QList<Item> trackers;
        for (const auto& tracker : *Project->trackers) {
            if (!tracker)
                continue;
            trackers.append(Item { tracker->id, tracker->name });
            Console::Line(QStringLiteral("Tracker ID: %1, Name: %2").arg(tracker->id).arg(tracker->name));
        }
        ReplaceItems(m_ui->cbTracker, m_trackers, trackers);
        const int remembered = SelectedTracker ? m_trackers.GetItemIndexById(SelectedTracker->Id) : -1;
        if (remembered >= 0) {
            const QSignalBlocker blocker(m_ui->cbTracker);
            m_ui->cbTracker->setCurrentIndex(remembered);
        } else if (!trackers.isEmpty()) {
            m_ui->cbTracker->setCurrentIndex(0);
        }
    }
}

void NewDialog::cbTracker_SelectionChanged(int index)
{
    const std::optional<Item> item = Selected(m_ui->cbTracker, m_trackers, index);
    if (!item)
        return;
    SelectedTracker = item;
    ShowStatusesFor(item->Id);
}

void NewDialog::ShowStatusesFor(int trackerId)
{
    std::shared_ptr<App_Data::Tracker> tracker;
    if (const auto all = Owner.Trackers.load(); all && all->trackers) {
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
    if (const auto all = Owner.IssueStatuses.load(); all && all->issue_statuses) {
        for (const auto& status : *all->issue_statuses) {
            if (status && !defaultName.isNull() && !status->name.isNull() && status->name == defaultName)
                statuses.append(Item { status->id, status->name });
        }
    }
    ReplaceItems(m_ui->cbStatus, m_statuses, statuses);
    if (!statuses.isEmpty()) {
        SelectedStatus = statuses.first();
        m_ui->cbStatus->setCurrentIndex(0);
    }
}

void NewDialog::cbStatus_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbStatus, m_statuses, index))
        SelectedStatus = item;
}

void NewDialog::cbPriority_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbPriority, m_priorities, index))
        SelectedPriority = item;
}

void NewDialog::cbAssignee_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbAssignee, m_assignees, index))
        SelectedAssignee = item;
}

void NewDialog::cbWatcher_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbWatcher, m_watchers, index))
        SelectedWatcher = item;
}

void NewDialog::cbEstimatedHours_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbEstimatedHours, m_estimatedHours, index))
        SelectedEstimatedHours = item;
}

void NewDialog::SetMemberships(App_Data::Redmine*, const App_Data::MembershipsEventArgs& args)
{
    if (!SelectedProject || args.ProjectId != SelectedProject->Id)
        return;
    // "No membership found or Memberships collection is null": nothing to offer.
    if (!args.Memberships)
        return;
    Memberships = args.Memberships;

    QList<Item> assignees;
    if (Memberships->memberships) {
        for (const auto& membership : *Memberships->memberships) {
            // Groups are members without a user; they are not offered.
            if (membership && membership->user)
                assignees.append(Item { membership->user->id, membership->user->name });
        }
    }
    QList<Item> watchers { Item { -1, QStringLiteral("") } };
    watchers.append(assignees);

    // Another answer for the project may come while the dialog is open (a panel of the same
    // project asks too): the choices made that are still on the new lists stay. Anyone else
    // is not remembered, so without members the issue is created unassigned.
    const std::optional<Item> assignee = SelectedAssignee;
    const std::optional<Item> watcher = SelectedWatcher;
    SelectedAssignee.reset();
    SelectedWatcher.reset();
    ReplaceItems(m_ui->cbAssignee, m_assignees, assignees);
    const int keptAssignee = assignee ? m_assignees.GetItemIndexById(assignee->Id) : -1;
    if (keptAssignee >= 0)
        m_ui->cbAssignee->setCurrentIndex(keptAssignee);
    else if (!assignees.isEmpty())
        m_ui->cbAssignee->setCurrentIndex(0);
    ReplaceItems(m_ui->cbWatcher, m_watchers, watchers);
    const int keptWatcher = watcher ? m_watchers.GetItemIndexById(watcher->Id) : -1;
    m_ui->cbWatcher->setCurrentIndex(keptWatcher >= 0 ? keptWatcher : 0);
}

void NewDialog::OnOkClick()
{
    QStringList missing;
    if (!SelectedProject)
        missing << QStringLiteral("project");
    if (!SelectedTracker)
        missing << QStringLiteral("tracker");
    if (!SelectedStatus)
        missing << QStringLiteral("status");
    if (!SelectedPriority)
        missing << QStringLiteral("priority");
    if (!missing.isEmpty()) {
        // The server would refuse the issue anyway; say what is needed and let
        // the user choose it (the lists may still be on their way).
        m_ui->lblMissing->setText(
            QStringLiteral("Please choose a %1 first.").arg(missing.join(QStringLiteral(", "))));
        m_ui->lblMissing->setVisible(true);
        return;
    }

    auto issue = std::make_shared<App_Data::NIssue>();
    issue->watcher_user_ids = QList<int>();
    issue->project_id = SelectedProject->Id;
    issue->tracker_id = SelectedTracker->Id;
    issue->status_id = SelectedStatus->Id;
    issue->priority_id = SelectedPriority->Id;
    if (SelectedAssignee)
        issue->assigned_to_id = SelectedAssignee->Id;
    else
        issue->assigned_to_id = std::nullopt;
    issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    if (SelectedEstimatedHours && SelectedEstimatedHours->Id != -1)
        issue->estimated_hours = SelectedEstimatedHours->Id;
    else
        issue->estimated_hours = std::nullopt;
    if (SelectedWatcher && SelectedWatcher->Id != -1)
        issue->watcher_user_ids->append(SelectedWatcher->Id);
    issue->is_private = m_ui->ckIsPrivate->checkState() == Qt::Checked;

    m_result = std::make_shared<App_Data::NewIssue>();
    m_result->issue = issue;
    accept();
}

void NewDialog::OnCancelClick()
{
    reject();
}

} // namespace Quorvel
