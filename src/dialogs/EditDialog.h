#pragma once

#include "dialogs/IssueDialog.h"
#include "records/EditIssueBody.h"
#include "records/IssueReplies.h"
#include "records/ProjectsReply.h"

#include <memory>
#include <optional>

class QComboBox;

namespace Ui {
class EditDialog;
}

namespace Quorvel {
struct EditIssue;
struct Issue;
struct Memberships;
class RedmineView;

// Edits an issue taken from a panel. The boxes start at the issue's present
// values, and each box's choice is kept apart from what it displays: a value
// no box can show (say 25 % done, or a status the workflow does not list)
// survives the round trip untouched. On "Update" the choices are copied into
// the given issue as well as into the result.
class EditDialog : public IssueDialog
{
    Q_OBJECT

public:
    // The issue is the one its panel shows; the memberships are those of the issue's project
    // as far as they have arrived (the assignees offered).
    EditDialog(const Quorvel::RedmineView& owner, std::shared_ptr<Quorvel::Issue> issue,
        std::shared_ptr<Quorvel::Memberships> memberships, QWidget* parent = nullptr);
    ~EditDialog() override;

    // The update to send after "Update"; null after Cancel, Escape or closing.
    std::shared_ptr<Quorvel::EditIssue> Result() const { return m_result; }

private:
    void OnFirstShown() override;
    std::optional<bool> AskedPrivacy() const override;
    void OnOkClick();

    // Fills the box, lets its selections become its choice and preselects the entry with
    // the id (none when the id is missing or not listed).
    void Fill(IssueChoice& choice, const QList<Item>& items, std::optional<int> preselect);
    void WriteBack() const;

    std::unique_ptr<Ui::EditDialog> m_ui;
    std::shared_ptr<Quorvel::Issue> m_issue;
    IssueChoice m_doneRatioChoice;

    std::shared_ptr<Quorvel::EditIssue> m_result;
};

} // namespace Quorvel
