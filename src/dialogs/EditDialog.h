#pragma once

#include "dialogs/ComboBoxViewModel.h"
#include "dialogs/Item.h"
#include "records/EditIssue.h"
#include "records/Issue.h"
#include "records/Project.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class EditDialog;
}

namespace Quorvel {
class MainWindow;
class Project;
namespace App_Data {
class EditIssue;
class Issue;
class IssuePanel;
} // namespace App_Data

// The window in which the user changes one issue of the list. It preselects
// the issue's current values and remembers every choice, so a value that its
// box cannot show (a done ratio of 25, a status outside the allowed ones) goes
// back unchanged. Confirming also writes the choices into the panel's issue.
class EditDialog : public QDialog
{
    Q_OBJECT

public:
    EditDialog(MainWindow& owner, App_Data::IssuePanel& panel);
    ~EditDialog() override;

    // The update to send after "Update"; null after Cancel, Escape or closing.
    std::shared_ptr<App_Data::EditIssue> Result() const { return m_result; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnWindowLoaded();
    void cbProject_SelectionChanged(int index);
    void cbTracker_SelectionChanged(int index);
    void cbDone_SelectionChanged(int index);
    void cbStatus_SelectionChanged(int index);
    void cbPriority_SelectionChanged(int index);
    void cbAssignee_SelectionChanged(int index);
    void OnOkClick();
    void OnCancelClick();

    // Fills the box, hooks its handler and preselects the entry with the id
    // (none when the id is missing or not listed).
    void Fill(QComboBox* box, ComboBoxViewModel& model, const QList<Item>& items,
        void (EditDialog::*handler)(int), std::optional<int> preselect);
    std::optional<Item> Selected(QComboBox* box, const ComboBoxViewModel& model, int index) const;
    void WriteBack() const;

    std::unique_ptr<Ui::EditDialog> m_ui;
    MainWindow& Owner;
    // The panel may leave the list (and go) while the dialog is open.
    QPointer<App_Data::IssuePanel> Panel;
    std::shared_ptr<App_Data::Issue> Issue;
    std::shared_ptr<Quorvel::Project> Project;
    std::optional<Item> SelectedProject;
    std::optional<Item> SelectedTracker;
    std::optional<Item> SelectedStatus;
    std::optional<Item> SelectedPriority;
    std::optional<Item> SelectedAssignee;
    std::optional<Item> SelectedDoneRatio;

    ComboBoxViewModel m_projects;
    ComboBoxViewModel m_trackers;
    ComboBoxViewModel m_doneRatios;
    ComboBoxViewModel m_statuses;
    ComboBoxViewModel m_priorities;
    ComboBoxViewModel m_assignees;

    bool m_loaded = false;
    std::shared_ptr<App_Data::EditIssue> m_result;
};

} // namespace Quorvel
