/*
 * Takes the new-issue dialog through posting. Run ties a flow to the dialog's finished signal, and
 * OnFinished either drops the dialog or posts. OnPosted sorts the server's answer into created,
 * refused or unknown. Refused and unknown answers reopen the dialog through GiveBack, so the same
 * flow handles the next Create. After an unknown answer, m_lost is set, and each later Create
 * first searches the server for an issue made since then. Deleting the dialog also deletes the
 * flow, its child.
 */
#include "shell/NewIssueFlow.h"

#include "dialogs/NewDialog.h"
#include "records/NewIssueBody.h"
#include "redmine/IssueCreation.h"
#include "redmine/Redmine.h"
#include "shell/MessageDialog.h"

namespace Quorvel {

namespace {

const QString CreationFailed = QStringLiteral("Error creating issue");
const QString MayBeCreated = QStringLiteral("The server may have created it");

} // namespace

void NewIssueFlow::Run(QWidget* window, Quorvel::Redmine& client, NewDialog* dialog)
{
    // The flow is the dialog's child, so deleting the dialog ends it; Run keeps no pointer to it.
    auto* flow = new NewIssueFlow(window, client, dialog);
    QObject::connect(dialog, &QDialog::finished, flow, &NewIssueFlow::OnFinished);
    dialog->open();
}

NewIssueFlow::NewIssueFlow(QWidget* window, Quorvel::Redmine& client, NewDialog* dialog)
    : QObject(dialog)
    , m_window(window)
    , m_client(client)
    , m_dialog(dialog)
{
}

void NewIssueFlow::OnFinished(int outcome)
{
    const std::shared_ptr<Quorvel::NewIssue> issue = m_dialog->Result();
    // Cancel, or an accept without a complete issue, ends the dialog and this flow with it.
    if (outcome != QDialog::Accepted || !issue || !issue->issue) {
        m_dialog->deleteLater();
        return;
    }
    // Taken at every Create, so the check after creation compares against the boxes that were
    // sent.
    m_asked = m_dialog->AskedFields();
    if (!m_lost) {
        Post(*issue);
        return;
    }
    // Looked for as it is about to be sent: an issue the user has changed meanwhile is another
    // issue, not the lost one sent twice.
    const int projectId = issue->issue->project_id;
    const QString subject = issue->issue->subject;
    m_client.FindCreatedIssue(projectId, subject, m_lost->SentAt)
        .then(this, [this, issue](const Quorvel::CreatedIssueSearch& search) {
            if (!search.Searched) {
                GiveBack(MessageDialog::WithReasons(CreationFailed,
                    { MayBeCreated, QStringLiteral("It could not be looked for there: ") + search.Cause }));
                return;
            }
            // Nothing found since the lost post, so sending now cannot make a second copy.
            if (!search.IssueId) {
                Post(*issue);
                return;
            }
            QWidget* window = m_window;
            const int id = *search.IssueId;
            m_dialog->deleteLater();
            MessageDialog::ShowOver(window, QStringLiteral("Save"),
                QStringLiteral("The server had created it: issue #%1\nIt was not created again.").arg(id));
        });
}

void NewIssueFlow::Post(const Quorvel::NewIssue& issue)
{
    const QByteArray json = Quorvel::NewIssueContract::Default().NewIssue.Write(issue);
    m_client.CreateIssue(json).then(
        this, [this](const Quorvel::IssueCreation& creation) { OnPosted(creation); });
}

void NewIssueFlow::OnPosted(const Quorvel::IssueCreation& creation)
{
    switch (creation.Result) {
    case Quorvel::IssueCreation::Outcome::Created: {
        const auto& created = *creation.Response.Data->issue;
        const QStringList differences = Quorvel::IssueFieldCheck::Differences(
            QStringLiteral("created"), created.id, m_asked, Quorvel::IssueFieldCheck::Of(created));
        QWidget* window = m_window;
        m_dialog->deleteLater();
        if (!differences.isEmpty())
            MessageDialog::ShowOver(window, QStringLiteral("Save"), differences.join(QLatin1Char('\n')));
        return;
    }
    case Quorvel::IssueCreation::Outcome::NotCreated:
        GiveBack(MessageDialog::WithReasons(CreationFailed, creation.Response.Errors));
        return;
    // For example, posts sent at T1 and T2 both lose their answers; m_lost keeps T1, so the next
    // search covers both.
    case Quorvel::IssueCreation::Outcome::MayBeCreated:
        // The earliest such post counts: every later search must reach back to it.
        if (!m_lost)
            m_lost = LostPost { creation.SentAt };
        GiveBack(MessageDialog::WithReasons(CreationFailed,
            { MayBeCreated, creation.Cause,
                QStringLiteral("Create looks for it there before sending it again.") }));
        return;
    }
}

void NewIssueFlow::GiveBack(const QString& message)
{
    // Reopened first, so that the message, modal to the dialog, sits over a visible window.
    m_dialog->open();
    MessageDialog::ShowOver(m_dialog, QStringLiteral("Save"), message);
}

} // namespace Quorvel
