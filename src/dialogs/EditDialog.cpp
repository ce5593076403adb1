#include "dialogs/EditDialog.h"

#include "dialogs/IssueItems.h"
#include "records/EditIssueBody.h"
#include "records/IssuePrioritiesReply.h"
#include "records/IssueReplies.h"
#include "records/IssueStatusesReply.h"
#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"
#include "records/TrackersReply.h"
#include "redmine/RedmineView.h"
#include "ui_EditDialog.h"

#include <QSignalBlocker>

namespace Quorvel {

namespace {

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

EditDialog::EditDialog(const Quorvel::RedmineView& owner, std::shared_ptr<Quorvel::Issue> issue,
    std::shared_ptr<Quorvel::Memberships> memberships, QWidget* parent)
    : IssueDialog(owner, parent)
    , m_ui(std::make_unique<Ui::EditDialog>())
    , Issue(std::move(issue))
{
    Memberships = std::move(memberships);
    m_ui->setupUi(this);
    BindIssueBoxes(m_ui->cbProject, m_ui->cbTracker, m_ui->cbStatus, m_ui->cbPriority, m_ui->cbAssignee);
    m_doneRatio.Bind(m_ui->cbDone);

    // Project stays null if the main window has not (or not yet) loaded this
    // issue's project; the dialog opens anyway with the issue's own values.
    if (Issue && Issue->project)
        Project = Owner.FindProject(Issue->project->id);
    if (Issue) {
        m_project.SetChosen(ItemOf(Issue->project));
        m_status.SetChosen(ItemOf(Issue->status));
        m_priority.SetChosen(ItemOf(Issue->priority));
        m_assignee.SetChosen(ItemOf(Issue->assigned_to));
        m_tracker.SetChosen(ItemOf(Issue->tracker));
        m_doneRatio.SetChosen(Item { Issue->done_ratio, QString::number(Issue->done_ratio) });
    }
    setWindowTitle(QStringLiteral("Edit Issue - %1").arg(Issue ? Issue->id : 0));

    connect(m_ui->btnOk, &QPushButton::clicked, this, &EditDialog::OnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &EditDialog::OnCancelClick);
}

EditDialog::~EditDialog() = default;

void EditDialog::Fill(IssueChoice& choice, const QList<Item>& items, std::optional<int> preselect)
{
    choice.Replace(items);
    choice.TakeSelections(this);
    if (preselect)
        choice.Box()->setCurrentIndex(choice.IndexOf(*preselect));
}

void EditDialog::OnFirstShown()
{
    Fill(m_project, IssueItems::ProjectsWithTrackers(Owner.Projects()), m_project.ChosenId());

    QList<Item> trackers;
    if (Project && Project->trackers && !Project->trackers->isEmpty()) {
        trackers = IssueItems::Of(Project->trackers);
    } else if (const auto all = Owner.Trackers()) {
        trackers = IssueItems::Of(all->trackers);
    }
    Fill(m_tracker, trackers, m_tracker.ChosenId());

    Fill(m_doneRatio, IssueItems::Numbers(0, 100, 10), m_doneRatio.ChosenId());

    QList<Item> statuses;
    if (Issue && Issue->allowed_statuses) {
        statuses = IssueItems::Of(Issue->allowed_statuses);
    } else if (const auto all = Owner.IssueStatuses()) {
        statuses = IssueItems::Of(all->issue_statuses);
    }
    Fill(m_status, statuses, m_status.ChosenId());

    const auto priorities = Owner.IssuePriorities();
    Fill(m_priority, priorities ? IssueItems::Of(priorities->issue_priorities) : QList<Item>(),
        m_priority.ChosenId());

    // Until the project's memberships arrive there is nobody to list; the
    // assignee remembered from the issue then goes back as it was.
    const bool haveMembers = Memberships && Memberships->memberships;
    Fill(m_assignee, haveMembers ? IssueItems::Users(*Memberships) : QList<Item>(),
        haveMembers ? m_assignee.ChosenId() : std::nullopt);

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

void EditDialog::OnOkClick()
{
    const auto idOr0 = [](const std::optional<Item>& choice) { return choice ? choice->Id : 0; };

    auto issue = std::make_shared<Quorvel::IssueChanges>();
    issue->project_id = idOr0(m_project.Chosen());
    issue->status_id = idOr0(m_status.Chosen());
    issue->tracker_id = idOr0(m_tracker.Chosen());
    issue->priority_id = idOr0(m_priority.Chosen());
    // An unassigned issue that nobody assigned stays unassigned: null leaves
    // the server's assignee empty, where 0 would be refused.
    issue->assigned_to_id = m_assignee.ChosenId();
    issue->done_ratio = idOr0(m_doneRatio.Chosen());
    issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    issue->notes = TrimmedOrEmpty(m_ui->txtNotes->toPlainText());
    issue->private_notes = m_ui->ckPrivateNotes->checkState() == Qt::Checked ? 1 : 0;
    issue->is_private = m_ui->ckIsPrivate->checkState() == Qt::Checked;

    WriteBack();

    m_result = std::make_shared<Quorvel::EditIssue>();
    m_result->issue = issue;
    accept();
}

std::optional<bool> EditDialog::AskedPrivacy() const
{
    const Qt::CheckState state = m_ui->ckIsPrivate->checkState();
    if (state == Qt::PartiallyChecked)
        return std::nullopt;
    return state == Qt::Checked;
}

void EditDialog::WriteBack() const
{
    if (!Issue)
        return;
    WriteReference(Issue->project, m_project.Chosen());
    WriteReference(Issue->tracker, m_tracker.Chosen());
    WriteReference(Issue->status, m_status.Chosen());
    WriteReference(Issue->priority, m_priority.Chosen());
    WriteReference(Issue->assigned_to, m_assignee.Chosen());
    Issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    Issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    if (m_doneRatio.Chosen())
        Issue->done_ratio = m_doneRatio.Chosen()->Id;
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

} // namespace Quorvel
