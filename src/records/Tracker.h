/*
 * Describes one tracker under App_Data: an id and a name, a DefaultStatus object, an optional
 * description read as AnyValue into JsonText, and an optional list of enabled standard field
 * names.
 */
#pragma once

#include "records/DefaultStatus.h"
#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One tracker.
struct Tracker
{
    int id = 0;
    QString name;
    // Stays null when no default_status object is read.
    std::shared_ptr<DefaultStatus> default_status;
    std::optional<App_Data::JsonText> description;
    std::optional<QList<QString>> enabled_standard_fields;

    static constexpr std::string_view JsonKindName = "Tracker";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &Tracker::id),
            Field<Text>("name", &Tracker::name),
            Field<Object<DefaultStatus>>("default_status", &Tracker::default_status),
            Field<AnyValue>("description", &Tracker::description),
            Field<Array<Text>>("enabled_standard_fields", &Tracker::enabled_standard_fields),
        };
    }
};

} // namespace Quorvel::App_Data
