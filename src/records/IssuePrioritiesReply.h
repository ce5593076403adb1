#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

struct IssuePriority
{
    int id = 0;
    QString name;
    bool is_default = false;
    bool active = false;

    static constexpr std::string_view JsonKindName = "IssuePriority";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssuePriority::id),
            Field<Text>("name", &IssuePriority::name),
            Field<Boolean>("is_default", &IssuePriority::is_default),
            Field<Boolean>("active", &IssuePriority::active),
        };
    }
};

// The reply to the priorities request (the class name keeps its historical spelling).
struct IssuePriorites
{
    std::optional<QList<std::shared_ptr<IssuePriority>>> issue_priorities;

    static constexpr std::string_view JsonKindName = "IssuePriorites";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Array<Object<IssuePriority>>>("issue_priorities", &IssuePriorites::issue_priorities),
        };
    }
};

// The contract set of the reply to the priorities request.
class IssuePrioritesSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::IssuePriorites, ::Quorvel::App_Data::IssuePriority>
{
public:
    static const IssuePrioritesSerializerContext& Default()
    {
        static const IssuePrioritesSerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::IssuePriorites> IssuePriorites;
    JsonTypeInfo<::Quorvel::App_Data::IssuePriority> IssuePriority;
};

} // namespace Quorvel::App_Data
