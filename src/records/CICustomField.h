#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One custom field value of a created issue; `value` is any JSON value (see CustomField).
struct CICustomField
{
    int id = 0;
    QString name;
    std::optional<App_Data::JsonText> value;

    static constexpr std::string_view JsonKindName = "CICustomField";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CICustomField::id),
            Field<Text>("name", &CICustomField::name),
            Field<AnyValue>("value", &CICustomField::value),
        };
    }
};

} // namespace Quorvel::App_Data
