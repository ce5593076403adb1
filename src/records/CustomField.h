#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One custom field value of an issue. `value` is any JSON value: a multi-value field
// sends an array, and one such issue must not make the whole list unreadable.
struct CustomField
{
    std::optional<int> id;
    QString name;
    std::optional<App_Data::JsonText> value;

    static constexpr std::string_view JsonKindName = "CustomField";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &CustomField::id),
            Field<Text>("name", &CustomField::name),
            Field<AnyValue>("value", &CustomField::value),
        };
    }
};

} // namespace Quorvel::App_Data
