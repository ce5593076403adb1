#pragma once

#include "dialogs/IssueChoice.h"
#include "dialogs/ScreenFit.h"
#include "redmine/IssueFieldCheck.h"

#include <QDialog>
#include <memory>

class QComboBox;

namespace Quorvel {
struct Project;
struct Memberships;
class RedmineView;

// What the new-issue and the edit-issue windows share: the owner whose lists they offer, the
// boxes every issue has (project, tracker, status, priority, assignee) with the choice made in
// each, the chosen project's record and members, and filling the boxes once, when the window
// is first shown.
class IssueDialog : public QDialog
{
    Q_OBJECT

public:
    // What the boxes held when the user last pressed OK: the fields a role or a workflow may
    // set otherwise, to be compared with what the server stored.
    Quorvel::IssueFieldCheck::Fields AskedFields() const;
    // The size the window opens with where the screen's free area allows it.
    static constexpr QSize DesignedSize { 450, 650 };

protected:
    IssueDialog(const Quorvel::RedmineView& owner, QWidget* parent);

    // The boxes of the form show the choices' entries from now on.
    void BindIssueBoxes(
        QComboBox* project, QComboBox* tracker, QComboBox* status, QComboBox* priority, QComboBox* assignee);
    // Fills the boxes; runs once, before the window is first shown.
    virtual void OnFirstShown() = 0;
    // The privacy the user chose; none while it is left undetermined.
    virtual std::optional<bool> AskedPrivacy() const = 0;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void OnCancelClick();

    // The text without its outer white space; a missing text is an empty one.
    static QString TrimmedOrEmpty(const QString& text);

    const Quorvel::RedmineView& m_owner;
    std::shared_ptr<Quorvel::Project> m_chosenProject;
    std::shared_ptr<Quorvel::Memberships> m_memberships;

    IssueChoice m_projectChoice;
    IssueChoice m_trackerChoice;
    IssueChoice m_statusChoice;
    IssueChoice m_priorityChoice;
    IssueChoice m_assigneeChoice;

private:
    // The designed size, or less where the free area with the frame is smaller: the form
    // scrolls then, while its buttons stay below it.
    void FitToScreen();

    bool m_loaded = false;
    ScreenFit m_screenFit;
};

} // namespace Quorvel
