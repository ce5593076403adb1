#pragma once

#include "dialogs/IssueDialog.h"
#include "records/MembershipsReply.h"
#include "records/NewIssueBody.h"
#include "records/ProjectsReply.h"

#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class NewDialog;
}

namespace Quorvel {
struct Memberships;
struct MembershipsEventArgs;
struct NewIssue;
class Redmine;
class RedmineView;

// Builds the body of an issue to create. Projects, trackers, statuses and
// priorities are filled from the main window's latest lists; assignee and
// watcher lists wait for the memberships the dialog requests once a project is
// picked. The result is assembled from the remembered choices rather than read
// back from the combo boxes.
class NewDialog : public IssueDialog
{
    Q_OBJECT

public:
    explicit NewDialog(const Quorvel::RedmineView& owner, QWidget* parent = nullptr);
    ~NewDialog() override;

    // The issue to create after "Create"; null after Cancel, Escape or closing.
    std::shared_ptr<Quorvel::NewIssue> Result() const { return m_result; }

    // Handler of the client's memberships event; takes only the answer for
    // the chosen project.
    void SetMemberships(Quorvel::Redmine* sender, const Quorvel::MembershipsEventArgs& args);

private:
    void OnFirstShown() override;
    std::optional<bool> AskedPrivacy() const override;
    void OnProjectChosen(const Item& project);
    void OnOkClick();

    // From now on a selection in the box becomes its choice and is written to the console,
    // then `taken` runs with it.
    void TakeSelections(IssueChoice& choice, std::function<void(const Item&)> taken = {});
    void ShowStatusesFor(int trackerId);

    std::unique_ptr<Ui::NewDialog> m_ui;
    IssueChoice m_watcherChoice;
    IssueChoice m_estimatedHoursChoice;

    std::shared_ptr<Quorvel::NewIssue> m_result;
};

} // namespace Quorvel
