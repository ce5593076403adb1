#include "shell/IssueEditFlow.h"

#include "dialogs/EditDialog.h"
#include "records/AccountReply.h"
#include "records/EditIssueBody.h"
#include "records/IssueReplies.h"
#include "redmine/IssueUpdate.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/PanelText.h"

#include <QLabel>

namespace Quorvel {

namespace {

const QString UpdateFailed = QStringLiteral("Error updating issue");
const QString MayBeSaved = QStringLiteral("The server may have saved it");

} // namespace

void IssueEditFlow::Run(QPointer<Quorvel::IssuePanel> panel, QPointer<Quorvel::MainWindow> window,
    std::shared_ptr<Quorvel::Issue> issue, EditDialog* dialog)
{
    auto* flow = new IssueEditFlow(std::move(panel), std::move(window), std::move(issue), dialog);
    QObject::connect(dialog, &QDialog::finished, flow, &IssueEditFlow::OnFinished);
    dialog->open();
}

IssueEditFlow::IssueEditFlow(QPointer<Quorvel::IssuePanel> panel, QPointer<Quorvel::MainWindow> window,
    std::shared_ptr<Quorvel::Issue> issue, EditDialog* dialog)
    : QObject(dialog)
    , m_panel(std::move(panel))
    , m_window(std::move(window))
    , m_issue(std::move(issue))
    , m_dialog(dialog)
{
}

int IssueEditFlow::UserId() const
{
    const auto account = m_window ? m_window->Account() : nullptr;
    return account && account->user ? account->user->id : 0;
}

void IssueEditFlow::OnFinished(int outcome)
{
    const std::shared_ptr<EditIssue> edit = m_dialog->Result();
    if (outcome != QDialog::Accepted || !edit || !edit->issue || !m_window) {
        m_dialog->deleteLater();
        return;
    }
    m_asked = m_dialog->AskedFields();
    // The panel keeps the edited values either way (the next refresh brings the server's copy);
    // its issue object already holds what the dialog chose.
    if (m_panel) {
        m_panel->NameLabel()->setText(PanelText::Shortened(m_issue->subject.trimmed()));
        m_panel->DescriptionLabel()->setText(PanelText::Shortened(m_issue->description));
        m_panel->InfoLabel()->setText(IssuePanel::InfoLine(*m_issue, false));
    }
    // Only the note would show twice in the history; without one the edit goes again at once.
    if (!m_lost || edit->issue->notes.isEmpty()) {
        Send(*edit, false);
        return;
    }
    // Looked for as it is about to be sent: a note the user has changed meanwhile is another
    // note, not the lost one sent twice.
    m_window->Redmine()
        .ReadBackIssue(m_issue->id, m_lost->SentAt)
        .then(this, [this, edit](const IssueReadBack& readBack) {
            if (!readBack.Read) {
                GiveBack(MessageDialog::WithReasons(UpdateFailed,
                    { MayBeSaved, QStringLiteral("It could not be looked for there: ") + readBack.Cause }));
                return;
            }
            if (!readBack.JournalWithNote(UserId(), edit->issue->notes)) {
                Send(*edit, false);
                return;
            }
            EditIssue rest;
            rest.issue = std::make_shared<IssueChanges>(*edit->issue);
            rest.issue->notes = QStringLiteral("");
            rest.issue->private_notes = 0;
            Send(rest, true);
        });
}

void IssueEditFlow::Send(const Quorvel::EditIssue& edit, bool noteKept)
{
    if (!m_window) {
        m_dialog->deleteLater();
        return;
    }
    const QByteArray json = EditIssueContract::Default().EditIssue.Write(edit);
    m_window->Redmine()
        .UpdateIssue(m_issue->id, json)
        .then(this, [this, noteKept](const IssueUpdate& update) { OnSent(update, noteKept); });
}

void IssueEditFlow::OnSent(const Quorvel::IssueUpdate& update, bool noteKept)
{
    switch (update.Result) {
    case IssueUpdate::Outcome::Updated:
        break;
    case IssueUpdate::Outcome::NotUpdated:
        GiveBack(MessageDialog::WithReasons(UpdateFailed, update.Response.Errors));
        return;
    case IssueUpdate::Outcome::MayBeUpdated:
        // The earliest such update counts: every later look must reach back to it.
        if (!m_lost)
            m_lost = LostUpdate { update.SentAt };
        GiveBack(MessageDialog::WithReasons(UpdateFailed,
            { MayBeSaved, update.Cause,
                QStringLiteral("Update looks for its note there before sending it again.") }));
        return;
    }

    QStringList told;
    if (noteKept)
        told.append(QStringLiteral("The server had saved the note already: it was not sent again."));
    if (!m_window) {
        Close(told);
        return;
    }
    // A role or a workflow may have kept a field from changing without refusing the edit.
    m_window->Redmine()
        .ReadBackIssue(m_issue->id, update.SentAt)
        .then(this, [this, told](const IssueReadBack& readBack) {
            QStringList all = told;
            if (readBack.Read && readBack.Issue)
                all += IssueFieldCheck::Differences(
                    QStringLiteral("saved"), m_issue->id, m_asked, IssueFieldCheck::Of(*readBack.Issue));
            Close(all);
        });
}

void IssueEditFlow::Close(const QStringList& told)
{
    QWidget* window = m_window;
    m_dialog->deleteLater();
    if (!told.isEmpty() && window)
        MessageDialog::ShowOver(window, QStringLiteral("Save"), told.join(QLatin1Char('\n')));
}

void IssueEditFlow::GiveBack(const QString& message)
{
    m_dialog->open();
    MessageDialog::ShowOver(m_dialog, QStringLiteral("Save"), message);
}

} // namespace Quorvel
