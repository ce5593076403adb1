#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The changed issue, as the edit-issue dialog fills it. `private_notes` is 0 or 1.
struct EIssue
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

    static constexpr std::string_view JsonKindName = "EIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("project_id", &EIssue::project_id),
            Field<Int32>("tracker_id", &EIssue::tracker_id),
            Field<Int32>("status_id", &EIssue::status_id),
            Field<Int32>("priority_id", &EIssue::priority_id),
            Field<Text>("subject", &EIssue::subject),
            Field<Text>("description", &EIssue::description),
            Field<Int32>("done_ratio", &EIssue::done_ratio),
            Field<Nullable<Int32>>("assigned_to_id", &EIssue::assigned_to_id),
            Field<Boolean>("is_private", &EIssue::is_private),
            Field<Text>("notes", &EIssue::notes),
            Field<Int32>("private_notes", &EIssue::private_notes),
        };
    }
};

// The body of the issue update.
struct EditIssue
{
    std::shared_ptr<EIssue> issue;

    static constexpr std::string_view JsonKindName = "EditIssue";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Object<EIssue>>("issue", &EditIssue::issue),
        };
    }
};

// The contract set of the body of the issue update (written through its EditIssue contract).
class EditIssueSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::EditIssue, ::Quorvel::App_Data::EIssue>
{
public:
    static const EditIssueSerializerContext& Default()
    {
        static const EditIssueSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::EditIssue> EditIssue;
    JsonTypeInfo<::Quorvel::App_Data::EIssue> EIssue;
};

} // namespace Quorvel::App_Data
