#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

struct IssueStatus
{
    int id = 0;
    QString name;
    bool is_closed = false;
    std::optional<App_Data::JsonText> description;

    static constexpr std::string_view JsonKindName = "IssueStatus";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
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
    std::optional<QList<std::shared_ptr<IssueStatus>>> issue_statuses;

    static constexpr std::string_view JsonKindName = "IssueStatuses";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<IssueStatus>>>("issue_statuses", &IssueStatuses::issue_statuses),
        };
    }
};

// The contract set of the reply to the statuses request.
class IssueStatusesSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::IssueStatuses, ::Quorvel::App_Data::IssueStatus>
{
public:
    static const IssueStatusesSerializerContext& Default()
    {
        static const IssueStatusesSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::IssueStatuses> IssueStatuses;
    JsonTypeInfo<::Quorvel::App_Data::IssueStatus> IssueStatus;
};

} // namespace Quorvel::App_Data
