#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

struct IssuePriority
{
    int id = 0;
    QString name;
    bool is_default = false;
    bool active = false;

    static constexpr std::string_view JsonKindName = "IssuePriority";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &IssuePriority::id),
            Field<Text>("name", &IssuePriority::name),
            Field<Boolean>("is_default", &IssuePriority::is_default),
            Field<Boolean>("active", &IssuePriority::active),
        };
    }
};

// The reply to the priorities request (the class name keeps its historical spelling).
struct IssuePriorities
{
    std::optional<QList<std::shared_ptr<IssuePriority>>> issue_priorities;
    // Sent only by a server that pages this list.
    int total_count = 0;

    static constexpr std::string_view JsonKindName = "IssuePriorities";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<IssuePriority>>>("issue_priorities", &IssuePriorities::issue_priorities),
            Field<Int32>("total_count", &IssuePriorities::total_count),
        };
    }
};

// The contract set of the reply to the priorities request.
class IssuePrioritiesContract : public JsonContractSet<::Quorvel::IssuePriorities, ::Quorvel::IssuePriority>
{
public:
    static const IssuePrioritiesContract& Default()
    {
        static const IssuePrioritiesContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::IssuePriorities> IssuePriorities;
    JsonTypeInfo<::Quorvel::IssuePriority> IssuePriority;
};

} // namespace Quorvel
