/*
 * Edits an existing issue. The constructor binds the boxes and seeds each IssueChoice from the
 * issue's own references. OnFirstShown fills the boxes from the owner's lists and preselects the
 * seeded ids. OnOkClick turns the choices into an IssueChanges result, and WriteBack copies them
 * into the shared issue. A choice changes only when the user selects an entry, so a seeded value
 * that a box's list lacks is sent back unchanged.
 */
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
    // A missing reference leaves the choice empty. OnOkClick then sends id 0, or null for the
    // assignee.
    if (!reference)
        return std::nullopt;
    return Item { reference->id, reference->name };
}

// A reference of the panel's issue takes the remembered choice: changed in
// place when the issue has one, created when it had none.
template <class Reference>
void WriteReference(std::shared_ptr<Reference>& reference, const std::optional<Item>& choice)
{
    // Without a choice, the issue's reference keeps whatever it held, null included.
    if (!choice)
        return;
    // Creating the record lets a choice reach an issue that had none, such as a first assignee.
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
    , m_issue(std::move(issue))
{
    // m_memberships belongs to IssueDialog, so it can only be set here in the body.
    m_memberships = std::move(memberships);
    m_ui->setupUi(this);
    BindIssueBoxes(m_ui->cbProject, m_ui->cbTracker, m_ui->cbStatus, m_ui->cbPriority, m_ui->cbAssignee);
    // The done-ratio box is not one of the five the base class binds.
    m_doneRatioChoice.Bind(m_ui->cbDone);

    // The project record stays null if the main window has not (or not yet) loaded this
    // issue's project; the dialog opens anyway with the issue's own values.
    if (m_issue && m_issue->project)
        m_chosenProject = m_owner.FindProject(m_issue->project->id);
    if (m_issue) {
        m_projectChoice.SetChosen(ItemOf(m_issue->project));
        m_statusChoice.SetChosen(ItemOf(m_issue->status));
        m_priorityChoice.SetChosen(ItemOf(m_issue->priority));
        m_assigneeChoice.SetChosen(ItemOf(m_issue->assigned_to));
        m_trackerChoice.SetChosen(ItemOf(m_issue->tracker));
        // The ratio is both id and name, so 25 becomes Item { 25, "25" }. The box lists only
        // multiples of ten, so 25 stays the choice without being shown.
        m_doneRatioChoice.SetChosen(Item { m_issue->done_ratio, QString::number(m_issue->done_ratio) });
    }
    // Without an issue the title reads "Edit Issue - 0".
    setWindowTitle(QStringLiteral("Edit Issue - %1").arg(m_issue ? m_issue->id : 0));

    connect(m_ui->btnOk, &QPushButton::clicked, this, &EditDialog::OnOkClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &EditDialog::OnCancelClick);
}

EditDialog::~EditDialog() = default;

void EditDialog::Fill(IssueChoice& choice, const QList<Item>& items, std::optional<int> preselect)
{
    choice.Replace(items);
    // The hook is connected only after Replace, whose reset is silent. The preselection below is
    // therefore the first change it records.
    choice.TakeSelections(this);
    // An id the list lacks gives index -1. The hook ignores -1, so the seeded choice stays.
    if (preselect)
        choice.Box()->setCurrentIndex(choice.IndexOf(*preselect));
}

void EditDialog::OnFirstShown()
{
    Fill(m_projectChoice, IssueItems::ProjectsWithTrackers(m_owner.Projects()), m_projectChoice.ChosenId());

    QList<Item> trackers;
    // The project's own trackers come first. A project that is not loaded, or has no trackers,
    // falls back to the owner's full list. With neither, the box stays empty.
    if (m_chosenProject && m_chosenProject->trackers && !m_chosenProject->trackers->isEmpty()) {
        trackers = IssueItems::Of(m_chosenProject->trackers);
    } else if (const auto all = m_owner.Trackers()) {
        trackers = IssueItems::Of(all->trackers);
    }
    Fill(m_trackerChoice, trackers, m_trackerChoice.ChosenId());

    Fill(m_doneRatioChoice, IssueItems::Numbers(0, 100, 10), m_doneRatioChoice.ChosenId());

    QList<Item> statuses;
    // The issue's workflow statuses are offered when the server sent them; otherwise every known
    // status is offered.
    if (m_issue && m_issue->allowed_statuses) {
        statuses = IssueItems::Of(m_issue->allowed_statuses);
    } else if (const auto all = m_owner.IssueStatuses()) {
        statuses = IssueItems::Of(all->issue_statuses);
    }
    Fill(m_statusChoice, statuses, m_statusChoice.ChosenId());

    const auto priorities = m_owner.IssuePriorities();
    Fill(m_priorityChoice, priorities ? IssueItems::Of(priorities->issue_priorities) : QList<Item>(),
        m_priorityChoice.ChosenId());

    // Until the project's memberships arrive there is nobody to list; the
    // assignee remembered from the issue then goes back as it was.
    const bool haveMembers = m_memberships && m_memberships->memberships;
    // Without members no id is preselected, so m_assigneeChoice keeps the issue's assignee
    // untouched.
    Fill(m_assigneeChoice, haveMembers ? IssueItems::Users(*m_memberships) : QList<Item>(),
        haveMembers ? m_assigneeChoice.ChosenId() : std::nullopt);

    m_ui->txtSubject->setText(m_issue ? m_issue->subject : QString());
    m_ui->txtDescription->setPlainText(m_issue ? m_issue->description : QString());
    m_ui->txtNotes->setPlainText(QStringLiteral(""));
    // Privacy is optional in the issue; only a known value is shown as checked or unchecked.
    if (m_issue && m_issue->is_private) {
        m_ui->ckIsPrivate->setChecked(*m_issue->is_private);
    } else {
        // Undetermined until the user clicks it; a click then toggles between
        // checked and unchecked only.
        QCheckBox* box = m_ui->ckIsPrivate;
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        // The connection drops after its first call, so tristate is switched off on the first
        // click only.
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
    // An empty choice is sent as id 0.
    const auto idOr0 = [](const std::optional<Item>& choice) { return choice ? choice->Id : 0; };

    auto issue = std::make_shared<Quorvel::IssueChanges>();
    issue->project_id = idOr0(m_projectChoice.Chosen());
    issue->status_id = idOr0(m_statusChoice.Chosen());
    issue->tracker_id = idOr0(m_trackerChoice.Chosen());
    issue->priority_id = idOr0(m_priorityChoice.Chosen());
    // An unassigned issue that nobody assigned stays unassigned: null leaves
    // the server's assignee empty, where 0 would be refused.
    issue->assigned_to_id = m_assigneeChoice.ChosenId();
    // No done-ratio choice sends 0. WriteBack, by contrast, leaves the issue's ratio as it was.
    issue->done_ratio = idOr0(m_doneRatioChoice.Chosen());
    issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    issue->notes = TrimmedOrEmpty(m_ui->txtNotes->toPlainText());
    // The server field takes 1 or 0, not a boolean.
    issue->private_notes = m_ui->ckPrivateNotes->checkState() == Qt::Checked ? 1 : 0;
    // An undetermined box counts as not private here, while WriteBack keeps it undetermined in the
    // panel's issue.
    issue->is_private = m_ui->ckIsPrivate->checkState() == Qt::Checked;

    // The panel's issue takes the choices before the dialog closes with its result.
    WriteBack();

    m_result = std::make_shared<Quorvel::EditIssue>();
    m_result->issue = issue;
    accept();
}

std::optional<bool> EditDialog::AskedPrivacy() const
{
    const Qt::CheckState state = m_ui->ckIsPrivate->checkState();
    // Undetermined gives no privacy to compare in AskedFields.
    if (state == Qt::PartiallyChecked)
        return std::nullopt;
    return state == Qt::Checked;
}

void EditDialog::WriteBack() const
{
    // Without an issue there is nothing to update, but OnOkClick still builds the result.
    if (!m_issue)
        return;
    WriteReference(m_issue->project, m_projectChoice.Chosen());
    WriteReference(m_issue->tracker, m_trackerChoice.Chosen());
    WriteReference(m_issue->status, m_statusChoice.Chosen());
    WriteReference(m_issue->priority, m_priorityChoice.Chosen());
    WriteReference(m_issue->assigned_to, m_assigneeChoice.Chosen());
    m_issue->subject = TrimmedOrEmpty(m_ui->txtSubject->text());
    m_issue->description = TrimmedOrEmpty(m_ui->txtDescription->toPlainText());
    if (m_doneRatioChoice.Chosen())
        m_issue->done_ratio = m_doneRatioChoice.Chosen()->Id;
    switch (m_ui->ckIsPrivate->checkState()) {
    case Qt::Checked:
        m_issue->is_private = true;
        break;
    case Qt::Unchecked:
        m_issue->is_private = false;
        break;
    case Qt::PartiallyChecked:
        // The issue's privacy goes back to unknown.
        m_issue->is_private = std::nullopt;
        break;
    }
}

} // namespace Quorvel
