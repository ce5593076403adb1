#include "dialogs/EditDialog.h"

#include "records/EditIssue.h"
#include "records/Issue.h"
#include "records/IssuePriorites.h"
#include "records/IssueStatuses.h"
#include "records/Memberships.h"
#include "records/Projects.h"
#include "records/Trackers.h"
#include "shell/IssuePanel.h"
#include "shell/MainWindow.h"
#include "ui_EditDialog.h"

#include <QSignalBlocker>

namespace Quorvel {

namespace {

QString TrimmedOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text.trimmed();
}

// The id and name of one of the issue's references, or nothing when the
// issue has none.
template <class Reference> std::optional<Item> ItemOf(const std::shared_ptr<Reference>& reference)
{
    if (!reference)
        return std::nullopt;
    return Item { reference->id, reference->name };
}

// A reference of the panel's issue takes the remembered choice: changed in
// place when the issue has one, created when it had none.
template <class Reference>
void WriteReference(std::shared_ptr<Reference>& reference, const std::optional<Item>& choice)
{
    if (!choice)
        return;
    if (!reference)
        reference = std::make_shared<Reference>();
    reference->id = choice->Id;
    reference->name = choice->Name;
}

} // namespace

EditDialog::EditDialog(MainWindow& owner, App_Data::IssuePanel& panel)
    : QDialog(&owner)
    , m_ui(std::make_unique<Ui::EditDialog>())
    , Owner(owner)
    , Panel(&panel)
    , Issue(panel.Issue)
{
    m_ui->setupUi(this);
    m_ui->cbProject->setModel(&m_projects);
    m_ui->cbTracker->setModel(&m_trackers);
    m_ui->cbDone->setModel(&m_doneRatios);
    m_ui->cbStatus->setModel(&m_statuses);
    m_ui->cbPriority->setModel(&m_priorities);
    m_ui->cbAssignee->setModel(&m_assignees);

    // An issue whose project the main window does not hold (or holds not
    // yet) still opens, with what is known about it.
    if (Issue && Issue->project) {
        if (const auto all = Owner.Projects.load(); all && all->projects) {
            for (const auto& project : *all->projects) {
                if (project && project->id == Issue->project->id) {
                    Project = project;
                    break;
                }
            }
        }
    }
    if (Issue) {
        SelectedProject = ItemOf(Issue->project);
        SelectedStatus = ItemOf(Issue->status);
        SelectedPriority = ItemOf(Issue->priority);
        SelectedAssignee = ItemOf(Issue->assigned_to);
        SelectedTracker = ItemOf(Issue->tracker);
        SelectedDoneRatio = Item { Issue->done_ratio, QString::number(Issue->done_ratio) };
    }
    setWindowTitle(QStringLiteral("Edit Issue - %1").arg(Issue ? Issue->id : 0));

    connect(m_ui->btnOk, &QPushButton::clicked, this, &EditDialog::OnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &EditDialog::OnCancelClick);
}

EditDialog::~EditDialog() = default;

void EditDialog::showEvent(QShowEvent* event)
{
    if (!m_loaded) {
        m_loaded = true;
        OnWindowLoaded();
    }
    QDialog::showEvent(event);
}

void EditDialog::Fill(QComboBox* box, ComboBoxViewModel& model, const QList<Item>& items,
    void (EditDialog::*handler)(int), std::optional<int> preselect)
{
    {
        const QSignalBlocker blocker(box);
        model.SetItems(items);
        box->setCurrentIndex(-1);
    }
    connect(box, &QComboBox::currentIndexChanged, this, handler);
    if (preselect)
        box->setCurrentIndex(model.GetItemIndexById(*preselect));
}

