#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// The issue to create, as the new-issue dialog fills it.
struct NewIssueFields
{
    int project_id = 0;
    int tracker_id = 0;
    int status_id = 0;
    int priority_id = 0;
    QString subject;
    QString description;
    // No value sends null: the issue stays (or becomes) unassigned. Redmine
    // refuses 0 as an assignee, so the dialogs never send it for "nobody".
    std::optional<int> assigned_to_id = 0;
    std::optional<QList<int>> watcher_user_ids;
    bool is_private = false;
    std::optional<int> estimated_hours;

    static constexpr std::string_view JsonKindName = "NewIssueFields";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("project_id", &NewIssueFields::project_id),
            Field<Int32>("tracker_id", &NewIssueFields::tracker_id),
            Field<Int32>("status_id", &NewIssueFields::status_id),
            Field<Int32>("priority_id", &NewIssueFields::priority_id),
            Field<Text>("subject", &NewIssueFields::subject),
            Field<Text>("description", &NewIssueFields::description),
            Field<Nullable<Int32>>("assigned_to_id", &NewIssueFields::assigned_to_id),
            Field<Array<Int32>>("watcher_user_ids", &NewIssueFields::watcher_user_ids),
            Field<Boolean>("is_private", &NewIssueFields::is_private),
            Field<Nullable<Int32>>("estimated_hours", &NewIssueFields::estimated_hours),
        };
    }
};

// The body of the new-issue post.
struct NewIssue
{
    std::shared_ptr<NewIssueFields> issue;

    static constexpr std::string_view JsonKindName = "NewIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Object<NewIssueFields>>("issue", &NewIssue::issue),
        };
    }
};

// The contract set of the body of the new-issue post (written through its NewIssue contract).
class NewIssueContract : public JsonContractSet<::Quorvel::NewIssue, ::Quorvel::NewIssueFields>
{
public:
    static const NewIssueContract& Default()
    {
        static const NewIssueContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::NewIssue> NewIssue;
    JsonTypeInfo<::Quorvel::NewIssueFields> NewIssueFields;
};

} // namespace Quorvel
