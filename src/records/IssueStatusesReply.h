/*
 * Declares, in the Quorvel namespace, a status record, a statuses reply and a contract set over
 * those two kinds with one shared instance. Unlike the App_Data reply, this one also maps
 * total_count, which stays 0 when the JSON omits it.
 */
#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// Members are matched to JSON names in any order, and a member the JSON lacks keeps its default,
// such as id 0 and is_closed false.
struct IssueStatus
{
    int id = 0;
    QString name;
    bool is_closed = false;
    std::optional<Quorvel::JsonText> description;

    static constexpr std::string_view JsonKindName = "IssueStatus";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssueStatus::id),
            Field<Text>("name", &IssueStatus::name),
            Field<Boolean>("is_closed", &IssueStatus::is_closed),
            Field<AnyValue>("description", &IssueStatus::description),
        };
    }
};

// The reply to the statuses request.
struct IssueStatuses
{
    // A JSON null or a missing member leaves this empty, while [] gives an empty list, so callers
    // can tell the two apart.
    std::optional<QList<std::shared_ptr<IssueStatus>>> issue_statuses;
    // Sent only by a server that pages this list.
    int total_count = 0;

    static constexpr std::string_view JsonKindName = "IssueStatuses";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<IssueStatus>>>("issue_statuses", &IssueStatuses::issue_statuses),
            Field<Int32>("total_count", &IssueStatuses::total_count),
        };
    }
};

// The contract set of the reply to the statuses request.
class IssueStatusesContract : public JsonContractSet<::Quorvel::IssueStatuses, ::Quorvel::IssueStatus>
{
public:
    // The language initializes this function-local static once, on the first call, even when first
    // calls arrive concurrently.
    static const IssueStatusesContract& Default()
    {
        static const IssueStatusesContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::IssueStatuses> IssueStatuses;
    JsonTypeInfo<::Quorvel::IssueStatus> IssueStatus;
};

} // namespace Quorvel
