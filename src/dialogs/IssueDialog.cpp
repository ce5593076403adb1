/*
 * Base of the new and edit issue dialogs. It binds the five shared boxes and runs the subclass's
 * OnFirstShown once, on first show, before sizing the window to the screen. It refits when the
 * frame changes, and collects the chosen tracker, status, priority, assignee and privacy for
 * comparison with what the server stored.
 */
#include "dialogs/IssueDialog.h"

#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"

#include <algorithm>

namespace Quorvel {

IssueDialog::IssueDialog(const Quorvel::RedmineView& owner, QWidget* parent)
    : QDialog(parent)
    , m_owner(owner)
{
}

void IssueDialog::BindIssueBoxes(
    QComboBox* project, QComboBox* tracker, QComboBox* status, QComboBox* priority, QComboBox* assignee)
{
    m_projectChoice.Bind(project);
    m_trackerChoice.Bind(tracker);
    m_statusChoice.Bind(status);
    m_priorityChoice.Bind(priority);
    m_assigneeChoice.Bind(assignee);
}

namespace {

std::optional<Quorvel::IssueFieldCheck::Choice> ChoiceOf(const IssueChoice& box)
{
    if (!box.Chosen())
        return std::nullopt;
    // Names are trimmed so that surrounding spaces alone do not count as a difference.
    return Quorvel::IssueFieldCheck::Choice { box.Chosen()->Id, box.Chosen()->Name.trimmed() };
}

} // namespace

Quorvel::IssueFieldCheck::Fields IssueDialog::AskedFields() const
{
    Quorvel::IssueFieldCheck::Fields asked;
    asked.Tracker = ChoiceOf(m_trackerChoice);
    asked.Status = ChoiceOf(m_statusChoice);
    asked.Priority = ChoiceOf(m_priorityChoice);
    // No choice sends null, which leaves the issue with nobody.
    asked.Assignee = ChoiceOf(m_assigneeChoice);
    asked.IsPrivate = AskedPrivacy();
    return asked;
}

void IssueDialog::showEvent(QShowEvent* event)
{
    // Filling runs on the first show only, so showing again keeps the user's choices.
    if (!m_loaded) {
        m_loaded = true;
        OnFirstShown();
        FitToScreen();
    }
    QDialog::showEvent(event);
}

bool IssueDialog::event(QEvent* event)
{
    // The first fit came before the window manager had framed the window.
    if (m_screenFit.FrameChanged(*this, *event)) {
        // The refit uses the size the frame now adds, and KeepOnScreen then runs on the window.
        FitToScreen();
        ScreenFit::KeepOnScreen(*this);
    }
    return QDialog::event(event);
}

void IssueDialog::FitToScreen()
{
    const QSize free = ScreenFit::FreeSize(*this);
    // An empty free area leaves the size as it is.
    if (free.isEmpty())
        return;
    // With a free area of 800×500 the window becomes 450×500: the designed width fits, the height
    // is cut.
    setFixedSize(
        std::min(DesignedSize.width(), free.width()), std::min(DesignedSize.height(), free.height()));
    m_screenFit.Fitted(*this);
}

void IssueDialog::OnCancelClick()
{
    reject();
}

QString IssueDialog::TrimmedOrEmpty(const QString& text)
{
    // A null string becomes an empty one rather than staying null.
    return text.isNull() ? QStringLiteral("") : text.trimmed();
}

} // namespace Quorvel
