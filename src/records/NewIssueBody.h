#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The issue to create, as the new-issue dialog fills it.
struct NIssue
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

    static constexpr std::string_view JsonKindName = "NIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("project_id", &NIssue::project_id),
            Field<Int32>("tracker_id", &NIssue::tracker_id),
            Field<Int32>("status_id", &NIssue::status_id),
            Field<Int32>("priority_id", &NIssue::priority_id),
            Field<Text>("subject", &NIssue::subject),
            Field<Text>("description", &NIssue::description),
            Field<Nullable<Int32>>("assigned_to_id", &NIssue::assigned_to_id),
            Field<Array<Int32>>("watcher_user_ids", &NIssue::watcher_user_ids),
            Field<Boolean>("is_private", &NIssue::is_private),
            Field<Nullable<Int32>>("estimated_hours", &NIssue::estimated_hours),
        };
    }
};

// The body of the new-issue post.
struct NewIssue
{
    std::shared_ptr<NIssue> issue;

    static constexpr std::string_view JsonKindName = "NewIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<NIssue>>("issue", &NewIssue::issue),
        };
    }
};

// The contract set of the body of the new-issue post (written through its NewIssue contract).
class NewIssueSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::NewIssue, ::Quorvel::App_Data::NIssue>
{
public:
    static const NewIssueSerializerContext& Default()
    {
        static const NewIssueSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::NewIssue> NewIssue;
    JsonTypeInfo<::Quorvel::App_Data::NIssue> NIssue;
};

} // namespace Quorvel::App_Data
