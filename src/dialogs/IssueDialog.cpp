#include "dialogs/IssueDialog.h"

#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"

namespace Quorvel {

IssueDialog::IssueDialog(const Quorvel::RedmineView& owner, QWidget* parent)
    : QDialog(parent)
    , Owner(owner)
{
}

void IssueDialog::BindIssueBoxes(
    QComboBox* project, QComboBox* tracker, QComboBox* status, QComboBox* priority, QComboBox* assignee)
{
    m_project.Bind(project);
    m_tracker.Bind(tracker);
    m_status.Bind(status);
    m_priority.Bind(priority);
    m_assignee.Bind(assignee);
}

void IssueDialog::showEvent(QShowEvent* event)
{
    if (!m_loaded) {
        m_loaded = true;
        OnFirstShown();
    }
    QDialog::showEvent(event);
}

void IssueDialog::OnCancelClick()
{
    reject();
}

QString IssueDialog::TrimmedOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text.trimmed();
}

} // namespace Quorvel
