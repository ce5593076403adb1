#pragma once

#include "redmine/IssueFieldCheck.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

class QWidget;

namespace Quorvel {
class NewDialog;
class Redmine;
struct IssueCreation;
struct NewIssue;

// Carries one new issue from its dialog to the server. Whenever the issue was not made, the
// same dialog opens again as the user left it, with the message over it. After a post whose
// answer was lost, the next Create first asks the server whether that post made the issue,
// and sends it only if not. A created issue that the server stored otherwise than chosen (a
// role may not make issues private, a workflow sets its own status) is named with every
// difference. Belongs to the dialog and ends with it.
class NewIssueFlow : public QObject
{
public:
    // `window` holds the dialog and shows the message once the dialog is gone; `client` outlives
    // both.
    static void Run(QWidget* window, Quorvel::Redmine& client, NewDialog* dialog);

private:
    NewIssueFlow(QWidget* window, Quorvel::Redmine& client, NewDialog* dialog);

    void OnFinished(int outcome);
    void Post(const Quorvel::NewIssue& issue);
    void OnPosted(const Quorvel::IssueCreation& creation);
    // The dialog again, as it was left, and `message` over it.
    void GiveBack(const QString& message);

    // The first post of this dialog whose answer was lost: since when the server may hold it.
    struct LostPost
    {
        std::chrono::steady_clock::time_point SentAt;
    };

    QWidget* m_window;
    Quorvel::Redmine& m_client;
    NewDialog* m_dialog;
    std::optional<LostPost> m_lost;
    // What the boxes held at the last Create.
    Quorvel::IssueFieldCheck::Fields m_asked;
};

} // namespace Quorvel
