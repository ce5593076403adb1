/*
 * Declares one issue status record and its JSON member list, which pairs each JSON name with a
 * member and the kind used to read and write it.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One issue status.
struct IssueStatus
{
    int id = 0;
    QString name;
    bool is_closed = false;
    // Kept as raw JSON text of any shape; null or absence leaves it empty, and an empty value is
    // written back as null.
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

} // namespace Quorvel::App_Data
