#pragma once

#include "dialogs/IssueChoice.h"
#include "records/Memberships.h"
#include "records/NewIssue.h"
#include "records/Project.h"

#include <QDialog>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class NewDialog;
}

namespace Quorvel {
class Project;
namespace App_Data {
class Memberships;
class MembershipsEventArgs;
class NewIssue;
class Redmine;
class RedmineView;
} // namespace App_Data

// The window in which the user composes a new issue. Its lists come from what
// its owner (the main window) last received; the assignees and watchers from the chosen
// project's memberships, which it asks the client for. The result is built
// from the choices it remembers, not from the boxes.
class NewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewDialog(const App_Data::RedmineView& owner, QWidget* parent = nullptr);
    ~NewDialog() override;

    // The issue to create after "Create"; null after Cancel, Escape or closing.
    std::shared_ptr<App_Data::NewIssue> Result() const { return m_result; }

    // Handler of the client's memberships event; takes only the answer for
    // the chosen project.
    void SetMemberships(App_Data::Redmine* sender, const App_Data::MembershipsEventArgs& args);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnWindowLoaded();
    void cbProject_SelectionChanged(const Item& project);
    void OnOkClick();
    void OnCancelClick();

    // From now on a selection in the box becomes its choice and is written to the console,
    // then `taken` runs with it.
    void TakeSelections(IssueChoice& choice, std::function<void(const Item&)> taken = {});
    void ShowStatusesFor(int trackerId);

    std::unique_ptr<Ui::NewDialog> m_ui;
    const App_Data::RedmineView& Owner;
    std::shared_ptr<Quorvel::Project> Project;
    std::shared_ptr<App_Data::Memberships> Memberships;

    IssueChoice m_project;
    IssueChoice m_tracker;
    IssueChoice m_status;
    IssueChoice m_priority;
    IssueChoice m_assignee;
    IssueChoice m_watcher;
    IssueChoice m_estimatedHours;

    bool m_loaded = false;
    std::shared_ptr<App_Data::NewIssue> m_result;
};

} // namespace Quorvel
