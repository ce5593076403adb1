#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The changed issue, as the edit-issue dialog fills it. `private_notes` is 0 or 1.
struct IssueChanges
{
    int project_id = 0;
    int tracker_id = 0;
    int status_id = 0;
    int priority_id = 0;
    QString subject;
    QString description;
    int done_ratio = 0;
    // No value sends null: the issue stays (or becomes) unassigned. Redmine
    // refuses 0 as an assignee, so the dialogs never send it for "nobody".
    std::optional<int> assigned_to_id = 0;
    bool is_private = false;
    QString notes;
    int private_notes = 0;

    static constexpr std::string_view JsonKindName = "IssueChanges";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("project_id", &IssueChanges::project_id),
            Field<Int32>("tracker_id", &IssueChanges::tracker_id),
            Field<Int32>("status_id", &IssueChanges::status_id),
            Field<Int32>("priority_id", &IssueChanges::priority_id),
            Field<Text>("subject", &IssueChanges::subject),
            Field<Text>("description", &IssueChanges::description),
            Field<Int32>("done_ratio", &IssueChanges::done_ratio),
            Field<Nullable<Int32>>("assigned_to_id", &IssueChanges::assigned_to_id),
            Field<Boolean>("is_private", &IssueChanges::is_private),
            Field<Text>("notes", &IssueChanges::notes),
            Field<Int32>("private_notes", &IssueChanges::private_notes),
        };
    }
};

// The body of the issue update.
struct EditIssue
{
    std::shared_ptr<IssueChanges> issue;

    static constexpr std::string_view JsonKindName = "EditIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<IssueChanges>>("issue", &EditIssue::issue),
        };
    }
};

// The contract set of the body of the issue update (written through its EditIssue contract).
class EditIssueContract : public JsonContractSet<::Quorvel::EditIssue, ::Quorvel::IssueChanges>
{
public:
    static const EditIssueContract& Default()
    {
        static const EditIssueContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::EditIssue> EditIssue;
    JsonTypeInfo<::Quorvel::IssueChanges> IssueChanges;
};

} // namespace Quorvel