void EditDialog::OnWindowLoaded()
{
    const auto idOf = [](const std::optional<Item>& choice) -> std::optional<int> {
        if (!choice)
            return std::nullopt;
        return choice->Id;
    };

    QList<Item> projects;
    if (const auto all = Owner.Projects.load(); all && all->projects) {
        for (const auto& project : *all->projects) {
            if (project && project->trackers && !project->trackers->isEmpty())
                projects.append(Item { project->id, project->name });
        }
    }
    Fill(m_ui->cbProject, m_projects, projects, &EditDialog::cbProject_SelectionChanged,
        idOf(SelectedProject));

    QList<Item> trackers;
    if (Project && Project->trackers && !Project->trackers->isEmpty()) {
        for (const auto& tracker : *Project->trackers) {
            if (tracker)
                trackers.append(Item { tracker->id, tracker->name });
        }
    } else if (const auto all = Owner.Trackers.load(); all && all->trackers) {
        for (const auto& tracker : *all->trackers) {
            if (tracker)
                trackers.append(Item { tracker->id, tracker->name });
        }
    }
    Fill(m_ui->cbTracker, m_trackers, trackers, &EditDialog::cbTracker_SelectionChanged,
        idOf(SelectedTracker));

    QList<Item> ratios;
    for (int value = 0; value <= 100; value += 10)
        ratios.append(Item { value, QString::number(value) });
    Fill(m_ui->cbDone, m_doneRatios, ratios, &EditDialog::cbDone_SelectionChanged, idOf(SelectedDoneRatio));

    QList<Item> statuses;
    if (Issue && Issue->allowed_statuses) {
        for (const auto& status : *Issue->allowed_statuses) {
            if (status)
                statuses.append(Item { status->id, status->name });
        }
    } else if (const auto all = Owner.IssueStatuses.load(); all && all->issue_statuses) {
        for (const auto& status : *all->issue_statuses) {
            if (status)
                statuses.append(Item { status->id, status->name });
        }
    }
    Fill(m_ui->cbStatus, m_statuses, statuses, &EditDialog::cbStatus_SelectionChanged, idOf(SelectedStatus));

    QList<Item> priorities;
    if (const auto all = Owner.IssuePriorites.load(); all && all->issue_priorities) {
        for (const auto& priority : *all->issue_priorities) {
            if (priority)
                priorities.append(Item { priority->id, priority->name });
        }
    }
    Fill(m_ui->cbPriority, m_priorities, priorities, &EditDialog::cbPriority_SelectionChanged,
        idOf(SelectedPriority));

    // Without the project's memberships the box stays empty and the issue's
    // assignee is kept.
    QList<Item> assignees;
    const std::shared_ptr<App_Data::Memberships> memberships
        = Panel ? Panel->Memberships : std::shared_ptr<App_Data::Memberships>();
    const bool haveMembers = memberships && memberships->memberships;
    if (haveMembers) {
        for (const auto& membership : *memberships->memberships) {
            if (membership && membership->user)
                assignees.append(Item { membership->user->id, membership->user->name });
        }
    }
    Fill(m_ui->cbAssignee, m_assignees, assignees, &EditDialog::cbAssignee_SelectionChanged,
        haveMembers ? idOf(SelectedAssignee) : std::nullopt);

    m_ui->txtSubject->setText(Issue ? Issue->subject : QString());
    m_ui->txtDescription->setPlainText(Issue ? Issue->description : QString());
    m_ui->txtNotes->setPlainText(QStringLiteral(""));
    if (Issue && Issue->is_private) {
        m_ui->ckIsPrivate->setChecked(*Issue->is_private);
    } else {
        // Undetermined until the user clicks it; a click then toggles between
        // checked and unchecked only.
        QCheckBox* box = m_ui->ckIsPrivate;
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        connect(
            box, &QCheckBox::clicked, box, [box] { box->setTristate(false); }, Qt::SingleShotConnection);
    }

    for (QComboBox* box : { m_ui->cbProject, m_ui->cbTracker, m_ui->cbDone, m_ui->cbStatus, m_ui->cbPriority,
             m_ui->cbAssignee })
        box->setFixedWidth(250);
    m_ui->cbProject->setStyleSheet(QStringLiteral("color: #000000;"));
    m_ui->txtDescription->setMinimumHeight(60);
    m_ui->txtNotes->setMinimumHeight(60);
}

std::optional<Item> EditDialog::Selected(QComboBox* box, const ComboBoxViewModel& model, int index) const
{
    if (index < 0 || index >= model.rowCount() || box->currentIndex() != index)
        return std::nullopt;
    return model.Items().at(index);
}

void EditDialog::cbProject_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbProject, m_projects, index))
        SelectedProject = item;
}

void EditDialog::cbTracker_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbTracker, m_trackers, index))
        SelectedTracker = item;
}

void EditDialog::cbDone_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbDone, m_doneRatios, index))
        SelectedDoneRatio = item;
}

void EditDialog::cbStatus_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbStatus, m_statuses, index))
        SelectedStatus = item;
}

void EditDialog::cbPriority_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbPriority, m_priorities, index))
        SelectedPriority = item;
}

void EditDialog::cbAssignee_SelectionChanged(int index)
{
    if (const std::optional<Item> item = Selected(m_ui->cbAssignee, m_assignees, index))
        SelectedAssignee = item;
}

void EditDialog::OnOkClick()
{
    const auto idOr0 = [](const std::optional<Item>& choice) { return choice ? choice->Id : 0; };

    auto issue = std::make_shared<App_Data::EIssue>();
    issue->project_id = idOr0(SelectedProject);
    issue->status_id = idOr0(SelectedStatus);
    issue->tracker_id = idOr0(SelectedTracker);
    issue->priority_id = idOr0(SelectedPriority);
    // An unassigned issue that nobody assigned stays unassigned: null leaves
    // the server's assignee empty, where 0 would be refused.
    if (SelectedAssignee)
        issue->assigned_to_id = SelectedAssignee->Id;
    else
        issue->assigned_to_id = std::nullopt;
    issue->done_ratio = idOr0(SelectedDoneRatio);
    issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    issue->notes = TrimmedOrEmpty(m_ui->txtNotes->toPlainText());
    issue->private_notes = m_ui->ckPrivateNotes->checkState() == Qt::Checked ? 1 : 0;
    issue->is_private = m_ui->ckIsPrivate->checkState() == Qt::Checked;

    WriteBack();

    m_result = std::make_shared<App_Data::EditIssue>();
    m_result->issue = issue;
    accept();
}

void EditDialog::WriteBack() const
{
    if (!Issue)
        return;
    WriteReference(Issue->project, SelectedProject);
    WriteReference(Issue->tracker, SelectedTracker);
    WriteReference(Issue->status, SelectedStatus);
    WriteReference(Issue->priority, SelectedPriority);
    WriteReference(Issue->assigned_to, SelectedAssignee);
    Issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    Issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    if (SelectedDoneRatio)
        Issue->done_ratio = SelectedDoneRatio->Id;
    switch (m_ui->ckIsPrivate->checkState()) {
    case Qt::Checked:
        Issue->is_private = true;
        break;
    case Qt::Unchecked:
        Issue->is_private = false;
        break;
    case Qt::PartiallyChecked:
        Issue->is_private = std::nullopt;
        break;
    }
}

void EditDialog::OnCancelClick()
{
    reject();
}

} // namespace Quorvel
