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
class NewDialog : public IssueDialog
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

private:
    void OnWindowLoaded() override;
    void cbProject_SelectionChanged(const Item& project);
    void OnOkClick();

    // From now on a selection in the box becomes its choice and is written to the console,
    // then `taken` runs with it.
    void TakeSelections(IssueChoice& choice, std::function<void(const Item&)> taken = {});
    void ShowStatusesFor(int trackerId);

    std::unique_ptr<Ui::NewDialog> m_ui;
    IssueChoice m_watcher;
    IssueChoice m_estimatedHours;

    std::shared_ptr<App_Data::NewIssue> m_result;
};

} // namespace Quorvel
