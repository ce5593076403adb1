#pragma once

#include "redmine/IssueFieldCheck.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace Quorvel {
class EditDialog;
struct EditIssue;
class IssuePanel;
class MainWindow;
struct Issue;
struct IssueUpdate;

// Carries one edit from its dialog to the server. An edit the server did not take is not lost:
// the same dialog opens again with everything typed and chosen, the message over it, until the
// update goes through or the user lets it go. After an update whose answer was lost, the next
// Update first reads the issue's history: a note that already stands there is not written a
// second time (the other fields are the same whether sent once or twice). Once saved, the issue
// is read back and every field the server holds otherwise than chosen is named.
//
// A refresh may drop the issue from the list while the dialog is open, and the panel with it;
// what the user chose is sent all the same. The dialog, a child of the main window, outlives the
// panel, so it carries the flow, which ends with it.
class IssueEditFlow : public QObject
{
public:
    static void Run(QPointer<Quorvel::IssuePanel> panel, QPointer<Quorvel::MainWindow> window,
        std::shared_ptr<Quorvel::Issue> issue, EditDialog* dialog);

private:
    IssueEditFlow(QPointer<Quorvel::IssuePanel> panel, QPointer<Quorvel::MainWindow> window,
        std::shared_ptr<Quorvel::Issue> issue, EditDialog* dialog);

    void OnFinished(int outcome);
    // `noteKept`: the note of the edit stood on the server already and is left out of it.
    void Send(const Quorvel::EditIssue& edit, bool noteKept);
    void OnSent(const Quorvel::IssueUpdate& update, bool noteKept);
    // The dialog goes; what there is to tell is shown over the window.
    void Close(const QStringList& told);
    // The dialog again, as it was left, and `message` over it.
    void GiveBack(const QString& message);
    int UserId() const;

    // The first update of this dialog whose answer was lost: since when the server may hold it.
    struct LostUpdate
    {
        std::chrono::steady_clock::time_point SentAt;
    };

    QPointer<Quorvel::IssuePanel> m_panel;
    QPointer<Quorvel::MainWindow> m_window;
    std::shared_ptr<Quorvel::Issue> m_issue;
    EditDialog* m_dialog;
    std::optional<LostUpdate> m_lost;
    // What the boxes held at the last Update.
    Quorvel::IssueFieldCheck::Fields m_asked;
};

} // namespace Quorvel
