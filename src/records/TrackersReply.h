#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"
#include "records/NamedReference.h"

namespace Quorvel {

struct Tracker
{
    int id = 0;
    QString name;
    // The status that a new issue of this tracker starts in.
    std::shared_ptr<NamedReference> default_status;
    std::optional<Quorvel::JsonText> description;
    std::optional<QList<QString>> enabled_standard_fields;

    static constexpr std::string_view JsonKindName = "Tracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Tracker::id),
            Field<Text>("name", &Tracker::name),
            Field<Object<NamedReference>>("default_status", &Tracker::default_status),
            Field<AnyValue>("description", &Tracker::description),
            Field<Array<Text>>("enabled_standard_fields", &Tracker::enabled_standard_fields),
        };
    }
};

// The reply to the trackers request.
struct Trackers
{
    std::optional<QList<std::shared_ptr<Tracker>>> trackers;
    // Sent only by a server that pages this list.
    int total_count = 0;

    static constexpr std::string_view JsonKindName = "Trackers";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Array<Object<Tracker>>>("trackers", &Trackers::trackers),
            Field<Int32>("total_count", &Trackers::total_count),
        };
    }
};

// The contract set of the reply to the trackers request.
class TrackersContract
    : public JsonContractSet<::Quorvel::Trackers, ::Quorvel::Tracker, ::Quorvel::NamedReference>
{
public:
    static const TrackersContract& Default()
    {
        static const TrackersContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Trackers> Trackers;
    JsonTypeInfo<::Quorvel::Tracker> Tracker;
    JsonTypeInfo<::Quorvel::NamedReference> NamedReference;
};

} // namespace Quorvel
