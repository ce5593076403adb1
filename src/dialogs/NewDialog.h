#pragma once

#include "dialogs/ComboBoxViewModel.h"
#include "dialogs/Item.h"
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
class MainWindow;
class Project;
namespace App_Data {
class Memberships;
class MembershipsEventArgs;
class NewIssue;
class Redmine;
} // namespace App_Data

// The window in which the user composes a new issue. Its lists come from what
// the main window last received; the assignees and watchers from the chosen
// project's memberships, which it asks the client for. The result is built
// from the choices it remembers, not from the boxes.
class NewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NewDialog(MainWindow& owner);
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
    void cbProject_SelectionChanged(int index);
    void cbTracker_SelectionChanged(int index);
    void cbStatus_SelectionChanged(int index);
    void cbPriority_SelectionChanged(int index);
    void cbAssignee_SelectionChanged(int index);
    void cbWatcher_SelectionChanged(int index);
    void cbEstimatedHours_SelectionChanged(int index);
    void OnOkClick();
    void OnCancelClick();

    // Copy of the entry now selected in the box (written to the console), or
    // nothing when the box has no selection.
    std::optional<Item> Selected(QComboBox* box, const ComboBoxViewModel& model, int index) const;
    void ShowStatusesFor(int trackerId);

    std::unique_ptr<Ui::NewDialog> m_ui;
    MainWindow& Owner;
    std::shared_ptr<Quorvel::Project> Project;
    std::shared_ptr<App_Data::Memberships> Memberships;
    std::optional<Item> SelectedProject;
    std::optional<Item> SelectedTracker;
    std::optional<Item> SelectedStatus;
    std::optional<Item> SelectedPriority;
    std::optional<Item> SelectedAssignee;
    std::optional<Item> SelectedWatcher;
    std::optional<Item> SelectedEstimatedHours;

    ComboBoxViewModel m_projects;
    ComboBoxViewModel m_trackers;
    ComboBoxViewModel m_statuses;
    ComboBoxViewModel m_priorities;
    ComboBoxViewModel m_assignees;
    ComboBoxViewModel m_watchers;
    ComboBoxViewModel m_estimatedHours;

    bool m_loaded = false;
    std::shared_ptr<App_Data::NewIssue> m_result;
};

} // namespace Quorvel
